// The descriptors the SPI log's file and the standard error's lines are written through:
// what each kind of trouble is told as, and that a copy which does not block leaves the
// description the program shares with its parent as it was.
#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/WriteSignals.h"

namespace {

using platform::FileDescriptor;
using Trouble = FileDescriptor::Trouble;

std::string TempPath(const std::string& tag) {
    return testing::TempDir() + "descriptor-" + tag + "-" + std::to_string(::getpid());
}

// Both ends of a pipe, closed at the end of the test.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        for (const int end : ends) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }
    void CloseReadEnd() {
        ::close(ends[0]);
        ends[0] = -1;
    }
};

// Writes to `file` until it takes nothing; what stopped it. A copy that may block is not
// written: the test would hang where it is to fail.
FileDescriptor::Error WriteUntilRefused(FileDescriptor& file) {
    if (file.MayBlock() && !file.IsRegularFile()) {
        return {Trouble::Failed, "a copy that may block"};
    }
    const std::string chunk(4096, 'x');
    FileDescriptor::Error error;
    while (file.Write(chunk.data(), chunk.size(), &error) > 0) {
    }
    return error;
}

// On a thread of its own that blocks the write signals, as the writer threads do: a reader
// gone is an error, not the end of the test program.
FileDescriptor::Error WriteOnWriterThread(FileDescriptor& file) {
    FileDescriptor::Error error;
    std::thread writer([&] {
        platform::BlockWriteSignals();
        error = WriteUntilRefused(file);
    });
    writer.join();
    return error;
}

struct TroubleCase {
    const char* name;
    std::function<FileDescriptor::Error()> make;
    Trouble expected;
};

void PrintTo(const TroubleCase& c, std::ostream* out) {
    *out << c.name;
}

class TroubleTest : public testing::TestWithParam<TroubleCase> {};

TEST_P(TroubleTest, IsToldAsItsKindWithTheSystemsWords) {
    const FileDescriptor::Error error = GetParam().make();
    EXPECT_EQ(error.trouble, GetParam().expected);
    EXPECT_FALSE(error.text.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, TroubleTest,
    testing::Values(TroubleCase{"APipeNobodyEmpties",
                                [] {
                                    Pipe pipe;
                                    FileDescriptor file =
                                        FileDescriptor::OwnNonBlockingCopy(pipe.ends[1], nullptr);
                                    return WriteUntilRefused(file);
                                },
                                Trouble::WouldBlock},
                    TroubleCase{"APipeWhoseReaderWentAway",
                                [] {
                                    Pipe pipe;
                                    FileDescriptor file =
                                        FileDescriptor::OwnNonBlockingCopy(pipe.ends[1], nullptr);
                                    pipe.CloseReadEnd();
                                    return WriteOnWriterThread(file);
                                },
                                Trouble::ReaderGone},
                    TroubleCase{"AFullDevice",
                                [] {
                                    FileDescriptor::Error error;
                                    FileDescriptor file =
                                        FileDescriptor::OpenToAppend("/dev/full", false, &error);
                                    return file.IsOpen() ? WriteUntilRefused(file) : error;
                                },
                                Trouble::NoRoom},
                    TroubleCase{"AFifoNobodyReads",
                                [] {
                                    const std::string path = TempPath("fifo");
                                    ::unlink(path.c_str());
                                    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                    FileDescriptor::Error error;
                                    const FileDescriptor file =
                                        FileDescriptor::OpenToAppend(path, true, &error);
                                    EXPECT_FALSE(file.IsOpen());
                                    ::unlink(path.c_str());
                                    return error;
                                },
                                Trouble::NoReader},
                    TroubleCase{"AFolder",
                                [] {
                                    FileDescriptor::Error error;
                                    const FileDescriptor file = FileDescriptor::OpenToAppend(
                                        testing::TempDir(), true, &error);
                                    EXPECT_FALSE(file.IsOpen());
                                    return error;
                                },
                                Trouble::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDescriptorTest, ACopyThatDoesNotBlockLeavesTheSharedDescriptionBlocking) {
    Pipe pipe;
    FileDescriptor file = FileDescriptor::OwnNonBlockingCopy(pipe.ends[1], nullptr);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.MayBlock());
    EXPECT_NE(::fcntl(file.Number(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::fcntl(pipe.ends[1], F_GETFL) & O_NONBLOCK, 0);
    EXPECT_TRUE(file.WaitForRoom(std::chrono::milliseconds(0)));

    FileDescriptor::Error error;
    EXPECT_EQ(file.Write("line\n", 5, &error), 5u);
    char got[8] = {};
    EXPECT_EQ(::read(pipe.ends[0], got, sizeof got), 5);
    EXPECT_EQ(std::string(got), "line\n");
}

TEST(FileDescriptorTest, AFileIsAppendedToAndCutBack) {
    const std::string path = TempPath("file");
    ::unlink(path.c_str());
    FileDescriptor::Error error;
    FileDescriptor file = FileDescriptor::OpenToAppend(path, true, &error);
    ASSERT_TRUE(file.IsOpen()) << error.text;
    EXPECT_TRUE(file.IsRegularFile());
    ASSERT_EQ(file.Write("first\nhalf", 10, &error), 10u);
    EXPECT_EQ(file.Size(&error), 10);
    ASSERT_TRUE(file.CutTo(6, &error)) << error.text;
    ASSERT_EQ(file.Write("second\n", 7, &error), 7u);  // appended at the end, after the cut
    EXPECT_EQ(file.Size(&error), 13);

    // Opening again without making it appends to what is there; a missing one is not made.
    file = FileDescriptor::OpenToAppend(path, false, &error);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(&error), 13);
    ::unlink(path.c_str());
    EXPECT_FALSE(FileDescriptor::OpenToAppend(path, false, &error).IsOpen());
    EXPECT_EQ(error.trouble, Trouble::Failed);
}

}  // namespace
