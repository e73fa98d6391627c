/*
 * Builds a fixed-size modal box in its constructor, laid out in a grid of four rows and two
 * columns, and centres it on the main window whenever it is shown. The widgets are children of the
 * dialog and are deleted with it.
 */
#include "shell/about_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "shell/icons.h"
#include "shell/layout.h"

namespace vm::shell {

AboutDialog::AboutDialog(QWidget* mainWindow) : QDialog(mainWindow), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Velmorinth"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("Velmorinth"), this);
    name->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    auto* release = new QLabel(QStringLiteral("Release: 0.91"), this);
    release->setObjectName(QStringLiteral("lblVersion"));
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    // Spans rows 0 and 1, so the icon stands beside both the name and the release.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(release, 1, 1);
    grid->addWidget(rule, 2, 0, 1, 2);
    grid->addWidget(ok, 3, 1, Qt::AlignRight);
    // Must follow the grid's filling, since the hint comes from the layout. The width is raised to
    // at least 300 pixels: a hint of 220 x 130 gives 300 x 130.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void AboutDialog::showEvent(QShowEvent* event) {
    CenterOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

}  // namespace vm::shell
