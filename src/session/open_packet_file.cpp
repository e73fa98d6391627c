#include "session/open_packet_file.h"

#include <cctype>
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

// "<day><n>", the extension a door gives the packet it makes on that weekday.
bool IsWeekdayExtension(const std::string& ext) {
    if (ext.size() != 3) return false;
    for (const char* day : {"mo", "tu", "we", "th", "fr", "sa", "su"})
        if (EqualsNoCase(ext.substr(0, 2), day)) return true;
    return false;
}

// "qwk", "qw0".."qw9", "q10".."q99": the names doors and transfer programs give QWK packets.
bool IsQwkExtension(const std::string& ext) {
    if (ext.size() != 3 || (ext[0] != 'q' && ext[0] != 'Q')) return false;
    if (EqualsNoCase(ext, "qwk")) return true;
    const bool qw = ext[1] == 'w' || ext[1] == 'W';
    return (qw || std::isdigit(static_cast<unsigned char>(ext[1]))) &&
           std::isdigit(static_cast<unsigned char>(ext[2]));
}

// The name the BBS's listing shows a packet by: its id and the file's own weekday or QWK
// extension, or the weekday the file was written on.
std::string ListedPacketName(const std::string& id, const fs::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    if (!IsWeekdayExtension(ext) && !IsQwkExtension(ext)) {
        static const char* const days[] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
        const long long seconds = ModificationLocalSeconds(file).value_or(0);
        const long long daysSince1970 = seconds / 86400 - (seconds % 86400 < 0);
        ext = std::string(days[((daysSince1970 + 4) % 7 + 7) % 7]) + "1";  // 1 Jan 1970: Thursday
    }
    return id + "." + ext;
}

// A packet of the BBS `id` whose file is named otherwise ("mybbs(1).tu1", "download.zip"): the
// listing cannot show it, so the user is offered a copy under the name it would show. The
// path to open, "" when there is none.
std::string OfferListedCopy(AppContext& ctx, const std::string& id, const fs::path& file) {
    const fs::path copy = file.parent_path() / ListedPacketName(id, file);
    const std::string why = "The file " + file.string() + " holds a mail packet of the BBS " + id +
                            ", whose packets are the files named " + id + ".* in " +
                            file.parent_path().string() + ".";
    std::error_code ec;
    if (fs::exists(copy, ec)) {
        ctx.prompts.Message(why + " " + copy.filename().string() +
                                " is already there: to open this packet, move that file away "
                                "or rename this one.",
                            "Velmorinth", Icon::Exclamation);
        return {};
    }
    if (ctx.prompts.AskYesNo(why + " Copy it to " + copy.filename().string() + " and open it?",
                             "Velmorinth", Icon::Question, false) != Answer::Yes)
        return {};
    if (!CopyFileAtomically(file, copy)) {
        ctx.prompts.Message("The packet cannot be copied to " + copy.string() + ".", "Velmorinth",
                            Icon::Exclamation);
        return {};
    }
    return copy.string();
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

bool OpenPacketFile(AppContext& ctx, const std::string& named) {
    std::string path = named;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(path), ec)) {
        ctx.prompts.Message("The file " + path + " cannot be found.", kProgramTitle,
                            Icon::Exclamation);
        return false;
    }
    std::string id = BbsOfPacketFile(ctx.folder, path);
    if (id.empty()) {
        ChosenFile chosen(ctx.prompts, path);
        AppContext adding{ctx.browser, ctx.folder, ctx.settings,    ctx.window, chosen,
                          ctx.events,  ctx.info,   ctx.messagePane, ctx.clock,  ctx.codePage};
        const std::string added = AddBbs(adding).id;
        id = BbsOfPacketFile(ctx.folder, path);
        if (id.empty()) {
            // Not a packet, or its BBS could not be stored: AddBbs said so.
            const std::string downloads = added.empty() ? "" : ReadBbsFolder(ctx.folder, added);
            if (downloads.empty() ||
                !SameFolder(fs::path(downloads), fs::absolute(fs::path(path), ec).parent_path()))
                return false;
            // A packet named otherwise than its BBS: registered, but not in its listing.
            path = OfferListedCopy(ctx, added, fs::absolute(fs::path(path), ec));
            if (path.empty()) {
                if (ctx.browser.tree.Find(added)) OpenNode(ctx, added);
                return false;
            }
            id = added;
        }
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
