// Losses of the connection as the program meets them: the real driver over the virtual board,
// the channel and the monitor polled from the test, the SPI log file and the expected display
// fed by one LoggingBridge. Each way the connection can be lost gives exactly one
// "lost-connection" line in the file, however many calls fail after it, and a clean run none.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bus/LoggingBridge.h"
#include "bus/SpiBus.h"
#include "expected/ExpectedDisplay.h"
#include "mcp2210/Mcp2210Library.h"
#include "monitor/PeriodicCheck.h"
#include "spilog/SpiLog.h"
#include "spilog/SpiLogReader.h"
#include "tests/monitor/FakeMonitorWindow.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

using virtualboard::Fault;

namespace {

struct Rig {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    mcp2210::Mcp2210Library driver{board.HidBus(), board.Wiring()};
    SpiLog log;
    expected::ExpectedDisplay display{board.Wiring()};
    LoggingBridge logging{driver, log, &display};
    SpiBus bus{logging, false, board.Wiring()};
    FakeMonitorWindow window{bus.Connected()};
    TPeriodicCheck monitor{true, bus, window};
    std::string path;

    explicit Rig(const std::string& name) : path(::testing::TempDir() + "loss-" + name + ".log") {
        std::remove(path.c_str());  // the file is appended to
        platform::Reason error;
        EXPECT_TRUE(log.OpenFile(path, &error)) << error.English();
    }

    // The file's lines read back once all were written.
    SpiLogReader::Result FileLines() {
        EXPECT_TRUE(log.CloseFile(std::chrono::seconds(10)));
        std::ifstream in(path);
        return SpiLogReader::Read(in, path);
    }
};

using Step = std::function<void(Rig&)>;

void Poll(Rig& r) {
    r.monitor.Poll();
}
void Write(Rig& r) {
    SpiBus::Hold(r.bus)->WriteRead(0x1b, 0x27, 1);
}
void Queue(Rig& r) {
    SpiBus::Hold hold(r.bus);
    for (int n = 0; n < 3; ++n) {
        hold->Queue(0x1d, 0x00, 2);
    }
    hold->Flush();
}
Step FailNext(Fault fault) {
    return [fault](Rig& r) { r.board.FailNext(fault); };
}
void Unplug(Rig& r) {
    r.board.Unplug();
}
void PlugIn(Rig& r) {
    r.board.PlugIn();
}
void RefuseOpens(Rig& r) {
    r.board.SetOpenRefused(true);
}
void AllowOpens(Rig& r) {
    r.board.SetOpenRefused(false);
}

struct LossCase {
    const char* name;
    std::vector<Step> steps;
    int losses;       // "lost-connection" lines in the SPI log file
    int opens;        // "open" lines
    int boardLosses;  // "lost-connection" lines in the virtual board's own log
};

void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

const LossCase LossCases[] = {
    {"clean_run", {Poll, Write, Queue, Poll, Write, Poll}, 0, 1, 0},
    {"failed_status_poll",
     {Poll, Write, FailNext(Fault::StatusPoll), Write, Write, Queue, Poll, Poll},
     1,
     1,
     0},
    {"failed_transfer", {Poll, FailNext(Fault::Transfer), Queue, Write, Poll, Poll}, 1, 1, 0},
    {"failed_pin_read", {Poll, FailNext(Fault::PinRead), Poll, Poll, Write, Poll}, 1, 1, 0},
    {"unplugged_while_writing", {Poll, Write, Unplug, Write, Queue, Poll, Poll}, 1, 1, 1},
    {"unplugged_while_idle", {Poll, Write, Unplug, Poll, Poll}, 1, 1, 1},
    {"failed_opens_after_a_loss",
     {Poll, Write, Unplug, Poll, RefuseOpens, PlugIn, Poll, Poll, AllowOpens, Poll, Write},
     1,
     2,
     1},
    {"failed_opens_from_the_start", {RefuseOpens, Poll, Poll, Write}, 0, 0, 0},
    {"failed_transfer_then_unplugged",
     {Poll, FailNext(Fault::Transfer), Write, Write, Unplug, Poll, Poll},
     1,
     1,
     1},
    {"two_connections_lost",
     {Poll, FailNext(Fault::Transfer), Write, Unplug, Poll, PlugIn, Poll, Write, Unplug, Write,
      Poll},
     2,
     2,
     2},
};

class ConnectionLossTest : public ::testing::TestWithParam<LossCase> {};

int CountLines(const SpiLogReader::Result& lines, bool SpiLogRecord::*kind) {
    int n = 0;
    for (const SpiLogReader::Entry& e : lines.entries) {
        n += e.record.*kind ? 1 : 0;
    }
    return n;
}

TEST_P(ConnectionLossTest, EachLossIsOneLineInTheFileTheBoardsLogAndTheExpectedDisplay) {
    Rig rig(GetParam().name);
    for (const Step& step : GetParam().steps) {
        step(rig);
    }
    const SpiLogReader::Result lines = rig.FileLines();
    EXPECT_TRUE(lines.troubles.empty()) << lines.troubles.front();
    EXPECT_EQ(CountLines(lines, &SpiLogRecord::lostConnection), GetParam().losses);
    EXPECT_EQ(CountLines(lines, &SpiLogRecord::opened), GetParam().opens);

    // Between a loss and the next open nothing reaches the bridge: the loss comes after the
    // last transfer of its connection.
    bool lost = false;
    for (const SpiLogReader::Entry& e : lines.entries) {
        lost = e.record.lostConnection || (lost && !e.record.opened);
        EXPECT_FALSE(lost && e.record.IsTransfer())
            << "a transfer after the loss, line " << e.record.sequence;
    }

    int boardLosses = 0;
    for (const SpiLog::Record& r : rig.board.WireLog().Records()) {
        boardLosses += r.lostConnection ? 1 : 0;
    }
    EXPECT_EQ(boardLosses, GetParam().boardLosses);

    std::vector<expected::ExpectedDisplay::Traffic> traffic;
    rig.display.TrafficAfter(0, traffic);
    int shownLosses = 0;
    for (const auto& t : traffic) {
        shownLosses += t.lostConnection ? 1 : 0;
    }
    EXPECT_EQ(shownLosses, GetParam().losses);
}

INSTANTIATE_TEST_SUITE_P(Ways, ConnectionLossTest, ::testing::ValuesIn(LossCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the expected display knew of a port goes with the connection, as at an open.
TEST(ConnectionLoss, TheExpectedDisplayForgetsWhatItKnewOfThePorts) {
    Rig rig("forgets");
    Poll(rig);
    Write(rig);
    ASSERT_TRUE(rig.display.Snapshot(1, 0).known[0x1b]);
    Unplug(rig);
    Poll(rig);
    EXPECT_FALSE(rig.display.Snapshot(1, 0).known[0x1b]);
    EXPECT_EQ(rig.display.Snapshot(1, 0).unknownShown[2], 0xff);
}

// A demonstration's thread writes while the board is unplugged under it and the main thread
// polls the monitor and looks at the expected display: the loss is noticed on whichever
// thread meets it first, told once, and the display reads what the bus thread wrote without
// a race (run under the thread sanitizer).
TEST(ConnectionLoss, ALossMetOnTheBusThreadIsToldOnceWhileTheMainThreadLooks) {
    Rig rig("threads");
    Poll(rig);
    ASSERT_TRUE(rig.bus.IsConnected());
    std::atomic<int> writes{0};
    std::atomic<bool> stop{false};
    std::thread runner([&] {
        while (!stop.load()) {
            SpiBus::Hold(rig.bus)->WriteRead(0x1b, static_cast<std::uint8_t>(writes % 10), 1);
            writes.fetch_add(1);
        }
    });
    std::vector<expected::ExpectedDisplay::Traffic> traffic;
    const auto look = [&] {
        rig.display.TrafficAfter(0, traffic);
        (void)rig.display.Snapshot(1, 0);
    };
    while (writes.load() < 20) {
        look();
    }
    Unplug(rig);
    const int atUnplug = writes.load();
    while (writes.load() < atUnplug + 20) {
        look();
    }
    Poll(rig);
    stop = true;
    runner.join();
    EXPECT_FALSE(rig.bus.IsConnected());
    const SpiLogReader::Result lines = rig.FileLines();
    EXPECT_EQ(CountLines(lines, &SpiLogRecord::lostConnection), 1);
    rig.display.TrafficAfter(0, traffic);
    ASSERT_FALSE(traffic.empty());
    EXPECT_TRUE(traffic.back().lostConnection);
}

}  // namespace
