// The RTF reader of the panes on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "reading/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vm::RtfDocument doc =
        vm::ParseRtf(std::string(reinterpret_cast<const char*>(data), size));
    const std::string plain = doc.PlainText();
    // Text comes out of the input's own bytes (one per byte, escape or \'hh at most): a reader
    // that grows its output past that is looping or duplicating.
    if (plain.size() > size + doc.paragraphs.size()) __builtin_trap();
    return 0;
}
