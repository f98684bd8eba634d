/*
 * Checks which events make the virtual board call its change observer, by counting the calls in
 * told. Raw reports go straight over the board's USB bus, and Exchange opens the device anew,
 * writes one request and reads one answer. A test has to call Observe before the actions it wants
 * counted.
 */
#include <gtest/gtest.h>

#include <atomic>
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

    void Observe() {
        board.SetChangeObserver([this] { ++told; });
    }
    void Exchange(const Report& request) {
        std::string why;
        auto device = board.HidBus().Open(0x04d8, 0x00de, 0, &why);
        ASSERT_NE(device, nullptr) << why;
        Report response{};
        device->WriteReport(request.data());
        device->ReadReport(response.data(), 250);
    }
};

TEST_F(ChangeObserverTest, EveryTransactionAndEveryPlugModelAndKeyChangeIsTold) {
    Observe();
    Exchange(vbtest::BoardPinSettings());
    Exchange(vbtest::SpiSettingsRequest(1000000, 0x1fe, 2));
    EXPECT_EQ(told, 0);  // settings are not what a window shows of the chips
    // The request with two bytes and the empty one after it make one transaction, so the count is
    // 1; the four board calls below add one each, up to 5.
    Exchange(vbtest::TransferRequest({0x1b, 0x01}));
    Exchange(vbtest::TransferRequest());
    EXPECT_EQ(told, 1);
    board.SetKey(1, 2, true);
    board.SetChipModel(2, 4);
    board.Unplug();
    board.PlugIn();
    EXPECT_EQ(told, 5);
}

TEST_F(ChangeObserverTest, APinReadOfAnIdleBoardIsNotAChange) {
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
