// One program per program folder: the lock held for the run, and the local socket a second
// start uses to hand its packet over to the program already running.
#pragma once

#include <QByteArray>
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

    enum class Lock { Taken, HeldByAnother, Impossible };
    // Takes the lock. One that names no live program of ours (its process is gone, or the file
    // is empty or garbled, as a power cut leaves it) is taken over. Impossible (with `Why()`)
    // when no lock can be made in the folder, or the lock names a program on another computer.
    Lock Acquire();
    QString Why() const { return why_; }
    // From the second start: hands `packet` (a path as the system's bytes; empty: just come to
    // the front) to the program running; false when it cannot be reached.
    bool HandOver(const QByteArray& packet) const;
    // In the running program: `open` gets each packet path handed over ("" to come forward).
    void Listen(QObject* owner, std::function<void(const QByteArray&)> open);

  private:
    QString serverName_;
    QString lockPath_;
    QString why_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};
