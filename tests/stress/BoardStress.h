#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "mcp2210/Mcp2210Library.h"
#include "platform/ShowMessage.h"
#include "tests/stress/FailureCount.h"
#include "tests/stress/Registers.h"
#include "tests/stress/Watchdog.h"
#include "tests/stress/WatchedHidBus.h"
#include "tests/stress/WireCheck.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"
#include "virtualboard/VirtualBoardWindow.h"

class TTestCard;

namespace stress {

// What a stress run reached.
struct Figures {
    std::uint64_t checkpoints = 0;  // polls after which everything was checked
    std::uint64_t transfers = 0;    // SPI transactions on the wire
    std::uint64_t unplugs = 0;      // unplug cycles, between polls or in mid-exchange
    std::uint64_t midExchange = 0;  // of them in the middle of an exchange
    std::uint64_t faults = 0;       // lost status polls, transfers and pin reads
    std::uint64_t keys = 0;         // key presses and releases
    std::uint64_t writes = 0;       // register writes sent from a card
    std::uint64_t badEntries = 0;   // data texts refused
    std::uint64_t rateMoves = 0;    // bit-rate slider moves
    std::uint64_t runners = 0;      // demonstrations started
    std::uint64_t stops = 0;        // demonstrations stopped
    std::uint64_t connections = 0;  // opens of the bridge
    bool stoppedEarly = false;      // the wall-time budget ended the run before its count
    int demos[2] = {0, 0};          // the demonstration of each port, by its place in the list
};

// The program's main window, its connection monitor and two demonstrations over the virtual
// board, through the real MCP2210 driver, on virtual time; the test's thread is the
// user-interface thread. At a checkpoint after every monitor poll, with every other thread
// asleep, it checks what the board saw and what the window shows, then acts as a user and
// as a careless cable would, all drawn from one seed.
//
// The seed chooses each port's demonstration from all nine (DemosOf); the user writes only
// registers that the other port's traffic never carries (SplitRegisters), so a command on
// the wire tells whose it is wherever the two demonstrations' registers differ.
class BoardStress {
  public:
    static constexpr int PollMs = 50;
    // A runner ends within its longest plain sleep (1 s) of a stop or a lost connection.
    static constexpr std::int64_t RunnerEndMs = 1200;

    // `variant`: the board's bridge (how it rounds the slider's rates).
    BoardStress(std::uint32_t seed, Watchdog& watchdog,
                virtualboard::BridgeVariant variant = virtualboard::BridgeVariant::Exact);
    ~BoardStress();

    // Runs `checkpoints` polls, or fewer when a `budget` of real time runs out first.
    Figures Run(std::uint64_t checkpoints, std::optional<std::chrono::seconds> budget);
    // Everything that went wrong, one line each.
    const std::vector<std::string>& Violations() const { return violations_; }

  private:
    struct RunnerRecord {
        std::optional<std::int64_t> mustEndByMs;
    };

    void Checkpoint(std::uint64_t k);
    void WaitUntilEveryOtherThreadSleeps();
    void CheckStatus();
    void CheckRunners();
    void CheckKeys();
    void Act(std::uint64_t k);
    void MovePlug(std::uint64_t k);
    void InjectFault();
    void ChangeKey();
    void WriteRegister();
    void MoveRate();
    void RunDemonstrations();
    void Start(int port);
    void Stop(int port);

    bool Chance(int perMille);
    int Pick(int count);
    TTestCard* Card(int port) const;
    bool ShowsConnected() const;
    std::uint64_t FailureEvents() const;
    std::int64_t NowMs();
    void Violation(const std::string& what);

    Watchdog& watchdog_;
    std::mt19937 random_;
    testsupport::VirtualClock clock_;
    testsupport::ScopedVirtualClock useClock_{clock_};
    virtualboard::VirtualBoard board_{virtualboard::Pacing::Accounted};
    WatchedHidBus usb_{board_};
    mcp2210::Mcp2210Library driver_{usb_, board::BoardWiring{}};
    FailureCount library_{driver_};
    // How far below the slider's rate the bridge's may lie: within 2 per cent for a bridge of
    // every division of its clock, within the driver's tolerance for a coarser one.
    const double rateTolerance_;
    const DemoChoice demos_;
    const PortRegisters registers_;
    WireCheck wire_;
    std::optional<testsupport::ScopedParticipant> holdTime_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<virtualboard::VirtualBoardWindow> boardWindow_;
    std::uint64_t messages_ = 0;  // message boxes the program showed
    platform::ScopedMessageCapture capture_{[this](const QString&) { ++messages_; }};

    Figures figures_;
    std::vector<std::string> violations_;
    std::int64_t startUs_ = 0;
    // At the last checkpoint.
    bool wasConnected_ = false;
    std::uint64_t failuresSeen_ = 0;
    std::uint64_t quietCheckpoints_ = 0;  // connected, and no failure since, in a row
    std::optional<std::uint64_t> unpluggedAt_;
    std::vector<RunnerRecord> runners_[2];
    int overdue_[2] = {0, 0};  // checkpoints in a row with more runners than may run
    // A key change waiting to be seen on its card at the next checkpoint.
    struct KeyChange {
        int port;
        std::uint16_t word;
        bool quietBefore;
    };
    std::optional<KeyChange> keyChange_;
};

}  // namespace stress
