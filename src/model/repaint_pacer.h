// Long work on the user-interface thread lets pending events run at each new tenth of its
// progress and, between tenths, whenever kRepaintInterval has passed since they last ran: a
// tenth of a large packet takes far longer than a window may go without repainting.
#pragma once

#include <chrono>

#include "model/ports.h"

namespace vm {

inline constexpr std::chrono::milliseconds kRepaintInterval{40};

class RepaintPacer {
  public:
    explicit RepaintPacer(Events& events) : events_(events), last_(Clock::now()) {}

    // One step of the work; `tenthChanged` when the progress shown moved on.
    void Step(bool tenthChanged) {
        if (tenthChanged || Clock::now() - last_ >= kRepaintInterval) Pump();
    }
    void Pump() {
        events_.ProcessPending();
        last_ = Clock::now();
    }

  private:
    using Clock = std::chrono::steady_clock;
    Events& events_;
    Clock::time_point last_;
};

}  // namespace vm
