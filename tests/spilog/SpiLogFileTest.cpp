// The SPI log's writer on real files, FIFOs and devices: a full device, a FIFO without a
// reader, a reader that goes away, a reader that stops reading, a file at its size limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "spilog/SpiLogFile.h"
#include "spilog/SpiLogLine.h"
#include "spilog/SpiLogWriter.h"

namespace {

using namespace std::chrono_literals;

// Everything but the time is fixed, so Check can rebuild the expected line from the milliseconds
// it reads at the line's start. Changing the bytes here changes both sides of that comparison
// together.
SpiLogRecord Transfer(std::int64_t ms) {
    SpiLogRecord record;
    record.ms = ms;
    record.chipSelect = 2;
    record.tx = {0x1b, 0x27, 0x1d, 0x00};
    record.rx = {0xff, 0xff, 0x0a, 0xdf};
    return record;
}

// What the observer heard, from the writer's thread.
struct Told {
    // Guards reasons, which the writer's callback appends to while the test's own thread reads
    // through Get.
    std::mutex mutex;
    std::vector<std::string> reasons;
    // Returns a copy made under the lock, so the caller can look at it after the lock is gone.
    std::vector<std::string> Get() {
        std::lock_guard<std::mutex> lock(mutex);
        return reasons;
    }
};

struct FileTest : ::testing::Test {
    // The process id keeps test processes that run at the same time out of each other's directory.
    std::string dir = testing::TempDir() + "spilogfile-" + std::to_string(getpid());
    Told told;

    void SetUp() override { ::mkdir(dir.c_str(), 0700); }
    // The directory can only be removed once it is empty, so the two names the tests use go first.
    // A test that made neither file just has failing removals, which are ignored.
    void TearDown() override {
        for (const char* name : {"/fifo", "/spi.log"}) {
            std::remove((dir + name).c_str());
        }
        ::rmdir(dir.c_str());
    }
    // Opens the target and hands it to a new writer, or fails the test and returns null, so each
    // caller asserts on the result before using it. The callback holds a pointer to the fixture:
    // the writer must be gone before the fixture is, which holds because the tests keep it in a
    // local variable.
    std::unique_ptr<SpiLogWriter> Open(const std::string& path,
                                       std::size_t capacity = SpiLogWriter::DefaultCapacity) {
        platform::Reason error;
        std::unique_ptr<SpiLogTarget> target = SpiLogFile::Open(path, &error);
        EXPECT_NE(target, nullptr) << error.English();
        if (!target) {
            return nullptr;
        }
        return std::make_unique<SpiLogWriter>(
            std::move(target), "the SPI log file",
            [this](const std::string& why) {
                std::lock_guard<std::mutex> lock(told.mutex);
                told.reasons.push_back(why);
            },
            capacity);
    }
    std::string Fifo() {
        const std::string path = dir + "/fifo";
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
};

// Reads until end of file or an error. On a descriptor opened with O_NONBLOCK, an empty pipe that
// still has a writer gives an error rather than a wait, so this returns what is there now and
// never blocks for more.
std::string ReadAvailable(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Every line is a whole transfer line of Transfer(ms) or a line of lost transfers; returns
// the transfers written and those told lost.
struct Tally {
    std::uint64_t written = 0;
    std::uint64_t lost = 0;
    std::vector<std::string> broken;
};
// Sorts each line into one of three kinds. "99 lost=80" adds 80 to lost; a line starting "5 cs="
// counts as written only if it equals the formatted Transfer(5) to the last character; anything
// else, such as a line cut short, goes to broken.
Tally Check(const std::string& text) {
    static const std::regex lostLine("([0-9]+) lost=([0-9]+)");
    static const std::regex transferLine("([0-9]+) cs=.*");
    Tally tally;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, lostLine)) {
            tally.lost += std::stoull(m[2]);
        } else if (std::regex_match(line, m, transferLine) &&
                   line == SpiLogLine::Format(Transfer(std::stoll(m[1])))) {
            ++tally.written;
        } else {
            tally.broken.push_back(line);
        }
    }
    // getline returns a last line without its newline just like a whole one, so the missing end
    // has to be looked for separately.
    if (!text.empty() && text.back() != '\n') {
        tally.broken.push_back("(no end of line at the end)");
    }
    return tally;
}

// Each write to /dev/full fails with "No space left on device". All 100 transfers and the later
// one are therefore counted lost, 101 together, while the observer hears a single reason and Drain
// still finishes.
TEST_F(FileTest, AFullDeviceIsToldOnceAndNothingWaits) {
    auto writer = Open("/dev/full");
    ASSERT_NE(writer, nullptr);
    for (int ms = 0; ms < 100; ++ms) {
        writer->Add(Transfer(ms));
    }
    ASSERT_TRUE(writer->Drain(10s));
    writer->Add(Transfer(100));
    ASSERT_TRUE(writer->Drain(10s));
    EXPECT_EQ(writer->Counts().lost, 101u);
    ASSERT_EQ(told.Get().size(), 1u);
    EXPECT_NE(told.Get()[0].find("No space left on device"), std::string::npos) << told.Get()[0];
}

TEST_F(FileTest, AFifoWithoutAReaderOpensAtOnceAndIsWrittenWhenOneComes) {
    const std::string fifo = Fifo();
    auto writer = Open(fifo);
    ASSERT_NE(writer, nullptr);
    writer->Add(Transfer(1));
    writer->Add(Transfer(2));
    EXPECT_FALSE(writer->Drain(150ms));  // nobody reads yet
    // Opening the reading end with O_NONBLOCK returns at once. From here the writer has a reader,
    // and the two lines queued before it came must arrive in order.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(writer->Drain(10s));
    EXPECT_EQ(ReadAvailable(reader),
              SpiLogLine::Format(Transfer(1)) + "\n" + SpiLogLine::Format(Transfer(2)) + "\n");
    ::close(reader);
}

TEST_F(FileTest, AReaderThatGoesAwayStopsTheFileAndNotTheProgram) {
    const std::string fifo = Fifo();
    // The reader is opened before the writer and closed again before the first Add, so the writer
    // starts with a reader and meets the broken pipe at its first write. Drain must still return
    // true: a stopped file leaves nothing to wait for.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto writer = Open(fifo);
    ASSERT_NE(writer, nullptr);
    ::close(reader);
    writer->Add(Transfer(1));
    ASSERT_TRUE(writer->Drain(10s));
    EXPECT_TRUE(writer->Counts().failed);
    ASSERT_EQ(told.Get().size(), 1u);
    EXPECT_NE(told.Get()[0].find("stopped: nothing reads it any more (Broken pipe)"),
              std::string::npos)
        << told.Get()[0];
}

TEST_F(FileTest, AReaderThatStopsReadingLosesLinesWholeAndCounted) {
    const std::string fifo = Fifo();
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto writer = Open(fifo, 16 * 1024);
    ASSERT_NE(writer, nullptr);
    // Far more than the pipe and the queue hold together, while nobody reads.
    constexpr int Count = 20000;
    for (int ms = 0; ms < Count; ++ms) {
        writer->Add(Transfer(ms));
    }
    std::string text;
    // Each round gives the writer 10 ms, then empties the pipe to make room for more. The limit of
    // 1000 rounds turns a writer that never finishes into a failed count instead of a hang.
    for (int round = 0; round < 1000 && !writer->Drain(10ms); ++round) {
        text += ReadAvailable(reader);
    }
    // Drain tells that the writer is done, not that the reader is: the last bytes may still sit in
    // the pipe.
    text += ReadAvailable(reader);
    ::close(reader);
    const Tally tally = Check(text);
    EXPECT_TRUE(tally.broken.empty()) << tally.broken.front();
    EXPECT_GT(tally.lost, 0u);
    // No transfer may vanish silently: whole lines and the counts in the lost lines must add up to
    // the 20000 added, and the writer's own count must agree with what the file says.
    EXPECT_EQ(tally.written + tally.lost, static_cast<std::uint64_t>(Count));
    EXPECT_EQ(writer->Counts().lost, tally.lost);
}

// Sets the process's file-size limit for a scope: writes past it fail as on a full disk.
class FileSizeLimit {
  public:
    // Only the soft limit is lowered. The hard limit stays as saved, so the process may raise the
    // soft one again in Lift.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { Lift(); }
    // May be called before the scope ends; the destructor then sets the same saved limit once
    // more, which changes nothing.
    void Lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

std::string Contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(FileTest, AFileOutOfRoomKeepsWholeLinesAndResumesWithWhatWasLost) {
    const std::string path = dir + "/spi.log";
    auto writer = Open(path);
    ASSERT_NE(writer, nullptr);
    FileSizeLimit limit(1000);  // room for about 18 lines, the last one cut
    for (int ms = 0; ms < 100; ++ms) {
        writer->Add(Transfer(ms));
    }
    ASSERT_TRUE(writer->Drain(10s));
    // The size limit can fall in the middle of a line, yet the file must hold whole lines only, so
    // a partly written line has to be taken back.
    const Tally full = Check(Contents(path));
    EXPECT_TRUE(full.broken.empty()) << full.broken.front();
    EXPECT_GT(full.written, 0u);
    EXPECT_LT(full.written, 100u);
    ASSERT_EQ(told.Get().size(), 1u);
    EXPECT_NE(told.Get()[0].find("is full (File too large)"), std::string::npos) << told.Get()[0];

    limit.Lift();
    writer->Add(Transfer(100));
    ASSERT_TRUE(writer->Drain(10s));
    const std::string text = Contents(path);
    const Tally resumed = Check(text);
    EXPECT_TRUE(resumed.broken.empty()) << resumed.broken.front();
    EXPECT_EQ(resumed.written, full.written + 1);
    // With 20 lines written before the limit, for example, 80 of the first 100 are lost. The
    // resumed file then has 21 transfers and, between the 20th and the last, the line "99
    // lost=80", which carries the time of the last transfer lost.
    EXPECT_EQ(resumed.lost, 100 - full.written);
    EXPECT_NE(text.find("99 lost=" + std::to_string(100 - full.written) + "\n" +
                        SpiLogLine::Format(Transfer(100))),
              std::string::npos)
        << text;
    // Resuming is not reported as another trouble.
    EXPECT_EQ(told.Get().size(), 1u);
}

}  // namespace
