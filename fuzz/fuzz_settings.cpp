// The settings file `Velmorinth.ini` on any bytes: read at start, written at exit, read again.
#include "fuzz_support.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "store/files.h"

using namespace vm;
using namespace vm::fuzz;

namespace {

// A value as the file can hold it: a line break inside a value is written as a blank, and
// blanks at its end are not kept.
std::string Stored(std::string value) {
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = FreshApp();
    const fs::path ini = app.root / "Velmorinth.ini";
    Put(ini, std::string_view(reinterpret_cast<const char*>(data), size));
    ScreenFacts screen;
    screen.screenWidth = 15360;
    screen.screenHeight = 11520;
    const LoadedSettings first = LoadSettings(ini, screen);
    VM_FUZZ_CHECK(first.settings.DefDest.size() == kDefDestWidth);

    IniFile file(ini);
    file.Read("Velmorinth", "ReplyString", "", 255);
    file.Set(
        "Velmorinth", "Probe",
        std::string_view(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 40)));

    if (!WriteSettings(ini, first.settings, first.window)) return 0;
    const LoadedSettings second = LoadSettings(ini, screen);
    // What was read is what is written: a second start sees the same preferences.
    if (first.settings.SaveSettings != 0) {
        VM_FUZZ_CHECK(Stored(second.settings.DefDest) == Stored(first.settings.DefDest));
        VM_FUZZ_CHECK(second.settings.SortingColumn == first.settings.SortingColumn);
        VM_FUZZ_CHECK(Stored(second.settings.DefaultSignature) ==
                      Stored(first.settings.DefaultSignature));
        VM_FUZZ_CHECK(second.settings.SaveSettings == first.settings.SaveSettings);
    }
    return 0;
}
