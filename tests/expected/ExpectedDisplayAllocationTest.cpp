// The expected display fed from a bus thread while its window is open and looking: once the
// bus is busy, a transfer costs the bus thread no heap allocation, however many looks the
// window makes meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "expected/ExpectedDisplay.h"
#include "expected/ExpectedDisplayWindow.h"
#include "expected/ExpectedPortPanel.h"
#include "tests/fakes/ThreadAllocations.h"
#include "views/SevenSegmentView.h"

namespace {

using namespace std::chrono_literals;

// A bus thread that feeds the display one transfer at a time, when asked, counting its own
// heap allocations from the second transfer on (the first one wakes an idle window).
class BusThread {
  public:
    explicit BusThread(expected::ExpectedDisplay& display)
        : display_(display), thread_([this] { Run(); }) {}
    ~BusThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Sends the decode command of digit `value` to position 0 of port 1 and returns once it
    // was fed (false when the thread did not get to it).
    bool Send(std::uint8_t value) {
        std::unique_lock<std::mutex> lock(mutex_);
        value_ = value;
        ++asked_;
        changed_.notify_all();
        return changed_.wait_for(lock, 10s, [this] { return fed_ == asked_; });
    }
    long Allocations() {
        std::lock_guard<std::mutex> lock(mutex_);
        return allocations_;
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return quit_ || fed_ < asked_; });
            if (quit_) {
                return;
            }
            const std::uint8_t tx[] = {0x1b, value_};
            const std::uint8_t rx[] = {0xff, 0xff};
            if (fed_ > 0) {
                testfakes::StartCountingAllocations();
            }
            display_.TransferDone(1, tx, 2, rx, 2, 0);
            allocations_ += testfakes::StopCountingAllocations();
            ++fed_;
            changed_.notify_all();
        }
    }

    expected::ExpectedDisplay& display_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint8_t value_ = 0;
    int asked_ = 0;
    int fed_ = 0;
    long allocations_ = 0;
    bool quit_ = false;
    std::thread thread_;  // last: it starts on the members above
};

// Runs the main thread's events a pass at a time until `done`: a pass runs a timer once at
// most, so every look of the window is followed by a test of `done`.
template <typename Done>
bool RunEventsUntil(Done done) {
    QTimer wake;  // a pass ends at least this often, so the deadline is seen
    wake.start(50);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Each round feeds one transfer and waits until the window shows it: every look finds a
// change, as while a demonstration runs, and there are as many looks as rounds.
TEST(ExpectedDisplayAllocation, ABusyBusCostsTheBusThreadNoAllocationPerLookOfTheWindow) {
    expected::ExpectedDisplay display;
    expected::ExpectedDisplayWindow window(display);
    display.SetModel(1, 2);
    window.show();
    ASSERT_TRUE(RunEventsUntil([&] { return !window.LookScheduled(); }));

    constexpr int Rounds = 30;
    BusThread bus(display);
    for (int round = 0; round < Rounds; ++round) {
        const auto value = static_cast<std::uint8_t>(round % 10);
        ASSERT_TRUE(bus.Send(value));
        const std::uint8_t expected = display.Snapshot(1, 0).chip.shown[0];
        ASSERT_TRUE(RunEventsUntil([&] {
            return window.Port(1)->Digits()->ShownAt(0) == expected;
        })) << "round "
            << round;
    }
    EXPECT_EQ(bus.Allocations(), 0);
    // Once the bus is idle again the window stops looking.
    EXPECT_TRUE(RunEventsUntil([&] { return !window.LookScheduled(); }));
}

// Once the ring is full, each transfer also moves the state before its oldest one past the
// transfer it drops (models changed and ports forgotten meanwhile included): still no heap
// work on the feeding thread.
TEST(ExpectedDisplayAllocation, AFullRingMovesItsBaseWithoutAllocating) {
    expected::ExpectedDisplay display;
    const std::uint8_t tx[] = {0x1b, 0x27, 0x00, 0xc0, 0x1d, 0x00, 0x1c, 0x11};
    const std::uint8_t rx[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe};
    long allocations = 0;
    for (std::size_t i = 0; i < 3 * expected::ExpectedDisplay::TrafficCapacity; ++i) {
        const bool counted = i >= expected::ExpectedDisplay::TrafficCapacity;
        if (counted) {
            testfakes::StartCountingAllocations();
        }
        if (i % 50 == 0) {
            display.SetModel(1 + static_cast<int>(i % 2), static_cast<int>(i % 5));
            display.BridgeOpened();
        }
        display.TransferDone(static_cast<std::uint32_t>(i % 4), tx, sizeof tx, rx, sizeof rx,
                             i % 7 == 0 ? -4 : 0);
        if (counted) {
            allocations += testfakes::StopCountingAllocations();
        }
    }
    EXPECT_EQ(allocations, 0);
    expected::ExpectedPorts ports;
    EXPECT_TRUE(display.StateAt(3 * expected::ExpectedDisplay::TrafficCapacity, 2, ports));
}

}  // namespace
