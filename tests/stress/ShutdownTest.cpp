// Closing the main window at the worst moments, many times over: while both ports run
// demonstrations, while the monitor's key read is on the link, while the monitor waits for
// its connect announcement to be carried out, and at a moment drawn at random while the
// board is unplugged and requests are lost. Each close must end every thread, release the
// bus lock, and leave nothing running that could reach what is destroyed after it; the
// sanitizer builds see any use after free or race, the watchdog any hang.
#include <gtest/gtest.h>

#include <QComboBox>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

#include "app/main_form.h"
#include "card/testCard.h"
#include "mcp2210/Mcp2210Library.h"
#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "tests/stress/Watchdog.h"
#include "tests/stress/WatchedHidBus.h"
#include "tests/support/LockProbe.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

namespace {

#ifdef VT_STRESS_SANITIZED
constexpr int Rounds = 50;
#else
constexpr int Rounds = 100;
#endif
// A guard far above any real wait here: reaching it is a failure, not a hang.
constexpr std::chrono::seconds Patience{30};

enum class Moment { Demonstrations, KeyRead, Announcement, Anywhere };

const char* NameOf(Moment m) {
    switch (m) {
        case Moment::Demonstrations:
            return "while both ports run demonstrations";
        case Moment::KeyRead:
            return "while a key read is on the link";
        case Moment::Announcement:
            return "while the monitor announces a connection";
        case Moment::Anywhere:
            return "at a random moment, with faults";
    }
    return "";
}

// One program over a fresh virtual board, watched on its USB side. Time is held while the
// round sets things up, then runs free while the window closes.
struct Round {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    stress::WatchedHidBus usb{board};
    mcp2210::Mcp2210Library driver{usb, board::BoardWiring{}};
    std::optional<testsupport::ScopedParticipant> holdTime{std::in_place, clock};
    std::unique_ptr<TForm1> form;

    explicit Round(bool pluggedIn) {
        if (!pluggedIn) {
            board.Unplug();
        }
        board.SetChangeObserver([] { platform::WakeMainThread(); });
        form = std::make_unique<TForm1>(nullptr, driver);
        form->FormCreate();
        form->show();
    }
    ~Round() {
        holdTime.reset();
        form.reset();  // before the driver and the board it uses
        board.SetChangeObserver(nullptr);
    }

    void StartDemonstrations() {
        clock.SleepMs(60);  // the first poll connects
        ASSERT_TRUE(form->Connected);
        for (TTestCard* card : {form->Card1, form->Card2}) {
            card->DemoCombo->setCurrentIndex(card == form->Card1 ? 3 : 0);
            card->DemoChange();
            card->StartClick();
            ASSERT_EQ(card->LiveRunnerCount(), 1u);
        }
    }
    // Lets time run free and waits (running hand-overs) until `done`.
    void RunUntil(const std::function<bool()>& done) {
        holdTime.reset();
        ASSERT_TRUE(platform::WaitOnMainThread(done, Patience)) << "never came";
    }
    // Grows with every SPI transaction on the board's wire.
    std::uint64_t WireCount() { return board.WireLog().Changes(); }
    void CloseAndCheck() {
        form->close();
        EXPECT_EQ(form->Monitor(), nullptr);
        EXPECT_FALSE(LockIsHeld(form->BusLock));
        EXPECT_FALSE(form->ThreadsRemain());
        EXPECT_EQ(form->Card1->LiveRunnerCount(), 0u);
        EXPECT_EQ(form->Card2->LiveRunnerCount(), 0u);
        EXPECT_EQ(form->TheSession().Runners().Count(), 0u);  // no runner of anyone's either
        EXPECT_TRUE(usb.Violations().empty()) << usb.Violations().front();
    }
};

// The monitor's key read blocks on the link until the window has begun to close.
struct KeyReadGate {
    std::atomic<bool> onLink{false};  // read by the main thread under the hand-over lock
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;

    void Arrive() {
        onLink = true;
        platform::WakeMainThread();
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [this] { return closing; });
    }
    void Open() {
        std::lock_guard<std::mutex> hold(mutex);
        closing = true;
        changed.notify_all();
    }
};

void CloseDuringDemonstrations(std::mt19937& random) {
    Round round(true);
    round.StartDemonstrations();
    const std::uint64_t until = round.WireCount() + 1 + random() % 200;
    round.RunUntil([&] { return round.WireCount() >= until; });
    round.CloseAndCheck();
}

void CloseDuringAKeyRead(std::mt19937& random) {
    KeyReadGate gate;  // outlives the round, whose monitor may still reach it as it ends
    Round round(true);
    round.StartDemonstrations();
    round.usb.SetKeyReadHook([&] { gate.Arrive(); });
    round.board.SetKey(1 + static_cast<int>(random() % 2), static_cast<int>(random() % 16), true);
    round.RunUntil([&] { return gate.onLink.load(); });
    gate.Open();  // the read goes on while the window closes
    round.CloseAndCheck();
    round.usb.SetKeyReadHook(nullptr);
}

void CloseDuringAnAnnouncement(std::mt19937&) {
    std::mutex mutex;
    std::condition_variable handedOver;
    bool queued = false;
    platform::SetMainThreadWaker([&] {
        std::lock_guard<std::mutex> hold(mutex);
        queued = true;
        handedOver.notify_all();
    });
    {
        Round round(false);
        round.clock.SleepMs(60);  // a poll that finds nothing
        round.board.PlugIn();
        round.holdTime.reset();
        std::unique_lock<std::mutex> hold(mutex);
        ASSERT_TRUE(handedOver.wait_for(hold, Patience, [&] { return queued; }));
        hold.unlock();
        EXPECT_FALSE(round.form->Connected);  // the announcement comes first
        round.CloseAndCheck();
        EXPECT_TRUE(round.form->Connected);  // carried out by the close, then the flag
    }
    platform::InstallQtHandOverWaker();
}

void CloseAnywhere(std::mt19937& random) {
    Round round(true);
    round.StartDemonstrations();
    for (int i = 0; i < 3; ++i) {
        round.board.FailNext(static_cast<virtualboard::Fault>(random() % 3));
    }
    round.usb.ArmUnplug(static_cast<stress::WatchedHidBus::UnplugPoint>(random() % 3),
                        static_cast<int>(random() % 40));
    const std::uint64_t until = round.WireCount() + 1 + random() % 40;
    // The wire may fall silent for good once the faults strike; then the close comes then.
    round.holdTime.reset();
    platform::WaitOnMainThread([&] { return round.WireCount() >= until; },
                               std::chrono::milliseconds(random() % 30));
    round.CloseAndCheck();
}

TEST(Shutdown, ClosingAtTheWorstMomentsEndsEverythingEveryTime) {
    stress::Watchdog watchdog(std::chrono::seconds(60));
    platform::ScopedMessageCapture noBoxes([](const QString&) {});
    std::mt19937 random(441);
    const std::pair<Moment, void (*)(std::mt19937&)> moments[] = {
        {Moment::Demonstrations, CloseDuringDemonstrations},
        {Moment::KeyRead, CloseDuringAKeyRead},
        {Moment::Announcement, CloseDuringAnAnnouncement},
        {Moment::Anywhere, CloseAnywhere},
    };
    for (const auto& [moment, closeAt] : moments) {
        for (int round = 0; round < Rounds && !HasFailure(); ++round) {
            SCOPED_TRACE(std::string(NameOf(moment)) + ", round " + std::to_string(round));
            watchdog.Progress(std::string("closing ") + NameOf(moment));
            closeAt(random);
        }
    }
    std::printf("shutdown: %d closes at each of 4 moments, none left a thread behind\n", Rounds);
}

}  // namespace
