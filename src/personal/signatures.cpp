/*
 * Keeps signatures as files in the data folder and runs the state of the dialog that edits them.
 * Each read, write or delete first passes the name through one validity check, because the name
 * becomes part of a path. The form's handlers work on a shared name, text, selection and two
 * button flags, and every edit recomputes whether saving is possible. Loading or picking an entry
 * turns that flag off again afterwards, so that it also serves as the mark of unsaved changes when
 * the dialog closes.
 */
#include "personal/signatures.h"

#include <algorithm>
#include <system_error>

#include "formats/code_page.h"
#include "model/bounded_reads.h"
#include "store/files.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;
const char* const kExtension = ".sig";

// Nothing comes back only for an invalid name. A path is no proof that the file exists, so callers
// must still handle a failed read.
std::optional<fs::path> SignatureFile(const ProgramFolder& folder, const std::string& name) {
    if (!IsValidSignatureName(name)) return std::nullopt;
    return ResolveNoCase(folder.Data(), name + kExtension);
}

}  // namespace

std::vector<std::string> ListSignatures(const ProgramFolder& folder) {
    std::vector<std::string> names;
    // A file called just ".sig" has four characters and would give an empty name, so it is left
    // out.
    for (const auto& file : ListFiles(folder.Data(), "*.sig"))
        if (file.size() > 4) names.push_back(file.substr(0, file.size() - 4));
    // Sorted by name, not by file name: the "." of ".sig" would put "a b" and "a-b" before "a".
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    return names;
}

bool IsValidSignatureName(const std::string& name) {
    if (!IsPlainName(name) || name.find("..") != std::string::npos) return false;
    // The bytes are compared as unsigned: where char is signed, the UTF-8 bytes from 0x80 up would
    // be negative, fall below 0x20 and get accented names refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

std::optional<std::string> ReadSignatureText(const ProgramFolder& folder, const std::string& name) {
    const auto file = SignatureFile(folder, name);
    const auto read = file ? ReadFileUpTo(*file, kMaxTextFileBytes).bytes : std::nullopt;
    if (!read) return std::nullopt;
    const std::string bytes = AsUtf8(*read);
    // Line by line, each line given back with CR LF, whatever ended it in the file.
    std::string text;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        text.append(bytes, start, end - start);
        text += "\r\n";
        // A CR LF pair counts as one line end; without this step its LF would add an empty line.
        // For "a\n\nb" the passes start at 0, 2 and 3 and give "a", an empty line and "b", each
        // with CR LF.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
            bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return text;
}

bool WriteSignature(const ProgramFolder& folder, const std::string& name, const std::string& text) {
    const auto file = SignatureFile(folder, name);
    return file && WriteFileAtomically(*file, text + "\r\n");
}

bool DeleteSignature(const ProgramFolder& folder, const std::string& name) {
    if (!IsValidSignatureName(name)) return false;
    const auto file = FindNoCase(folder.Data(), name + kExtension);
    std::error_code ec;
    // With the error code, a failed removal returns false instead of throwing; a file that is
    // already gone also gives false.
    return file && fs::remove(*file, ec);
}

void SignatureEditorForm::Refill(const ProgramFolder& folder) {
    names = ListSignatures(folder);
    // The new list may have shifted, so an old index could point at another signature.
    selected = -1;
}

void SignatureEditorForm::UpdateSave() {
    saveEnabled = !name.empty() && !text.empty();
}

void SignatureEditorForm::Load(const ProgramFolder& folder) {
    Refill(folder);
    name.clear();
    text.clear();
    saveEnabled = false;
    deleteEnabled = false;
}

void SignatureEditorForm::Click(const AppContext& ctx, int index) {
    if (index < 0 || index >= static_cast<int>(names.size())) {
        selected = -1;
        deleteEnabled = false;
        return;
    }
    selected = index;
    NameChanged(names[static_cast<std::size_t>(index)]);
    // A file too large to be a signature shows empty: the user is told why.
    if (const auto file = SignatureFile(ctx.folder, name)) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(*file, ec);
        if (!ec && size > kMaxTextFileBytes)
            TellRefusedFile(ctx.prompts, *file, size, kMaxTextFileBytes);
    }
    TextChanged(ReadSignatureText(ctx.folder, name).value_or(std::string()));
    // Must follow NameChanged and TextChanged, which turn saving on once both fields are filled;
    // otherwise merely viewing a signature would make Ok ask about saving.
    saveEnabled = false;
    deleteEnabled = true;
}

void SignatureEditorForm::NameChanged(const std::string& value) {
    name = value;
    UpdateSave();
}

void SignatureEditorForm::TextChanged(const std::string& value) {
    text = value;
    UpdateSave();
}

void SignatureEditorForm::New() {
    NameChanged(std::string());
    TextChanged(std::string());
    deleteEnabled = false;
}

bool SignatureEditorForm::Save(AppContext& ctx) {
    if (name.empty() || text.empty()) return false;
    if (!IsValidSignatureName(name)) {
        ctx.prompts.Message(
            "The signature name is also its file name: it cannot contain \"/\", \"\\\", \"..\" "
            "or control characters.",
            kTitle, Icon::Exclamation);
        return false;
    }
    if (!WriteSignature(ctx.folder, name, text)) {
        ctx.prompts.Message("The signature could not be saved.", kTitle, Icon::Exclamation);
        return false;
    }
    saveEnabled = false;
    Refill(ctx.folder);
    return true;
}

void SignatureEditorForm::Delete(AppContext& ctx) {
    if (selected < 0 || selected >= static_cast<int>(names.size())) return;
    if (!DeleteSignature(ctx.folder, name)) {
        ctx.prompts.Message(
            "There is no signature named \"" + DecodeText(name, ctx.codePage) + "\" to delete.",
            kTitle, Icon::Exclamation);
        return;
    }
    Refill(ctx.folder);
    deleteEnabled = false;
    // Emptying both fields also turns saving off, so closing after a deletion asks nothing.
    New();
}

bool SignatureEditorForm::Ok(AppContext& ctx) {
    // Saving is also off while the name or the text is empty, so the dialog then closes without a
    // question.
    if (!saveEnabled) return true;
    if (ctx.prompts.AskYesNo("Signature modified. Do you want to save it? ", kTitle, Icon::Question,
                             false) != Answer::Yes)
        return true;
    return Save(ctx);
}

}  // namespace vm
