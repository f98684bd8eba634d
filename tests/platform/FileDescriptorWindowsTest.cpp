// The descriptors of Windows' pipes, which the SPI log and the standard error write through a
// thread of their own: a pipe nobody reads fills the queue and then refuses, never holding the
// writer; a reader that goes away is told; a named pipe with no server is one with no reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "platform/FileDescriptor.h"

using platform::FileDescriptor;
using namespace std::chrono_literals;

namespace {

struct Pipe {
    HANDLE readEnd = INVALID_HANDLE_VALUE;
    int writeEnd = -1;  // a C library descriptor, as the program's standard output would be

    Pipe() {
        HANDLE write = INVALID_HANDLE_VALUE;
        if (CreatePipe(&readEnd, &write, nullptr, 4096)) {
            writeEnd = _open_osfhandle(reinterpret_cast<intptr_t>(write), _O_WRONLY | _O_BINARY);
        }
    }
    ~Pipe() {
        CloseReadEnd();
        if (writeEnd >= 0) {
            _close(writeEnd);
        }
    }
    void CloseReadEnd() {
        if (readEnd != INVALID_HANDLE_VALUE) {
            CloseHandle(readEnd);
            readEnd = INVALID_HANDLE_VALUE;
        }
    }
    std::string Read(std::size_t size) const {
        std::string bytes(size, '\0');
        DWORD got = 0;
        std::size_t done = 0;
        while (done < size && ReadFile(readEnd, bytes.data() + done,
                                       static_cast<DWORD>(size - done), &got, nullptr)) {
            done += got;
        }
        bytes.resize(done);
        return bytes;
    }
};

// Pieces written until one is refused, at most `limit`: the count taken.
int FillUntilRefused(FileDescriptor& out, FileDescriptor::Error& error, int limit) {
    const std::string piece(FileDescriptor::AtomicWriteBytes(), 'x');
    for (int taken = 0; taken < limit; ++taken) {
        if (out.Write(piece.data(), piece.size(), &error) == 0) {
            return taken;
        }
    }
    return limit;
}

// The program's end of a pipe, as it writes its standard output there.
struct PipeOut : ::testing::Test {
    Pipe pipe;
    FileDescriptor out;

    void SetUp() override {
        ASSERT_GE(pipe.writeEnd, 0);
        FileDescriptor::Error error;
        out = FileDescriptor::OwnNonBlockingCopy(pipe.writeEnd, &error);
        ASSERT_TRUE(out.IsOpen()) << error.text;
    }
};

TEST_F(PipeOut, LinesReachThePipeInTheirOrder) {
    FileDescriptor::Error error;
    EXPECT_FALSE(out.IsRegularFile());
    EXPECT_EQ(out.Write("one\n", 4, &error), 4u);
    EXPECT_EQ(out.Write("two\n", 4, &error), 4u);
    EXPECT_EQ(pipe.Read(8), "one\ntwo\n");
    EXPECT_TRUE(out.Flush(10s));
}

TEST_F(PipeOut, APipeNobodyReadsRefusesOnceTheQueueIsFullWithoutHoldingTheWriter) {
    FileDescriptor::Error error;
    // The queue and the pipe's buffer hold a few dozen pieces; far fewer than the limit.
    const int taken = FillUntilRefused(out, error, 10000);
    EXPECT_LT(taken, 10000);
    EXPECT_EQ(error.trouble, FileDescriptor::Trouble::WouldBlock);
    EXPECT_FALSE(out.WaitForRoom(0ms));
}

TEST_F(PipeOut, AReaderThatWentAwayIsTold) {
    pipe.CloseReadEnd();
    FileDescriptor::Error error;
    // The writer's thread finds the reader gone at its first write; until then pieces queue.
    for (int tries = 0; tries < 1000 && error.trouble != FileDescriptor::Trouble::ReaderGone;
         ++tries) {
        out.Write("line\n", 5, &error);
        out.WaitForRoom(100ms);
    }
    EXPECT_EQ(error.trouble, FileDescriptor::Trouble::ReaderGone);
}

TEST(FileDescriptorWindows, ANamedPipeWithoutItsServerHasNoReaderYet) {
    FileDescriptor::Error error;
    const std::string path =
        "\\\\.\\pipe\\vt441x-tester-no-server-" + std::to_string(GetCurrentProcessId());
    for (const bool create : {true, false}) {
        const FileDescriptor out = FileDescriptor::OpenToAppend(path, create, &error);
        EXPECT_FALSE(out.IsOpen());
        EXPECT_EQ(error.trouble, FileDescriptor::Trouble::NoReader) << error.text;
    }
}

TEST(FileDescriptorWindows, ARegularFileIsWrittenDirectlyAndCutBack) {
    const std::string path =
        testing::TempDir() + "fd-windows-" + std::to_string(GetCurrentProcessId()) + ".log";
    FileDescriptor::Error error;
    {
        FileDescriptor file = FileDescriptor::OpenToAppend(path, true, &error);
        ASSERT_TRUE(file.IsOpen()) << error.text;
        EXPECT_TRUE(file.IsRegularFile());
        EXPECT_EQ(file.Write("abc\ndef\n", 8, &error), 8u);
        EXPECT_EQ(file.Size(&error), 8);
        EXPECT_TRUE(file.CutTo(4, &error)) << error.text;
        EXPECT_EQ(file.Size(&error), 4);
    }
    {
        FileDescriptor again = FileDescriptor::OpenToAppend(path, false, &error);
        ASSERT_TRUE(again.IsOpen());
        EXPECT_EQ(again.Write("ghi\n", 4, &error), 4u);  // appended
        EXPECT_EQ(again.Size(&error), 8);
    }
    DeleteFileA(path.c_str());
}

}  // namespace
