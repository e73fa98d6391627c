// vm-packet: writes a Blue Wave mail packet or reply packet, or a QWK packet, from a compact
// description, or the demo packet, for trying the program and for fixtures made by hand.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/packet_builder.h"

namespace {

// Turns a text description, or the built-in demo, into a mail packet on disk. main picks the mode
// from the argument count and first argument, reads the description whole, then hands it to a
// parser whose result goes straight to the matching writer. The exit code is 0 on success, 1 when
// an exception reaches main and 2 for a wrong command line.
constexpr const char* kUsage =
    "Usage: vm-packet [--reply | --qwk] DESCRIPTION_FILE OUT.ZIP\n"
    "       vm-packet --demo OUT_FOLDER [--qwk]   (writes OUT_FOLDER/DEMO.MO1 or DEMO.QWK)\n"
    "       vm-packet --help\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

// Binary mode keeps line endings as they are in the file. An empty file gives an empty string,
// while one that cannot be opened throws, which main reports with exit code 1.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
    namespace t = vm::testing;
    try {
        if (argc == 2 && std::string_view(argv[1]) == "--help") {
            std::cout << kUsage << "\n" << t::kDescriptionGrammar;
            return 0;
        }
        if ((argc == 3 || argc == 4) && std::string_view(argv[1]) == "--demo") {
            const std::filesystem::path folder = argv[2];
            std::filesystem::create_directories(folder);
            if (argc == 4 && std::string_view(argv[3]) == "--qwk")
                t::WriteQwkPacket(t::DemoPacket(), folder / "DEMO.QWK");
            else if (argc == 3)
                t::WritePacket(t::DemoPacket(), folder / "DEMO.MO1");
            else
                return usage();
            return 0;
        }
        // Only the four-argument form carries an option; with three, it stays empty and an
        // ordinary packet is written.
        const std::string_view option = argc == 4 ? std::string_view(argv[1]) : "";
        const bool reply = option == "--reply", qwk = option == "--qwk";
        if (argc != 3 && !reply && !qwk) return usage();
        // An option shifts both paths by one: with argc 4 they are argv[2] and argv[3], with argc
        // 3 argv[1] and argv[2].
        const std::string description = readFile(argv[argc == 4 ? 2 : 1]);
        const std::filesystem::path out = argv[argc == 4 ? 3 : 2];
        if (reply)
            t::WriteReplyPacket(t::ParseReplyDescription(description), out);
        else if (qwk)
            t::WriteQwkPacket(t::ParsePacketDescription(description), out);
        else
            t::WritePacket(t::ParsePacketDescription(description), out);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vm-packet: " << e.what() << "\n";
        return 1;
    }
}
