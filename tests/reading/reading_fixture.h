// A packet unpacked into Work with its INF copy in Data, the tree down to the area node
// selected, and message rows built from the packet's own index and headers, so the viewer and
// the marks run without the listings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "model/keys.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm::testing {

// A test fills the spec, calls Unpack, then ListArea and Select, in that order: Unpack turns the
// spec into files and tree nodes, and ListArea reads those files and looks up those nodes. Areas
// added after Unpack are in neither.
class ReadingTest : public ::testing::Test {
  protected:
    TestApp app;
    // Bound to a member of app, so app has to stay declared before it.
    AppContext& ctx = app.ctx;
    PacketSpec spec;

    ReadingTest() {
        spec.id = "DEMO";
        app.window.fontMsg = {"Courier New", 9};
        app.window.fontInf = {"MS Sans Serif", 8.25};
    }

    // The reference points into spec.areas. Finish filling the area before adding another, as
    // growing the container may move its elements.
    BuilderArea& AddArea(const std::string& number, const std::string& title) {
        BuilderArea area;
        area.number = number;
        area.echoTag = "TAG" + number;
        area.title = title;
        spec.areas.push_back(area);
        return spec.areas.back();
    }

    // An empty date leaves the builder's default in place. Sender, recipient and subject are
    // fixed, and tests compare printed headers with them.
    static BuilderMessage Message(const std::string& text, const std::string& date = "") {
        BuilderMessage m;
        m.from = "Ann Writer";
        m.to = "John Reader";
        m.subject = "Hello";
        if (!date.empty()) m.date = date;
        m.zone = 2;
        m.net = 332;
        m.node = 7;
        m.text = text;
        return m;
    }

    // Unpacks the packet as opening it would and builds the tree down to the packet.
    void Unpack() {
        WritePacketFiles(spec, app.folder.Work());
        // The same packet kept in memory, so ListArea can cut records out of it without reading
        // the files back.
        files = BuildPacketFiles(spec);
        // WriteBytes opens the file with fopen, which does not create missing folders.
        std::filesystem::create_directories(app.folder.Data());
        WriteBytes(app.folder.Data() / (spec.id + ".inf"), files.inf);
        packet = spec.id + ".MO1";
        app.browser.openPacketMarker = packet;
        auto& tree = app.browser.tree;
        tree.Clear();
        tree.Add("", "MyComputer", "My Computer", NodeKind::Computer);
        tree.Add("MyComputer", spec.id, spec.bbsName, NodeKind::Bbs);
        tree.Add(spec.id, packet, packet, NodeKind::Packet);
        tree.Add(packet, packet + ":Personal", "Personal Messages", NodeKind::Personal);
        for (const auto& area : spec.areas)
            tree.Add(packet, packet + ":" + std::to_string(AreaNumberValue(area.number)),
                     PadField(area.title, 50), NodeKind::Area);
    }

    // Returns void because ASSERT_NE needs that. A failed open ends only this function, and the
    // caller goes on.
    static void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // The rows of an area's listing (or, with `areaNumber` empty, of every area as the
    // personal listing numbers them), every row Unread.
    void ListArea(const std::string& areaNumber) {
        auto& list = app.browser.list;
        list.Clear();
        int prefix = 0;
        // Steps through whole records only, so a shorter rest at the end is ignored.
        for (std::size_t m = 0; m + kMixRecordSize <= files.mix.size(); m += kMixRecordSize) {
            const MixRecord mix = ParseMixRecord(files.mix.substr(m, kMixRecordSize));
            const long value = AreaNumberValue(mix.areaNumber);
            // Compared as numbers, so "12" finds the area added as "012".
            if (!areaNumber.empty() && value != AreaNumberValue(areaNumber)) continue;
            for (unsigned k = 0; k < mix.total; ++k) {
                // An area's headers lie one after another from its own offset, so header k starts
                // k record sizes further on.
                const FtiRecord fti = ParseFtiRecord(files.fti.substr(
                    static_cast<std::size_t>(mix.ftiOffset) + k * kFtiRecordSize, kFtiRecordSize));
                MessageRef key;
                key.senderNode = fti.node;
                key.senderNet = fti.net;
                key.senderZone = fti.zone;
                key.date = FieldText(fti.date);
                key.area = value;
                // Counts from 1 within each area, while the number in the row key runs on over all
                // areas listed.
                key.position = k + 1;
                key.textOffset = fti.textOffset;
                key.textLength = fti.textLength;
                Row row;
                row.key = "0." + std::to_string(++prefix);
                row.ref = key;
                std::string number = std::to_string(fti.number);
                // Fills up to five digits, so 7 becomes "00007". The test of the size keeps the
                // unsigned subtraction from wrapping for longer numbers, which stay uncut.
                row.text = std::string(number.size() < 5 ? 5 - number.size() : 0, '0') + number;
                // Also without the area number in the personal listing. A test that needs it there
                // sets the columns itself.
                row.sub = {fti.from, fti.to, fti.subject};
                row.kind = RowKind::UnreadMessage;
                row.largeIcon = 4;
                list.AddRow(row);
            }
        }
        const std::string node = areaNumber.empty()
                                     ? packet + ":Personal"
                                     : packet + ":" + std::to_string(AreaNumberValue(areaNumber));
        app.browser.tree.selectedKey = node;
        app.browser.contentsCaption =
            "Message listing for '" + app.browser.tree.Find(node)->text + "'";
        app.browser.list.kind =
            areaNumber.empty() ? ListingKind::Personal : ListingKind::AreaMessages;
    }

    // Sets only the current row. The rows chosen together are a separate list, which a test fills
    // itself.
    void Select(int row) { app.browser.list.selected = row; }

    // Empty until Unpack sets it, and the start of the keys of the nodes below the packet.
    std::string packet;
    PacketFiles files;
};

}  // namespace vm::testing
