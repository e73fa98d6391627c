// Text made safe for the rich-text documents of the panes: the one escaping rule every writer
// of a document follows, so that a byte shows the same in each pane.
#pragma once

#include <string>
#include <string_view>

namespace vm {

// Packet text made safe for a document: "\", "{" and "}" get a backslash in front, bytes from
// 0x80 up become \'hh, so a name or line shows as written and cannot open or close a group.
// With `escapeControls` the bytes below 0x20 become \'hh too, for text whose tabs and line
// ends are part of what is shown.
std::string EscapeRtf(std::string_view text, bool escapeControls = false);

}  // namespace vm
