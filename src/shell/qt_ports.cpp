/*
 * Puts the core's questions to the user in modal Qt boxes and file dialogs, and shows long
 * operations through the cursor, the event loop and the browser widget. Each prompt returns at
 * once when unattended_ is set; otherwise it runs beforeModal_ and then opens its box. The
 * question boxes test unattended_ again afterwards, because exec runs an event loop in which it
 * can change. QtEvents remembers the busy state and the focused pane, so that cursor and focus can
 * be put back.
 */
#include "shell/qt_ports.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

namespace vm::shell {

namespace {

QString Title(const std::string& title) {
    return QString::fromStdString(title.empty() ? std::string(kProgramTitle) : title);
}

QMessageBox::Icon BoxIcon(vm::Icon icon) {
    switch (icon) {
        case vm::Icon::None:
            return QMessageBox::NoIcon;
        case vm::Icon::Information:
            return QMessageBox::Information;
        case vm::Icon::Question:
            return QMessageBox::Question;
        case vm::Icon::Exclamation:
            return QMessageBox::Warning;
        case vm::Icon::Critical:
            return QMessageBox::Critical;
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // when vm::Icon gains a value.
    return QMessageBox::NoIcon;
}

// Gives the path in the encoding Qt uses for file names on this system, which need not be UTF-8.
std::string LocalPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// "Text files|*.txt;*.log|All files (*.*)|*.*" becomes "Text files (*.txt *.log);;All files
// (*.*)".
QString ConvertFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(QChar('|'));
    QStringList out;
    // Descriptions and patterns go in pairs; a last description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QChar(';'), QChar(' '));
        patterns = patterns.simplified();
        // A description that already shows its patterns ("All files (*.*)") would otherwise
        // show them twice; Qt takes the patterns from the last parentheses and matches names
        // without regard to case.
        const QString shown = QStringLiteral("(%1)").arg(patterns);
        if (parts[i].trimmed().endsWith(shown, Qt::CaseInsensitive))
            out << parts[i].trimmed();
        else
            out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    // A filter without any "|" makes no pair and goes to Qt unchanged; an empty one stays empty.
    if (out.isEmpty() && !filter.empty()) out << QString::fromStdString(filter);
    return out.join(QStringLiteral(";;"));
}

QtPrompts::QtPrompts(QWidget* parent, std::function<void()> beforeModal)
    : parent_(parent), beforeModal_(std::move(beforeModal)) {}

QString QtPrompts::StartFolder() const {
    const QString folder = startFolder_ ? startFolder_() : QString();
    // The empty name is tested by itself because QDir takes it for the current directory, which
    // exists. The folder is asked for at each call, so one deleted meanwhile falls back to the
    // home folder.
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

vm::Answer QtPrompts::AskYesNo(const std::string& text, const std::string& title, vm::Icon icon,
                               bool defaultNo) {
    if (unattended_) return vm::Answer::Unanswered;
    if (beforeModal_) beforeModal_();
    QMessageBox box(BoxIcon(icon), Title(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Whatever closes the box other than Yes counts as No.
    const bool yes = box.exec() == QMessageBox::Yes;
    // A box closed because the program is ending was not answered No by anyone.
    if (unattended_) return vm::Answer::Unanswered;
    return yes ? vm::Answer::Yes : vm::Answer::No;
}

vm::Answer QtPrompts::AskYesNoCancel(const std::string& text, const std::string& title,
                                     vm::Icon icon) {
    if (unattended_) return vm::Answer::Unanswered;
    if (beforeModal_) beforeModal_();
    QMessageBox box(BoxIcon(icon), Title(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    const int pressed = box.exec();
    // Tested before the switch, or a box closed by the program's end would come out as Cancel.
    if (unattended_) return vm::Answer::Unanswered;
    switch (pressed) {
        case QMessageBox::Yes:
            return vm::Answer::Yes;
        case QMessageBox::No:
            return vm::Answer::No;
        default:
            return vm::Answer::Cancel;
    }
}

void QtPrompts::Message(const std::string& text, const std::string& title, vm::Icon icon) {
    if (unattended_) return;
    if (beforeModal_) beforeModal_();
    QMessageBox box(BoxIcon(icon), Title(title), QString::fromStdString(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

std::optional<std::string> QtPrompts::OpenFile(const std::string& title,
                                               const std::string& filter) {
    if (unattended_) return std::nullopt;
    if (beforeModal_) beforeModal_();
    const QString path = QFileDialog::getOpenFileName(parent_, Title(title), StartFolder(),
                                                      ConvertFileFilter(filter));
    // Qt reports a cancelled chooser as an empty path.
    if (path.isEmpty()) return std::nullopt;
    return LocalPath(path);
}

std::optional<std::string> QtPrompts::SaveFile(const std::string& title, const std::string& filter,
                                               const std::string& defaultExtension) {
    if (unattended_) return std::nullopt;
    if (beforeModal_) beforeModal_();
    // The save dialog offers the file chosen last time again.
    QFileDialog dialog(parent_, Title(title), lastSaved_.isEmpty() ? StartFolder() : lastSaved_,
                       ConvertFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // An existing file is the program's own question (append or replace), asked after this.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Allows a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt adds the suffix to a name typed without one: "report" with "txt" gives "report.txt".
    if (!defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Set only after the user accepts, so cancelling keeps the earlier choice. It stays a QString
    // because the next save dialog starts from it.
    lastSaved_ = dialog.selectedFiles().front();
    return LocalPath(lastSaved_);
}

QtEvents::QtEvents(QWidget* browser, std::function<void()> sync)
    : browser_(browser), sync_(std::move(sync)) {}

QtEvents::~QtEvents() {
    // The override cursor belongs to the whole application and would outlast this object.
    if (busy_) QApplication::restoreOverrideCursor();
}

// Handlers, those for user input included, run inside this call, so a caller may find state
// changed when it returns.
void QtEvents::ProcessPending() {
    if (sync_) sync_();
    QApplication::processEvents();
}

void QtEvents::SetBusy(bool busy) {
    // Balanced, however often the core asks for the same pointer.
    if (busy == busy_) return;
    // Qt stacks override cursors: two calls with true push just one, and a single call with false
    // takes it off again.
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtEvents::EnableBrowser(bool enabled) {
    if (!browser_) return;
    if (!enabled) {
        // Disabling the window takes the keyboard focus from the pane the user was working in;
        // it goes back there afterwards, so Enter and the arrow keys keep acting on that pane.
        QWidget* focus = QApplication::focusWidget();
        // Only a pane inside a still enabled browser is remembered, so a second call to disable
        // does not replace it with whatever has the focus by then.
        if (browser_->isEnabled() && focus && browser_->isAncestorOf(focus)) focusBefore_ = focus;
        browser_->setEnabled(false);
        return;
    }
    // Comes first, because a pane inside a disabled window counts as disabled itself and would
    // fail the next test.
    browser_->setEnabled(true);
    // The QPointer turns null if the pane was deleted meanwhile.
    if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    // Forgotten after use, so that enabling twice does not pull the focus away from where the user
    // has since moved it.
    focusBefore_.clear();
}

}  // namespace vm::shell
