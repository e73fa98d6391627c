// "Take Tagline": the tagline line of the message shown, kept in the tagline archive, as offline
// readers take a line they liked from a message they read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/app_context.h"
#include "model/outcome.h"

namespace vm {

// The tagline among a message's lines: its last line that opens with "..." or with "* " or
// " * " (" * Origin:" lines are the network's, not taglines), without that mark. Nothing when
// the message has none.
std::optional<std::string> TaglineOfLines(const std::vector<std::string>& lines);

// Adds the tagline of the selected message to the archive; the outcome says what was added, or
// that the archive holds it already, or why nothing was.
Outcome TakeTaglineFromMessage(AppContext& ctx);

}  // namespace vm
