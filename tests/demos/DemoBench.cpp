#include "tests/demos/DemoBench.h"

#include <chrono>
#include <iomanip>
#include <mutex>

std::ostream& operator<<(std::ostream& out, const Cmd& c) {
    return out << std::hex << std::setfill('0') << "(" << std::setw(2) << int{c.address} << ","
               << std::setw(2) << int{c.data} << ")" << std::dec;
}

std::ostream& operator<<(std::ostream& out, const Sent& s) {
    out << "{" << s.atMs << " ms cs" << s.cs << ":";
    for (const Cmd& c : s.commands) {
        out << " " << c;
    }
    return out << "}";
}

DemoBench::DemoBench() {
    bridge.onCall = [this](RecordingBridge::Call call) {
        if (call == RecordingBridge::Call::Transfer) {
            transferTimes_.push_back(clock.NowMs());  // the bridge holds its mutex here
        }
    };
    clock.Join();
    holdingTime_ = true;
}

DemoBench::~DemoBench() {
    // A failed test may leave runners going: end them before the bench goes away.
    Stop();
}

DemoBench::Runner& DemoBench::Create(std::int32_t cs, std::int32_t demo, std::int32_t lowest,
                                     std::int32_t width) {
    Runner& runner = runners_.emplace_back();
    runner.thread = new TTests(true, bus, cs, demo, lowest, width);
    runner.thread->OnTerminate = [this, &runner] {
        runner.ended = true;
        runner.endedAtMs = clock.NowMs();
    };
    return runner;
}

DemoBench::Runner& DemoBench::Start(std::int32_t cs, std::int32_t demo, std::int32_t lowest,
                                    std::int32_t width) {
    Runner& runner = Create(cs, demo, lowest, width);
    runner.thread->Start();
    return runner;
}

void DemoBench::RunUntil(std::int64_t ms) {
    ASSERT_TRUE(holdingTime_);
    clock.SleepMs(ms - clock.NowMs());
}

void DemoBench::LeaveClock() {
    if (holdingTime_) {
        holdingTime_ = false;
        clock.Leave();
    }
}

void DemoBench::Stop() {
    // OnTerminate runs on this thread, so a runner not yet marked ended is still alive.
    for (Runner& r : runners_) {
        if (!r.ended) {
            r.thread->Terminate();
        }
    }
    WaitForEnd();
}

void DemoBench::WaitForEnd() {
    LeaveClock();
    const auto allEnded = [this] {
        for (const Runner& r : runners_) {
            if (!r.ended) {
                return false;
            }
        }
        return true;
    };
    // A guard against a hang, far above the real time of any run here: a runner that does
    // not end on its own is a failure, and is then stopped so the bench can go.
    if (!platform::WaitOnMainThread(allEnded, std::chrono::seconds(20))) {
        ADD_FAILURE() << "a runner did not end";
        for (Runner& r : runners_) {
            if (!r.ended) {
                r.thread->Terminate();
            }
        }
        platform::WaitOnMainThread(allEnded);
    }
}

std::vector<Sent> DemoBench::SentTransfers() const {
    std::lock_guard<std::recursive_mutex> hold(bridge.mutex);
    const std::vector<RecordingBridge::Record> transfers = bridge.Transfers();
    std::vector<Sent> out;
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        Sent s{transferTimes_.at(i), transfers[i].csMask, {}};
        for (std::size_t b = 0; b + 1 < transfers[i].tx.size(); b += 2) {
            s.commands.push_back({transfers[i].tx[b], transfers[i].tx[b + 1]});
        }
        out.push_back(s);
    }
    return out;
}

std::vector<Sent> DemoBench::SentBefore(std::int64_t ms) const {
    return Before(SentTransfers(), ms);
}

std::vector<Sent> Before(const std::vector<Sent>& sent, std::int64_t ms) {
    std::vector<Sent> out;
    for (const Sent& s : sent) {
        if (s.atMs < ms) {
            out.push_back(s);
        }
    }
    return out;
}
