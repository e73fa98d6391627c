/*
 * Turns termination signals into ordinary calls from the event loop: the handler writes a byte
 * into one end of a socket pair, and a notifier on the other end reads it and runs the callback.
 */
#include "termination.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: the byte wakes the event loop, which does the rest.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

}  // namespace

void CloseOnTermination(QObject* owner, std::function<void()> terminate) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner,
                     [terminate = std::move(terminate)] {
                         char byte;
                         // One byte is taken per activation; a second signal's byte stays readable
                         // and activates the notifier again.
                         [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
                         terminate();
                     });
    // The handlers go in last, once the pair and its notifier exist to receive their bytes.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}
