#include "tests/stress/BoardStress.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <thread>

#include "card/testCard.h"
#include "platform/MainThread.h"
#include "platform/TSpinEdit.h"
#include "tests/stress/Registers.h"

namespace stress {
namespace {

constexpr int CountWidth = 4;

}  // namespace

BoardStress::BoardStress(std::uint32_t seed, Watchdog& watchdog,
                         virtualboard::BridgeVariant variant)
    : watchdog_(watchdog),
      random_(seed),
      rateTolerance_(variant == virtualboard::BridgeVariant::Coarse
                         ? mcp2210::Mcp2210Library::RateTolerancePercent / 100.0
                         : 0.02),
      demos_(DemosOf(seed)),
      registers_(SplitRegisters(demos_)),
      wire_(board_.WireLog(), registers_.allowed[0], registers_.allowed[1]) {
    board_.SetBridgeVariant(variant);
    holdTime_.emplace(clock_);
    startUs_ = clock_.NowUs();
    form_ = std::make_unique<TForm1>(nullptr, library_);
    form_->FormCreate();
    form_->show();
    boardWindow_ = std::make_unique<virtualboard::VirtualBoardWindow>(board_);
    boardWindow_->show();
    for (int port = 1; port <= 2; ++port) {
        TTestCard* card = Card(port);
        card->DemoCombo->setCurrentIndex(demos_.port[port - 1]);
        figures_.demos[port - 1] = demos_.port[port - 1];
        card->DemoChange();
        card->LowestDigitEdit->SetValue(0);
        card->WidthEdit->SetValue(CountWidth);
    }
}

BoardStress::~BoardStress() {
    holdTime_.reset();  // closing waits for threads that sleep on the clock
    boardWindow_.reset();
    form_.reset();
}

Figures BoardStress::Run(std::uint64_t checkpoints, std::optional<std::chrono::seconds> budget) {
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t k = 1; k <= checkpoints; ++k) {
        if (budget && std::chrono::steady_clock::now() - start > *budget) {
            figures_.stoppedEarly = true;
            break;
        }
        watchdog_.Progress("checkpoint " + std::to_string(k));
        Checkpoint(k);
        figures_.checkpoints = k;
    }
    wire_.ReadNew();
    for (const std::string& v : wire_.Violations()) {
        Violation("wire: " + v);
    }
    for (const std::string& v : usb_.Violations()) {
        Violation("usb: " + v);
    }
    figures_.transfers = wire_.Transactions();
    figures_.midExchange = usb_.MidExchangeUnplugs();
    figures_.unplugs += figures_.midExchange;
    figures_.connections = usb_.Opens();
    for (virtualboard::Fault fault :
         {virtualboard::Fault::StatusPoll, virtualboard::Fault::Transfer,
          virtualboard::Fault::PinRead}) {
        figures_.faults += board_.Faults().Fired(fault);
    }
    return figures_;
}

// Polls happen at 50 ms steps from the window's construction and take no virtual time, so
// a checkpoint anywhere between two polls follows one poll and precedes the next.
void BoardStress::Checkpoint(std::uint64_t k) {
    const std::int64_t offsetUs = 2000 + Pick((PollMs - 4) * 1000);
    const std::int64_t atUs = startUs_ + static_cast<std::int64_t>(k) * PollMs * 1000 + offsetUs;
    clock_.SleepUs(atUs - clock_.NowUs());
    WaitUntilEveryOtherThreadSleeps();
    if (k % 8 == 0) {
        QCoreApplication::processEvents();  // the windows paint what changed
    }
    wire_.ReadNew();
    CheckStatus();
    CheckRunners();
    CheckKeys();
    Act(k);
}

// Time stands still while this thread is awake; threads woken at the same moment finish
// their step first. A thread that waits for a hand-over gets it here.
void BoardStress::WaitUntilEveryOtherThreadSleeps() {
    while (clock_.Sleepers() < clock_.Participants() - 1) {
        platform::CheckSynchronize();
        std::this_thread::yield();
    }
    platform::CheckSynchronize();  // a runner's end, handed over as it left the clock
}

// After a poll the window shows what the monitor found then: connected exactly while the
// bridge is open and no bridge call failed. A failure after that poll's connection check
// (a key read, a demonstration step) or a plug pulled mid-exchange is shown by the next
// poll, so that is the strict check for this checkpoint.
void BoardStress::CheckStatus() {
    const bool connected = form_->Connected;
    const bool shows = ShowsConnected();
    const std::uint64_t failures = FailureEvents();
    const bool quiet = failures == failuresSeen_;
    if (shows == form_->Image_black->isHidden()) {
        Violation("the status symbol and text disagree");
    }
    for (int port = 1; port <= 2; ++port) {
        if (Card(port)->SendButton->isEnabled() != shows) {
            Violation("card " + std::to_string(port) + "'s buttons disagree with the status");
        }
    }
    if (!shows && connected) {
        Violation("the window shows 未连接 while the program is connected");
    }
    if (quiet && shows != connected) {
        Violation(std::string("after a poll with no failure the window shows ") +
                  (shows ? "已连接 on a failed or closed connection" : "未连接 while connected"));
    }
    if (quiet && connected && !board_.PluggedIn()) {
        Violation("connected after a poll of an unplugged board");
    }
    quietCheckpoints_ = (quiet && connected) ? quietCheckpoints_ + 1 : 0;
    failuresSeen_ = failures;
    wasConnected_ = connected;
}

// A runner must end within RunnerEndMs of its Stop or of the first checkpoint that found the
// connection lost. The card counts its runners that still run; each record here is a
// runner that may still be running.
void BoardStress::CheckRunners() {
    const std::int64_t now = NowMs();
    for (int port = 1; port <= 2; ++port) {
        std::vector<RunnerRecord>& records = runners_[port - 1];
        if (!form_->Connected) {
            for (RunnerRecord& r : records) {
                if (!r.mustEndByMs) {
                    r.mustEndByMs = now + RunnerEndMs;
                }
            }
        }
        std::erase_if(records, [now](const RunnerRecord& r) {
            return r.mustEndByMs && *r.mustEndByMs <= now;
        });
        const std::size_t live = Card(port)->LiveRunnerCount();
        // A runner that has just ended may not have handed its end over yet: one that is
        // overdue at two checkpoints in a row is still running.
        overdue_[port - 1] = live > records.size() ? overdue_[port - 1] + 1 : 0;
        if (overdue_[port - 1] == 2) {
            Violation("port " + std::to_string(port) + ": " + std::to_string(live) +
                      " demonstrations run, but only " + std::to_string(records.size()) +
                      " may: one did not end after its Stop or the loss of the connection");
        }
        // Records of runners that ended: the last one started, when the card says so, else
        // the oldest.
        if (Card(port)->Runner == nullptr && records.size() > live) {
            records.pop_back();
        }
        while (records.size() > live) {
            records.erase(records.begin());
        }
    }
}

// A key change made while the connection was quiet is on its card after the next poll
// (the key line toggles; the monitor reads the word).
void BoardStress::CheckKeys() {
    if (!keyChange_) {
        return;
    }
    const KeyChange change = *keyChange_;
    keyChange_.reset();
    if (!change.quietBefore || quietCheckpoints_ == 0) {
        return;  // a failure may have cost the read
    }
    const std::uint16_t shown = Card(change.port)->LastKeys;
    if (shown != change.word) {
        char what[96];
        std::snprintf(what, sizeof what, "card %d shows key word %04x after a poll, the chip %04x",
                      change.port, shown, change.word);
        Violation(what);
    }
}

void BoardStress::Act(std::uint64_t k) {
    MovePlug(k);
    if (Chance(10)) {
        InjectFault();
    }
    if (Chance(300)) {
        ChangeKey();
    }
    if (ShowsConnected()) {
        if (Chance(300)) {
            WriteRegister();
        }
        if (Chance(200)) {
            MoveRate();
        }
        RunDemonstrations();
    }
}

// The plug: pulled now and then between polls or in the middle of an exchange, pulled to
// recover from a failed connection, put back in after at least one poll saw it out.
void BoardStress::MovePlug(std::uint64_t k) {
    if (!board_.PluggedIn() && !unpluggedAt_) {
        unpluggedAt_ = k;  // pulled in the middle of an exchange: the next poll sees it out
    }
    if (!board_.PluggedIn()) {
        if (unpluggedAt_ && *unpluggedAt_ < k && Chance(500)) {
            board_.PlugIn();
            unpluggedAt_.reset();
        }
        return;
    }
    const bool failed = !form_->Connected && !ShowsConnected();
    if ((failed && Chance(500)) || Chance(5)) {
        board_.Unplug();
        unpluggedAt_ = k;
        ++figures_.unplugs;
    } else if (form_->Connected && !usb_.UnplugArmed() && Chance(5)) {
        const auto point = static_cast<WatchedHidBus::UnplugPoint>(Pick(3));
        usb_.ArmUnplug(point, Pick(12));
    }
}

void BoardStress::InjectFault() {
    board_.FailNext(static_cast<virtualboard::Fault>(Pick(virtualboard::FaultKinds)));
}

void BoardStress::ChangeKey() {
    const int port = 1 + Pick(2);
    const int key = Pick(chip::KeyCount);
    const bool down = (board_.Snapshot(port).keyWord >> ((key + 8) % 16) & 1) == 0;
    board_.SetKey(port, key, !down);
    ++figures_.keys;
    keyChange_ = KeyChange{port, board_.Snapshot(port).keyWord, quietCheckpoints_ > 0};
}

bool BoardStress::Chance(int perMille) {
    return static_cast<int>(random_() % 1000) < perMille;
}

int BoardStress::Pick(int count) {
    return static_cast<int>(random_() % static_cast<std::uint32_t>(count));
}

TTestCard* BoardStress::Card(int port) const {
    return port == 1 ? form_->Card1 : form_->Card2;
}

bool BoardStress::ShowsConnected() const {
    return form_->Label1->text() == QString::fromUtf8("已连接");
}

std::uint64_t BoardStress::FailureEvents() const {
    return library_.Failures() + usb_.MidExchangeUnplugs();
}

std::int64_t BoardStress::NowMs() {
    return clock_.NowMs();
}

void BoardStress::Violation(const std::string& what) {
    if (violations_.size() < 50) {
        violations_.push_back("at " + std::to_string(NowMs()) + " ms: " + what);
    }
}

}  // namespace stress
