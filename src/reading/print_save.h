// Printing and saving the selected message, waiting reply or new-file list as plain text: the
// banner box, the labelled header lines, a rule, then the text without its control lines.
// Printing breaks long lines into pieces a page line can hold; saving keeps every line whole.
#pragma once

#include <string>
#include <vector>

#include "model/app_context.h"
#include "model/outcome.h"

namespace vm {

inline constexpr std::size_t kListingWidth = 79;

// The four lines of the box that opens every printed or saved listing, 79 characters each.
std::vector<std::string> ListingBanner();

// The file a save goes to: the chosen path with ".Txt" added when it holds no "." at all.
std::string SaveTargetPath(const std::string& chosen);

// "&Print": asks the printer for a job (its dialog); a cancelled dialog does nothing.
void PrintListItem(AppContext& ctx, LinePrinter& printer);
// "&Save": asks for a file, then writes, appends to or replaces it.
Outcome SaveListItem(AppContext& ctx);

}  // namespace vm
