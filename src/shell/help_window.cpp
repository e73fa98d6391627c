#include "shell/help_window.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The pages live in the shell's static library, whose resource object the linker keeps only
// when something refers to it.
static void LoadHelpPages() {
    Q_INIT_RESOURCE(help);
}

namespace vm::shell {

void EnsureHelpPages() {
    static const bool loaded = (LoadHelpPages(), true);
    (void)loaded;
}

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    EnsureHelpPages();
    setObjectName(QStringLiteral("Help"));
    setWindowTitle(QStringLiteral("Velmorinth Help"));
    // Not modal: the help ran beside the program, which went on while it was open.
    setModal(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    text_ = new QTextBrowser(this);
    text_->setObjectName(QStringLiteral("HelpText"));
    text_->setOpenExternalLinks(true);

    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    back->setAutoDefault(false);
    back->setEnabled(false);
    auto* contents = new QPushButton(QStringLiteral("C&ontents"), this);
    contents->setObjectName(QStringLiteral("cmdContents"));
    contents->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAutoDefault(false);
    connect(back, &QPushButton::clicked, text_, &QTextBrowser::backward);
    connect(text_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, text_, &QTextBrowser::home);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(text_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = text_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Velmorinth Help") : title);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);
    resize(760, 560);

    // The pages bring no colours of their own; table headings take a shade of the palette, so
    // a dark theme keeps them readable.
    text_->document()->setDefaultStyleSheet(
        QStringLiteral("th { background-color: %1; }")
            .arg(palette().color(QPalette::AlternateBase).name()));
    text_->setSource(QUrl(QString::fromLatin1(kHelpIndex)));
}

void ShowHelp(QWidget* parent) {
    // One guide at a time: asking again brings it forward at its contents page.
    HelpWindow* help =
        parent ? parent->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!help) {
        help = new HelpWindow(parent);
        help->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        help->Text()->setSource(QUrl(QString::fromLatin1(kHelpIndex)));
    }
    help->show();
    help->raise();
    help->activateWindow();
}

}  // namespace vm::shell
