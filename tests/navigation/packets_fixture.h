// A program folder with registered BBSes and packets waiting in their download folder, for the
// tests of the tree, the BBS and packet listings and adding a BBS.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm::testing {

inline BuilderMessage Msg(const std::string& from, const std::string& to,
                          const std::string& subject) {
    BuilderMessage m;
    m.from = from;
    m.to = to;
    m.subject = subject;
    m.text = "Hello\r\n";
    return m;
}

// MYBBS with area 12 (five messages, one of them to the user) and area 3 (two messages).
inline PacketSpec SamplePacket(const std::string& id = "MYBBS") {
    PacketSpec spec;
    spec.id = id;
    spec.bbsName = "Fido BBS";
    spec.zone = 1;
    spec.net = 105;
    spec.node = 42;
    BuilderArea a12;
    a12.number = "12";
    a12.echoTag = "FIDO_CHAT";
    a12.title = "Fido Chat";
    a12.messages = {Msg("Ann", "All", "One"), Msg("Bob", "John Reader", "Two"),
                    Msg("Cid", "All", "Three"), Msg("Dan", "All", "Four"),
                    Msg("Eve", "All", "Five")};
    BuilderArea a3;
    a3.number = "3";
    a3.echoTag = "LOCAL";
    a3.title = "Local Talk";
    a3.messages = {Msg("Fay", "All", "Six"), Msg("Gus", "All", "Seven")};
    spec.areas = {a12, a3};
    return spec;
}

struct NavApp : TestApp {
    // Writes the descriptor and the INF copy of a BBS whose packets lie in `downloads`.
    void Register(const PacketSpec& spec) {
        WriteFile(root / "Data" / (spec.id + ".dir"), DownloadFolder() + "\r\n");
        WriteFile(root / "Data" / (spec.id + ".inf"), BuildPacketFiles(spec).inf);
    }

    // A packet file in the download folder, last modified `ageSeconds` ago.
    std::filesystem::path AddPacket(const PacketSpec& spec, const std::string& name,
                                    int ageSeconds = 0) {
        auto path = downloads / name;
        WritePacket(spec, path);
        SetAge(path, ageSeconds);
        return path;
    }

    static void SetAge(const std::filesystem::path& path, int ageSeconds) {
        // Whole seconds, so that ages compare as the listing computes them.
        auto now = std::chrono::time_point_cast<std::chrono::seconds>(
            std::filesystem::file_time_type::clock::now());
        std::filesystem::last_write_time(path, now - std::chrono::seconds(ageSeconds));
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> ChildKeys(const std::string& key) const {
        std::vector<std::string> keys;
        for (const auto* n : browser.tree.Children(key)) keys.push_back(n->key);
        return keys;
    }

    std::vector<std::string> RowKeys() const {
        std::vector<std::string> keys;
        for (const auto& r : browser.list.Rows()) keys.push_back(r.key);
        return keys;
    }

    int RowIndex(const std::string& key) const {
        const auto& rows = browser.list.Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].key == key) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace vm::testing
