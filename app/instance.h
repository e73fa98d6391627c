// One program per program folder: the lock held for the run, and the local socket a second
// start uses to hand its packet over to the program already running.
#pragma once

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QObject;

class SingleInstance {
  public:
    explicit SingleInstance(const QString& programFolder);
    ~SingleInstance();

    // Takes the lock (a stale one of a dead process is taken over). False when another
    // program holds it.
    bool Acquire();
    // From the second start: hands `packet` (may be empty: just come to the front) to the
    // program running; false when it cannot be reached.
    bool HandOver(const QString& packet) const;
    // In the running program: `open` gets each packet path handed over ("" to come forward).
    void Listen(QObject* owner, std::function<void(const QString&)> open);

  private:
    QString serverName_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};
