// Ends the program as "&Exit" does when the session asks it to (logout, kill, Ctrl+C in a
// terminal), so the closing work runs: marks into the packet, the outbox packed, the settings.
#pragma once

class QWidget;

// From now on SIGTERM, SIGINT and SIGHUP close `window` from the event loop.
void CloseOnTermination(QWidget* window);
