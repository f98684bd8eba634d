/*
 * Wraps the virtual board's HID bus so that each opened device carries a small state: opened,
 * configured once a settings request is answered with success, failed after any exchange goes
 * wrong. A write first passes BeforeWrite, which may run the key-read hook or unplug the board,
 * and then goes to the inner device; the answer is matched against the request code remembered
 * from that write. Counters, violations and the armed unplug are shared by the devices under one
 * mutex, while the state belongs to its device.
 */
#include "tests/stress/WatchedHidBus.h"

#include <algorithm>
#include <cstdio>

namespace stress {
namespace {

constexpr std::uint8_t SetSpiSettings = 0x40;
constexpr std::uint8_t TransferData = 0x42;
constexpr std::uint8_t KeyRead = 0xFF;

bool CarriesData(const std::uint8_t* report) {
    return report[0] == TransferData && report[1] > 0;
}

// The data starts at offset 4. The CarriesData test is needed because all_of is true for an empty
// range, which would make a poll with no data count as a key read.
bool IsKeyRead(const std::uint8_t* report) {
    const std::uint8_t* data = report + 4;
    return CarriesData(report) &&
           std::all_of(data, data + report[1], [](std::uint8_t b) { return b == KeyRead; });
}

}  // namespace

// One opened device as the driver uses it: one thread at a time, under the bus lock.
class WatchedHidBus::Device final : public hid::HidDevice {
  public:
    Device(WatchedHidBus& bus, std::unique_ptr<hid::HidDevice> inner)
        : bus_(bus), inner_(std::move(inner)) {}

    int WriteReport(const std::uint8_t* report) override {
        // Judged before the request goes out but recorded only after the inner device took the
        // whole report, since a refused request sends no data.
        const bool mustNotCarryData = CarriesData(report) && state_ != State::Configured;
        const State before = state_;
        bus_.BeforeWrite(report);
        request_ = report[0];
        const int written = inner_->WriteReport(report);
        if (written != hid::ReportSize) {
            bus_.Failed(state_);
            return written;  // refused: it never reached the bridge
        }
        if (mustNotCarryData) {
            char what[160];
            std::snprintf(what, sizeof what,
                          "transfer data (%u bytes, first %02x %02x) sent on a connection %s",
                          report[1], report[4], report[5],
                          before == State::Failed ? "that had failed" : "not yet configured");
            std::lock_guard<std::mutex> hold(bus_.mutex_);
            bus_.violations_.emplace_back(what);
        }
        return written;
    }

    int ReadReport(std::uint8_t* report, int timeoutMs) override {
        const int got = inner_->ReadReport(report, timeoutMs);
        if (got == 0 && timeoutMs == 0) {
            return got;  // nothing stale to read away: not a failure
        }
        if (got != hid::ReportSize) {
            bus_.Failed(state_);
        } else {
            bus_.Answered(state_, request_, report);
        }
        return got;
    }

    bool StillAttached() override {
        const bool attached = inner_->StillAttached();
        if (!attached) {
            bus_.Failed(state_);
        }
        return attached;
    }

  private:
    WatchedHidBus& bus_;
    std::unique_ptr<hid::HidDevice> inner_;
    State state_ = State::Opened;
    std::uint8_t request_ = 0;
};

WatchedHidBus::WatchedHidBus(virtualboard::VirtualBoard& board) : board_(board) {}

int WatchedHidBus::Count(std::uint16_t vendorId, std::uint16_t productId) {
    return board_.HidBus().Count(vendorId, productId);
}

std::unique_ptr<hid::HidDevice> WatchedHidBus::Open(std::uint16_t vendorId, std::uint16_t productId,
                                                    int index, std::string* whyNot) {
    std::unique_ptr<hid::HidDevice> inner =
        board_.HidBus().Open(vendorId, productId, index, whyNot);
    if (!inner) {
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        ++opens_;
    }
    return std::make_unique<Device>(*this, std::move(inner));
}

void WatchedHidBus::ArmUnplug(UnplugPoint point, int skip) {
    std::lock_guard<std::mutex> hold(mutex_);
    armed_ = true;
    point_ = point;
    skip_ = skip;
}

bool WatchedHidBus::UnplugArmed() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return armed_;
}

void WatchedHidBus::SetKeyReadHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(mutex_);
    keyReadHook_ = std::move(hook);
}

void WatchedHidBus::BeforeWrite(const std::uint8_t* report) {
    bool unplug = false;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // For a transfer request both sides of the comparison must agree: with TransferPoll armed
        // and a byte count of 0, false equals false and the request matches; with a count of 2 it
        // does not.
        const bool matches =
            point_ == UnplugPoint::AnyRequest ||
            (report[0] == TransferData && (point_ == UnplugPoint::TransferData) == (report[1] > 0));
        // The decrement comes last, so only matching requests use up the skip count while armed.
        // With a skip of 2, two matches see 2 and 1, and the third sees 0 and strikes.
        if (armed_ && matches && skip_-- == 0) {
            armed_ = false;
            unplug = true;
            ++unplugs_;
        }
        if (IsKeyRead(report)) {
            // Copied here and called after the mutex is released, so the hook can call ArmUnplug
            // or the getters without locking the mutex twice. An unplug it arms can strike at the
            // next request at the earliest.
            hook = keyReadHook_;
        }
    }
    if (hook) {
        hook();
    }
    if (unplug) {
        board_.Unplug();  // before the bridge sees the request: it never arrives
    }
}

// Takes the mutex itself, so a caller must not hold it.
void WatchedHidBus::Failed(State& state) {
    state = State::Failed;
    std::lock_guard<std::mutex> hold(mutex_);
    ++failed_;
}

void WatchedHidBus::Answered(State& state, std::uint8_t request, const std::uint8_t* response) {
    if (response[0] != request) {
        Failed(state);  // out of step: the driver fails the call
        return;
    }
    // Only an opened device can become configured: a good settings answer after a failure leaves
    // the state at Failed.
    if (state == State::Opened && request == SetSpiSettings && response[1] == 0) {
        state = State::Configured;
    }
}

std::vector<std::string> WatchedHidBus::Violations() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return violations_;
}

std::uint64_t WatchedHidBus::Opens() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return opens_;
}

std::uint64_t WatchedHidBus::MidExchangeUnplugs() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return unplugs_;
}

std::uint64_t WatchedHidBus::FailedExchanges() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return failed_;
}

}  // namespace stress
