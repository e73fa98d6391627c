/*
 * Sets the context's code page and the menu items that go with it, either for a BBS being opened
 * or for a page the user picks. Both routes end in UseCodePage; a pick is written to the settings
 * file first, then the views are redrawn.
 */
#include "reading/code_page_choice.h"

#include "formats/code_page.h"
#include "model/command_surface.h"
#include "reading/viewer.h"
#include "settings/code_pages.h"

namespace vm {

namespace {

// The tick compares pointers, not text: `codePage` must be the very pointer KnownCodePages yields,
// since an equal string stored elsewhere ticks nothing.
void UseCodePage(AppContext& ctx, const char* codePage, bool underBbs) {
    ctx.codePage = codePage;
    for (const char* page : KnownCodePages()) {
        CommandState& item = ctx.browser.codePageItems[page];
        item.checked = page == codePage;
        item.enabled = underBbs;
    }
}

}  // namespace

void FollowBbsCodePage(AppContext& ctx, const std::string& bbsId) {
    UseCodePage(ctx,
                bbsId.empty() ? kDefaultCodePage : BbsCodePage(ctx.folder.SettingsFile(), bbsId),
                !bbsId.empty());
}

bool ChooseBbsCodePage(AppContext& ctx, const char* codePage) {
    const TreeNode* node = ctx.browser.tree.Selected();
    const char* page = codePage ? CanonicalCodePage(codePage) : nullptr;
    if (!node || !page) return false;
    const std::string bbsId = BbsIdOf(ctx.browser.tree, *node);
    if (bbsId.empty()) return false;
    // A failed write only warns: the page still takes effect below and the result is true.
    if (!SetBbsCodePage(ctx.folder.SettingsFile(), bbsId, page))
        ctx.prompts.Message("The settings file cannot be written: the choice of the code page " +
                                std::string(page) + " is not kept.",
                            kProgramTitle, Icon::Exclamation);
    UseCodePage(ctx, page, true);
    // Headers in the listing are bytes: the views decode them anew with the page.
    ctx.browser.list.ChangedAll();
    ctx.browser.tree.ChangedAll();
    const std::optional<Row> row = ctx.browser.list.Selected();
    if (row && ctx.browser.itemShown) ShowListItem(ctx);
    return true;
}

}  // namespace vm
