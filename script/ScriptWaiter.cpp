/*
 * Waits by polling: WaitFor repeats RunPending, the test and a short sleep, so hand-overs and the
 * pump keep running on the waiting thread.
 */
#include "script/ScriptWaiter.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/MainThread.h"

namespace script {

void ScriptWaiter::RunPending() {
    platform::CheckSynchronize();
    if (pump_) {
        pump_();
    }
}

bool ScriptWaiter::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                           Ends ends) {
    platform::Clock& clock = platform::CurrentClock();
    const std::int64_t deadline = clock.NowUs() + timeout.count() * 1000;
    for (;;) {
        RunPending();
        // Tested before the interrupt and the time left, so even a zero timeout gets one round and
        // one test.
        if (done && done()) {
            return true;
        }
        const std::int64_t left = deadline - clock.NowUs();
        if ((interrupted_ && ends == Ends::OnInterrupt) || left <= 0) {
            return false;
        }
        clock.SleepUs(std::min<std::int64_t>(left, StepMs * 1000));
    }
}

}  // namespace script
