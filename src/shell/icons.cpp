/*
 * Finds the picture for a name, a tree node or a list row. NodeIcon and RowIcon only map kinds to
 * names; ThemeIcon does the lookup, trying the desktop theme, then the bundled picture of that
 * name, then the bundled "generic" one. BundledIcon builds an icon from the pixel table compiled
 * into the program. Results of ThemeIcon are cached for the run, while BundledIcon and ProgramIcon
 * build a new icon at each call.
 */
#include "shell/icons.h"

#include <QImage>
#include <QPixmap>
#include <map>

#include "shell/baked_pictures.h"

namespace vm::shell {

QIcon BundledIcon(const std::string& name) {
    QIcon icon;
    // The loop does not stop at the first match: a name may stand in the table several times, and
    // each entry adds its pixmap to the same icon. With no match the icon stays null, which
    // ThemeIcon relies on to fall back.
    for (std::size_t k = 0; k < kBakedPictureCount; ++k) {
        const BakedPicture& p = kBakedPictures[k];
        if (name != p.name) continue;
        // The pixels stay where they are; the pixmap takes its copy.
        const QImage image(reinterpret_cast<const uchar*>(p.pixels), p.width, p.height, p.width * 4,
                           QImage::Format_ARGB32_Premultiplied);
        // The QImage only refers to the table's pixels, with 4 bytes to a pixel, so a picture 32
        // wide has lines of 128 bytes. fromImage makes the pixmap independent of it.
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QIcon ProgramIcon() {
    return BundledIcon("velmorinth");
}

QIcon ThemeIcon(const std::string& name) {
    // Never destroyed: icons must not outlive the application object in a static destructor.
    static auto& cache = *new std::map<std::string, QIcon>;
    // A hit skips the theme altogether, also for a name that ended in a fallback.
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const QString qname = QString::fromStdString(name);
    QIcon icon;
    if (QIcon::hasThemeIcon(qname)) icon = QIcon::fromTheme(qname);
    if (icon.isNull()) icon = BundledIcon(name);
    if (icon.isNull()) icon = BundledIcon("generic");
    // The outcome is stored under the name asked for, not the one it fell back to. If even
    // "generic" is not in the table, a null icon is kept and returned.
    cache.emplace(name, icon);
    return icon;
}

QIcon NodeIcon(vm::NodeKind kind) {
    switch (kind) {
        case vm::NodeKind::Computer:
            return ThemeIcon("computer");
        case vm::NodeKind::Bbs:
            return ThemeIcon("network-server");
        case vm::NodeKind::Packet:
            return ThemeIcon("package-x-generic");
        case vm::NodeKind::Outbox:
            return ThemeIcon("mail-outbox");
        case vm::NodeKind::AddressBook:
            return ThemeIcon("x-office-address-book");
        case vm::NodeKind::Area:
            return ThemeIcon("folder");
        case vm::NodeKind::AreaConfig:
            return ThemeIcon("preferences-system");
        case vm::NodeKind::Personal:
            return ThemeIcon("user-info");
        case vm::NodeKind::NewFiles:
            return ThemeIcon("folder-download");
        case vm::NodeKind::SearchResults:
            return ThemeIcon("edit-find");
        case vm::NodeKind::Bulletins:
            return ThemeIcon("folder-documents");
    }
    // Reached by a kind the switch does not name, so a kind added to the enum alone shows the
    // generic picture.
    return ThemeIcon("generic");
}

// Kinds that also exist as tree nodes go through NodeIcon, so a row and its node keep the same
// picture when a name is changed there. None, and any kind not named here, gives a null icon
// instead of the generic one.
QIcon RowIcon(vm::RowKind kind) {
    switch (kind) {
        case vm::RowKind::None:
            return {};
        case vm::RowKind::Bbs:
            return NodeIcon(vm::NodeKind::Bbs);
        case vm::RowKind::Packet:
            return NodeIcon(vm::NodeKind::Packet);
        case vm::RowKind::Outbox:
            return ThemeIcon("mail-message-new");
        case vm::RowKind::Area:
            return NodeIcon(vm::NodeKind::Area);
        case vm::RowKind::UnreadMessage:
            return ThemeIcon("mail-unread");
        case vm::RowKind::ReadMessage:
            return ThemeIcon("mail-read");
        case vm::RowKind::RepliedMessage:
            return ThemeIcon("mail-replied");
        case vm::RowKind::ForwardedMessage:
            return ThemeIcon("mail-forward");
        case vm::RowKind::Personal:
            return NodeIcon(vm::NodeKind::Personal);
        case vm::RowKind::NewFiles:
            return NodeIcon(vm::NodeKind::NewFiles);
        case vm::RowKind::AddressBook:
            return ThemeIcon("contact-new");
        case vm::RowKind::UnsubscribedArea:
            return ThemeIcon("list-remove");
        case vm::RowKind::SubscribedArea:
            return ThemeIcon("list-add");
        case vm::RowKind::Bulletin:
            return ThemeIcon("text-x-generic");
    }
    return {};
}

}  // namespace vm::shell
