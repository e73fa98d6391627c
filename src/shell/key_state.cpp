#include "shell/key_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace vm::shell {

namespace {

LockMaskReader& Reader() {
    static LockMaskReader reader;
    return reader;
}

}  // namespace

void SetLockMaskReader(LockMaskReader reader) {
    Reader() = std::move(reader);
}

KeyStates NextKeyStates(KeyStates now, int qtKey, bool press, const unsigned* nativeMask) {
    if (nativeMask) {
        now.caps = (*nativeMask & kX11LockMask) != 0;
        now.num = (*nativeMask & kX11NumLockMask) != 0;
    }
    if (!press) return now;
    // The mask is the state before this press: the lock key's own press flips it.
    switch (qtKey) {
        case Qt::Key_CapsLock:
            now.caps = !now.caps;
            break;
        case Qt::Key_NumLock:
            now.num = !now.num;
            break;
        case Qt::Key_Insert:
            now.insert = !now.insert;
            break;
        default:
            break;
    }
    return now;
}

KeyStateWatcher::KeyStateWatcher(QObject* parent) : QObject(parent) {
    x11_ = QGuiApplication::platformName() == QLatin1String("xcb");
    if (qApp) qApp->installEventFilter(this);
    Refresh();
}

void KeyStateWatcher::Refresh() {
    if (!Reader()) return;
    const std::optional<unsigned> mask = Reader()();
    if (!mask) return;
    KeyStates next = states_;
    next.caps = (*mask & kX11LockMask) != 0;
    next.num = (*mask & kX11NumLockMask) != 0;
    if (!(next == states_)) {
        states_ = next;
        emit changed(states_);
    }
}

bool KeyStateWatcher::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::ApplicationActivate && watched == qApp) Refresh();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Every key event reaches its window first and then the widgets it is passed on to:
        // counted once, at the window.
        if (watched->isWindowType() && !key->isAutoRepeat()) {
            const unsigned mask = key->nativeModifiers();
            // The release of a lock key carries the mask of before its press on some servers;
            // only presses of the lock keys are trusted for them.
            const bool lockKey = key->key() == Qt::Key_CapsLock || key->key() == Qt::Key_NumLock;
            const bool useMask = x11_ && !(lockKey && type == QEvent::KeyRelease);
            const KeyStates next = NextKeyStates(states_, key->key(), type == QEvent::KeyPress,
                                                 useMask ? &mask : nullptr);
            if (!(next == states_)) {
                states_ = next;
                emit changed(states_);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vm::shell
