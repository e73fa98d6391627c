/*
 * Draws a status strip of five sunken labels and a progress bar and shows what its owner passes
 * in. No Qt layout manages the children: they get their positions from Place, which has to be
 * called again whenever the panel's height or the computed geometry changes. SetTexts and
 * ShowKeyStates change only content and state, so they can be called in any order relative to
 * Place.
 */
#include "shell/status_panel.h"

#include <QLabel>
#include <QProgressBar>
#include <cmath>

namespace vm::shell {

namespace {

QLabel* BorderedLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

// Divides by the twips per pixel and rounds to the nearest pixel, so 100 twips at 15 per pixel are
// 6.67 and give 7. px must not be zero.
int Px(double twips, double px) {
    return static_cast<int>(std::lround(twips / px));
}

}  // namespace

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("STATUS"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    primo_ = BorderedLabel(QStringLiteral("Primo"), {}, this);
    secondo_ = BorderedLabel(QStringLiteral("Secondo"), {}, this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    // The progress value given to SetTexts counts in steps from 0 to 10. QProgressBar ignores a
    // value outside its range.
    progress_->setRange(0, 10);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    caps_ = BorderedLabel(QStringLiteral("CAPS"), QStringLiteral("CAPS"), this);
    num_ = BorderedLabel(QStringLiteral("NUM"), QStringLiteral("NUM"), this);
    ins_ = BorderedLabel(QStringLiteral("INS"), QStringLiteral("INS"), this);
    for (QLabel* l : {caps_, num_, ins_}) l->setAlignment(Qt::AlignCenter);
    // Read out by what they tell, as their texts come and go.
    primo_->setAccessibleName(QStringLiteral("Objects"));
    secondo_->setAccessibleName(QStringLiteral("Status"));
    progress_->setAccessibleName(QStringLiteral("Progress"));
    caps_->setAccessibleName(QStringLiteral("Caps Lock"));
    num_->setAccessibleName(QStringLiteral("Num Lock"));
    ins_->setAccessibleName(QStringLiteral("Insert"));
    // Starts from a default KeyStates; the labels follow the real keys once the owner reports
    // them.
    ShowKeyStates({});
}

// Touches only the fields whose value has changed, so frequent calls with the same values cost no
// repainting.
void StatusPanel::SetTexts(const QString& primo, const QString& secondo, int progress) {
    if (primo_->text() != primo) {
        primo_->setText(primo);
        // The field keeps its design width; a long count ("20000 object(s) (20000 unread)")
        // is cut at its edge, so the whole text is offered on hover as well.
        primo_->setToolTip(primo);
    }
    if (secondo_->text() != secondo) secondo_->setText(secondo);
    if (progress_->value() != progress) progress_->setValue(progress);
}

void StatusPanel::ShowKeyStates(const KeyStates& states) {
    // A key that is off shows its label greyed.
    caps_->setEnabled(states.caps);
    num_->setEnabled(states.num);
    ins_->setEnabled(states.insert);
}

// Takes only left and width from the layout rule; top and height come from the panel itself. Left
// and width are rounded separately: left 100 and width 1000 at 15 twips per pixel give 7 and 67,
// so the right edge is at 74 where the exact value is 73.3.
void StatusPanel::Place(const BrowserGeometry& g, double px) {
    const int top = 2;
    // Leaves 2 pixels above and below, so a panel 24 high gives fields of 20. The lower bound
    // keeps a panel that is still tiny from giving a negative height; the panel should have its
    // final height before Place is called.
    const int height = std::max(1, this->height() - 2 * top);
    auto place = [&](QWidget* w, const TwipRect& r) {
        w->setGeometry(Px(r.left, px), top, std::max(1, Px(r.width, px)), height);
    };
    place(primo_, g.primo);
    place(secondo_, g.secondo);
    place(progress_, g.progress);
    place(caps_, g.caps);
    place(num_, g.num);
    place(ins_, g.ins);
}

}  // namespace vm::shell
