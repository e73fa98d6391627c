// Ends the program as "&Exit" does when the session asks it to (logout, kill, Ctrl+C in a
// terminal), so the closing work runs: marks into the packet, the outbox packed, the settings.
#pragma once

#include <functional>

class QObject;

// From now on every SIGTERM, SIGINT and SIGHUP runs `terminate` from the event loop (owned by
// `owner`), a second one as well as the first: one that came while a dialog was open must not
// be lost.
void CloseOnTermination(QObject* owner, std::function<void()> terminate);
