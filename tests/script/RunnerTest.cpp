// Each command of a script on the virtual board: the SPI traffic it makes, compared with
// what the window's own paths (the card's Send and Start, the monitor's key read) make for
// the same action; the results told; a script across an unplug.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <set>
#include <string>
#include <vector>

#include "card/testCard.h"
#include "chip/ChipTables.h"
#include "platform/TSpinEdit.h"
#include "tests/script/ScriptFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> Sent(const std::vector<SpiLog::Record>& records) {
    std::vector<Bytes> sent;
    for (const SpiLog::Record& record : records) {
        sent.push_back(record.tx);
    }
    return sent;
}

struct WriteCase {
    std::string line;
    int port;
    int entry;         // in the card's register list
    std::string text;  // in the card's data field
    bool binary;       // the card's binary format chosen
    Bytes wire;        // what the wire must carry
};

struct CommandTest : ScriptTest {
    // The card of `port` as the window binds it once connected.
    std::unique_ptr<TTestCard> Card(int port) {
        auto card = std::make_unique<TTestCard>(nullptr, session->Runners());
        card->FillLists();
        card->Bind(&session->Bus(), connection.ChipSelectOf(port));
        return card;
    }
};

TEST_F(CommandTest, WriteSendsWhatTheCardsSendSends) {
    const std::vector<WriteCase> cases = {
        {"write 1 0x1b 0x27", 1, 27, "0x27", false, {0x1b, 0x27}},
        {"write 2 27 39", 2, 27, "39", false, {0x1b, 0x27}},
        {"write 1 decode $ff", 1, 27, "$ff", false, {0x1b, 0xff}},
        {"write 2 译码寄存器 0b1010", 2, 27, "0b1010", true, {0x1b, 0x0a}},
        {"write 1 extended-map 0x05", 1, 31, "5", false, {0x20, 0x05}},
        {"write 2 digit-0 0", 2, 0, "0", false, {0x00, 0x00}},
        {"write 1 blink-digits-0-7 0B1", 1, 24, "0B1", true, {0x18, 0x01}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::uint64_t mark = WireMark();
        ASSERT_TRUE(RunLines(c.line));
        const std::vector<SpiLog::Record> script = WireAfter(mark);
        ASSERT_EQ(script.size(), 1u);
        EXPECT_EQ(script[0].tx, c.wire);

        auto card = Card(c.port);
        card->RegisterCombo->setCurrentIndex(c.entry);
        card->BinaryRadio->setChecked(c.binary);
        card->DecimalRadio->setChecked(!c.binary);
        card->DataEdit->setText(QString::fromStdString(c.text));
        mark = WireMark();
        card->SendClick();
        const std::vector<SpiLog::Record> window = WireAfter(mark);
        ASSERT_EQ(window.size(), 1u);
        EXPECT_EQ(window[0].tx, script[0].tx);
        EXPECT_EQ(window[0].chipSelect, script[0].chipSelect);
    }
    // The two ports' chip selects differ, as the monitor bound them.
    EXPECT_NE(connection.ChipSelectOf(1), connection.ChipSelectOf(2));
}

TEST_F(CommandTest, WriteTellsTheKeyWordTheChipAnswered) {
    Board().SetKey(1, 2, true);
    ASSERT_TRUE(RunLines("write 1 0x1b 0x27"));
    const std::uint16_t word = Board().Snapshot(1).keyWord;
    EXPECT_NE(word, 0xffff);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", word);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(std::string("\"result\":\"") + hex + "\""), std::string::npos)
        << told[0];
}

TEST_F(CommandTest, KeysReadsAsTheMonitorReadsOnAKeyLineChange) {
    // The monitor reads port 1's word when its key line changes: a key pressed.
    std::uint64_t mark = WireMark();
    Board().SetKey(1, 5, true);
    ASSERT_TRUE(
        waiter.WaitFor([&] { return !WireAfter(mark).empty(); }, std::chrono::milliseconds(500)));
    const std::vector<Bytes> monitor = Sent(WireAfter(mark));

    mark = WireMark();
    ASSERT_TRUE(RunLines("keys 1"));
    const std::vector<SpiLog::Record> script = WireAfter(mark);
    EXPECT_EQ(Sent(script), monitor);
    EXPECT_EQ(Sent(script), (std::vector<Bytes>{{0xff, 0xff, 0xff, 0xff}}));
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", Board().Snapshot(1).keyWord);
    EXPECT_NE(told.back().find(hex), std::string::npos) << told.back();
}

struct ExpectCase {
    std::string lines;
    bool holds;
    std::string told;  // in the last line of output
};

TEST_F(CommandTest, ExpectHoldsOrEndsTheScriptWithBothValues) {
    const std::vector<ExpectCase> cases = {
        {"expect keys 1 0xffff", true, "\"result\":\"ffff\""},
        {"press 1 0\nexpect keys 1 0xffff", false, "expected ffff, the chip answered"},
        {"write 1 0x1b 0x13\nexpect display 1 register decode 0x13", true, "\"result\":\"13\""},
        {"write 1 0x1b 0x13\nexpect display 1 register 0x1b 0x14", false,
         "expected 14, the expected display says 13"},
        {"expect display 2 register 0x1a unknown", true, "unknown"},
        {"expect display 2 digit 4 unknown", true, "unknown"},
        {"write 2 0x04 0x3f\nexpect display 2 digit 4 unknown", false,
         "expected unknown, the expected display says 3f"},
        {"write 2 0x04 0x3f\nexpect display 2 digit 4 0x3f", true, "\"result\":\"3f\""},
    };
    for (const ExpectCase& c : cases) {
        SCOPED_TRACE(c.lines);
        TearDown();
        told.clear();
        SetUp();
        EXPECT_EQ(RunLines(c.lines), c.holds);
        EXPECT_EQ(runner->CurrentStatus(), c.holds ? 0 : 1);
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told.back().find(c.told), std::string::npos) << told.back();
    }
}

TEST_F(CommandTest, RateSetsTheBridgesBitRateAsTheTrackBarDoes) {
    ASSERT_TRUE(RunLines("rate 96000\nkeys 1"));
    EXPECT_EQ(Board().Bridge().CurrentSpiSettings().bitRate, 96000u);
    ASSERT_TRUE(RunLines("rate 24000\nkeys 1"));
    EXPECT_EQ(Board().Bridge().CurrentSpiSettings().bitRate, 24000u);
}

TEST_F(CommandTest, ADemonstrationsCycleSendsWhatTheCardsStartSends) {
    std::uint64_t mark = WireMark();
    ASSERT_TRUE(RunLines("demo 1 hex-count width 1 cycles 1"));
    const std::vector<Bytes> script = Sent(WireAfter(mark));
    EXPECT_EQ(session->Runners().Count(), 0u);  // it ended after its cycle
    ASSERT_GE(script.size(), 16u);              // 0 to f on one digit

    auto card = Card(1);
    card->DemoCombo->setCurrentIndex(2);
    card->WidthEdit->SetValue(1);
    mark = WireMark();
    card->StartClick();
    ASSERT_TRUE(waiter.WaitFor([&] { return WireAfter(mark).size() >= script.size(); },
                               std::chrono::seconds(30)));
    card->StopClick();
    ASSERT_TRUE(waiter.WaitFor([&] { return card->LiveRunnerCount() == 0; },
                               std::chrono::milliseconds(1500)));
    const std::vector<Bytes> window = Sent(WireAfter(mark));
    ASSERT_GE(window.size(), script.size());
    EXPECT_EQ(std::vector<Bytes>(window.begin(), window.begin() + script.size()), script);
}

TEST_F(CommandTest, ATimedDemonstrationIsStoppedWhenItsTimeIsUp) {
    const std::int64_t began = clock.NowUs();
    ASSERT_TRUE(RunLines("demo 2 decimal-count for 1s"));
    EXPECT_GE(clock.NowUs() - began, 1000000);
    EXPECT_LT(clock.NowUs() - began, 2600000);  // the stop waits for one step at most
    EXPECT_EQ(session->Runners().Count(), 0u);
}

TEST_F(CommandTest, BackgroundDemonstrationsRunTogetherUntilStoppedOrWaitedFor) {
    ASSERT_TRUE(RunLines("demo 1 0 &\ndemo 2 segment-blink for 2s &"));
    EXPECT_EQ(session->Runners().Count(), 2u);
    ASSERT_TRUE(RunLines("sleep 500ms"));
    std::set<std::uint32_t> chipSelects;
    for (const SpiLog::Record& record : WireAfter(0)) {
        chipSelects.insert(record.chipSelect);
    }
    EXPECT_EQ(chipSelects.size(), 2u);  // both ports had traffic
    ASSERT_TRUE(RunLines("stop 1"));
    EXPECT_EQ(session->Runners().Count(), 1u);
    // Port 1 runs until stopped, port 2 for its time: only port 2's can be waited for.
    ASSERT_TRUE(RunLines("wait 2"));
    EXPECT_EQ(session->Runners().Count(), 0u);
    ASSERT_TRUE(RunLines("demo 1 0 &"));
    EXPECT_FALSE(RunLines("wait"));
    EXPECT_NE(told.back().find("nothing to wait for"), std::string::npos) << told.back();
}

TEST_F(CommandTest, TheEndStopsEveryDemonstrationStillRunning) {
    ASSERT_TRUE(RunLines("demo 1 0 &\ndemo 2 group-write &"));
    EXPECT_EQ(runner->Finish(), 0);
    EXPECT_EQ(session->Runners().Count(), 0u);
}

TEST_F(CommandTest, AScriptedUnplugEndsTheNextBusCommandWithTheBoardNotConnected) {
    EXPECT_FALSE(RunLines("keys 1\nunplug\nsleep 200ms\nwrite 1 0 0"));
    EXPECT_EQ(runner->CurrentStatus(), 1);
    EXPECT_NE(told.back().find("\"line\":4"), std::string::npos) << told.back();
    EXPECT_NE(told.back().find("the board is not connected"), std::string::npos);
}

TEST_F(CommandTest, PlugWaitsForTheConnectionAgain) {
    EXPECT_TRUE(RunLines("unplug\nplug\nwrite 1 0x1b 0x27\nexpect keys 1 0xffff"));
    EXPECT_EQ(runner->CurrentStatus(), 0);
    EXPECT_EQ(connection.Connections(), 2);
}

TEST_F(CommandTest, AnUnplugDuringADemonstrationEndsTheScriptAtItsLine) {
    const std::int64_t unplugAt = clock.NowUs() + 300000;
    onPump = [this, unplugAt] {
        if (clock.NowUs() >= unplugAt && Board().PluggedIn()) {
            Board().Unplug();
        }
    };
    EXPECT_FALSE(RunLines("keys 1\ndemo 1 0 for 10s\nkeys 1"));
    EXPECT_EQ(runner->CurrentStatus(), 1);
    EXPECT_NE(told.back().find("\"line\":2"), std::string::npos) << told.back();
    EXPECT_NE(told.back().find("the board was lost"), std::string::npos);
    EXPECT_LT(clock.NowUs() - unplugAt, 1000000);  // within a few polls, not at the end
    EXPECT_EQ(runner->Finish(), 1);
    EXPECT_EQ(session->Runners().Count(), 0u);
}

TEST_F(CommandTest, AnInterruptStopsTheDemonstrationAndEndsWith130) {
    const std::int64_t interruptAt = clock.NowUs() + 300000;
    onPump = [this, interruptAt] {
        if (clock.NowUs() >= interruptAt) {
            waiter.Interrupt();
        }
    };
    EXPECT_FALSE(RunLines("demo 1 0 for 10s"));
    EXPECT_EQ(runner->Finish(), 130);
    EXPECT_EQ(session->Runners().Count(), 0u);
}

TEST_F(CommandTest, FaultsOfTheVirtualBoardReachTheDriver) {
    EXPECT_FALSE(RunLines("fault transfer on\nkeys 1"));
    EXPECT_NE(told.back().find("the board was lost"), std::string::npos) << told.back();
}

}  // namespace
