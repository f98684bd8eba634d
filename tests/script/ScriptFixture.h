#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BridgeStack.h"
#include "app/Language.h"
#include "script/ScriptParser.h"
#include "script/ScriptRunner.h"
#include "session/Session.h"
#include "tests/support/VirtualClock.h"

// A script runner on the virtual board, as --script builds it, on virtual time: time moves
// while the runner waits. Lines are run as an interactive script runs them.
struct ScriptTest : ::testing::Test {
    ScopedTranslation english{Language::English};  // the register names in English
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    std::unique_ptr<BridgeStack> stack;
    std::optional<testsupport::ScopedParticipant> holdTime;
    std::unique_ptr<Session> session;
    script::ScriptConnection connection;
    std::function<void()> onPump;  // run at each step of every wait of the runner
    script::ScriptWaiter waiter{[this] {
        if (onPump) {
            onPump();
        }
    }};
    std::vector<std::string> told;  // the output, a line each
    script::ScriptOutput output{true, [this](const std::string& line) { told.push_back(line); }};
    std::unique_ptr<script::ScriptRunner> runner;

    void SetUp() override {
        CommandLine options;
        options.virtualBoard = true;
        options.scriptFile = "-";
        stack = std::make_unique<BridgeStack>(
            options, [](const std::string&) {}, virtualboard::Pacing::Accounted);
        holdTime.emplace(clock);
        session = std::make_unique<Session>(stack->Library(), stack->Wiring());
        session->StartMonitor(connection);
        runner = std::make_unique<script::ScriptRunner>(
            script::ScriptBoard{
                *session, connection, stack->Expected(), stack->Log(), stack->Board(), {}},
            waiter, output);
        ASSERT_TRUE(runner->Connect());
    }
    void TearDown() override {
        runner.reset();
        holdTime.reset();  // the monitor's last sleep must end
        session.reset();
        stack.reset();
    }

    virtualboard::VirtualBoard& Board() { return *stack->Board(); }
    // Runs `text`'s lines one by one; false once one ended the script.
    bool RunLines(const std::string& text) {
        const script::ScriptParser::Script script = script::ScriptParser(true).ParseAll(text);
        EXPECT_TRUE(script.errors.empty()) << text;
        for (const script::ScriptCommand& command : script.commands) {
            if (!runner->Run(command)) {
                return false;
            }
        }
        return true;
    }
    // The wire's transfers since `sequence` (0: all), as the virtual board saw them (the
    // opens and losses of the connection the board's log also keeps left out).
    std::vector<SpiLog::Record> WireAfter(std::uint64_t sequence) {
        std::vector<SpiLog::Record> transfers = Board().WireLog().RecordsAfter(sequence);
        std::erase_if(transfers, [](const SpiLog::Record& record) { return !record.IsTransfer(); });
        return transfers;
    }
    std::uint64_t WireMark() {
        const auto records = Board().WireLog().Records();
        return records.empty() ? 0 : records.back().sequence;
    }
};
