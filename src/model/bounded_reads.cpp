/*
 * Reads whole files under a size limit, so that an oversized one is refused before it fills
 * memory. A refusal travels back as a nonzero size, which the context-aware wrapper turns into a
 * message to the user.
 */
#include "model/bounded_reads.h"

#include <set>
#include <system_error>
#include <utility>

#include "store/files.h"

namespace vm {

BoundedFile ReadFileUpTo(const std::filesystem::path& file, std::uint64_t limit) {
    BoundedFile out;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return out;
    if (size > limit) {
        out.refusedSize = size;
        return out;
    }
    // Asks for one byte beyond the limit to catch a file that grew after its size was taken: with
    // a limit of 100, receiving 101 bytes means refusal.
    auto bytes = ReadFileRange(file, 0, static_cast<std::size_t>(limit + 1));
    if (bytes && bytes->size() > limit) {
        out.refusedSize = bytes->size();
        return out;
    }
    out.bytes = std::move(bytes);
    return out;
}

void TellRefusedFile(Prompts& prompts, const std::filesystem::path& file, std::uint64_t size,
                     std::uint64_t limit) {
    // Lives as long as the program, so repeated reads tell of a file once, and again only if its
    // size changes.
    static std::set<std::string> told;
    if (!told.insert(file.string() + ":" + std::to_string(size)).second) return;
    prompts.Message("The file " + file.string() + " holds " + std::to_string(size) +
                        " bytes, more than a file of its kind can need (" + std::to_string(limit) +
                        "). It is not read.",
                    "Velmorinth", Icon::Exclamation);
}

std::optional<std::string> ReadBoundedFile(const AppContext& ctx, const std::filesystem::path& file,
                                           std::uint64_t limit) {
    BoundedFile read = ReadFileUpTo(file, limit);
    if (read.refusedSize > 0) TellRefusedFile(ctx.prompts, file, read.refusedSize, limit);
    return std::move(read.bytes);
}

// A missing and a refused file both parse as empty text.
std::vector<InfAreaRecord> ReadBoundedInfAreas(const AppContext& ctx,
                                               const std::filesystem::path& infFile) {
    return ReadInfAreaRecords(ReadBoundedFile(ctx, infFile, kMaxInfBytes).value_or(""));
}

}  // namespace vm
