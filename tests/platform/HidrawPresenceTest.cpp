// What the bridge driver is told of a hidraw node before and after opening it: whether this
// user is refused it, and whether it has gone.
#include "platform/HidrawPresence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// A node of its own: a regular file stands in for /dev/hidrawN, whose permissions are a
// file's permissions all the same.
struct HidrawPresenceTest : ::testing::Test {
    std::string directory;
    std::string node;

    void SetUp() override {
        char name[] = "/tmp/vt-hidraw-presence-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        directory = name;
        node = directory + "/hidraw7";
    }
    void TearDown() override {
        ::unlink(node.c_str());
        ::rmdir(directory.c_str());
    }
    void Create(mode_t mode) {
        const int fd = ::open(node.c_str(), O_CREAT | O_WRONLY, mode);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::chmod(node.c_str(), mode), 0);
    }
};

TEST_F(HidrawPresenceTest, AccessIsDeniedOnlyForANodeThatExistsAndMayNotBeReadAndWritten) {
    // Root may read and write any node, whatever its mode.
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        bool exists;
        mode_t mode;
        bool denied;
    } cases[] = {
        {"read and write", true, 0600, false},
        {"read only", true, 0400, !root},
        {"write only", true, 0200, !root},
        {"neither", true, 0000, !root},
        {"no node: an open that fails says why, not the permissions", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(node.c_str());
        if (c.exists) {
            Create(c.mode);
        }
        EXPECT_EQ(platform::HidrawAccessDenied(node), c.denied);
    }
}

TEST_F(HidrawPresenceTest, ANodeIsGoneOnceItsFileIsRemoved) {
    Create(0600);
    EXPECT_FALSE(platform::HidrawNodeGone(node));
    ASSERT_EQ(::unlink(node.c_str()), 0);
    EXPECT_TRUE(platform::HidrawNodeGone(node));
}

TEST_F(HidrawPresenceTest, ADirectorysStampFollowsItsTimeAndIsNothingWhenItCannotBeRead) {
    const auto touch = [this](long seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 250}};
        ASSERT_EQ(::utimensat(AT_FDCWD, directory.c_str(), times, 0), 0);
    };
    touch(5);
    const auto first = platform::NodeDirectoryStampOf(directory);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->modifiedNs, 5000000250);
    touch(6);
    const auto second = platform::NodeDirectoryStampOf(directory);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->modifiedNs, 6000000250);
    EXPECT_FALSE(platform::NodeDirectoryStampOf(directory + "/absent").has_value());
}

}  // namespace
