/*
 * Counts how often the board calls its change observer while a test sends raw reports through one
 * open bridge or alters the board directly. Tests compare the running total, so whether the
 * observer is set before or after the bridge opens decides if that open is counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "tests/support/VirtualClock.h"
#include "tests/virtualboard/Reports.h"
#include "virtualboard/VirtualBoard.h"

using namespace virtualboard;

namespace {

struct ChangeObserverTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    VirtualBoard board{Pacing::Accounted};
    std::atomic<int> told{0};
    // Declared after the board, so it is destroyed before the board it came from.
    std::unique_ptr<hid::HidDevice> device;

    void Observe() {
        board.SetChangeObserver([this] { ++told; });
    }
    // The bridge opened once, as a driver keeps it open.
    void Open() {
        std::string why;
        device = board.HidBus().Open(0x04d8, 0x00de, 0, &why);
        ASSERT_NE(device, nullptr) << why;
    }
    // Opens the bridge on first use, so with an observer already set the first exchange also
    // brings the open's call.
    void Exchange(const Report& request) {
        if (!device) {
            Open();
        }
        Report response{};
        device->WriteReport(request.data());
        device->ReadReport(response.data(), 250);
    }
};

TEST_F(ChangeObserverTest, EveryTransactionAndEveryPlugModelAndKeyChangeIsTold) {
    Observe();
    Exchange(vbtest::BoardPinSettings());
    EXPECT_EQ(told, 1);  // the open, a line of the wire log
    Exchange(vbtest::SpiSettingsRequest(1000000, 0x1fe, 2));
    EXPECT_EQ(told, 1);  // settings are not what a window shows of the chips
    // Two reports carry this one transaction, yet the total rises only from 1 to 2.
    Exchange(vbtest::TransferRequest({0x1b, 0x01}));
    Exchange(vbtest::TransferRequest());
    EXPECT_EQ(told, 2);
    board.SetKey(1, 2, true);
    board.SetChipModel(2, 4);
    board.Unplug();
    board.PlugIn();
    // One call each for key, model, unplug and replug: 2 + 4 = 6.
    EXPECT_EQ(told, 6);
}

TEST_F(ChangeObserverTest, APinReadOfAnIdleBoardIsNotAChange) {
    // Opened before observing, which keeps the open out of the expected 0.
    Open();
    Observe();
    Exchange(vbtest::Request(0x31));
    Exchange(vbtest::Request(0x10));
    EXPECT_EQ(told, 0);
}

TEST_F(ChangeObserverTest, AReplacedObserverIsNeverCalledAgain) {
    Observe();
    board.SetChangeObserver(nullptr);
    board.SetKey(1, 2, true);
    EXPECT_EQ(told, 0);
}

}  // namespace
