// Reading the lines of message texts and reply files as the viewer, printing and saving all
// take them.
#pragma once

#include <istream>
#include <string>

namespace vm {

// One line of a message or reply file: it ends at a CR (a CR LF ends it once, both dropped);
// a lone LF stays in the line; the end of the file ends the last line. False at the end.
bool ReadTextLine(std::istream& in, std::string& line);

}  // namespace vm
