/*
 * Shows a small progress window that stays visible while other work goes on. The first showEvent
 * centres it on the main window, and each one lets Qt draw it at once. When the window is
 * deactivated, event calls KeepOnTop, which makes it topmost the first time and only raises it
 * afterwards.
 */
#include "shell/status_form.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "shell/layout.h"

namespace vm::shell {

StatusForm::StatusForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("Status"));
    auto* mainlbl = new QLabel(QStringLiteral("Processing..."), this);
    mainlbl->setObjectName(QStringLiteral("Mainlbl"));
    mainlbl->setAlignment(Qt::AlignCenter);
    QFont bold = mainlbl->font();
    bold.setBold(true);
    mainlbl->setFont(bold);
    customlbl_ = new QLabel(this);
    customlbl_->setObjectName(QStringLiteral("customlbl"));
    barra_ = new QProgressBar(this);
    barra_->setObjectName(QStringLiteral("Barra"));
    barra_->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mainlbl);
    layout->addWidget(customlbl_);
    layout->addWidget(barra_);
    // The width is at least 300 pixels: a size hint of 180 by 70 gives 300 by 70, while a wider
    // hint is kept.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void StatusForm::showEvent(QShowEvent* event) {
    // Placed once, when it loads: staying on top shows the window again and must not move it.
    if (!placed_) {
        placed_ = true;
        CenterOnMainWindow(this, mainWindow_);
    }
    QDialog::showEvent(event);
    // Lets the window paint now, even if the caller goes on working without returning to the event
    // loop.
    QCoreApplication::processEvents();
}

bool StatusForm::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // The base class handles the event first. A hidden window is left alone.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) KeepOnTop(this);
    return handled;
}

void KeepOnTop(QWidget* window) {
    if (!window) return;
    if (window->windowFlags() & Qt::WindowStaysOnTopHint) {
        window->raise();
        return;
    }
    // Changing the flags takes the window down; it comes back where it stood.
    const QRect geometry = window->geometry();
    // Read before the flag is changed, because that change hides the window. A window that was
    // hidden stays hidden.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setGeometry(geometry);
    if (visible) window->show();
}

}  // namespace vm::shell
