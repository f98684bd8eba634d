// --record in the window: what the user does through the cards' own controls on the virtual
// board is written as script lines, with the time between the actions, and only what reached
// the board.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/WindowRecording.h"
#include "app/main_form.h"
#include "card/testCard.h"
#include "tests/app/StackFixture.h"

namespace {

constexpr int DecodeRegisterEntry = 27;  // 0x1b

struct RecordingTest : StackTest {
    QTemporaryDir dir;
    std::string path = dir.filePath("session.vts").toStdString();
    std::optional<WindowRecording> recording;
    std::vector<std::string> told;

    void Record() {
        recording.emplace(path, [this](const std::string& why) { told.push_back(why); });
        recording->Follow(*form);
    }
    static void Send(TTestCard& card, int entry, const char* hex) {
        card.RegisterCombo->setCurrentIndex(entry);
        card.HexRadio->setChecked(true);
        card.DataEdit->setText(hex);
        card.SendClick();
    }
    // The file's lines, its time comments checked and left out.
    std::vector<std::string> Commands() {
        EXPECT_TRUE(recording->Recorder()->Close(std::chrono::seconds(10)));
        std::ifstream file(path);
        std::vector<std::string> commands;
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("# ", 0) == 0) {
                EXPECT_TRUE(std::regex_match(
                    line, std::regex("# [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}")))
                    << line;
                continue;
            }
            commands.push_back(line);
        }
        return commands;
    }
    void TearDown() override {
        StackTest::TearDown();  // the window goes before the recording its cards tell
        recording.reset();
    }
};

TEST_F(RecordingTest, WritesStartsAndStopsOfBothCardsBecomeScriptLinesWithTheirTiming) {
    Build(VirtualBoardOptions());
    Record();
    PollOnce(60);
    ASSERT_TRUE(form->Connected);
    Send(*form->Card1, DecodeRegisterEntry, "0x27");
    PollOnce(1000);
    TTestCard& card2 = *form->Card2;
    card2.DemoCombo->setCurrentIndex(2);
    card2.DemoChange();
    card2.StartClick();
    PollOnce(200);
    card2.StopClick();
    card2.StopClick();  // nothing runs any more: nothing to record
    PollOnce(40);
    Send(card2, 31, "0x05");

    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"sleep 60ms", "write 1 0x1b 0x27", "sleep 1000ms",
                                        "demo 2 2 lowest 0 width 4 &", "sleep 200ms", "stop 2",
                                        "sleep 40ms", "write 2 0x20 0x05"}));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(stack->Board()->Snapshot(1).registers[0x1b], 0x27);
    EXPECT_EQ(stack->Board()->Snapshot(2).registers[0x20], 0x05);
}

TEST_F(RecordingTest, WhatDoesNotReachTheBoardIsNotRecorded) {
    Build(VirtualBoardOptions());
    Record();
    // Not connected yet: the card has no bus, and Send writes nothing.
    Send(*form->Card1, DecodeRegisterEntry, "0x27");
    PollOnce(60);
    ASSERT_TRUE(form->Connected);
    form->Card1->DemoCombo->setCurrentIndex(-1);
    EXPECT_EQ(Commands(), std::vector<std::string>{});
}

TEST_F(RecordingTest, AFileThatCannotBeOpenedIsToldAndTheWindowGoesOnWithoutIt) {
    Build(VirtualBoardOptions());
    path = dir.filePath("no-such-folder/session.vts").toStdString();
    Record();
    EXPECT_EQ(recording->Recorder(), nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("cannot write the recording \"" + path + "\": ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("; going on without the recording"), std::string::npos) << told[0];
    PollOnce(60);
    Send(*form->Card1, DecodeRegisterEntry, "0x27");
    EXPECT_EQ(stack->Board()->Snapshot(1).registers[0x1b], 0x27);
}

}  // namespace
