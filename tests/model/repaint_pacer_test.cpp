// Long work lets events run at each new tenth and, between tenths, once the interval passed.
#include "model/repaint_pacer.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/fakes.h"

namespace vm {
namespace {

TEST(RepaintPacer, EventsRunAtANewTenthAndOnceTheIntervalPassed) {
    testing::FakeEvents events;
    RepaintPacer pacer(events);
    for (int i = 0; i < 1000; ++i) pacer.Step(false);
    EXPECT_EQ(events.processed, 0);
    pacer.Step(true);
    EXPECT_EQ(events.processed, 1);
    std::this_thread::sleep_for(kRepaintInterval + std::chrono::milliseconds(5));
    pacer.Step(false);
    EXPECT_EQ(events.processed, 2);
    pacer.Step(false);
    EXPECT_EQ(events.processed, 2);
}

}  // namespace
}  // namespace vm
