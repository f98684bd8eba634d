/*
 * Carries out parsed commands one at a time on the board's session and tells the result of each.
 * Run passes a command to Execute; the methods below it return the answer as text or throw a
 * Failure, which Run turns into the status and the error told. ports_ holds the demonstration of
 * each port, and an empty runner there means that it has ended: a callback registered with the
 * session empties the entry, and the waits watch for that. Finish stops what still runs, and the
 * destructor calls it too.
 */
#include "script/ScriptRunner.h"

#include <array>
#include <cstdio>

#include "card/RegisterWrite.h"
#include "chip/ChipTables.h"
#include "demos/tests.h"
#include "expected/ExpectedDisplay.h"
#include "monitor/PeriodicCheck.h"
#include "platform/Clock.h"
#include "virtualboard/VirtualBoard.h"

namespace script {
namespace {

using Kind = ScriptCommand::Kind;

// The width a card shows for each demonstration with its first model chosen, as it starts.
constexpr int CardModel = 0;
constexpr int CardDigits = chip::ModelDigits[CardModel];
// Indexed by the demonstration's number and used when the script gives no width.
constexpr std::array<int, chip::DemoNames.size()> CardWidths = {
    3, 3, 4, 3, CardDigits, 3, CardDigits, 3, CardDigits};

// A wait that only the demonstration itself, the board or a close signal can end.
constexpr std::chrono::milliseconds Unbounded = std::chrono::hours(24 * 365);

// Pads with zeros to at least `digits`: Hex(5, 2) gives "05". ExpectDisplay compares such texts,
// so the padding must be the same on both sides.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

}  // namespace

ScriptRunner::ScriptRunner(ScriptBoard board, ScriptWaiter& waiter, const ScriptOutput& output)
    : board_(std::move(board)), waiter_(waiter), output_(output) {
    // As the window's expected display follows the cards' model lists, which start at the first.
    if (board_.expected != nullptr) {
        board_.expected->SetModel(1, CardModel);
        board_.expected->SetModel(2, CardModel);
    }
}

// The callbacks from StartRunner write into ports_. They are forgotten, by the same addresses they
// were added with, before ports_ goes away, because a demonstration may outlast the timeout in
// Finish.
ScriptRunner::~ScriptRunner() {
    Finish();
    board_.session.Runners().Forget(&ports_[0]);
    board_.session.Runners().Forget(&ports_[1]);
}

void ScriptRunner::Fail(int status, const std::string& what) {
    throw Failure{status, what};
}

bool ScriptRunner::Connect() {
    // Without any bridge there is nothing to wait for.
    if (SpiBus::Hold(board_.session.Bus())->CountDevices() <= 0) {
        return false;
    }
    // The monitor and the bus must both report the connection; one of them alone is not enough.
    return waiter_.WaitFor(
        [this] { return board_.connection.Connected() && board_.session.Bus().IsConnected(); },
        ConnectTimeout);
}

bool ScriptRunner::Run(const ScriptCommand& command) {
    platform::Clock& clock = platform::CurrentClock();
    const std::int64_t began = clock.NowUs();
    ScriptResult result{command.line, command.name, command.port, {}, {}, 0};
    try {
        // Deadlines of background demonstrations have no timer of their own. They are checked here
        // before each command, and again during waits.
        EndDueDemos();
        result.result = Execute(command);
    } catch (const Failure& failure) {
        // Only a failure changes the status, so a later success does not hide an earlier trouble.
        status_ = failure.status;
        result.error = failure.what;
    }
    result.ms = static_cast<double>(clock.NowUs() - began) / 1000.0;
    output_.Tell(result);
    // An unreadable line (CannotRun) does not keep the following commands from running; Failed and
    // Interrupted give false.
    return status_ == Ok || status_ == CannotRun;
}

void ScriptRunner::TellUnreadable(int line, const std::string& what) {
    output_.Tell(ScriptResult{line, "", 0, {}, what, 0});
    // Keeps a status that is already set, so a failed command is not covered by an unreadable
    // line.
    if (status_ == Ok) {
        status_ = CannotRun;
    }
}

// Does its work once; a second call, such as the destructor's after an explicit one, just returns
// the status.
int ScriptRunner::Finish() {
    if (finished_) {
        return status_;
    }
    finished_ = true;
    // Both demonstrations are asked to stop before the wait, so that they stop side by side within
    // a single StopTimeout.
    for (PortDemo& demo : ports_) {
        if (demo.runner != nullptr) {
            demo.runner->Terminate();
        }
    }
    // Bounded by the stop timeout only: a close signal must not cut the stop short.
    waiter_.WaitFor([this] { return ports_[0].runner == nullptr && ports_[1].runner == nullptr; },
                    StopTimeout, ScriptWaiter::Ends::OnlyInTime);
    // Closed only after the demonstrations have ended or the timeout has passed.
    if (board_.log != nullptr) {
        board_.log->CloseFile();
    }
    // An interruption replaces any earlier status, even Failed.
    if (waiter_.Interrupted()) {
        status_ = Interrupted;
    }
    return status_;
}

std::string ScriptRunner::Execute(const ScriptCommand& command) {
    switch (command.kind) {
        case Kind::Rate:
            return Rate(command);
        case Kind::Write:
            return Write(command);
        case Kind::Keys:
            return Hex(ReadKeys(command.port), 4);
        case Kind::ExpectKeys:
            return ExpectKeys(command);
        case Kind::ExpectDigit:
        case Kind::ExpectRegister:
            return ExpectDisplay(command);
        case Kind::Demo:
            return Demo(command);
        case Kind::Stop:
            return Stop(command.port);
        case Kind::Wait:
            return Wait(command.port);
        case Kind::Sleep:
            // With no condition to wait for, only the time, a lost board or an interruption ends
            // the sleep.
            WaitOrFail({}, command.duration);
            return "slept";
        case Kind::Log:
            return Log(command);
        case Kind::Press:
        case Kind::Release:
            return Key(command);
        case Kind::Unplug:
            return Plug(false);
        case Kind::Plug:
            return Plug(true);
        case Kind::Fault:
            return Fault(command);
    }
    return {};
}

std::string ScriptRunner::Rate(const ScriptCommand& command) {
    RequireConnected();
    SpiBus::Hold(board_.session.Bus())->SetBitRate(static_cast<std::uint32_t>(command.number));
    // A bridge that goes away during the call must give a failure and not an answer, so the bus is
    // looked at again afterwards. The answer is the rate asked for; it is not read back.
    CheckNotLost();
    return std::to_string(command.number);
}

std::string ScriptRunner::Write(const ScriptCommand& command) {
    RequireConnected();
    const std::uint16_t reply =
        card::SendRegisterWrite(board_.session.Bus(), board_.connection.ChipSelectOf(command.port),
                                command.address, static_cast<std::uint8_t>(command.number));
    CheckNotLost();
    return Hex(reply, 4);
}

// Serves both `keys` and `expect keys`, so they read in the same way.
std::uint16_t ScriptRunner::ReadKeys(int port) {
    RequireConnected();
    const std::uint16_t word =
        TPeriodicCheck::ReadKeys(SpiBus::Hold(board_.session.Bus()).Channel(), port);
    CheckNotLost();
    return word;
}

std::string ScriptRunner::ExpectKeys(const ScriptCommand& command) {
    const std::uint16_t word = ReadKeys(command.port);
    if (word != command.number) {
        Fail(Failed, "expected " + Hex(static_cast<unsigned>(command.number), 4) +
                         ", the chip answered " + Hex(word, 4));
    }
    return Hex(word, 4);
}

// Compares with the expected display at this moment and sends nothing to the chip, so it needs no
// connection.
std::string ScriptRunner::ExpectDisplay(const ScriptCommand& command) {
    if (board_.expected == nullptr) {
        Fail(Failed, "there is no expected display");
    }
    const expected::ExpectedSnapshot snapshot =
        board_.expected->Snapshot(command.port, platform::CurrentClock().NowUs());
    std::string shown;
    if (command.kind == Kind::ExpectDigit) {
        const auto position = static_cast<std::size_t>(command.position);
        shown = snapshot.unknownShown[position] != 0 ? "unknown"
                                                     : Hex(snapshot.chip.shown[position], 2);
    } else {
        // The address is used as an index without a check; the parser lets through only registers
        // the chip tables list.
        shown = !snapshot.known[command.address] ? "unknown"
                                                 : Hex(snapshot.chip.registers[command.address], 2);
    }
    // Both sides are compared as text, so "unknown" needs no case of its own: a wanted 5 is "05"
    // and never equals "unknown".
    const std::string wanted =
        command.unknown ? "unknown" : Hex(static_cast<unsigned>(command.number), 2);
    if (shown != wanted) {
        Fail(Failed, "expected " + wanted + ", the expected display says " + shown);
    }
    return shown;
}

std::string ScriptRunner::Demo(const ScriptCommand& command) {
    RequireConnected();
    // StartRunner overwrites the port's entry, so the entry must be empty first, or a running
    // demonstration could no longer be stopped.
    if (DemoOf(command.port).runner != nullptr) {
        Fail(Failed, "a demonstration already runs on port " + std::to_string(command.port) +
                         " (stop it first)");
    }
    StartRunner(command);
    PortDemo& demo = DemoOf(command.port);
    if (command.background) {
        if (command.duration.count() > 0) {
            // The clock counts in microseconds: `for 10s` is 10,000 ms and puts the deadline
            // 10,000,000 later.
            demo.deadline = platform::CurrentClock().NowUs() + command.duration.count() * 1000;
        }
        // Remembered so that `wait` can refuse a demonstration that nothing but `stop` would end.
        demo.endless = command.duration.count() == 0 && command.cycles == 0;
        return "started";
    }
    // False means that the time is up and the demonstration still runs, which is the normal end of
    // a timed one; it is then stopped below. If the wait throws, the entry stays filled and Finish
    // stops the demonstration later.
    const bool ended = WaitOrFail([&demo] { return demo.runner == nullptr; },
                                  command.cycles != 0 ? Unbounded : command.duration);
    if (!ended && !StopRunner(command.port)) {
        Fail(Failed, "the demonstration did not stop within 1.5 s");
    }
    return command.cycles != 0 ? "ran " + std::to_string(command.cycles) + " cycles"
                               : "ran for " + std::to_string(command.duration.count()) + " ms";
}

void ScriptRunner::StartRunner(const ScriptCommand& command) {
    // A negative value means that the script gave none.
    const int lowest = command.lowest >= 0 ? command.lowest : 0;
    const int width =
        command.width >= 0 ? command.width : CardWidths[static_cast<std::size_t>(command.demo)];
    // Created suspended, so the cycle limit is set before it runs; it frees itself.
    auto* runner =
        new TTests(true, board_.session.Bus(), board_.connection.ChipSelectOf(command.port),
                   command.demo, lowest, width);
    runner->SetCycleLimit(command.cycles);
    PortDemo& demo = DemoOf(command.port);
    // The entry is filled before the callback is added and the thread started, because the
    // callback compares against it.
    demo = PortDemo{runner, std::nullopt, false};
    board_.session.Runners().Add(runner, &demo, [&demo, runner] {
        // Clears the entry only if it still belongs to this runner, so a late call cannot wipe out
        // a newer demonstration. The deadline and the endless mark go with it.
        if (demo.runner == runner) {
            demo = PortDemo{};
        }
    });
    runner->Start();
}

bool ScriptRunner::StopRunner(int port) {
    PortDemo& demo = DemoOf(port);
    if (demo.runner == nullptr) {
        return true;
    }
    demo.runner->Terminate();
    // Terminate only asks; the emptied entry shows that the runner has ended. False means that it
    // did not do so in time, and an interruption does not shorten this wait.
    return waiter_.WaitFor([&demo] { return demo.runner == nullptr; }, StopTimeout,
                           ScriptWaiter::Ends::OnlyInTime);
}

std::string ScriptRunner::Stop(int port) {
    // Nothing to stop is an answer, not a failure, so a script may stop a demonstration that has
    // already ended by itself.
    if (DemoOf(port).runner == nullptr) {
        return "none running";
    }
    if (!StopRunner(port)) {
        Fail(Failed, "the demonstration did not stop within 1.5 s");
    }
    return "stopped";
}

std::string ScriptRunner::Wait(int port) {
    // Checked before waiting, since the wait below has a limit of 365 days and would in practice
    // never return.
    for (int p = 1; p <= 2; ++p) {
        if ((port == 0 || port == p) && DemoOf(p).runner != nullptr && DemoOf(p).endless) {
            Fail(Failed, "the demonstration on port " + std::to_string(p) + " runs until `stop " +
                             std::to_string(p) + "`: nothing to wait for");
        }
    }
    WaitOrFail(
        [this, port] {
            // A port that was not asked for counts as ended: with port 2 only the second entry
            // matters, with 0 both must be empty. Timed demonstrations do end here, because
            // WaitOrFail keeps checking their deadlines.
            return (port == 2 || DemoOf(1).runner == nullptr) &&
                   (port == 1 || DemoOf(2).runner == nullptr);
        },
        Unbounded);
    return "ended";
}

void ScriptRunner::EndDueDemos() {
    const std::int64_t now = platform::CurrentClock().NowUs();
    for (PortDemo& demo : ports_) {
        if (demo.runner != nullptr && demo.deadline && now >= *demo.deadline) {
            // Cleared so that the runner is asked once only; it stays in its entry until it has
            // really stopped, and this method may be called many times meanwhile.
            demo.deadline.reset();
            demo.runner->Terminate();
        }
    }
}

// True when `done` came true, false when the time ran out; an interruption or a lost board throws
// instead. `done` may be empty.
bool ScriptRunner::WaitOrFail(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
    bool lost = false;
    const bool ended = waiter_.WaitFor(
        [this, &done, &lost] {
            EndDueDemos();
            // Kept in a variable because the wait returns the same true for a lost board as for
            // `done`.
            lost = Lost();
            return lost || (done && done());
        },
        timeout);
    // Tested first, so an interruption is reported as such even if the board was lost too.
    if (waiter_.Interrupted()) {
        Fail(Interrupted, "interrupted");
    }
    if (lost) {
        Fail(Failed, "the board was lost");
    }
    return ended;
}

// A board unplugged by the script itself is not lost, so `unplug` followed by `sleep` goes on
// waiting.
bool ScriptRunner::Lost() const {
    return !unpluggedByScript_ &&
           (!board_.connection.Connected() || !board_.session.Bus().IsConnected());
}

// Unlike Lost(), makes no exception for a board the script unplugged: `write` after `unplug`
// fails.
void ScriptRunner::RequireConnected() const {
    if (!board_.connection.Connected() || !board_.session.Bus().IsConnected()) {
        Fail(Failed, "the board is not connected");
    }
}

// Asks the bus alone, since the monitor notices a loss only at its next poll.
void ScriptRunner::CheckNotLost() const {
    if (!board_.session.Bus().IsConnected()) {
        Fail(Failed, "the board was lost");
    }
}

std::string ScriptRunner::Log(const ScriptCommand& command) {
    if (board_.log == nullptr) {
        Fail(Failed, "there is no SPI log");
    }
    platform::Reason error;
    // The file stays open for the commands that follow; Finish closes the log.
    if (!board_.log->OpenFile(command.text, &error, board_.logTrouble)) {
        Fail(Failed, error.English());
    }
    return command.text;
}

virtualboard::VirtualBoard& ScriptRunner::Board() const {
    if (board_.board == nullptr) {
        Fail(Failed, "this works on the virtual board only");
    }
    return *board_.board;
}

std::string ScriptRunner::Key(const ScriptCommand& command) {
    const bool pressed = command.kind == Kind::Press;
    Board().SetKey(command.port, command.position, pressed);
    return "key " + std::to_string(command.position) + (pressed ? " down" : " up");
}

std::string ScriptRunner::Plug(bool in) {
    virtualboard::VirtualBoard& board = Board();
    if (!in) {
        // Set before the board goes, so that Lost() does not take the unplugging for a failure.
        unpluggedByScript_ = true;
        board.Unplug();
        // The monitor sees it within a poll; the demonstrations stop on their own meanwhile.
        waiter_.WaitFor([this] { return !board_.connection.Connected(); }, UnplugTimeout);
        return "unplugged";
    }
    board.PlugIn();
    const bool back = waiter_.WaitFor(
        [this] { return board_.connection.Connected() && board_.session.Bus().IsConnected(); },
        PlugTimeout);
    if (waiter_.Interrupted()) {
        Fail(Interrupted, "interrupted");
    }
    if (!back) {
        Fail(Failed, "the board did not come back within 5 s");
    }
    // Cleared only after the connection is confirmed; until then the board is still away because
    // of the script.
    unpluggedByScript_ = false;
    return "connected";
}

std::string ScriptRunner::Fault(const ScriptCommand& command) {
    virtualboard::VirtualBoard& board = Board();
    if (const auto bridgeFault = virtualboard::FaultPlan::BridgeFaultNamed(command.text)) {
        board.SetBridgeFault(*bridgeFault, command.on);
    } else if (const auto lost = virtualboard::FaultPlan::FaultNamed(command.text)) {
        // Every request of the kind is lost while it is on.
        board.FailWithProbability(*lost, command.on ? 1.0 : 0.0, 1);
    } else {
        // The parser accepts no other names, so what is neither a bridge fault nor a request fault
        // is "open-refused".
        board.SetOpenRefused(command.on);
    }
    return command.on ? "on" : "off";
}

}  // namespace script
