/*
 * Runs the edit commands from a table of cases against an editable and a read-only message pane,
 * and compares the calls that the fake pane recorded. Copy is listed twice, because without a
 * selection it copies the whole text.
 */
#include "reading/edit_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fakes.h"

namespace vm::testing {
namespace {

struct EditCase {
    const char* name;
    std::function<void(AppContext&)> command;
    bool selection;
    // The exact calls expected on the pane, in order; an empty list means the command must not
    // reach it.
    std::vector<std::string> whenEditable;
    std::vector<std::string> whenReadOnly;
};

TEST(EditCommands, OnlyCopyAndSelectAllWorkOnAReadOnlyPane) {
    const EditCase cases[] = {
        {"undo", EditUndo, true, {"undo"}, {}},
        {"cut", EditCut, true, {"cut"}, {}},
        {"paste", EditPaste, false, {"paste"}, {}},
        {"clear", EditClear, true, {"clear"}, {}},
        {"copy selection", EditCopy, true, {"copy"}, {"copy"}},
        {"copy without selection", EditCopy, false, {"copyall"}, {"copyall"}},
        {"select all", EditSelectAll, false, {"selectall"}, {"selectall"}},
    };
    for (const auto& c : cases) {
        for (const bool readOnly : {false, true}) {
            // A new app for each run, since recorded calls would otherwise add up.
            TestApp app;
            app.messagePane.plain = "Some text";
            app.messagePane.readOnly = readOnly;
            app.messagePane.selection = c.selection;
            c.command(app.ctx);
            EXPECT_EQ(app.messagePane.calls, readOnly ? c.whenReadOnly : c.whenEditable)
                << c.name << (readOnly ? " (read-only)" : " (editable)");
            EXPECT_EQ(app.messagePane.plain, "Some text") << c.name;
            EXPECT_TRUE(app.info.calls.empty()) << c.name;
        }
    }
}

}  // namespace
}  // namespace vm::testing
