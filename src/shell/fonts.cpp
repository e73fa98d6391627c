/*
 * Picks a named font if it is installed, and a system font of similar pitch if not.
 */
#include "shell/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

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
    QFont font(family);
    if (family.isEmpty() || !QFontDatabase::hasFamily(family)) {
        font = QFontDatabase::systemFont(NamesFixedPitch(family) ? QFontDatabase::FixedFont
                                                                 : QFontDatabase::GeneralFont);
        // The family the system gives for the desktop's font, not an alias like "monospace".
        font.setFamily(QFontInfo(font).family());
    }
    // A size of zero or less keeps the font's own size. This comes last because the substitute
    // replaces the whole font object.
    if (pointSize > 0) font.setPointSizeF(pointSize);
    return font;
}

}  // namespace vm::shell
