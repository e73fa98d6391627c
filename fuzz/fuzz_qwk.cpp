// The QWK readers and the REP writer: a packet's CONTROL.DAT, MESSAGES.DAT, HEADERS.DAT,
// DOOR.ID and TOREADER.EXT read into the records the listings read, and a REP's <id>.MSG read
// and written again.
#include <cstdlib>

#include "formats/blue_wave.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/qwk.h"
#include "formats/qwk_convert.h"
#include "fuzz_support.h"

using namespace vm;
using namespace vm::fuzz;

namespace {

void Check(bool ok) {
    // Aborts in every build, where an assert would vanish under NDEBUG.
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 6);
    QwkPacketFiles files{parts[0], parts[1], parts[2], parts[3], parts[4]};
    // The same bytes are converted under both code pages, and every check below must hold for
    // each.
    for (const char* page : {kDefaultCodePage, "UTF-8"}) {
        const QwkImage image = ConvertQwkPacket(files, page);
        // Whole records, every text inside .dat, every index entry inside the headers.
        Check(image.inf.size() >= kInfHeaderSize &&
              (image.inf.size() - kInfHeaderSize) % kInfAreaRecordSize == 0);
        Check(image.fti.size() % kFtiRecordSize == 0 && image.mix.size() % kMixRecordSize == 0);
        for (std::size_t at = 0; at < image.fti.size(); at += kFtiRecordSize) {
            const FtiRecord r = ParseFtiRecord(image.fti.substr(at, kFtiRecordSize));
            // Signs are checked before the casts, as a negative offset would turn into a huge
            // unsigned number. The sum is taken in size_t so that two large values cannot overflow
            // a signed type.
            Check(r.textOffset >= 0 && r.textLength >= 0 &&
                  static_cast<std::size_t>(r.textOffset) + static_cast<std::size_t>(r.textLength) <=
                      image.dat.size());
        }
        for (std::size_t at = 0; at < image.mix.size(); at += kMixRecordSize) {
            const MixRecord m = ParseMixRecord(image.mix.substr(at, kMixRecordSize));
            // An area with no messages may point right at the end of the headers: with a total of
            // 0, an offset equal to the size passes.
            Check(m.ftiOffset >= 0 && static_cast<std::size_t>(m.ftiOffset) +
                                              std::size_t{m.total} * kFtiRecordSize <=
                                          image.fti.size());
            Check(m.personal <= m.total);
        }
        Check(ParseQwkDoorFacts(image.info).has_value());
    }

    for (bool utf8 : {false, true}) {
        const auto rep = ParseRepMsg(parts[5], utf8);
        if (!rep) continue;
        for (RepMessage m : rep->messages) {
            // The message is a copy, so the reduced number is both what gets written and what is
            // compared below; 65537 becomes 1.
            m.conference %= 65536;
            const std::string written = SerializeRepMessage(m, utf8);
            Check(written.size() % kQwkBlockSize == 0 && written.size() >= 2 * kQwkBlockSize);
            // The reader takes a whole file, so a first block goes in front of the single message.
            // Exactly one must come back: its text may not be read as a further message.
            const auto back = ParseRepMsg(RepFirstBlock(rep->bbsId) + written, utf8);
            Check(back && back->messages.size() == 1);
            Check(back->messages[0].conference == m.conference);
            Check(back->messages[0].isPrivate == m.isPrivate);
        }
    }
    return 0;
}
