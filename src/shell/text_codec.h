// The one boundary between the code-page bytes of the core and the Unicode of the widgets, and
// the named buttons every dialog is built of.
#pragma once

#include <QPushButton>
#include <QString>
#include <string>

#include "formats/code_page.h"

namespace vm::shell {

inline QString Decode(const std::string& bytes, const char* codePage) {
    return QString::fromStdString(vm::DecodeText(bytes, codePage));
}

inline std::string Encode(const QString& text, const char* codePage) {
    return vm::EncodeText(text.toStdString(), codePage);
}

// The user's own texts that serve every BBS (signatures, taglines): UTF-8 in the core, an older
// CP437 file read as such.
inline QString DecodeOwn(const std::string& bytes) {
    return QString::fromStdString(vm::AsUtf8(bytes));
}

inline std::string EncodeOwn(const QString& text) {
    return text.toStdString();
}

// A push button carrying its control name as objectName.
inline QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

}  // namespace vm::shell
