// The X11 server's modifier mask, for the lock-key indicators of the status panel.
#pragma once

#include <optional>

// The modifier mask of the pointer's screen now; nothing off X11 or when the server does not
// answer.
std::optional<unsigned> ReadX11LockMask();
