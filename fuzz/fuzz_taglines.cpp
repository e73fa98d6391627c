// The tagline archive `Data/tag.vmr` on any bytes: read, edited, written and read again.
#include <algorithm>

#include "formats/code_page.h"
#include "fuzz_support.h"
#include "personal/taglines.h"
#include "reading/rtf_reader.h"
#include "store/files.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto& app = FreshApp();
    Put(app.root / "Data" / "tag.vmr", bytes);

    // The archive is UTF-8; one of an older Velmorinth (no UTF-8) is read as CP437.
    const auto taglines = ReadTaglines(AsUtf8(bytes));
    std::vector<std::string> kept;
    for (const auto& t : taglines)
        if (!t.empty()) kept.push_back(t);
    // Writing what was read keeps every tagline.
    VM_FUZZ_CHECK(ReadTaglines(WriteTaglines(taglines)) == kept);

    // The first byte picks the taglines the editor selects and the chooser takes; a tagline
    // only selected, however long, must reach the file whole.
    const unsigned pick = size > 0 ? data[0] : 0;
    TaglineEditorForm editor;
    editor.Load(app.ctx);
    VM_FUZZ_CHECK(editor.list.Items().size() == taglines.size());
    if (!editor.list.Items().empty()) {
        editor.Click(static_cast<int>(pick % editor.list.Items().size()));
        editor.Click(0);
    }
    editor.New();
    editor.TextChanged("new");
    VM_FUZZ_CHECK(editor.Ok(app.ctx));

    // The chooser shows what the archive held and the new one, sorted without regard to case.
    std::vector<std::string> expected = kept;
    expected.push_back("new");
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return LessNoCase(a, b); });
    TaglineChooserForm chooser;
    chooser.Load(app.ctx);
    VM_FUZZ_CHECK(chooser.list.Items() == expected);

    // The chosen tagline is the reply's last line, after "... ", in bold.
    app.messagePane.rtf = "{\\rtf1 text}";
    chooser.selected = static_cast<int>(pick % chooser.list.Items().size());
    std::string unwritable;
    AddTaglineToMessage(app.ctx.browser, app.ctx.messagePane, chooser, unwritable);
    VM_FUZZ_CHECK(app.browser.replyModified);
    const RtfDocument doc = ParseRtf(app.messagePane.rtf);
    VM_FUZZ_CHECK(doc.paragraphs.size() >= 2);
    VM_FUZZ_CHECK(doc.paragraphs.front().Text() == "text");
    const RtfParagraph& last = doc.paragraphs.back();
    std::string shown = last.Text();
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    // In the page of the message it goes into.
    std::string tagline =
        "... " + EncodeText(chooser.list.Items()[static_cast<std::size_t>(chooser.selected)],
                            app.messagePane.CodePage());
    while (!tagline.empty() && tagline.back() == ' ') tagline.pop_back();
    VM_FUZZ_CHECK(shown == tagline);
    for (const RtfRun& run : last.runs)
        VM_FUZZ_CHECK(run.bold || run.text.find_first_not_of(' ') == std::string::npos);
    return 0;
}
