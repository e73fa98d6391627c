// The tagline archive `Data/tag.vmr`, shared by every BBS and so kept in UTF-8 (an archive of an
// older Velmorinth, in CP437, is read as such), with the form models of the tagline
// editor `frmTagline` and the chooser `frmSelTagline`, and the tagline paragraph the chooser
// appends to the reply being edited in `messaggio`.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/app_context.h"

namespace vm {

inline constexpr std::size_t kTaglineLimit = 75;

// The taglines of the archive's bytes, in file order: each line without its first and last
// character; a line of two quotes and a line too short to hold two are skipped.
std::vector<std::string> ReadTaglines(std::string_view bytes);
// The archive's bytes: every non-empty tagline in quotes, CR LF after each.
std::string WriteTaglines(const std::vector<std::string>& taglines);
// The taglines a new archive starts with.
const std::vector<std::string>& StarterTaglines();
// The archive's taglines; a missing file gives the starter taglines, one too large to be read
// none, which the user is told of.
std::vector<std::string> LoadTaglineArchive(const AppContext& ctx);
bool SaveTaglineArchive(const ProgramFolder& folder, const std::vector<std::string>& taglines);

// The sorted list both dialogs show: alphabetical without regard to case.
class TaglineList {
  public:
    void Assign(std::vector<std::string> items);
    void Remove(std::size_t index);
    const std::vector<std::string>& Items() const { return items_; }
    std::vector<std::string>& MutableItems() { return items_; }

  private:
    std::vector<std::string> items_;
};

// `frmTagline`.
struct TaglineEditorForm {
    TaglineList list;            // `lstTagline`
    int selected = -1;           // its selected index
    std::string current;         // `txtTagline`
    bool deleteEnabled = false;  // `Command2` "&Delete"

    void Load(const AppContext& ctx);
    void Click(int index);
    // Every change of `txtTagline`: text goes into the selected item at once; with no item
    // selected it waits in the box, and "&New" makes it the new tagline. Typing stops at
    // kTaglineLimit characters, or at the length of a longer tagline read from the archive.
    void TextChanged(const std::string& text);
    void New();     // `Command1`
    void Delete();  // `Command2`
    // `cmdOK`: writes the archive. False when it could not be written (the user is told).
    bool Ok(AppContext& ctx) const;
};

// `frmSelTagline`.
struct TaglineChooserForm {
    TaglineList list;
    int selected = -1;
    // The archive's taglines, the first of them chosen.
    void Load(const AppContext& ctx);
};

// "Random Tagline": the chooser's list with a tagline chosen by `pick` (given how many there
// are, an index below that); false, nothing chosen, for an empty archive.
bool ChooseRandomTagline(TaglineChooserForm& form,
                         const std::function<std::size_t(std::size_t)>& pick);

// The message pane's RTF with a last paragraph "... " + tagline in bold 9.5 points, after which
// the text returns to plain 10 points. The tagline's bytes are escaped for RTF.
std::string AppendTaglineToRtf(const std::string& rtf, const std::string& tagline);
// The chooser's OK: appends the chosen tagline to the end of `messaggio`, wherever the caret
// is, in the page of the message shown there, and marks the reply modified; the letters that
// page cannot hold are added to `unwritable`. Nothing without a choice.
void AddTaglineToMessage(Browser& browser, TextPane& messagePane, const TaglineChooserForm& form,
                         std::string& unwritable);

}  // namespace vm
