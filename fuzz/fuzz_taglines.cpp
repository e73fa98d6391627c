// The tagline archive `Data/tag.vmr` on any bytes: read, edited, written and read again.
#include "fuzz_support.h"
#include "personal/taglines.h"
#include "store/files.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto& app = FreshApp();
    Put(app.root / "Data" / "tag.vmr", bytes);

    const auto taglines = ReadTaglines(bytes);
    std::vector<std::string> kept;
    for (const auto& t : taglines)
        if (!t.empty()) kept.push_back(t);
    // Writing what was read keeps every tagline.
    VM_FUZZ_CHECK(ReadTaglines(WriteTaglines(taglines)) == kept);

    TaglineEditorForm editor;
    editor.Load(app.folder);
    VM_FUZZ_CHECK(editor.list.Items().size() == taglines.size());
    if (!editor.list.Items().empty()) {
        editor.Click(0);
        editor.TextChanged(editor.current + "!");
    }
    editor.New();
    editor.TextChanged("new");
    VM_FUZZ_CHECK(editor.Ok(app.ctx));
    TaglineChooserForm chooser;
    chooser.Load(app.folder);
    VM_FUZZ_CHECK(chooser.list.Items().size() == kept.size() + 1 ||
                  chooser.list.Items().size() <= taglines.size() + 1);
    app.messaggio.rtf = "{\\rtf1 text}";
    if (!chooser.list.Items().empty()) chooser.selected = 0;
    AddTaglineToMessage(app.ctx, chooser);
    return 0;
}
