/*
 * Checks the path of an SPI transfer from the bridge call to the log's memory and file. A
 * LoggingBridge passes calls on to the bridge behind it and tells its observers of transfers,
 * opens that worked and losses. SpiLog is one such observer: it numbers the records, keeps the
 * newest in a ring of fixed capacity and, while a file is open, appends each as a line. The tests
 * that compare times run on a virtual clock, which moves only when they sleep, so the milliseconds
 * in a line are exact. A test that reads the file first calls WaitWritten, since adding a record
 * does not mean it has reached the file.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bus/LoggingBridge.h"
#include "spilog/SpiLog.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/support/VirtualClock.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a record by hand, without a log, so that formatting can be tested alone. The sequence
// keeps its default, as it is no part of the line.
SpiLog::Record MakeRecord(std::int64_t ms, std::uint32_t cs, Bytes tx, Bytes rx,
                          std::int32_t result = 0) {
    SpiLog::Record r;
    r.ms = ms;
    r.chipSelect = cs;
    r.tx = std::move(tx);
    r.rx = std::move(rx);
    r.result = result;
    return r;
}

// Only the time and the flag are set: the formatter must go by the flag and print no chip select
// or bytes.
SpiLog::Record OpenRecord(std::int64_t ms) {
    SpiLog::Record r;
    r.ms = ms;
    r.opened = true;
    return r;
}

SpiLog::Record LossRecord(std::int64_t ms) {
    SpiLog::Record r;
    r.ms = ms;
    r.lostConnection = true;
    return r;
}

struct LineCase {
    const char* name;
    SpiLog::Record record;
    const char* line;
};

// GoogleTest picks this up to name the case in its messages in place of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class SpiLogLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SpiLogLineTest, OneTransferALine) {
    EXPECT_EQ(SpiLog::FormatLine(GetParam().record), GetParam().line);
}

// The failed transfer shows two rules of the format: "rx=" stays even when nothing was received,
// and "result=" appears only for a result other than 0. The names become part of the test names,
// so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    SpiLog, SpiLogLineTest,
    ::testing::Values(LineCase{"RegisterWrite", MakeRecord(1234, 1, {0x1b, 0x27}, {0xff, 0xff}),
                               "1234 cs=1 tx=1b 27 rx=ff ff"},
                      LineCase{"KeyReadOnPort2",
                               MakeRecord(0, 2, {0xff, 0xff, 0xff, 0xff}, {0xff, 0xff, 0x0a, 0xdf}),
                               "0 cs=2 tx=ff ff ff ff rx=ff ff 0a df"},
                      LineCase{"FailedTransferHasNoReply", MakeRecord(77, 1, {0x1d, 0x00}, {}, -4),
                               "77 cs=1 tx=1d 00 rx= result=-4"},
                      LineCase{"OpenOfTheBridge", OpenRecord(5678), "5678 open"},
                      LineCase{"LossOfTheConnection", LossRecord(5679), "5679 lost-connection"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpiLogTest, TimesAreMillisecondsSinceTheLogWasMadeOnTheProgramClock) {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock(clock);
    // Puts the clock away from zero, so a log that wrote the clock's own reading instead of the
    // time since it was made would show 1734 and fail.
    clock.SleepUs(500000);  // the log is made half a second in
    SpiLog log;
    clock.SleepUs(1234567);
    const std::uint8_t tx[] = {0x1b, 0x27};
    log.Add(1, tx, 2, nullptr, 0);
    ASSERT_EQ(log.Records().size(), 1u);
    // 1234567 microseconds are 1234.567 ms, and the fraction is cut off, not rounded up to 1235.
    EXPECT_EQ(log.Records()[0].ms, 1234);
}

TEST(SpiLogTest, KeepsTheNewestRecordsUpToItsCapacity) {
    SpiLog log(3);
    // Five records go into three slots, so 1 and 2 are pushed out and 3, 4 and 5 remain, oldest
    // first.
    for (std::uint8_t i = 1; i <= 5; ++i) {
        log.Add(1, &i, 1, &i, 1);
    }
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.front().tx, Bytes{3});
    EXPECT_EQ(records.back().tx, Bytes{5});
    EXPECT_EQ(records.back().sequence, 5u);
    // RecordsAfter leaves out the sequence it is given: after 4 there is only 5.
    EXPECT_EQ(log.RecordsAfter(4).size(), 1u);
    EXPECT_EQ(log.Changes(), 5u);

    log.Clear();
    EXPECT_TRUE(log.Records().empty());
    // Changes counts the clear as well, five adds and one clear, so that a view polling it notices
    // that the log was emptied. Sequences do not count it: the next record is number 6, straight
    // after 5.
    EXPECT_EQ(log.Changes(), 6u);
    const std::uint8_t next = 6;
    log.Add(2, &next, 1, nullptr, 0);
    EXPECT_EQ(log.Records()[0].sequence, 6u);  // sequences go on across a clear
}

// Opens and transfers share the ring's slots: what one slot held before never shows through.
TEST(SpiLogTest, AnOpenAndATransferInTheSameSlotKeepNothingOfEachOther) {
    testsupport::VirtualClock clock;  // every line at 0 ms, however busy the machine
    testsupport::ScopedVirtualClock useClock(clock);
    SpiLog log(1);
    const std::uint8_t tx[] = {0x1b, 0x27};
    // A transfer with bytes both ways and a failed result fills the fields an open leaves unused.
    // With a capacity of 1 the open must take the same slot, so anything not reset would show up
    // in it.
    log.Add(1, tx, 2, tx, 2, -4);
    log.AddOpen();
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(SpiLog::FormatLine(log.Records()[0]), "0 open");
    EXPECT_TRUE(log.Records()[0].tx.empty());
    EXPECT_EQ(log.Records()[0].result, 0);
    // Now the other way round: the open's flag must be gone, and with no received bytes and no
    // result given, those of the first transfer must not come back.
    log.Add(2, tx, 2, nullptr, 0);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(SpiLog::FormatLine(log.Records()[0]), "0 cs=2 tx=1b 27 rx=");
}

TEST(SpiLogTest, TheDefaultLogKeepsTwoThousand) {
    SpiLog log;
    const std::uint8_t b = 0;
    for (int i = 0; i < 2500; ++i) {
        log.Add(1, &b, 1, &b, 1);
    }
    EXPECT_EQ(log.Records().size(), 2000u);
    // Of 2500 records the first 500 are pushed out, so the oldest one kept is number 501.
    EXPECT_EQ(log.Records().front().sequence, 501u);
}

TEST(SpiLogTest, ThreadsAddingAtOnceLoseNothing) {
    // The capacity is twice the 2000 records the threads add together, so a missing record can
    // only come from a race and not from the ring dropping old ones.
    SpiLog log(4000);
    auto writer = [&log](std::uint32_t cs) {
        for (int i = 0; i < 1000; ++i) {
            const std::uint8_t b = static_cast<std::uint8_t>(i);
            log.Add(cs, &b, 1, &b, 1);
        }
    };
    std::thread a(writer, 1);
    std::thread b(writer, 2);
    // Reads while both threads are adding, from a point that moves with the log, so that copying
    // records out overlaps with writing them. The results do not matter here.
    for (int i = 0; i < 100; ++i) {
        (void)log.RecordsAfter(log.Changes() / 2);
    }
    a.join();
    b.join();
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 2000u);
    std::set<std::uint64_t> sequences;
    for (const auto& r : records) {
        sequences.insert(r.sequence);
    }
    // Both threads draw from one numbering; a number handed out twice would make the set smaller
    // than the list.
    EXPECT_EQ(sequences.size(), 2000u);
}

std::string TempPath(const char* tag) {
    return testing::TempDir() + "spilog-" + tag + "-" + std::to_string(getpid()) + ".log";
}

// A file that cannot be opened gives an empty list, which a comparison with the expected lines
// then shows.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(SpiLogFileTest, AppendsEveryRecordAsALine) {
    const std::string path = TempPath("append");
    // The log appends, so a file left by an earlier run that had the same process id would add
    // lines to the expected ones.
    std::remove(path.c_str());
    {
        std::ofstream earlier(path);
        // A line that is there before the log opens the file: opening must keep it and write after
        // it.
        earlier << "earlier line\n";
    }
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock(clock);
    SpiLog log;
    platform::Reason error;
    ASSERT_TRUE(log.OpenFile(path, &error)) << error.English();
    const std::uint8_t tx[] = {0x1b, 0x27};
    const std::uint8_t rx[] = {0xff, 0xdf};
    log.Add(1, tx, 2, rx, 2);
    log.Add(2, tx, 2, nullptr, 0, -4);
    ASSERT_TRUE(log.WaitWritten(std::chrono::seconds(10)));
    EXPECT_EQ(Lines(path), (std::vector<std::string>{"earlier line", "0 cs=1 tx=1b 27 rx=ff df",
                                                     "0 cs=2 tx=1b 27 rx= result=-4"}));
    EXPECT_TRUE(log.CloseFile());
    // Added after the file was closed, this goes to memory only, and the file stays at three
    // lines: the earlier one and the two transfers.
    log.Add(1, tx, 2, rx, 2);
    EXPECT_EQ(Lines(path).size(), 3u);
    std::remove(path.c_str());
}

TEST(SpiLogFileTest, AFileThatCannotBeWrittenIsAClearErrorAndTheLogGoesOn) {
    SpiLog log;
    platform::Reason error;
    // The directory does not exist, so the open fails whatever rights the user running the test
    // has.
    const std::string path = testing::TempDir() + "no-such-directory/spi.log";
    EXPECT_FALSE(log.OpenFile(path, &error));
    EXPECT_NE(error.English().find(path), std::string::npos) << error.English();
    EXPECT_NE(error.English().find("cannot write"), std::string::npos) << error.English();
    // The window's Chinese words name the file too, and say why in Chinese.
    EXPECT_NE(error.Chinese().find(path), std::string::npos) << error.Chinese();
    // The Chinese text is the system's reason, "no such file or directory", so the error must
    // translate the cause and not just the sentence around it.
    EXPECT_NE(error.Chinese().find("没有那个文件或目录"), std::string::npos) << error.Chinese();
    const std::uint8_t b = 0x1d;
    // The failed open must leave the log working in memory.
    log.Add(1, &b, 1, &b, 1);
    EXPECT_EQ(log.Records().size(), 1u);
}

// --- the logging decorator ---

TEST(LoggingBridgeTest, ForwardsAllTenCallsAndRecordsEachTransfer) {
    RecordingBridge inner;
    SpiLog log;
    LoggingBridge bridge(inner, log);
    const std::uint8_t roles[9] = {1, 1, 0, 2, 0, 0, 0, 0, 0};
    std::uint32_t rate = 64000, idle = 0x1ff, active = 0xfffc, d1 = 300, d2 = 0, d3 = 0, bpt = 2;
    std::uint8_t mode = 3, s1 = 0, s2 = 0, ready = 0;
    std::uint32_t pins = 0;

    EXPECT_EQ(bridge.CountBridges(0x04d8, 0x00de), 1);
    const auto handle = bridge.OpenByIndex(0x04d8, 0x00de, 0, nullptr, nullptr);
    EXPECT_EQ(handle, inner.openHandle);
    // Reading the open error back is part of the sequence and not just a check: the open counts as
    // having worked once this returns 0.
    EXPECT_EQ(bridge.LastOpenError(), 0);
    bridge.WriteUsbKeyParameters(handle, 0x04d8, 0x00de, 128, 0, 500);
    bridge.WritePinConfiguration(handle, 1, roles, 0xffff, 0xffff, 0, 0, 1);
    bridge.WritePinDirections(handle, 0xffff);
    bridge.WriteSpiSettings(handle, 1, &rate, &idle, &active, &d1, &d3, &d2, &bpt, &mode);
    EXPECT_EQ(bridge.ReadSpiStatus(handle, &s1, &s2, &ready), 0);
    const std::uint8_t tx[] = {0x1b, 0x27};
    std::uint8_t rx[2] = {};
    std::uint32_t count = 2;
    EXPECT_EQ(bridge.Transfer(handle, tx, rx, &rate, &count, 1), 0);
    EXPECT_EQ(bridge.ReadPinValues(handle, &pins), 0);
    EXPECT_EQ(pins, 0x14u);

    using Call = RecordingBridge::Call;
    // The exact list, in order, shows that each call reaches the inner bridge once and that the
    // logging adds no calls of its own, such as a second LastOpenError.
    EXPECT_EQ(inner.Calls(),
              (std::vector<Call>{Call::CountBridges, Call::OpenByIndex, Call::LastOpenError,
                                 Call::WriteUsbKeyParameters, Call::WritePinConfiguration,
                                 Call::WritePinDirections, Call::WriteSpiSettings,
                                 Call::ReadSpiStatus, Call::Transfer, Call::ReadPinValues}));
    const auto records = log.Records();
    // Ten calls leave two records, the open and the transfer. Settings, pins and status are passed
    // on but not logged.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].opened);  // the open that worked
    EXPECT_FALSE(records[1].opened);
    EXPECT_EQ(records[1].chipSelect, 1u);
    EXPECT_EQ(records[1].tx, (Bytes{0x1b, 0x27}));
    // The complement of 0x1b is 0xe4 and that of 0x27 is 0xd8. The caller's own buffer must hold
    // the same bytes as the record.
    EXPECT_EQ(records[1].rx, (Bytes{0xe4, 0xd8}));  // the fake answers the complement
    EXPECT_EQ(rx[0], 0xe4);
}

TEST(LoggingBridgeTest, AFailedTransferIsRecordedWithItsResultAndNoReply) {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock(clock);
    RecordingBridge inner;
    inner.transferResults = {-3};
    SpiLog log;
    LoggingBridge bridge(inner, log);
    clock.SleepUs(12345);  // the time is part of the line, so it is one a test can know
    const std::uint8_t tx[] = {0x1d, 0xff};
    std::uint8_t rx[2] = {};
    std::uint32_t rate = 64000, count = 2;
    // The inner result comes back unchanged. The buffer has room for two bytes, but after a
    // failure its contents mean nothing, so the record has none.
    EXPECT_EQ(bridge.Transfer(7, tx, rx, &rate, &count, 2), -3);
    ASSERT_EQ(log.Records().size(), 1u);
    // 12345 microseconds give 12 ms.
    EXPECT_EQ(SpiLog::FormatLine(log.Records()[0]), "12 cs=2 tx=1d ff rx= result=-3");
}

// A second observer (the expected display) hears every transfer and every open that worked,
// whether it is real or virtual hardware behind: only a read-back open error of 0 counts.
TEST(LoggingBridgeTest, BothObserversHearEachTransferAndEachOpenThatWorked) {
    // Overrides only what it counts. ConnectionLost is left to the base class, so an observer need
    // not handle losses.
    struct Counting final : TransferObserver {
        int transfers = 0;
        int opens = 0;
        std::int32_t lastResult = 0;
        void TransferDone(std::int64_t, std::uint32_t, const std::uint8_t*, std::size_t,
                          const std::uint8_t*, std::size_t, std::int32_t result) override {
            ++transfers;
            lastResult = result;
        }
        void BridgeOpened(std::int64_t) override { ++opens; }
    };
    RecordingBridge inner;
    SpiLog log;
    Counting second;
    LoggingBridge bridge(inner, log, &second);
    // First an open that fails: its error is passed on to the caller, and the observer must hear
    // nothing.
    inner.openError = 5;
    bridge.OpenByIndex(0x04d8, 0x00de, 0, nullptr, nullptr);
    EXPECT_EQ(bridge.LastOpenError(), 5);
    EXPECT_EQ(second.opens, 0);
    inner.openError = 0;
    bridge.OpenByIndex(0x04d8, 0x00de, 0, nullptr, nullptr);
    EXPECT_EQ(bridge.LastOpenError(), 0);
    EXPECT_EQ(second.opens, 1);

    // The fake gives these results out in order, one for each transfer, so the last result heard
    // is -3. It also shows that failed transfers are reported.
    inner.transferResults = {0, -3};
    const std::uint8_t tx[] = {0x1b, 0x27};
    std::uint8_t rx[2] = {};
    std::uint32_t rate = 64000, count = 2;
    bridge.Transfer(7, tx, rx, &rate, &count, 1);
    // The count is passed by pointer and the bridge may write to it, so it is set again before it
    // is used for the next transfer.
    count = 2;
    bridge.Transfer(7, tx, rx, &rate, &count, 1);
    EXPECT_EQ(second.transfers, 2);
    EXPECT_EQ(second.lastResult, -3);
    EXPECT_EQ(log.Records().size(), 3u);  // the open that worked, then both transfers
}

// A loss the channel reports reaches both observers, each once, with one reading of the
// clock, and the library behind hears of it too.
TEST(LoggingBridgeTest, BothObserversHearEachLossAtTheSameMillisecond) {
    struct Losses final : TransferObserver {
        std::vector<std::int64_t> at;
        void TransferDone(std::int64_t, std::uint32_t, const std::uint8_t*, std::size_t,
                          const std::uint8_t*, std::size_t, std::int32_t) override {}
        void ConnectionLost(std::int64_t nowMs) override { at.push_back(nowMs); }
    };
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock(clock);
    RecordingBridge inner;
    Losses first;
    Losses second;
    // The first observer need not be a SpiLog; using the same recording type for both lets their
    // times be compared directly.
    LoggingBridge bridge(inner, first, &second);
    clock.SleepUs(4321);
    bridge.ConnectionLost();
    // 4321 microseconds are 4 ms. Comparing the whole list also proves that the loss was told once
    // only.
    EXPECT_EQ(first.at, (std::vector<std::int64_t>{4}));
    EXPECT_EQ(second.at, first.at);
    EXPECT_EQ(inner.lossesTold.load(), 1);

    SpiLog log;
    LoggingBridge logged(inner, log);
    clock.SleepUs(2000);
    logged.ConnectionLost();
    ASSERT_EQ(log.Records().size(), 1u);
    // This log was made when the clock stood at 4321 microseconds, and its times start there: the
    // loss 2000 microseconds later is at 2, not at 6.
    EXPECT_EQ(SpiLog::FormatLine(log.Records()[0]), "2 lost-connection");
}

// The file tells where what was known of the chips starts over: a line at each open that
// worked, in its place among the transfers, with the same milliseconds as they have.
TEST(SpiLogFileTest, EachOpenOfTheBridgeIsALineInItsPlace) {
    const std::string path = TempPath("open");
    std::remove(path.c_str());
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock(clock);
    RecordingBridge inner;
    SpiLog log;
    LoggingBridge bridge(inner, log);
    platform::Reason error;
    ASSERT_TRUE(log.OpenFile(path, &error)) << error.English();
    const std::uint8_t tx[] = {0x1b, 0x27};
    std::uint8_t rx[2] = {};
    std::uint32_t rate = 64000, count = 2;
    // Moves the clock to 5678 ms after the log was made. The transfer follows 2 ms later, so the
    // two lines must show 5678 and 5680, both counted from the same start.
    clock.SleepUs(5678000);
    inner.openError = 0;
    bridge.OpenByIndex(0x04d8, 0x00de, 0, nullptr, nullptr);
    EXPECT_EQ(bridge.LastOpenError(), 0);
    clock.SleepUs(2000);
    bridge.Transfer(7, tx, rx, &rate, &count, 1);
    inner.openError = 5;  // an open that failed tells nothing
    bridge.OpenByIndex(0x04d8, 0x00de, 0, nullptr, nullptr);
    EXPECT_EQ(bridge.LastOpenError(), 5);
    ASSERT_TRUE(log.WaitWritten(std::chrono::seconds(10)));
    EXPECT_TRUE(log.CloseFile());
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "5678 open");
    // Searching backwards from position 0 finds the text only at the very start, so this checks
    // the beginning of the line and leaves the received bytes to the fake.
    EXPECT_EQ(lines[1].rfind("5680 cs=1 tx=1b 27 rx=", 0), 0u) << lines[1];
    std::remove(path.c_str());
}

TEST(LoggingBridgeTest, NeverRecordsMoreReceivedBytesThanWereSent) {
    RecordingBridge inner;
    // The count the library writes back is larger than the two-byte buffer. Taking it as the
    // length would read 38 bytes past the end of rx, so the record's length must be held to the
    // number of bytes sent.
    inner.reportedCount = 40;  // a library that writes back a bigger count
    SpiLog log;
    LoggingBridge bridge(inner, log);
    const std::uint8_t tx[] = {0x1b, 0x27};
    std::uint8_t rx[2] = {};
    std::uint32_t rate = 64000, count = 2;
    bridge.Transfer(7, tx, rx, &rate, &count, 1);
    EXPECT_EQ(log.Records()[0].rx.size(), 2u);
}

}  // namespace
