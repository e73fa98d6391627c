// Signature files `Data/<name>.sig` with any name and content: listed, opened in the editor,
// saved under the name and read again.
#include "fuzz_support.h"
#include "personal/signatures.h"
#include "store/files.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
    auto& app = FreshApp();
    const fs::path dataFolder = app.root / "Data";
    // The file name as a user or another program could have left it in Data.
    if (IsPlainName(parts[0]) && parts[0].size() < 100)
        Put(dataFolder / (parts[0] + ".sig"), parts[1]);
    Put(dataFolder / "plain.SIG", parts[1]);

    for (const auto& name : ListSignatures(app.folder)) ReadSignatureText(app.folder, name);

    SignatureEditorForm form;
    form.Load(app.folder);
    if (!form.names.empty()) form.Click(app.ctx, 0);
    form.NameChanged(parts[0]);
    form.TextChanged(parts[2]);
    const bool valid = IsValidSignatureName(parts[0]);
    const bool saved = form.Save(app.ctx);
    if (saved) {
        VM_FUZZ_CHECK(valid);
        const auto text = ReadSignatureText(app.folder, parts[0]);
        VM_FUZZ_CHECK(text.has_value());
    }
    // Whatever the name, nothing is written outside Data.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(app.root, ec)) {
        const std::string n = entry.path().filename().string();
        VM_FUZZ_CHECK(n == "Data" || n == "Work" || n == "Out");
    }
    for (const auto& entry : fs::directory_iterator(dataFolder, ec))
        VM_FUZZ_CHECK(entry.is_regular_file());
    return 0;
}
