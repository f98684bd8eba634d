/*
 * Plays the device end of a connection without any real waiting. Write records the request and
 * picks its reply, which waits in awaited_; Read moves one such reply to inbox_ and hands out the
 * oldest report there. Because of the two queues, a late or injected report can reach a reader
 * that expects a different answer.
 */
#include "tests/mcp2210/ScriptedBridge.h"

#include <algorithm>

int ScriptedBridge::Write(const std::uint8_t* report) {
    if (!attached_) {
        return -1;
    }
    Report request{};
    std::copy_n(report, hid::ReportSize, request.begin());
    requests.push_back(request);
    Reply reply;
    if (!script_.empty()) {
        reply = script_.front();
        script_.pop_front();
    } else if (responder) {
        reply = responder(request);
    } else {
        reply = Timeout();
    }
    // The request stays recorded although the write fails, and no reply is queued for it.
    if (reply.kind == Reply::Kind::WriteError) {
        return -1;
    }
    awaited_.push_back(reply);
    return hid::ReportSize;
}

int ScriptedBridge::Read(std::uint8_t* report, int timeoutMs) {
    readTimeouts.push_back(timeoutMs);
    if (!attached_) {
        return -1;
    }
    // A reply becomes readable in the order its command was written.
    if (!awaited_.empty()) {
        const Reply reply = awaited_.front();
        awaited_.pop_front();
        switch (reply.kind) {
            case Reply::Kind::Answer:
            case Reply::Kind::Short:
                inbox_.push_back({reply.report, reply.length});
                break;
            case Reply::Kind::ReadError:
                return -1;
            case Reply::Kind::Late:
                if (inbox_.empty()) {
                    inbox_.push_back({reply.report, reply.length});
                    return 0;  // arrives after this read gave up
                }
                // An older report is already waiting, so this read returns that one and the late
                // reply queues behind it.
                inbox_.push_back({reply.report, reply.length});
                break;
            case Reply::Kind::Timeout:
            case Reply::Kind::WriteError:
                break;
        }
    }
    if (inbox_.empty()) {
        return 0;
    }
    const Arrival arrival = inbox_.front();
    inbox_.pop_front();
    // A short reply fills just its own length; the rest of the caller's buffer keeps its old
    // content.
    std::copy_n(arrival.report.begin(), arrival.length, report);
    return arrival.length;
}

bool ScriptedBridge::StillAttached() {
    ++attachedChecks;
    return attached_;
}
