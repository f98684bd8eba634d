/*
 * Turns user actions into script lines and queues them on a writer. The three action methods build
 * their command with the matching static function and pass it to Record, which puts a time comment
 * and, where time has passed, a sleep before it. Closing ends the recording for good: later
 * actions are dropped.
 */
#include "record/ScriptRecorder.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/QuotedText.h"
#include "spilog/SpiLogFile.h"

namespace {

SpiLogWriter::Wording RecordingWording() {
    SpiLogWriter::Wording wording;
    wording.leftOut = platform::Reason::Of("actions are left out of it until there is room again",
                                           "有空间之前，操作不再记入其中");
    wording.goingOn =
        platform::Reason::Of("going on without the recording", "程序继续运行，不再记录操作");
    // Lines lost are told in a comment, so the file still plays.
    wording.lostPrefix = "# ";
    return wording;
}

// Pads to two digits: 7 gives "0x07".
std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

}  // namespace

std::unique_ptr<ScriptRecorder> ScriptRecorder::Open(const std::string& path,
                                                     platform::Reason* error,
                                                     TroubleObserver trouble) {
    const platform::Reason kind = platform::Reason::Of("the recording", "操作记录");
    std::unique_ptr<SpiLogFile> target = SpiLogFile::Open(path, error, kind);
    if (!target) {
        return nullptr;
    }
    // The same kind words an error of opening and, joined with the quoted path, names the
    // recording in the writer's later reasons.
    return std::make_unique<ScriptRecorder>(
        std::move(target),
        platform::Reason::Of("%1 %2", "%1%2", {kind, platform::QuotedText(path)}),
        std::move(trouble));
}

// lastMs_ copies startMs_, which relies on startMs_ being declared first in the class. The first
// sleep is thus measured from construction.
ScriptRecorder::ScriptRecorder(std::unique_ptr<SpiLogTarget> target, platform::Reason name,
                               TroubleObserver trouble)
    : writer_(std::move(target), std::move(name), std::move(trouble), SpiLogWriter::DefaultCapacity,
              RecordingWording()),
      startMs_(platform::CurrentClock().NowMs()),
      lastMs_(startMs_) {}

ScriptRecorder::~ScriptRecorder() {
    Close();
}

std::string ScriptRecorder::WriteCommand(int port, std::uint8_t address, std::uint8_t data) {
    return "write " + std::to_string(port) + " " + Hex(address) + " " + Hex(data);
}

// Port 1, demo 0, lowest 2 and width 8 give "demo 1 0 lowest 2 width 8 &".
std::string ScriptRecorder::DemoCommand(int port, int demo, int lowest, int width) {
    return "demo " + std::to_string(port) + " " + std::to_string(demo) + " lowest " +
           std::to_string(lowest) + " width " + std::to_string(width) + " &";
}

std::string ScriptRecorder::StopCommand(int port) {
    return "stop " + std::to_string(port);
}

std::string ScriptRecorder::TimeComment(std::chrono::system_clock::time_point now) {
    // A std::tm holds no fraction of a second, so the milliseconds come from the time since the
    // epoch: a count ending in 4123 leaves 123.
    const auto sinceEpoch = now.time_since_epoch();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    const std::tm local = platform::LocalTime(std::chrono::system_clock::to_time_t(now));
    char text[32];
    std::snprintf(text, sizeof text, "# %02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ms));
    return text;
}

void ScriptRecorder::RegisterWritten(int port, std::uint8_t address, std::uint8_t data) {
    Record(WriteCommand(port, address, data));
}

void ScriptRecorder::DemoStarted(int port, int demo, int lowest, int width) {
    Record(DemoCommand(port, demo, lowest, width));
}

void ScriptRecorder::DemoStopped(int port) {
    Record(StopCommand(port));
}

void ScriptRecorder::Record(const std::string& command) {
    if (closed_) {
        return;
    }
    // Sleeps and line times use the program's clock, while the comment shows the system's time of
    // day. The clock is read once, so an action's lines all carry the same atMs.
    const std::int64_t nowMs = platform::CurrentClock().NowMs();
    const std::int64_t atMs = nowMs - startMs_;
    writer_.AddLine(TimeComment(std::chrono::system_clock::now()), atMs);
    // With a start at 1000, an action at 2500 gets "sleep 1500ms" and another at 2500 gets no
    // sleep.
    if (nowMs > lastMs_) {
        writer_.AddLine("sleep " + std::to_string(nowMs - lastMs_) + "ms", atMs);
    }
    writer_.AddLine(command, atMs);
    lastMs_ = nowMs;
}

bool ScriptRecorder::WaitWritten(std::chrono::milliseconds timeout) {
    return writer_.Drain(timeout);
}

bool ScriptRecorder::Close(std::chrono::milliseconds timeout) {
    if (closed_) {
        return true;
    }
    // Set before the writer is stopped, so Record adds no line from here on and the destructor's
    // Close does nothing more.
    closed_ = true;
    return writer_.Stop(timeout);
}
