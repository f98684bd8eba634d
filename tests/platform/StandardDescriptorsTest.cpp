// A program started with standard descriptors closed gets /dev/null on each of them, so that
// the files it opens next take other numbers; those that were open stay as they were.
#include "platform/StandardDescriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What fstat tells of a descriptor: st_dev and st_ino name the file, st_rdev the device behind a
// device node. With the defaulted comparison, two closed descriptors are equal and a closed one
// never equals an open one.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    dev_t special = 0;
    bool open = false;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return {};
    }
    return {info.st_dev, info.st_ino, info.st_rdev, true};
}

// Opened afresh under whatever number is free; the identity is the file's, so it still equals that
// of another descriptor on /dev/null.
Identity NullDevice() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const Identity identity = IdentityOf(fd);
    ::close(fd);
    return identity;
}

struct ClosedAtStart {
    std::vector<int> closed;
};

// gtest finds this by argument-dependent lookup and prints the parameter with it when a case
// fails.
void PrintTo(const ClosedAtStart& start, std::ostream* out) {
    *out << "closed {";
    for (const int fd : start.closed) {
        *out << ' ' << fd;
    }
    *out << " }";
}

class StandardDescriptorsTest : public ::testing::TestWithParam<ClosedAtStart> {};

TEST_P(StandardDescriptorsTest, EachClosedOneGetsDevNullAndTheOthersStay) {
    const std::vector<int>& closed = GetParam().closed;
    // Kept beside, above the standard numbers, and put back before anything is checked:
    // gtest writes to descriptors 1 and 2.
    std::array<int, 3> saved{};
    std::array<Identity, 3> before{};
    for (int fd = 0; fd < 3; ++fd) {
        // The 10 is a lower bound: the copy gets the first free number from 10 up, so it can't
        // fill a gap that the test is about to make in 0 to 2.
        saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
        before[fd] = IdentityOf(fd);
    }
    for (const int fd : closed) {
        ::close(fd);
    }
    const std::vector<int> opened = platform::OpenNullOntoClosedStandardDescriptors();
    std::array<Identity, 3> after{};
    for (int fd = 0; fd < 3; ++fd) {
        after[fd] = IdentityOf(fd);
    }
    // open takes the lowest free number, so a result above 2 shows that no standard descriptor was
    // left closed. This must come before the restore, which would fill the gaps itself.
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(next);
    for (int fd = 0; fd < 3; ++fd) {
        ::dup2(saved[fd], fd);
        ::close(saved[fd]);
    }

    // Vector equality counts order too, so each parameter lists its descriptors in ascending
    // order.
    EXPECT_EQ(opened, closed);
    for (int fd = 0; fd < 3; ++fd) {
        const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        EXPECT_EQ(after[fd], wasClosed ? NullDevice() : before[fd]) << "descriptor " << fd;
    }
    EXPECT_GT(next, 2) << "the next file opened took a standard descriptor's number";
}

INSTANTIATE_TEST_SUITE_P(Closed, StandardDescriptorsTest,
                         ::testing::Values(ClosedAtStart{{}}, ClosedAtStart{{0}},
                                           ClosedAtStart{{1}}, ClosedAtStart{{2}},
                                           ClosedAtStart{{1, 2}}, ClosedAtStart{{0, 2}},
                                           ClosedAtStart{{0, 1, 2}}),
                         [](const ::testing::TestParamInfo<ClosedAtStart>& info) {
                             // gtest allows only letters, digits and underscores in these names
                             // and needs them unique: {0, 2} becomes closed_0_2.
                             std::string name = "closed";
                             for (const int fd : info.param.closed) {
                                 name += "_" + std::to_string(fd);
                             }
                             return info.param.closed.empty() ? std::string("none_closed") : name;
                         });

}  // namespace
