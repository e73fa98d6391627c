// What the window tests share: a program folder holding the demo BBS, and the mouse and event
// helpers that drive the real widgets.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTreeView>
#include <filesystem>

#include "store/files.h"
#include "store/store.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm::shell::testing {

// A program folder holding the demo BBS, registered with its packet in a download folder.
struct DemoFolder {
    vm::testing::TempFolder temp;
    std::filesystem::path root = temp.Path() / "program";
    std::filesystem::path downloads = temp.Path() / "downloads";

    DemoFolder() {
        std::filesystem::create_directories(root / "Data");
        std::filesystem::create_directories(downloads);
        const auto spec = vm::testing::DemoPacket();
        vm::testing::WritePacket(spec, downloads / "DEMO.MO1");
        vm::ProgramFolder folder(root);
        vm::WriteBbsDescriptor(folder, "DEMO", downloads.string() + "/");
        vm::WriteFileAtomically(root / "Data" / "DEMO.inf",
                                vm::testing::BuildPacketFiles(spec).inf);
    }
};

inline void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos,
                      Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void Click(QWidget* w, QPoint pos) {
    SendMouse(w, QEvent::MouseButtonPress, pos);
    SendMouse(w, QEvent::MouseButtonRelease, pos);
    Settle();
}

inline void DoubleClick(QWidget* w, QPoint pos) {
    SendMouse(w, QEvent::MouseButtonPress, pos);
    SendMouse(w, QEvent::MouseButtonRelease, pos);
    SendMouse(w, QEvent::MouseButtonDblClick, pos);
    SendMouse(w, QEvent::MouseButtonRelease, pos);
    Settle();
}

inline void ClickIndex(QTreeView* view, const QModelIndex& index) {
    view->scrollTo(index);
    Click(view->viewport(), view->visualRect(index).center());
}

}  // namespace vm::shell::testing
