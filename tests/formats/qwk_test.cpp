/*
 * Follows QWK data from its separate parts to a converted packet and back out as replies. The
 * first tests give the control file, message blocks, text, kludge lines and HEADERS.DAT sections
 * to their own parsers. The conversion tests then put such parts into QwkPacketFiles and read the
 * resulting image, using the offset and length in an FTI record to find a message's text in the
 * DAT. The last test parses a REP file, writes one of its messages again and parses that. Example
 * data and block builders come from the qwk_fixture namespace.
 */
#include "formats/qwk.h"

#include <gtest/gtest.h>

#include "formats/blue_wave.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/qwk_convert.h"
#include "support/qwk_fixture.h"

namespace vm {
namespace {

using namespace qwk_fixture;

TEST(Qwk, ControlDatOfTheExampleAndOfDamagedFiles) {
    const QwkControl c = ParseControlDat(kExampleControl);
    EXPECT_EQ(c.bbsName, "The Velmorinth Test BBS");
    EXPECT_EQ(c.sysop, "Sam Sysop");
    EXPECT_EQ(c.bbsId, "VELM");
    EXPECT_EQ(c.userName, "Test User");
    ASSERT_EQ(c.conferences.size(), 2u);
    EXPECT_EQ(c.conferences[1].number, 1001);
    EXPECT_EQ(c.conferences[1].name, "General");
    EXPECT_EQ(c.welcomeFile, "HELLO");
    EXPECT_EQ(c.goodbyeFile, "GOODBYE");

    // LF alone, a count one too high (1stReader), a file that ends in the list.
    const QwkControl lf = ParseControlDat(
        "B\nC\nP\nS\n1,LONGERID9 x\nD\nU\n\n0\n0\n2\n5\nFive\n7\nSeven\nHELLO\nNEWS\nBYE\n");
    // The id is cut to eight characters, which drops the 9 of "LONGERID9".
    EXPECT_EQ(lf.bbsId, "LONGERID");
    // The count line holds one less than the number of conferences, so 2 promises three here. The
    // list must still end after two, or HELLO would be taken for a conference and the file names
    // after it would shift.
    ASSERT_EQ(lf.conferences.size(), 2u);
    EXPECT_EQ(lf.welcomeFile, "HELLO");
    const QwkControl cut =
        ParseControlDat("B\r\nC\r\nP\r\nS\r\n0,X\r\nD\r\nU\r\n\r\n0\r\n0\r\n5\r\n1\r\n");
    // The count promises more, but the file ends after the number 1. That conference is kept with
    // an empty name.
    ASSERT_EQ(cut.conferences.size(), 1u);
    EXPECT_EQ(cut.conferences[0].name, "");
    EXPECT_TRUE(ParseControlDat("").conferences.empty());
}

TEST(Qwk, WalkingMessagesSkipsDamagedBlocksAndCutsAtTheEnd) {
    // The first 128-byte block belongs to the door, so the first header starts at 0x80. Offsets
    // count from the start of the file, which is also how HEADERS.DAT names its messages.
    const auto spans = WalkQwkMessages(ExampleMessages());
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].offset, 0x80u);
    EXPECT_TRUE(spans[0].header.IsPrivate());
    EXPECT_EQ(spans[1].header.from, "Bartholomew Featherstoneh");
    EXPECT_EQ(spans[1].header.reference, 101);
    EXPECT_EQ(spans[2].header.conference, 1001u);
    EXPECT_FALSE(spans[2].header.IsPrivate());
    // The text begins one block after its header, so this header is at 0x280.
    EXPECT_EQ(spans[2].textOffset, 0x300u);

    // A net-status block (NULs), a block count of 0, a count of garbage, and a last message
    // whose count runs past the end of the file.
    std::string dat = TextBlocks("Produced by");
    // None of the next three blocks is a usable header. The walk has to pass them one block at a
    // time and stay aligned to 128 bytes to find "fine" behind them.
    dat += std::string(128, '\0');
    dat += Header(' ', "1", "01-01-26", "00:00", "All", "A", "zero", "", "0", 1);
    dat += Header(' ', "2", "01-01-26", "00:00", "All", "A", "junk", "", "x2", 1);
    // The block count includes the header itself, so "2" means one block of text.
    dat += Header(' ', "3", "01-01-26", "00:00", "All", "A", "fine", "", "2", 1);
    dat += TextBlocks("one\xE3");
    dat += Header(' ', "4", "01-01-26", "00:00", "All", "A", "cut", "", "999999", 1);
    dat += "partial";
    const auto damaged = WalkQwkMessages(dat);
    ASSERT_EQ(damaged.size(), 2u);
    EXPECT_EQ(damaged[0].header.subject, "fine");
    EXPECT_EQ(damaged[1].header.subject, "cut");
    // The count of 999999 is limited to what the file still holds, the seven bytes of "partial".
    EXPECT_EQ(damaged[1].textLength, 7u);
    EXPECT_TRUE(WalkQwkMessages("").empty());
    // 100 bytes are less than one block, so there is no room even for the door's own.
    EXPECT_TRUE(WalkQwkMessages(std::string(100, 'x')).empty());
}

// Without a flag, 0xE3, LF and CR LF each end a line. Empty lines and leading blanks are kept, but
// blanks after the last separator make no line of their own. In Greek mode 0x0C is the separator
// and 0xE3 is a letter. Text that stops without a separator still gives its last line.
TEST(Qwk, TextsSplitAtTheirSeparatorAndLoseThePadding) {
    struct Case {
        std::string text;
        bool utf8, greek;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\xE3\xE3 b\xE3   \0\0  ", false, false, {"a", "", " b"}},
        {"lf\nkept\r\nin\xE3"
         "cp437",
         false,
         false,
         {"lf", "kept", "in", "cp437"}},
        // UTF-8 holds 0xE3 as a lead byte: only LF ends its lines.
        {"\xE3\x81\x93\nx\n", true, false, {"\xE3\x81\x93", "x"}},
        {"greek\x0C\xE3line\x0C", false, true, {"greek", "\xE3line"}},
        {"no end", false, false, {"no end"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitQwkText(c.text, c.utf8, c.greek), c.lines) << c.text;
}

TEST(Qwk, TheKludgeBlockAtTheTopGivesLongFieldsAndIds) {
    std::vector<std::string> lines = {"From: Bartholomew Featherstonehaugh",
                                      "to: Maximilian von Hohenzollern-Sigmaringen",
                                      "Subject: Re: Best door games of all time, ranked by a poll",
                                      "@MSGID: <1.general@vert>",
                                      "@REPLY: <0.general@vert>",
                                      "@TZ: 412c",
                                      "",
                                      "Hello,",
                                      "To: not a kludge any more"};
    // Takes the block out of the lines it is given, along with the empty line that ends it. Names
    // match in any case, as "to:" shows, and @TZ is removed although nothing here reads it. The
    // later "To:" stays because the block is already over.
    const QwkKludges k = TakeQwkKludges(lines);
    EXPECT_EQ(k.from, "Bartholomew Featherstonehaugh");
    EXPECT_EQ(k.to, "Maximilian von Hohenzollern-Sigmaringen");
    EXPECT_EQ(k.subject, "Re: Best door games of all time, ranked by a poll");
    EXPECT_EQ(k.msgid, "<1.general@vert>");
    EXPECT_EQ(k.reply, "<0.general@vert>");
    EXPECT_EQ(lines, (std::vector<std::string>{"Hello,", "To: not a kludge any more"}));

    std::vector<std::string> plain = {"", "Hi"};
    EXPECT_TRUE(TakeQwkKludges(plain).subject.empty());
    EXPECT_EQ(plain.size(), 2u);  // a leading empty line without a block stays
}

// Section names are hexadecimal offsets of message headers, so [80] belongs to the header at byte
// 128. Both "=" and ":" part a key from its value. A section whose name is no number, like [zz],
// is dropped with its lines.
TEST(Qwk, HeadersDatSectionsByOffset) {
    const auto sections = ParseHeadersDat(
        "[80]\nUtf8 = true\nSender: Bj\xC3\xB6rn M\xC3\xBCller\nX-FTN-Kludge: A\nX-FTN-Kludge: "
        "B\n\n"
        "; comment\n[1a00]\r\nSubject=Long subject\r\n[zz]\nTo: lost\n[garbage\nnoise\n");
    ASSERT_EQ(sections.size(), 2u);
    const QwkFields& first = sections.at(0x80);
    EXPECT_EQ(QwkField(first, "utf8"), "true");
    EXPECT_EQ(QwkField(first, "SENDER"), "Bj\xC3\xB6rn M\xC3\xBCller");
    // Utf8, Sender and both X-FTN-Kludge lines: a repeated key is kept twice, not overwritten.
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(QwkField(sections.at(0x1a00), "Subject"), "Long subject");
    EXPECT_FALSE(QwkField(first, "To"));
}

TEST(Qwk, ConvertingTheExampleGivesAreasHeadersTextsAndThreads) {
    QwkPacketFiles files;
    files.control = kExampleControl;
    files.messages = ExampleMessages();
    const QwkImage image = ConvertQwkPacket(files, kDefaultCodePage);

    const InfHeader inf = ParseInfHeader(image.inf);
    EXPECT_EQ(FieldText(inf.loginName), "Test User");
    EXPECT_EQ(BbsDisplayName(inf.bbsName), "The Velmorinth Test BBS");
    const auto areas = ReadInfAreaRecords(image.inf);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(FieldText(areas[1].areaNumber), "1001");
    EXPECT_EQ(FieldText(areas[1].title), "General");

    // One MIX record for each of the two areas; their totals, 2 and 1, add up to the three FTI
    // records checked below.
    ASSERT_EQ(image.mix.size(), 2 * kMixRecordSize);
    const MixRecord email = ParseMixRecord(image.mix.substr(0, kMixRecordSize));
    EXPECT_EQ(email.total, 2u);
    EXPECT_EQ(email.personal, 2u);
    const MixRecord general = ParseMixRecord(image.mix.substr(kMixRecordSize));
    EXPECT_EQ(FieldText(general.areaNumber), "1001");
    EXPECT_EQ(general.total, 1u);
    EXPECT_EQ(general.personal, 0u);

    ASSERT_EQ(image.fti.size(), 3 * kFtiRecordSize);
    const FtiRecord reply = ParseFtiRecord(image.fti.substr(kFtiRecordSize, kFtiRecordSize));
    EXPECT_EQ(FieldText(reply.from), "Bartholomew Featherstoneh");
    // With no longer form in the packet, names and subjects stay cut at the 25 bytes of the QWK
    // header.
    EXPECT_EQ(FieldText(reply.subject), "Re: Best door games of al");
    EXPECT_EQ(FieldText(reply.date), "01 Mar 26  10:44:00");
    EXPECT_EQ(reply.number, 102u);
    const std::string text = image.dat.substr(reply.textOffset, reply.textLength);
    // A stored text starts with a blank. The REPLY line is made from the message number 101 that
    // the QWK header refers to, and the 0xE3 separators have become CR LF.
    EXPECT_EQ(text,
              " \x01REPLY: 0.101@qwk.local\r\n"
              "Hello Fran\x87ois,\r\n\r\n FH> Tr\x8As bien, says my na\x8Bve cousin from "
              "Z\x81rich.\r\n\r\nSee you at the meeting, se\xA4or.\r\n");
    // The message answered by number gets an id to be found by; one nobody answers needs none.
    const FtiRecord first = ParseFtiRecord(image.fti.substr(0, kFtiRecordSize));
    // This id must match the REPLY line above exactly, or the two would not form a thread. The 26
    // bytes are the blank, the control byte, "MSGID: ", the 15 characters of the id and CR LF.
    EXPECT_EQ(image.dat.substr(first.textOffset, 26), " \x01MSGID: 0.101@qwk.local\r\n");
    const auto facts = ParseQwkDoorFacts(image.info);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->bbsId, "VELM");
    EXPECT_FALSE(facts->qwke);
}

TEST(Qwk, LongFieldsAndUtf8ComeFromHeadersDat) {
    QwkPacketFiles files;
    files.control = kExampleControl;
    std::string dat = TextBlocks("Produced by Synchronet");
    dat += Header(' ', "5", "03-01-26", "10:07", "All", "Bj\xC3\xB6rn M\xC3\xBC", "Long", "0", "2",
                  1001);
    dat += TextBlocks("\xE3\x81\x93\xE3\x82\x93\nzweite\n");
    files.messages = dat;
    // [80] fits the header above, which follows a single leading block of 128 bytes. Its Sender
    // and Subject take the place of the short header fields.
    files.headers =
        "[80]\nUtf8 = true\nMessage-ID: <5.general@vert>\nIn-Reply-To: <4.general@vert>\n"
        "WhenWritten: 20260301100700-0500  412c\nSender: Bj\xC3\xB6rn M\xC3\xBCller\n"
        "Subject: A subject far longer than the twenty-five bytes of the header\n";
    const QwkImage image = ConvertQwkPacket(files, kDefaultCodePage);
    const FtiRecord r = ParseFtiRecord(image.fti.substr(0, kFtiRecordSize));
    EXPECT_EQ(FieldText(r.from), "Bj\x94rn M\x81ller");  // in the BBS's page
    EXPECT_EQ(FieldText(r.subject),
              "A subject far longer than the twenty-five bytes of the header");
    EXPECT_EQ(FieldText(r.date), "01 Mar 26  10:07:00");
    // Only the header fields are converted to the BBS's page. The text keeps its UTF-8 bytes, and
    // the added CHRS line tells a reader so. Utf8 = true also keeps the 0xE3 lead bytes from being
    // taken for line ends.
    EXPECT_EQ(image.dat.substr(r.textOffset, r.textLength),
              " \x01MSGID: <5.general@vert>\r\n\x01REPLY: <4.general@vert>\r\n\x01"
              "CHRS: UTF-8 4\r\n\xE3\x81\x93\xE3\x82\x93\r\nzweite\r\n");
    EXPECT_TRUE(ParseQwkDoorFacts(image.info)->utf8);
}

// What doors other than the example's write: QWKE's long fields in kludge lines, GreekQWK's
// line separator, a page named by @CHRS, conferences CONTROL.DAT does not list.
TEST(Qwk, DoorsVariantsComeThroughTheConversion) {
    struct Case {
        const char* name;
        std::string doorId, toReader;
        std::string header, text;
        std::string from, subject, dat;
        std::string areaNumber;
    };
    // The two separators in a row form the empty line that ends the kludge block. The text is 143
    // bytes long, which takes two blocks, so the header of the "qwke" case counts 3.
    const std::string qwkeText =
        "From: Bartholomew Featherstonehaugh\xE3To: Maximilian von Hohenzollern-Sigmaringen\xE3"
        "Subject: Re: Best door games of all time, ranked by a poll\xE3\xE3Hi\xE3";
    // The expected DAT text shows what becomes of each variant: QWKE's kludge lines vanish into
    // the header fields, GREEKQWK in the door's id file makes 0x0C the separator and leaves 0xE3
    // as text, and @CHRS turns into a control line while the text bytes stay as they were.
    const Case cases[] = {
        {"qwke", "", "ALIAS Max\r\nAREA 1001 aXE\r\n",
         Header(' ', "7", "03-01-26", "10:07", "Maximilian von Hohenzoll",
                "Bartholomew Featherstoneh", "Re: Best door games of al", "0", "3", 1001),
         qwkeText, "Bartholomew Featherstonehaugh",
         "Re: Best door games of all time, ranked by a poll", " Hi\r\n", "1001"},
        {"greek", "DOOR = GreekDoor\r\nGREEKQWK\r\n", "",
         Header(' ', "8", "03-01-26", "10:07", "All", "Nikos", "Kalimera", "0", "2", 1001),
         "\xE3\xE1\x0Csecond\x0C", "Nikos", "Kalimera", " \xE3\xE1\r\nsecond\r\n", "1001"},
        {"chrs", "", "",
         Header(' ', "9", "03-01-26", "10:07", "All", "Anne", "Latin", "0", "2", 1001),
         "@CHRS: LATIN-1 2\xE3"
         "caf\xE9\xE3",
         "Anne", "Latin",
         " \x01"
         "CHRS: LATIN-1 2\r\ncaf\xE9\r\n",
         "1001"},
        // Conference 7 is not listed: it gets an area of its own rather than being dropped.
        {"unlisted", "", "",
         Header(' ', "10", "03-01-26", "10:07", "All", "Zed", "Lost", "0", "2", 7), "here\xE3",
         "Zed", "Lost", " here\r\n", "7"},
    };
    for (const Case& c : cases) {
        QwkPacketFiles files;
        files.control = kExampleControl;
        files.doorId = c.doorId;
        files.toReader = c.toReader;
        files.messages = TextBlocks("Produced by") + c.header + TextBlocks(c.text);
        const QwkImage image = ConvertQwkPacket(files, kDefaultCodePage);
        // Stops the test here if the message was lost, as the record parsed next would not exist.
        ASSERT_EQ(image.fti.size(), kFtiRecordSize) << c.name;
        const FtiRecord r = ParseFtiRecord(image.fti);
        EXPECT_EQ(FieldText(r.from), c.from) << c.name;
        EXPECT_EQ(FieldText(r.subject), c.subject) << c.name;
        EXPECT_EQ(image.dat.substr(r.textOffset, r.textLength), c.dat) << c.name;
        // The first MIX record is already that of the message's area, although CONTROL.DAT lists
        // another conference before 1001: areas without messages put no record in front.
        const MixRecord mix = ParseMixRecord(image.mix);
        EXPECT_EQ(FieldText(mix.areaNumber), c.areaNumber) << c.name;
    }
}

TEST(Qwk, RepMessagesAsMultiMailWritesThem) {
    // The REP of the worked example, as MultiMail 0.52 wrote it: a leading blank in the
    // conference field, the reference, the tear line.
    std::string msg = TextBlocks("VELM");
    // In a REP the field that holds the message number in a QWK packet carries the conference,
    // here " 1001" with its leading blank.
    std::string header =
        Header(' ', " 1001", "12-31-26", "21:32", "Bj\x94rn M\x81ller", "Test User",
               "Re: Se\xA4or's \xAB-price sale", " 201", "2", 1001, "   ");
    msg += header;
    msg += TextBlocks("Thanks, see you at the caf\x82.\xE3 \xE3--- MultiMail/Linux v0.52\xE3");
    const auto rep = ParseRepMsg(msg, false);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->bbsId, "VELM");
    ASSERT_EQ(rep->messages.size(), 1u);
    const RepMessage& m = rep->messages[0];
    EXPECT_EQ(m.conference, 1001);
    EXPECT_EQ(m.reference, 201);
    EXPECT_EQ(m.to, "Bj\x94rn M\x81ller");
    // The line of a single blank survives because a separator follows it; only the padding after
    // the last separator is dropped.
    EXPECT_EQ(m.lines, (std::vector<std::string>{"Thanks, see you at the caf\x82.", " ",
                                                 "--- MultiMail/Linux v0.52"}));

    // What we write reads back the same, and lays its header out as doors expect.
    RepMessage ours = m;
    ours.isPrivate = true;
    const std::string written = SerializeRepMessage(ours, false);
    // One header block and one text block, 2 * 128 bytes, which is also the "2" in the count
    // field.
    ASSERT_EQ(written.size(), 256u);
    // The asterisk marks a private message, and the conference follows left-aligned in seven
    // characters.
    EXPECT_EQ(written.substr(0, 8), "*1001   ");
    EXPECT_EQ(written.substr(108, 8), "201     ");
    EXPECT_EQ(written.substr(116, 6), "2     ");
    // 0xE1 marks the message as active. The next two bytes are the conference again, low byte
    // first: 0xE9 + 3 * 256 = 233 + 768 = 1001.
    EXPECT_EQ(written.substr(122, 6), std::string("\xE1\xE9\x03   ", 6));
    // A serialized message has no leading block of its own, so the one with the BBS id must be put
    // before it. The id is given in lower case and reads back in upper case.
    const auto back = ParseRepMsg(RepFirstBlock("velm") + written, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bbsId, "VELM");
    ASSERT_EQ(back->messages.size(), 1u);
    EXPECT_TRUE(back->messages[0].isPrivate);
    EXPECT_EQ(back->messages[0].lines, m.lines);
    // Input shorter than the first block gives no result at all, rather than an empty list of
    // messages.
    EXPECT_FALSE(ParseRepMsg("short", false));
}

}  // namespace
}  // namespace vm
