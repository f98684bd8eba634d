// The watch reads a directory the Linux kernel keeps; elsewhere every count scans.
#include "mcp2210/DeviceNodeWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/VirtualClock.h"

namespace {

// A directory of its own whose modification time the test sets, since a file system may
// keep that time only to a few milliseconds.
struct DeviceNodeWatchTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    std::string directory;

    void SetUp() override {
        char name[] = "/tmp/vt-node-watch-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        directory = name;
        Touch(1);
    }
    void TearDown() override {
        ::unlink((directory + "/hidraw0").c_str());
        ::rmdir(directory.c_str());
    }
    void Touch(long seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, directory.c_str(), times, 0), 0);
    }
};

TEST_F(DeviceNodeWatchTest, AScanIsNeededOnlyWhenTheDirectoryChangedOrTheLastScanIsOld) {
    mcp2210::DeviceNodeWatch watch(directory);
    EXPECT_TRUE(watch.ScanNeeded()) << "the first time";
    EXPECT_FALSE(watch.ScanNeeded()) << "nothing changed";
    Touch(2);  // a node came or went
    EXPECT_TRUE(watch.ScanNeeded());
    EXPECT_FALSE(watch.ScanNeeded());

    // A node added within the same tick of a coarse clock leaves the time as it was; on
    // devtmpfs the size still tells, on other file systems the age bound does.
    const auto size = [this] {
        struct stat info {};
        EXPECT_EQ(::stat(directory.c_str(), &info), 0);
        return info.st_size;
    };
    const auto sizeBefore = size();
    const int fd = ::open((directory + "/hidraw0").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    Touch(2);
    EXPECT_EQ(watch.ScanNeeded(), size() != sizeBefore);
    EXPECT_FALSE(watch.ScanNeeded());

    clock.SleepUs(mcp2210::DeviceNodeWatch::MaxAgeUs - 1);
    EXPECT_FALSE(watch.ScanNeeded());
    clock.SleepUs(1);
    EXPECT_TRUE(watch.ScanNeeded()) << "the last scan is a second old";
    EXPECT_FALSE(watch.ScanNeeded());
}

TEST_F(DeviceNodeWatchTest, ADirectoryThatCannotBeReadAlwaysNeedsAScan) {
    mcp2210::DeviceNodeWatch watch(directory + "/absent");
    EXPECT_TRUE(watch.ScanNeeded());
    EXPECT_TRUE(watch.ScanNeeded());
}

}  // namespace
