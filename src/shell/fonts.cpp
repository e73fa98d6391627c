#include "shell/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <optional>

namespace vm::shell {

namespace {

// Matches any part of the name in either case, so "Courier New" counts as fixed through "Courier".
bool NamesFixedPitch(const QString& family) {
    static const QStringList fixed = {QStringLiteral("Courier"),        QStringLiteral("Consolas"),
                                      QStringLiteral("Lucida Console"), QStringLiteral("Terminal"),
                                      QStringLiteral("Fixedsys"),       QStringLiteral("Mono")};
    for (const QString& f : fixed)
        if (family.contains(f, Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

QFont UsableFont(const QString& family, double pointSize) {
    // The panes mostly name one font: it is looked up once. Never destroyed: a font must not
    // outlive the application object in a static destructor.
    struct Looked {
        QString family;
        double pointSize = 0;
        QFont font;
    };
    static auto& last = *new std::optional<Looked>;
    if (last && last->family == family && last->pointSize == pointSize) return last->font;
    QFont font(family);
    if (family.isEmpty() || !QFontDatabase::hasFamily(family)) {
        font = QFontDatabase::systemFont(NamesFixedPitch(family) ? QFontDatabase::FixedFont
                                                                 : QFontDatabase::GeneralFont);
        // The family the system gives for the desktop's font, not an alias like "monospace".
        font.setFamily(QFontInfo(font).family());
    }
    if (pointSize > 0) font.setPointSizeF(pointSize);
    last = Looked{family, pointSize, font};
    return font;
}

}  // namespace vm::shell
