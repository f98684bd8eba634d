/*
 * Runs a script against a board without a window and turns the outcome into an exit status. A file
 * is parsed completely before the bridge stack is built, while standard input is parsed and run a
 * line at a time once the runner is connected. Both ways share one session, waiter and runner. The
 * waiter processes Qt's events, since no event loop is started here, and a close signal interrupts
 * it. At the end the runner finishes before the session is stopped.
 */
#include "app/ScriptMode.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/BridgeStack.h"
#include "app/Language.h"
#include "app/StandardOutput.h"
#include "platform/CloseSignals.h"
#include "platform/InputLines.h"
#include "script/ScriptParser.h"
#include "script/ScriptRunner.h"
#include "session/Session.h"

namespace {

constexpr const char* Program = "vt441x-tester: ";
constexpr std::chrono::milliseconds SessionStopTimeout{1500};

void TellError(const std::string& text) {
    std::cerr << Program << text << '\n' << std::flush;
}

// The whole file, or none with the reason told.
std::optional<std::string> ReadScriptFile(const std::string& path) {
    // Binary mode hands the parser the file's bytes unchanged. An empty file gives an empty
    // string, which the caller tells apart from a failed open.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        TellError("cannot read the script " + path);
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The driver's own failure comes first, then the connection's reason; the bare USB ids are the
// last resort, so the result is never empty.
std::string NoBridgeReason(BridgeStack& bridges, const script::ScriptConnection& connection) {
    std::string reason = bridges.Driver().LastOpenFailure();
    if (reason.empty()) {
        reason = connection.Reason();
    }
    if (reason.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "no bridge %04x:%04x", TSpiChannel::BridgeVid,
                      TSpiChannel::BridgePid);
        reason = text;
    }
    return reason;
}

// Each line of the standard input as it arrives, until it ends or the script must stop.
void RunInteractive(script::ScriptRunner& runner, script::ScriptWaiter& waiter,
                    const script::ScriptParser& parser) {
    // Descriptor 0 is the standard input.
    platform::InputLines input(0);
    int line = 0;
    for (;;) {
        // Demonstrations that are due are ended on each check, so they also stop while no input
        // comes. The zero timeout keeps Poll from blocking the events the waiter processes. If the
        // year ever ran out, the loop would simply wait again.
        waiter.WaitFor(
            [&input, &runner] {
                runner.EndDueDemos();
                return input.Poll(std::chrono::milliseconds(0));
            },
            std::chrono::hours(24 * 365));
        // Checked before the lines are taken, so input that arrived together with a close signal
        // is not run.
        if (waiter.Interrupted()) {
            return;
        }
        while (const std::optional<std::string> text = input.Next()) {
            // The number goes up for blank and unreadable lines too, so it matches the line the
            // user typed.
            const script::ScriptParser::Line parsed = parser.ParseLine(*text, ++line);
            // An unreadable line is told and the loop goes on, unlike in a file, where one such
            // line keeps the whole script from running.
            if (parsed.error) {
                runner.TellUnreadable(line, "-:" + std::to_string(line) + ":" +
                                                std::to_string(parsed.error->column) + ": " +
                                                parsed.error->what);
            } else if (parsed.command && !runner.Run(*parsed.command)) {
                return;
            }
        }
        // Tested only after the waiting lines are used up, so the last ones before the end still
        // run.
        if (input.Ended()) {
            return;
        }
    }
}

// A null `commands` means that the lines come from the standard input.
int RunOnBoard(const CommandLine& options, const std::vector<script::ScriptCommand>* commands) {
    const script::ScriptParser parser(options.virtualBoard);
    BridgeStack bridges(options, [](const std::string& reason) { TellError(reason); });
    if (!bridges.StartFailure().empty()) {
        TellError("no bridge could be opened: " + bridges.StartFailure().English());
        return script::ScriptRunner::CannotRun;
    }
    Session session(bridges.Library(), bridges.Wiring());
    script::ScriptConnection connection;
    // The monitor's first look at once, here, rather than after its first period: a script
    // starts as soon as the bridge is there.
    session.StartMonitor(connection, true);
    // This look runs on the calling thread, before Start.
    session.Monitor()->Poll();
    session.Monitor()->Start();

    script::ScriptWaiter waiter([] { QCoreApplication::processEvents(); });
    int closeSignal = 0;
    const platform::CloseSignals closeSignals([&waiter, &closeSignal](int signal) {
        if (closeSignal == 0) {
            closeSignal = signal;
        }
        waiter.Interrupt();
    });
    StandardOutput out;
    const script::ScriptOutput output(options.json,
                                      [&out](const std::string& line) { out.Write(line); });
    int status = script::ScriptRunner::Ok;
    {
        // The inner block destroys the runner before the session it refers to is stopped.
        script::ScriptRunner runner(
            {session, connection, bridges.Expected(), bridges.Log(), bridges.Board(),
             [](const std::string& reason) { TellError(reason); }},
            waiter, output);
        if (!runner.Connect()) {
            // An interrupted connect is the user's doing and not a missing bridge, so no error is
            // told; the signal sets the status below.
            if (!waiter.Interrupted()) {
                TellError("no bridge could be opened: " + NoBridgeReason(bridges, connection));
                runner.Finish();
                status = script::ScriptRunner::CannotRun;
            }
        } else if (commands != nullptr) {
            for (const script::ScriptCommand& command : *commands) {
                if (!runner.Run(command)) {
                    break;
                }
            }
        } else {
            RunInteractive(runner, waiter, parser);
        }
        // The larger status wins: CannotRun, 2, is not lowered when Finish returns 0 or 1.
        status = std::max(status, runner.Finish());
    }
    // A signal replaces the script's own result, so Ctrl+C gives 130 even after a failed expect.
    // The output still has its say after this.
    if (closeSignal != 0) {
        status = platform::CloseSignals::ExitStatus(closeSignal);
    }
    status = out.ExitStatus(status);
    if (!session.Stop(std::chrono::steady_clock::now() + SessionStopTimeout)) {
        // A thread stuck behind a bridge that does not answer: leave without waiting for it.
        std::fflush(nullptr);
        // _Exit runs no destructors and flushes no streams, hence the flush before it. A normal
        // return would destroy the locals that a stuck thread may still be using.
        std::_Exit(status);
    }
    return status;
}

}  // namespace

int RunScriptMode(const CommandLine& options, int argc, char** argv) {
    CommandLine scriptOptions = options;
    scriptOptions.expectedDisplay = false;  // its window: the display itself is built anyway
    // Before the first thread: the close signals wait for the script's loop.
    platform::DeferCloseSignals();
    QCoreApplication app(argc, argv);
    const ScopedTranslation translation(Language::English);  // register names in English too
    // Stays empty for "-", which becomes the null pointer passed to RunOnBoard.
    std::optional<script::ScriptParser::Script> script;
    if (options.scriptFile != "-") {
        const std::optional<std::string> text = ReadScriptFile(options.scriptFile);
        if (!text) {
            return script::ScriptRunner::CannotRun;
        }
        script = script::ScriptParser(options.virtualBoard).ParseAll(*text);
        // Every error is listed, so the user can mend the script in one go.
        for (const script::ParseError& error : script->errors) {
            std::cerr << options.scriptFile << ':' << error.line << ':' << error.column << ": "
                      << error.what << '\n';
        }
        if (!script->errors.empty()) {
            return script::ScriptRunner::CannotRun;
        }
    }
    return RunOnBoard(scriptOptions, script ? &script->commands : nullptr);
}
