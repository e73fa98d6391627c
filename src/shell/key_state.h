// The key-state watchers of the status panel: Caps Lock, Num Lock and Insert. Qt reports no
// lock states of its own, so they are learnt from the key events the application sees: on X11
// every key event carries the modifier mask with the two lock bits; elsewhere, and for the lock
// keys themselves, a press toggles the state. Insert is a mode of this program, toggled by its
// key. Where the executable can ask the windowing system for the lock states, they are also
// read when the watcher starts and whenever the application becomes active again, so a lock
// key pressed while another program had the keyboard shows too.
#pragma once

#include <QObject>
#include <functional>
#include <optional>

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

// The windowing system's modifier mask now (the X11 bits above), or nothing when it cannot be
// had. The executable sets it before the main window is made; nothing is set by default.
using LockMaskReader = std::function<std::optional<unsigned>()>;
void SetLockMaskReader(LockMaskReader reader);

// Watches every key event of the application and reports changes.
class KeyStateWatcher : public QObject {
    Q_OBJECT
  public:
    explicit KeyStateWatcher(QObject* parent = nullptr);
    const KeyStates& States() const { return states_; }
    // Takes the lock states from the windowing system, when it can tell.
    void Refresh();

  signals:
    void changed(const vm::shell::KeyStates& states);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KeyStates states_;
    bool x11_ = false;
};

}  // namespace vm::shell
