#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/BridgeStack.h"
#include "app/main_form.h"
#include "card/testCard.h"
#include "tests/support/VirtualClock.h"

// The bridges the options choose under the real main window, on virtual time: the monitor
// polls as time is let run (PollOnce).
struct StackTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    std::mutex toldMutex;
    std::string warnings;  // what the SPI log told, a line each
    std::unique_ptr<BridgeStack> stack;
    std::optional<testsupport::ScopedParticipant> holdTime;
    std::unique_ptr<TForm1> form;

    void Build(const CommandLine& options) {
        stack = std::make_unique<BridgeStack>(
            options,
            [this](const std::string& why) {
                std::lock_guard<std::mutex> lock(toldMutex);
                warnings += why + "\n";
            },
            virtualboard::Pacing::Accounted);
        holdTime.emplace(clock);
        form = std::make_unique<TForm1>(nullptr, stack->Library());
        form->FormCreate();
    }
    // The three windows on the virtual board, opened as the program opens them.
    void OpenEveryWindow();
    void PollOnce(int ms) { clock.SleepMs(ms); }
    void TearDown() override {
        holdTime.reset();
        form.reset();  // before the bridges it uses
        stack.reset();
    }
};

inline CommandLine VirtualBoardOptions(std::string logFile = {});

inline void StackTest::OpenEveryWindow() {
    CommandLine options = VirtualBoardOptions();
    options.expectedDisplay = true;
    Build(options);
    form->show();
    stack->ShowBoardWindowBeside(*form);
    stack->ShowExpectedWindowBeside(*form, *form->Card1->ModelCombo, *form->Card2->ModelCombo);
}

inline CommandLine VirtualBoardOptions(std::string logFile) {
    CommandLine options;
    options.virtualBoard = true;
    options.spiLogFile = std::move(logFile);
    return options;
}
