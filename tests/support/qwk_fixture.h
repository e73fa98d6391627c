// QWK packets laid out as doors write them, block by block at the offsets of the format, not by
// our writer: the worked example of a classic packet (two e-mails, one a reply, and a post in
// conference 1001) and its CONTROL.DAT and DOOR.ID.
#pragma once

#include <string>

namespace vm::qwk_fixture {

// A header block laid out at the offsets doors write, field by field, not by our writer.
inline std::string Header(char status, std::string number, std::string date, std::string time,
                          std::string to, std::string from, std::string subject,
                          std::string reference, std::string blocks, unsigned conference,
                          std::string tail = "   ") {
    const auto pad = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    std::string h;
    h += status;
    h += pad(number, 7);
    h += pad(date, 8);
    h += pad(time, 5);
    h += pad(to, 25);
    h += pad(from, 25);
    h += pad(subject, 25);
    h += std::string(12, ' ');
    h += pad(reference, 8);
    h += pad(blocks, 6);
    h += '\xE1';
    h += static_cast<char>(conference & 0xFF);
    h += static_cast<char>(conference >> 8);
    tail.resize(3, ' ');
    h += tail;
    return h;
}

inline std::string TextBlocks(std::string text, char fill = ' ') {
    text.resize((text.size() + 127) / 128 * 128, fill);
    return text;
}

// The worked example of the format note: a Sparkware-style first block, two private e-mails
// (the second a reply whose From and Subject are 25-byte cuts) and a post in conference 1001.
inline std::string ExampleMessages() {
    std::string dat = TextBlocks("Produced by Velmotest 1.0  Copyright (c) 2026 nobody.");
    dat += Header('+', "101", "03-01-26", "10:07", "Test User", "Fran\x87ois Harris",
                  "Best door games of all ti", "0", "2", 0, std::string("\x01\x00 ", 3));
    dat += TextBlocks("Tr\x8As bien, says my na\x8Bve cousin from Z\x81rich.\xE3");
    dat += Header('*', "102", "03-01-26", "10:44", "Test User", "Bartholomew Featherstoneh",
                  "Re: Best door games of al", "101", "2", 0, std::string("\x02\x00 ", 3));
    dat += TextBlocks(
        "Hello Fran\x87ois,\xE3\xE3 FH> Tr\x8As bien, says my na\x8Bve cousin from "
        "Z\x81rich.\xE3\xE3See you at the meeting, se\xA4or.\xE3");
    dat += Header(' ', "201", "03-01-26", "11:21", "All", "Bj\x94rn M\x81ller",
                  "Se\xA4or's \xAB-price sale", "0", "2", 1001, std::string("\x03\x00 ", 3));
    dat += TextBlocks("Tr\x8As bien, says my na\x8Bve cousin from Z\x81rich.\xE3");
    return dat;
}

inline const char* const kExampleControl =
    "The Velmorinth Test BBS\r\nSpringfield, USA\r\n555-0100\r\nSam Sysop, Sysop\r\n"
    "0000,VELM\r\n03-02-2026,06:00:00\r\nTest User\r\n\r\n0\r\n3\r\n1\r\n0\r\nE-mail\r\n"
    "1001\r\nGeneral\r\nHELLO\r\nBBSNEWS\r\nGOODBYE\r\n";

inline const char* const kExampleDoorId =
    "DOOR = Velmotest\r\nVERSION = 1.0\r\nSYSTEM = Velmorinth Test BBS 1.0\r\n"
    "CONTROLNAME = VELMAIL\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\nCONTROLTYPE = RESET\r\n"
    "MIXEDCASE = YES\r\n";

}  // namespace vm::qwk_fixture
