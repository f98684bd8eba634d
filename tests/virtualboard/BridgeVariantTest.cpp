// The simulated bridge's two variants (how it rounds a bit rate, what its 0x40 answer holds)
// and the other answer of each of its guesses, at the level of raw reports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "bus/BitRateScale.h"
#include "tests/support/VirtualClock.h"
#include "tests/virtualboard/Reports.h"
#include "virtualboard/VirtualBoard.h"

using namespace virtualboard;
using vbtest::Request;

namespace {

struct VariantBoard : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    VirtualBoard board{Pacing::Accounted};

    Report Ask(const Report& request) {
        Report response{};
        EXPECT_TRUE(board.Bridge().Answer(request, response, board.Bridge().Generation()));
        board.Bridge().PassTime(1000);
        return response;
    }
    // The rate the answer to 0x40 gives, and the one 0x41 reads afterwards.
    std::pair<std::uint32_t, std::uint32_t> SetRate(std::uint32_t asked) {
        const Report answer = Ask(vbtest::SpiSettingsRequest(asked, 0x1fe, 2));
        const Report held = Ask(Request(0x41));
        return {Get32(answer, 4), Get32(held, 4)};
    }
};

struct RateCase {
    BridgeVariant variant;
    std::uint32_t asked;
    std::uint32_t answered;  // bytes 4..7 of the 0x40 answer
    std::uint32_t applied;   // bytes 4..7 of the 0x41 answer
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << NameOf(c.variant) << " " << c.asked;
}

class RateTest : public VariantBoard, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateTest, TheBridgeAppliesItsOwnRateAndAnswersAsItsVariantDoes) {
    const RateCase& c = GetParam();
    board.SetBridgeVariant(c.variant);
    const auto [answered, applied] = SetRate(c.asked);
    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(applied, c.applied);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, RateTest,
    ::testing::Values(
        // Every division of 12 MHz, rounded up, answered as applied.
        RateCase{BridgeVariant::Exact, 64000, 63830, 63830},
        RateCase{BridgeVariant::Exact, 4800, 4800, 4800},
        RateCase{BridgeVariant::Exact, 1000, 1500, 1500},
        RateCase{BridgeVariant::Exact, 12000000, 12000000, 12000000},
        RateCase{BridgeVariant::Exact, 63830, 63830, 63830},
        // A coarser set rounded down, the request answered: 3 MHz / 47, / 125, / 24, ...
        RateCase{BridgeVariant::Coarse, 64000, 64000, 63829},
        RateCase{BridgeVariant::Coarse, 24000, 24000, 24000},
        RateCase{BridgeVariant::Coarse, 128000, 128000, 125000},
        RateCase{BridgeVariant::Coarse, 4800, 4800, 4777},  // 3 MHz / (4 x 157)
        RateCase{BridgeVariant::Coarse, 1500, 1500, 1500},  // 3 MHz / (8 x 250)
        RateCase{BridgeVariant::Coarse, 1470, 1470, 1464},  // 3 MHz / (8 x 256)
        RateCase{BridgeVariant::Coarse, 1000, 1000, 1464},  // the slowest there is
        RateCase{BridgeVariant::Coarse, 12000000, 12000000, 3000000},
        RateCase{BridgeVariant::Coarse, 6000000, 6000000, 3000000},
        RateCase{BridgeVariant::Coarse, 2400000, 2400000, 1500000},
        // Its own reported rate is not one of its rates: asked for, it goes a step lower.
        RateCase{BridgeVariant::Coarse, 63829, 63829, 62500}),
    [](const auto& info) {
        return std::string(NameOf(info.param.variant)) + "_" + std::to_string(info.param.asked);
    });

// The track bar's every rate comes out near enough for the driver to work with it (5 per
// cent) and never faster than asked, on both variants.
TEST_F(VariantBoard, EveryRateOfTheTrackBarIsAppliedWithinFivePerCentBelow) {
    for (const BridgeVariant variant : {BridgeVariant::Exact, BridgeVariant::Coarse}) {
        board.SetBridgeVariant(variant);
        for (int position = bitrate::TopPosition; position <= bitrate::BottomPosition; ++position) {
            const std::uint32_t asked = bitrate::BitRateAt(position);
            const std::uint32_t applied = SetRate(asked).second;
            EXPECT_LE(applied, asked) << NameOf(variant);
            EXPECT_GE(applied * 100ull, asked * 95ull) << NameOf(variant) << " " << asked;
        }
    }
}

TEST_F(VariantBoard, TheCoarseAnswerRepeatsEveryByteOfTheRequest) {
    board.SetBridgeVariant(BridgeVariant::Coarse);
    Report request = vbtest::SpiSettingsRequest(64000, 0x1fd, 7);
    Put16(request, 12, 3);
    Put16(request, 14, 2);
    Put16(request, 16, 1);
    const Report answer = Ask(request);
    EXPECT_EQ(answer[1], 0x00);
    for (int at = 4; at <= 20; ++at) {
        EXPECT_EQ(answer[static_cast<std::size_t>(at)], request[static_cast<std::size_t>(at)])
            << "byte " << at;
    }
    const SpiSettings held = board.Bridge().CurrentSpiSettings();
    EXPECT_EQ(held.bitRate, 63829u);
    EXPECT_EQ(held.activeCs, 0x1fd);
    EXPECT_EQ(held.bytesPerTransaction, 7);
}

// --- the other answer of each guess ---

struct GuessCase {
    const char* name;
    BridgeFault otherAnswer;
    // Plays the question on the board and gives what the bridge answered, as a number.
    std::function<int(VariantBoard&)> ask;
    int guessed;  // without the fault
    int other;    // with it
};

void PrintTo(const GuessCase& c, std::ostream* out) {
    *out << c.name;
}

class GuessTest : public VariantBoard,
                  public ::testing::WithParamInterface<std::tuple<GuessCase, bool>> {};

TEST_P(GuessTest, EachGuessHasItsOtherAnswer) {
    const auto& [c, other] = GetParam();
    board.SetBridgeFault(c.otherAnswer, other);
    EXPECT_EQ(c.ask(*this), other ? c.other : c.guessed);
}

// A transaction of 4 bytes half sent, on port 1.
void HalfATransfer(VariantBoard& t) {
    t.Ask(vbtest::BoardPinSettings());
    t.Ask(vbtest::SpiSettingsRequest(1000000, 0x1fe, 4));
    t.Ask(vbtest::TransferRequest({1, 2}));
}

const GuessCase GuessCases[] = {
    {"chip_settings_while_busy", BridgeFault::ChipSettingsWhileBusy,
     [](VariantBoard& t) {
         HalfATransfer(t);
         return int{t.Ask(vbtest::BoardPinSettings())[1]};
     },
     0xf8, 0x00},
    {"bus_owner_after_a_transfer_that_keeps_the_bus", BridgeFault::BusKept,
     [](VariantBoard& t) {
         Report pins = vbtest::BoardPinSettings();
         pins[17] = 0x01;  // keep the bus
         t.Ask(pins);
         t.Ask(vbtest::SpiSettingsRequest(1000000, 0x1fe, 2));
         t.Ask(vbtest::TransferRequest({1, 2}));
         t.Ask(vbtest::TransferRequest());  // the bytes back: finished
         return int{t.Ask(Request(0x10))[3]};
     },
     0x00, 0x01},
    {"idle_poll_engine_status", BridgeFault::IdlePollStarts,
     [](VariantBoard& t) { return int{t.Ask(vbtest::TransferRequest())[3]}; }, 0x10, 0x20},
    {"settings_after_an_idle_poll", BridgeFault::IdlePollStarts,
     [](VariantBoard& t) {
         t.Ask(vbtest::TransferRequest());
         return int{t.Ask(vbtest::SpiSettingsRequest(64000, 0x1fe, 2))[1]};
     },
     0x00, 0xf8},
    {"bytes_per_transaction_held_after_asking_0", BridgeFault::ZeroTransactionRefused,
     [](VariantBoard& t) {
         t.Ask(vbtest::SpiSettingsRequest(64000, 0x1fe, 9));
         t.Ask(vbtest::SpiSettingsRequest(32000, 0x1fe, 0));
         return int{Get16(t.Ask(Request(0x41)), 18)};
     },
     1, 9},
    {"rate_held_after_asking_0_bytes", BridgeFault::ZeroTransactionRefused,
     [](VariantBoard& t) {
         t.Ask(vbtest::SpiSettingsRequest(64000, 0x1fe, 9));
         t.Ask(vbtest::SpiSettingsRequest(32000, 0x1fe, 0));
         return static_cast<int>(Get32(t.Ask(Request(0x41)), 4));
     },
     32000, 63830},
    {"first_read_after_reopening", BridgeFault::UnreadAnswerKept,
     [](VariantBoard& t) {
         std::string why;
         {
             auto left = t.board.HidBus().Open(0x04d8, 0x00de, 0, &why);
             const Report status = Request(0x10);
             left->WriteReport(status.data());
         }  // closed with its answer unread
         auto next = t.board.HidBus().Open(0x04d8, 0x00de, 0, &why);
         Report stale{};
         return next->ReadReport(stale.data(), 0) == hid::ReportSize ? int{stale[0]} : -1;
     },
     -1, 0x10},
};

INSTANTIATE_TEST_SUITE_P(OtherAnswers, GuessTest,
                         ::testing::Combine(::testing::ValuesIn(GuessCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_other" : "_guessed");
                         });

TEST_F(VariantBoard, AnUnreadAnswerIsNotKeptAcrossAnUnplug) {
    board.SetBridgeFault(BridgeFault::UnreadAnswerKept, true);
    std::string why;
    {
        auto left = board.HidBus().Open(0x04d8, 0x00de, 0, &why);
        const Report status = Request(0x10);
        left->WriteReport(status.data());
        board.Unplug();
    }
    board.PlugIn();
    auto next = board.HidBus().Open(0x04d8, 0x00de, 0, &why);
    Report stale{};
    EXPECT_EQ(next->ReadReport(stale.data(), 0), 0);
}

}  // namespace
