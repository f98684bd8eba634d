#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <memory>
#include <string>

#include "platform/Reason.h"
#include "spilog/SpiLogTarget.h"
#include "spilog/SpiLogWriter.h"

// What the user does on the board, written down as script lines that --script plays again:
//     # 12:03:04.123
//     sleep 1500ms
//     write 1 0x1b 0x27
// Each action comes after a comment with its local time of day (to the millisecond) and a
// `sleep` for the program-clock time since the action before it (since the recording began
// for the first; none when no millisecond passed). The actions:
//     write PORT REGISTER VALUE             a register write the user sent
//     demo PORT NUMBER lowest L width W &   a demonstration started (NUMBER: its place in
//                                           the demonstration list, from 0)
//     stop PORT                             the port's demonstration stopped
//
// The lines are written by a writer thread of their own (SpiLogWriter), so recording never
// waits for the file. A file that cannot be written is told like the SPI log's: once for each
// kind of trouble, on the writer's thread.
//
// Called on the user-interface thread only.
class ScriptRecorder {
  public:
    using TroubleObserver = std::function<void(const platform::Reason& reason)>;
    static constexpr std::chrono::milliseconds CloseTimeout = SpiLogWriter::CloseTimeout;

    // Null, with the reason in `error`, when `path` cannot be written. `trouble` must stay
    // callable until the recorder is closed.
    static std::unique_ptr<ScriptRecorder> Open(const std::string& path, platform::Reason* error,
                                                TroubleObserver trouble);
    // Over a target made elsewhere; `name` is how reasons name it.
    ScriptRecorder(std::unique_ptr<SpiLogTarget> target, platform::Reason name,
                   TroubleObserver trouble);
    ~ScriptRecorder();
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    void RegisterWritten(int port, std::uint8_t address, std::uint8_t data);
    void DemoStarted(int port, int demo, int lowest, int width);
    void DemoStopped(int port);

    // Waits at most `timeout` until every line so far is written. True when so.
    bool WaitWritten(std::chrono::milliseconds timeout);
    // Writes what it still can within `timeout`, then ends the writer. True when it ended.
    bool Close(std::chrono::milliseconds timeout = CloseTimeout);

    // The lines of one action.
    static std::string WriteCommand(int port, std::uint8_t address, std::uint8_t data);
    static std::string DemoCommand(int port, int demo, int lowest, int width);
    static std::string StopCommand(int port);
    // "# HH:MM:SS.mmm" of the local time `now`.
    static std::string TimeComment(std::chrono::system_clock::time_point now);

  private:
    void Record(const std::string& command);

    SpiLogWriter writer_;
    const std::int64_t startMs_;
    std::int64_t lastMs_;
    bool closed_ = false;
};
