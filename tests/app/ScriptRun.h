#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/BridgeStack.h"
#include "script/ScriptParser.h"
#include "script/ScriptRunner.h"
#include "session/Session.h"
#include "tests/support/VirtualClock.h"

// Runs the script `text` with the script mode's own parser and runner on the bridges built
// (as RunScriptMode does, without its signals and standard streams), on the caller's
// program clock. Returns the exit status; `printed` gets the output lines. A line that does
// not parse fails the test. With `simulated`, the script's thread takes part in that time for
// the whole run, as the window's does: between its waits no time passes behind its back, so a
// demonstration makes as many steps in a `sleep` however busy the machine.
inline int RunScriptOn(BridgeStack& bridges, const std::string& text, std::string& printed,
                       testsupport::VirtualClock* simulated = nullptr) {
    const script::ScriptParser::Script parsed =
        script::ScriptParser(bridges.Board() != nullptr).ParseAll(text);
    for (const script::ParseError& error : parsed.errors) {
        ADD_FAILURE() << error.line << ":" << error.column << ": " << error.what;
    }
    Session session(bridges.Library(), bridges.Wiring());
    script::ScriptConnection connection;
    session.StartMonitor(connection);
    script::ScriptWaiter waiter;
    const script::ScriptOutput output(false,
                                      [&printed](const std::string& line) { printed += line; });
    int status = -1;
    {
        script::ScriptRunner runner(
            {session, connection, bridges.Expected(), bridges.Log(), bridges.Board(), {}}, waiter,
            output);
        std::optional<testsupport::ScopedParticipant> holdTime;
        if (simulated != nullptr) {
            holdTime.emplace(*simulated);
        }
        EXPECT_TRUE(runner.Connect());
        for (const script::ScriptCommand& command : parsed.commands) {
            if (!runner.Run(command)) {
                break;
            }
        }
        status = runner.Finish();
    }
    EXPECT_TRUE(session.Stop(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    return status;
}
