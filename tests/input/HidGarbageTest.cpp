// A bridge that answers garbage or too little, as the program meets it: the real MCP2210
// driver under the SPI channel, over the virtual board with one answer spoiled. Whatever the
// spoiled answer, the call fails within its bounds, the channel clears the connection flag
// (a transfer, a pin read) or the open fails, and nothing more goes out on the wire.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "bus/Unit1.h"
#include "hid/HidDevice.h"
#include "mcp2210/Mcp2210Library.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

namespace {

enum class Garbage {
    Nothing,       // no answer within the timeout
    Short,         // 20 bytes of a report
    WrongEcho,     // the answer of another command
    ErrorStatus,   // a status that is neither success nor busy
    Zeros,         // 64 zero bytes
    Noise,         // the echo right, every other byte random
    TooManyBytes,  // a transfer answer claiming more bytes than were sent
    AlwaysBusy,    // busy, every time
    NeverDone,     // a transfer engine that never finishes and hands nothing back
};

// The virtual board's bus with the answers to one command spoiled from the n-th on.
class SpoilingBus final : public hid::HidBus {
  public:
    explicit SpoilingBus(virtualboard::VirtualBoard& board) : board_(board) {}

    void Spoil(std::uint8_t command, int skip, Garbage garbage) {
        std::lock_guard<std::mutex> hold(mutex_);
        command_ = command;
        skip_ = skip;
        garbage_ = garbage;
        armed_ = true;
    }

    int Count(std::uint16_t vid, std::uint16_t pid) override {
        return board_.HidBus().Count(vid, pid);
    }
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vid, std::uint16_t pid, int index,
                                         std::string* whyNot) override;

    // Decides for the answer to `request`; true when it is to be spoiled, and how.
    bool Take(std::uint8_t request, Garbage& garbage) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!armed_ || request != command_) {
            return false;
        }
        if (skip_ > 0) {
            --skip_;
            return false;
        }
        garbage = garbage_;
        return true;  // and every later one: a bridge gone bad stays bad
    }

  private:
    virtualboard::VirtualBoard& board_;
    std::mutex mutex_;
    bool armed_ = false;
    std::uint8_t command_ = 0;
    int skip_ = 0;
    Garbage garbage_ = Garbage::Nothing;
};

class SpoilingDevice final : public hid::HidDevice {
  public:
    SpoilingDevice(SpoilingBus& bus, std::unique_ptr<hid::HidDevice> inner)
        : bus_(bus), inner_(std::move(inner)) {}

    int WriteReport(const std::uint8_t* report) override {
        request_ = report[0];
        return inner_->WriteReport(report);
    }
    int ReadReport(std::uint8_t* report, int timeoutMs) override {
        const int got = inner_->ReadReport(report, timeoutMs);
        Garbage garbage{};
        if (got != hid::ReportSize || timeoutMs == 0 || !bus_.Take(request_, garbage)) {
            return got;
        }
        switch (garbage) {
            case Garbage::Nothing:
                return 0;
            case Garbage::Short:
                return 20;
            case Garbage::WrongEcho:
                report[0] ^= 0x01;
                return got;
            case Garbage::ErrorStatus:
                report[1] = 0xF9;
                return got;
            case Garbage::Zeros:
                std::fill(report, report + hid::ReportSize, 0);
                return got;
            case Garbage::Noise:
                for (int i = 1; i < hid::ReportSize; ++i) {
                    seed_ = seed_ * 1103515245u + 12345u;
                    report[i] = static_cast<std::uint8_t>(seed_ >> 16);
                }
                report[1] |= 0x01;  // never a success: the rest would then be believable
                return got;
            case Garbage::TooManyBytes:
                report[2] = 60;
                return got;
            case Garbage::AlwaysBusy:
                report[1] = 0xF8;
                return got;
            case Garbage::NeverDone:
                report[1] = 0x00;
                report[2] = 0;
                report[3] = 0x30;
                return got;
        }
        return got;
    }
    bool StillAttached() override { return inner_->StillAttached(); }

  private:
    SpoilingBus& bus_;
    std::unique_ptr<hid::HidDevice> inner_;
    std::uint8_t request_ = 0;
    std::uint32_t seed_ = 441;
};

std::unique_ptr<hid::HidDevice> SpoilingBus::Open(std::uint16_t vid, std::uint16_t pid, int index,
                                                  std::string* whyNot) {
    std::unique_ptr<hid::HidDevice> inner = board_.HidBus().Open(vid, pid, index, whyNot);
    if (!inner) {
        return nullptr;
    }
    return std::make_unique<SpoilingDevice>(*this, std::move(inner));
}

struct HidGarbage : ::testing::Test {
    testsupport::VirtualClock clock;  // USB time is accounted, not slept
    testsupport::ScopedVirtualClock useClock{clock};
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    SpoilingBus bus{board};
    mcp2210::Mcp2210Library driver{bus, board::BoardWiring{}};
    std::atomic<bool> connected{false};
    TSpiChannel channel{driver, connected};

    void Connect() {
        ASSERT_NE(channel.Open(0), BridgeLibrary::InvalidHandle);
        channel.Configure(64000);
        channel.BeginConnection();
    }
    std::uint64_t Wire() { return board.WireLog().Changes(); }
};

constexpr Garbage EveryAnswer[] = {Garbage::Nothing,     Garbage::Short, Garbage::WrongEcho,
                                   Garbage::ErrorStatus, Garbage::Zeros, Garbage::Noise,
                                   Garbage::AlwaysBusy};

const char* Name(Garbage g) {
    static const char* const names[] = {"nothing",        "short",       "wrong echo",
                                        "error status",   "zeros",       "noise",
                                        "too many bytes", "always busy", "never done"};
    return names[static_cast<int>(g)];
}

// Transfers: the settings answer, the data packet's answer, the poll's answer.
TEST_F(HidGarbage, ASpoiledTransferAnswerFailsTheWriteAndClearsTheConnection) {
    struct Row {
        const char* where;
        std::uint8_t command;
        int skip;
    };
    const Row rows[] = {{"settings", 0x40, 0}, {"data packet", 0x42, 0}, {"poll", 0x42, 1}};
    for (const Row& row : rows) {
        std::vector<Garbage> kinds(std::begin(EveryAnswer), std::end(EveryAnswer));
        if (row.command == 0x42) {
            kinds.push_back(Garbage::TooManyBytes);
            kinds.push_back(Garbage::NeverDone);
        }
        for (Garbage garbage : kinds) {
            SCOPED_TRACE(std::string(row.where) + ", " + Name(garbage));
            board.Unplug();
            board.PlugIn();
            Connect();
            // The write sends its framing first (0x40), then its data, then polls.
            bus.Spoil(row.command, row.skip, garbage);
            channel.WriteRead(0x1b, 0x27, 1);
            EXPECT_FALSE(connected);
            const std::uint64_t wireAfter = Wire();
            channel.WriteRead(0x1b, 0x28, 1);  // dropped: the connection is down
            EXPECT_EQ(Wire(), wireAfter);
            bus.Spoil(0, 0, Garbage::Nothing);
        }
    }
}

TEST_F(HidGarbage, ASpoiledPinReadAnswerReadsAsBothLinesHighAndClearsTheConnection) {
    for (Garbage garbage : EveryAnswer) {
        SCOPED_TRACE(Name(garbage));
        board.Unplug();
        board.PlugIn();
        Connect();
        bus.Spoil(0x31, 0, garbage);
        EXPECT_EQ(channel.ReadPins(), 0xFFFFu);
        EXPECT_FALSE(connected);
        bus.Spoil(0, 0, Garbage::Nothing);
    }
}

TEST_F(HidGarbage, ABridgeThatAnswersGarbageWhenOpenedIsNotOpen) {
    for (Garbage garbage : EveryAnswer) {
        SCOPED_TRACE(Name(garbage));
        board.Unplug();
        board.PlugIn();
        bus.Spoil(0x11, 0, garbage);  // the cancel every open begins with
        EXPECT_EQ(channel.Open(0), BridgeLibrary::InvalidHandle);
        EXPECT_FALSE(driver.LastOpenFailure().empty());
        bus.Spoil(0, 0, Garbage::Nothing);
    }
}

}  // namespace
