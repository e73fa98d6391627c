// The key-state watchers of the status panel: Caps Lock, Num Lock and Insert. Qt reports no
// lock states of its own, so they are learnt from the key events the application sees: on X11
// every key event carries the modifier mask with the two lock bits; elsewhere, and for the lock
// keys themselves, a press toggles the state. Insert is a mode of this program, toggled by its
// key.
#pragma once

#include <QObject>

class QKeyEvent;

namespace vm::shell {

struct KeyStates {
    bool caps = false;
    bool num = false;
    bool insert = false;
    bool operator==(const KeyStates&) const = default;
};

// The X11 modifier bits of a key event's native state.
inline constexpr unsigned kX11LockMask = 0x02;
inline constexpr unsigned kX11NumLockMask = 0x10;

// The states after a key event. `nativeMask` is the X11 state before the event, or nothing
// where the platform gives none.
KeyStates NextKeyStates(KeyStates now, int qtKey, bool press, const unsigned* nativeMask);

// Watches every key event of the application and reports changes.
class KeyStateWatcher : public QObject {
    Q_OBJECT
  public:
    explicit KeyStateWatcher(QObject* parent = nullptr);
    const KeyStates& States() const { return states_; }

  signals:
    void changed(const vm::shell::KeyStates& states);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KeyStates states_;
    bool x11_ = false;
};

}  // namespace vm::shell
