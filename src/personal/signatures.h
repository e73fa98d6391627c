// Signatures: one text file `Data/<name>.sig` each, and the form model of the signature editor
// `frmFirma`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/code_page.h"
#include "model/app_context.h"

namespace vm {

// The names of the signatures in `Data`: every `*.sig` file without its last four characters,
// alphabetically without regard to case.
std::vector<std::string> ListSignatures(const ProgramFolder& folder);
// A name the editor may use as a file name: a plain name of `Data`, no "/", "\\", "..", no
// control characters.
bool IsValidSignatureName(const std::string& name);
// Signatures serve every BBS: their texts and names are UTF-8 (a file of an older Velmorinth,
// in CP437, is read as such), and a message takes them in its BBS's page.
// The signature's text as the editor shows it: every line followed by CR LF. Nothing when the
// file is missing (or the name is not valid).
std::optional<std::string> ReadSignatureText(const ProgramFolder& folder, const std::string& name);
// Writes `text` and one CR LF as `Data/<name>.sig`, replacing a signature of that name in any
// letter case.
bool WriteSignature(const ProgramFolder& folder, const std::string& name, const std::string& text);
bool DeleteSignature(const ProgramFolder& folder, const std::string& name);

// `frmFirma`. Texts are UTF-8; `text` holds CR LF between lines.
struct SignatureEditorForm {
    std::vector<std::string> names;  // `lstFirme`
    int selected = -1;
    std::string name;            // `txtNome`
    std::string text;            // `txtTesto`
    bool saveEnabled = false;    // `cmdSave`
    bool deleteEnabled = false;  // `cmdDelete`

    // `lblLunghezza`: the text's length in characters, a line break counting two. The text is
    // UTF-8: a letter of several bytes counts once.
    std::size_t Length() const { return CharacterCount(text, true); }

    void Load(const ProgramFolder& folder);
    void Click(const AppContext& ctx, int index);
    void NameChanged(const std::string& value);
    void TextChanged(const std::string& value);
    void New();
    // `cmdSave`. False (after telling the user) when the name is refused or the file could not
    // be written; the form then keeps its changes.
    bool Save(AppContext& ctx);
    void Delete(AppContext& ctx);
    // `Command5` "&OK" or Escape: offers to save unsaved changes. Returns whether the dialog
    // may close (not when the save that was asked for failed).
    bool Ok(AppContext& ctx);

  private:
    void Refill(const ProgramFolder& folder);
    void UpdateSave();
};

}  // namespace vm
