#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "script/ScriptCommand.h"
#include "script/ScriptConnection.h"
#include "script/ScriptOutput.h"
#include "script/ScriptWaiter.h"
#include "session/Session.h"
#include "spilog/SpiLog.h"

class TTests;

namespace expected {
class ExpectedDisplay;
}
namespace virtualboard {
class VirtualBoard;
}

namespace script {

// What a script runs on, all of it the window's own: the session (bus, monitor, runners),
// the monitor's view of the connection, and optionally the expected display, the SPI log and
// the virtual board. Borrowed; the caller builds and outlives the runner.
struct ScriptBoard {
    Session& session;
    ScriptConnection& connection;
    expected::ExpectedDisplay* expected = nullptr;
    SpiLog* log = nullptr;
    virtualboard::VirtualBoard* board = nullptr;  // null: a real board
    SpiLog::TroubleObserver logTrouble;
};

// Runs script commands one at a time on the main thread, each the way the window does it:
// a register write as the card's Send, a key read as the monitor's, a demonstration as the
// card's Start and Stop (a runner registered in the session), a rate as the track bar. Each
// command's result goes to the output as it ends. A command that fails (an expect that does
// not hold, the board lost, a close signal) ends the script: Run returns false and Status
// tells why.
class ScriptRunner {
  public:
    enum Status : int { Ok = 0, Failed = 1, CannotRun = 2, Interrupted = 130 };
    static constexpr std::chrono::milliseconds ConnectTimeout{3000};
    static constexpr std::chrono::milliseconds PlugTimeout{5000};
    static constexpr std::chrono::milliseconds UnplugTimeout{2000};
    // A demonstration step ends within a second; as long as closing the window waits.
    static constexpr std::chrono::milliseconds StopTimeout{1500};

    ScriptRunner(ScriptBoard board, ScriptWaiter& waiter, const ScriptOutput& output);
    // Stops what still runs, as Finish.
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Waits (ConnectTimeout at most) until the monitor has connected to the bridge. False
    // at once without any bridge, and when one could not be opened in that time.
    bool Connect();
    // Runs one command and tells its result. False when the script must end here.
    bool Run(const ScriptCommand& command);
    // Tells a line that could not be read as a failed command of its own; nothing is sent.
    void TellUnreadable(int line, const std::string& what);
    // Stops every demonstration still running as Stop does and writes what the SPI log
    // holds. Returns the script's exit status.
    int Finish();
    int CurrentStatus() const { return status_; }
    // Ends each background demonstration whose time is up: for a caller that waits for the
    // next line meanwhile.
    void EndDueDemos();

  private:
    struct PortDemo {
        TTests* runner = nullptr;              // while it runs
        std::optional<std::int64_t> deadline;  // of a background `for`, program clock (us)
        bool endless = false;                  // runs until stopped
    };
    struct Failure {
        int status;
        std::string what;
    };

    std::string Execute(const ScriptCommand& command);
    std::string Rate(const ScriptCommand& command);
    std::string Write(const ScriptCommand& command);
    std::uint16_t ReadKeys(int port);
    std::string ExpectKeys(const ScriptCommand& command);
    std::string ExpectDisplay(const ScriptCommand& command);
    std::string Demo(const ScriptCommand& command);
    std::string Stop(int port);
    std::string Wait(int port);
    std::string Log(const ScriptCommand& command);
    std::string Plug(bool in);
    std::string Fault(const ScriptCommand& command);
    std::string Key(const ScriptCommand& command);

    void StartRunner(const ScriptCommand& command);
    bool StopRunner(int port);
    // Waits as ScriptWaiter does; fails with the board lost or a close signal.
    bool WaitOrFail(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    void RequireConnected() const;
    void CheckNotLost() const;
    bool Lost() const;
    virtualboard::VirtualBoard& Board() const;
    PortDemo& DemoOf(int port) { return ports_[static_cast<std::size_t>(port - 1)]; }
    [[noreturn]] static void Fail(int status, const std::string& what);

    ScriptBoard board_;
    ScriptWaiter& waiter_;
    const ScriptOutput& output_;
    std::array<PortDemo, 2> ports_{};
    bool unpluggedByScript_ = false;
    int status_ = Ok;
    bool finished_ = false;
};

}  // namespace script
