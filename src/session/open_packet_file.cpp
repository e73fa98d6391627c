#include "session/open_packet_file.h"

#include <system_error>

#include "session/add_bbs.h"
#include "session/session.h"
#include "store/files.h"
#include "store/store.h"

namespace vm {

namespace {

// The prompts of "&New Bbs" with its file question answered by the given path.
class ChosenFile : public Prompts {
  public:
    ChosenFile(Prompts& inner, std::string path) : inner_(inner), path_(std::move(path)) {}
    Answer AskYesNo(const std::string& text, const std::string& title, Icon icon,
                    bool defaultNo) override {
        return inner_.AskYesNo(text, title, icon, defaultNo);
    }
    Answer AskYesNoCancel(const std::string& text, const std::string& title, Icon icon) override {
        return inner_.AskYesNoCancel(text, title, icon);
    }
    void Message(const std::string& text, const std::string& title, Icon icon) override {
        inner_.Message(text, title, icon);
    }
    std::optional<std::string> OpenFile(const std::string&, const std::string&) override {
        return path_;
    }
    std::optional<std::string> SaveFile(const std::string& title, const std::string& filter,
                                        const std::string& extension) override {
        return inner_.SaveFile(title, filter, extension);
    }

  private:
    Prompts& inner_;
    std::string path_;
};

bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace

std::string BbsOfPacketFile(const ProgramFolder& folder, const std::string& path) {
    const fs::path file(path);
    const std::string name = file.filename().string();
    const std::string stem = BbsIdOfFileName(name);
    if (!IsPlainName(stem)) return {};
    std::error_code ec;
    const fs::path fileFolder = fs::absolute(file, ec).parent_path();
    for (const auto& descriptor : ListFiles(folder.Data(), "*.dir")) {
        const std::string id = BbsIdOfFileName(descriptor);
        if (!EqualsNoCase(id, stem)) continue;
        const std::string downloads = ReadBbsFolder(folder, id);
        if (!downloads.empty() && SameFolder(fs::path(downloads), fileFolder)) return id;
    }
    return {};
}

bool OpenPacketFile(AppContext& ctx, const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(path), ec)) {
        ctx.prompts.Message("The file " + path + " cannot be found.", kProgramTitle,
                            Icon::Exclamation);
        return false;
    }
    std::string id = BbsOfPacketFile(ctx.folder, path);
    if (id.empty()) {
        ChosenFile chosen(ctx.prompts, path);
        AppContext adding{ctx.browser, ctx.folder, ctx.settings,  ctx.window, chosen,
                          ctx.events,  ctx.info,   ctx.messagePane, ctx.clock,  ctx.codePage};
        AddBbs(adding);
        id = BbsOfPacketFile(ctx.folder, path);
        // Not a packet (AddBbs said so), or a packet named otherwise than its BBS: the BBS is
        // registered, but its listing cannot show this file.
        if (id.empty()) return false;
    }
    if (!ctx.browser.tree.Find(id)) OpenNode(ctx, kRootKey);
    if (!ctx.browser.tree.Find(id)) return false;
    OpenNode(ctx, id);
    const std::string name = fs::path(path).filename().string();
    for (const TreeNode* node : ctx.browser.tree.Children(id)) {
        if (node->kind != NodeKind::Packet || !EqualsNoCase(node->key, name)) continue;
        const std::string key = node->key;
        OpenNode(ctx, key);
        ctx.browser.tree.Expand(key);
        return true;
    }
    return false;
}

}  // namespace vm
