// A session recorded in the window plays again with the script mode's own parser and runner:
// the replay sends the board the same register writes, in the same order, and the same
// demonstration traffic for the time it ran.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/BridgeStack.h"
#include "app/WindowRecording.h"
#include "app/main_form.h"
#include "card/testCard.h"
#include "tests/app/ScriptRun.h"
#include "tests/app/StackFixture.h"
#include "tests/support/VirtualClock.h"

namespace {

constexpr int DecodeRegisterEntry = 27;  // 0x1b
constexpr int ExtendedMapEntry = 31;     // 0x20

// The commands a chip select carried, as the board's wire saw them: the key reads of the
// monitor (two read commands) left out.
using Wire = std::vector<std::vector<std::uint8_t>>;

Wire CommandsOn(virtualboard::VirtualBoard& board, std::uint32_t chipSelect) {
    Wire commands;
    for (const SpiLog::Record& record : board.WireLog().Records()) {
        if (record.chipSelect == chipSelect && !record.tx.empty() && record.tx[0] != 0xff) {
            commands.push_back(record.tx);
        }
    }
    return commands;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct RecordedThenReplayed : StackTest {
    QTemporaryDir dir;
    std::string path = dir.filePath("session.vts").toStdString();

    static void Send(TTestCard& card, int entry, const char* hex) {
        card.RegisterCombo->setCurrentIndex(entry);
        card.HexRadio->setChecked(true);
        card.DataEdit->setText(hex);
        card.SendClick();
    }

    // Through the window's own controls, recorded.
    void RecordByHand() {
        Build(VirtualBoardOptions());
        WindowRecording recording(path, {});
        recording.Follow(*form);
        PollOnce(60);
        ASSERT_TRUE(form->Connected);
        Send(*form->Card1, DecodeRegisterEntry, "0x27");
        PollOnce(500);
        TTestCard& card2 = *form->Card2;
        card2.DemoCombo->setCurrentIndex(0);  // decimal count: a transfer every 10 ms
        card2.DemoChange();
        card2.StartClick();
        PollOnce(200);
        card2.StopClick();
        // The runner ends at its next look at the simulated clock: time must be let run while
        // this thread waits for it (holding it, the wait would only end by its timeout).
        holdTime.reset();
        ASSERT_TRUE(card2.StopRunners(std::chrono::seconds(5)));
        holdTime.emplace(clock);
        PollOnce(40);
        Send(card2, ExtendedMapEntry, "0x05");
        ASSERT_TRUE(recording.Recorder()->Close(std::chrono::seconds(10)));
    }
};

TEST_F(RecordedThenReplayed, TheReplaySendsTheBoardWhatTheWindowSent) {
    RecordByHand();
    if (HasFatalFailure()) {
        return;
    }
    virtualboard::VirtualBoard& recorded = *stack->Board();
    const Wire port1 = CommandsOn(recorded, 1);
    const Wire port2 = CommandsOn(recorded, 2);
    ASSERT_EQ(port1, (Wire{{0x1b, 0x27}}));
    ASSERT_GE(port2.size(), 10u);  // the demonstration's steps, then the write
    ASSERT_EQ(port2.back(), (std::vector<std::uint8_t>{0x20, 0x05}));

    // The window goes, as it does when its close ends every thread; its board stays.
    holdTime.reset();
    form.reset();
    BridgeStack bridges(VirtualBoardOptions(), nullptr, virtualboard::Pacing::Accounted);
    std::string printed;
    EXPECT_EQ(RunScriptOn(bridges, ReadFile(path), printed, &clock), 0) << printed;
    virtualboard::VirtualBoard* replayed = bridges.Board();
    EXPECT_EQ(CommandsOn(*replayed, 1), port1);
    const Wire again = CommandsOn(*replayed, 2);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), port2.back());
    // The demonstration ran as long, so it made as many steps, give or take one at each end,
    // and the same ones.
    const std::size_t steps = port2.size() - 1;
    const std::size_t stepsAgain = again.size() - 1;
    EXPECT_LE(stepsAgain, steps + 2);
    EXPECT_GE(stepsAgain + 2, steps);
    const std::size_t common = std::min(steps, stepsAgain);
    EXPECT_EQ(Wire(again.begin(), again.begin() + static_cast<long>(common)),
              Wire(port2.begin(), port2.begin() + static_cast<long>(common)));
}

}  // namespace
