#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "mcp2210/Protocol.h"

// One bridge on the scripted HID bus, seen from the wire: it records every report written to
// it and answers each with the next scripted reply, or asks `responder` when the script is
// empty (no responder: the command times out). Replies can arrive late, be short, fail, or
// never come; the bridge can be unplugged.
class ScriptedBridge {
  public:
    using Report = mcp2210::protocol::Report;

    struct Reply {
        enum class Kind { Answer, Timeout, Late, ReadError, Short, WriteError };
        Kind kind = Kind::Answer;
        Report report{};
        int length = hid::ReportSize;
    };
    static Reply Answer(const Report& report) { return {Reply::Kind::Answer, report}; }
    // Nothing arrives within the read; nothing arrives later either.
    static Reply Timeout() { return {Reply::Kind::Timeout, {}}; }
    // Nothing arrives within the read; `report` arrives right after it timed out.
    static Reply Late(const Report& report) { return {Reply::Kind::Late, report}; }
    static Reply ReadError() { return {Reply::Kind::ReadError, {}}; }
    static Reply Short(const Report& report, int length) {
        return {Reply::Kind::Short, report, length};
    }
    static Reply WriteError() { return {Reply::Kind::WriteError, {}}; }

    // --- script ---
    void Script(const Reply& reply) { script_.push_back(reply); }
    std::function<Reply(const Report& request)> responder;
    // An input report nobody asked for, waiting to be read.
    void Inject(const Report& report) { inbox_.push_back({report, hid::ReportSize}); }
    // Detaches the bridge: reads and writes fail, StillAttached answers false.
    void Unplug() { attached_ = false; }
    bool Attached() const { return attached_; }

    // --- inspection ---
    std::vector<Report> requests;     // every report written, in order
    std::vector<int> readTimeouts;    // the timeout of every read, in order
    std::vector<std::string> events;  // "open", "close"
    int attachedChecks = 0;           // StillAttached calls

    // --- device side, used by the scripted HID device ---
    int Write(const std::uint8_t* report);
    int Read(std::uint8_t* report, int timeoutMs);
    bool StillAttached();

  private:
    struct Arrival {
        Report report;
        int length;
    };
    std::deque<Reply> script_;
    std::deque<Arrival> inbox_;
    std::deque<Reply> awaited_;  // replies of written commands not yet read
    bool attached_ = true;
};
