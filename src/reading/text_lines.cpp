/*
 * Collects bytes up to a CR or the end, peeking after the CR so that only an LF is dropped with
 * it.
 */
#include "reading/text_lines.h"

namespace vm {

bool ReadTextLine(std::istream& in, std::string& line) {
    line.clear();
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return false;
    for (; c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            break;
        }
        line += static_cast<char>(c);
    }
    return true;
}

}  // namespace vm
