// Signatures: the files in Data and the signature editor's form model.
#include "personal/signatures.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fakes.h"

namespace vm {
namespace {

// A missing file also reads as an empty string, so tests about absence ask fs::exists instead.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

struct SignatureEditor : ::testing::Test {
    testing::TestApp app;
    fs::path Data() const { return app.root / "Data"; }

    // Each call loads a fresh form from the folder, so a second one shows what really reached the
    // disk and not what the first form remembers.
    SignatureEditorForm Opened() {
        SignatureEditorForm form;
        form.Load(app.folder);
        return form;
    }
};

TEST_F(SignatureEditor, TypedSignatureIsSavedWithAFinalLineBreakAndListed) {
    // Address books live in the same folder; a file with another extension must not show up as a
    // signature.
    WriteFile(Data() / "DEMO.abk", "not a signature");
    SignatureEditorForm form = Opened();
    EXPECT_TRUE(form.names.empty());
    EXPECT_FALSE(form.saveEnabled);
    EXPECT_FALSE(form.deleteEnabled);

    form.NameChanged("Home");
    EXPECT_FALSE(form.saveEnabled);  // a name alone cannot be saved
    form.TextChanged("J\xc3\xb6rg");
    EXPECT_EQ(form.Length(), 4u);  // letters, not bytes
    form.TextChanged("a\r\nb\r\nc");
    // CR and LF count one each: three letters and two line breaks of two characters give 7.
    EXPECT_EQ(form.Length(), 7u);
    EXPECT_TRUE(form.saveEnabled);
    ASSERT_TRUE(form.Save(app.ctx));
    EXPECT_FALSE(form.saveEnabled);
    EXPECT_EQ(ReadFile(Data() / "Home.sig"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(form.names, (std::vector<std::string>{"Home"}));

    SignatureEditorForm again = Opened();
    again.Click(app.ctx, 0);
    EXPECT_EQ(again.name, "Home");
    EXPECT_EQ(again.text, "a\r\nb\r\nc\r\n");
    // The saved text gained a final CR LF, hence 9 instead of 7. Filling the boxes from a file is
    // not an edit, so Save stays disabled.
    EXPECT_EQ(again.Length(), 9u);
    EXPECT_FALSE(again.saveEnabled);
    EXPECT_TRUE(again.deleteEnabled);
}

TEST_F(SignatureEditor, ListIsSortedWithoutRegardToCaseAndSavingAnExistingNameReplacesIt) {
    WriteFile(Data() / "work.sig", "old\r\n");
    WriteFile(Data() / "Alpha.SIG", "x\r\n");
    // In a plain comparison '-' comes before '.', so sorting whole file names would put this one
    // first. Compared without the extension, "alpha" is the shorter prefix and leads.
    WriteFile(Data() / "alpha-2.sig", "y\r\n");  // its file name sorts before "Alpha.SIG"
    SignatureEditorForm form = Opened();
    EXPECT_EQ(form.names, (std::vector<std::string>{"Alpha", "alpha-2", "work"}));
    form.NameChanged("WORK");
    form.TextChanged("new");
    ASSERT_TRUE(form.Save(app.ctx));
    EXPECT_EQ(form.names, (std::vector<std::string>{"Alpha", "alpha-2", "work"}));
    // The existing file is found without regard to case and keeps its own spelling; "WORK" does
    // not become a second signature.
    EXPECT_EQ(ReadFile(Data() / "work.sig"), "new\r\n");
}

TEST_F(SignatureEditor, NamesThatLeaveTheDataFolderAreRefused) {
    for (const std::string name : {"../escape", "a/b", "a\\b", "..", ".", "x..y", "tab\tname"}) {
        SignatureEditorForm form = Opened();
        form.NameChanged(name);
        form.TextChanged("text");
        EXPECT_FALSE(form.Save(app.ctx)) << name;
        EXPECT_TRUE(form.saveEnabled) << name;  // the changes stay to be corrected
    }
    // One message for each of the seven names; the prompts belong to the fixture and collect them
    // across all the forms.
    EXPECT_EQ(app.prompts.Messages().size(), 7u);
    EXPECT_TRUE(ListSignatures(app.folder).empty());
    // Joined to the Data folder, "../escape" would have ended up here, one level above it.
    EXPECT_FALSE(fs::exists(app.root / "escape.sig"));
}

TEST_F(SignatureEditor, DeleteRemovesTheNamedFileAndEmptiesTheBoxes) {
    WriteFile(Data() / "One.sig", "1\r\n");
    WriteFile(Data() / "Two.sig", "2\r\n");
    SignatureEditorForm form = Opened();
    form.Delete(app.ctx);  // nothing selected: nothing deleted
    EXPECT_EQ(form.names.size(), 2u);

    // Index 1 is "Two", as the list is sorted by name.
    form.Click(app.ctx, 1);
    form.Delete(app.ctx);
    EXPECT_FALSE(fs::exists(Data() / "Two.sig"));
    EXPECT_EQ(form.names, (std::vector<std::string>{"One"}));
    EXPECT_EQ(form.name + form.text, "");
    EXPECT_FALSE(form.deleteEnabled);
    EXPECT_FALSE(form.saveEnabled);
    EXPECT_TRUE(app.prompts.shown.empty());  // no confirmation

    // The name box changed to a name with no file: told, and nothing deleted.
    form.Click(app.ctx, 0);
    // Delete goes by the name box, not by the clicked row, so "One" must survive although it was
    // the row clicked.
    form.NameChanged("Missing");
    form.Delete(app.ctx);
    EXPECT_TRUE(fs::exists(Data() / "One.sig"));
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
}

TEST_F(SignatureEditor, OkOffersToSaveUnsavedChangesOnce) {
    SignatureEditorForm unchanged = Opened();
    EXPECT_TRUE(unchanged.Ok(app.ctx));
    EXPECT_TRUE(app.prompts.shown.empty());

    SignatureEditorForm form = Opened();
    form.NameChanged("Kept");
    form.TextChanged("body");
    // No closes the dialog without writing, but the form still counts as modified. That is why the
    // next Ok asks again and two questions are recorded in the end.
    app.prompts.answers = {Answer::No};
    EXPECT_TRUE(form.Ok(app.ctx));
    EXPECT_FALSE(fs::exists(Data() / "Kept.sig"));

    app.prompts.answers = {Answer::Yes};
    EXPECT_TRUE(form.Ok(app.ctx));
    EXPECT_EQ(ReadFile(Data() / "Kept.sig"), "body\r\n");
    ASSERT_EQ(app.prompts.Questions().size(), 2u);
    EXPECT_EQ(app.prompts.Questions()[0], "Signature modified. Do you want to save it? ");
    EXPECT_EQ(app.prompts.shown[0].title, "Velmorinth");

    // A save that fails keeps the dialog open.
    form.NameChanged("bad/name");
    app.prompts.answers = {Answer::Yes};
    EXPECT_FALSE(form.Ok(app.ctx));
}

TEST(ReadSignatureText, EveryLineEndsInCrLfWhateverEndedItInTheFile) {
    testing::TestApp app;
    WriteFile(app.root / "Data" / "mixed.sig", "one\ntwo\r\nthree");
    // The bare LF becomes CR LF, the existing CR LF is not doubled, and the unfinished last line
    // gets one. The name is matched without regard to case.
    EXPECT_EQ(ReadSignatureText(app.folder, "MIXED"), "one\r\ntwo\r\nthree\r\n");
    // An absent signature gives no value at all, which a caller can tell from an empty text.
    EXPECT_FALSE(ReadSignatureText(app.folder, "absent"));
}

}  // namespace
}  // namespace vm
