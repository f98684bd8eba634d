#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid/HidDevice.h"
#include "virtualboard/VirtualBoard.h"

namespace stress {

// The virtual board's USB bus, watched where the requests reach the simulated bridge.
//
// It checks that no SPI data goes out on a connection the program must believe lost: from
// an open, a device may carry transfer data only once its SPI settings have been configured,
// and never again after one of its exchanges failed (a request lost or refused, a short or
// missing answer, a failed presence check) or the board was unplugged; only a new open and
// configuration make the bus usable again.
//
// It can also pull the plug in the middle of an exchange: as a chosen request reaches the
// link, before the bridge sees it. Thread-safe; the board outlives the bus.
class WatchedHidBus final : public hid::HidBus {
  public:
    // Where an armed unplug strikes: the data packet of a transfer (nothing goes out), the
    // packet after it (the data went out, the answer is lost) or any request.
    enum class UnplugPoint { TransferData, TransferPoll, AnyRequest };

    explicit WatchedHidBus(virtualboard::VirtualBoard& board);

    int Count(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vendorId, std::uint16_t productId, int index,
                                         std::string* whyNot) override;

    // Unplugs the board as the `skip`+1-th request of that kind from now reaches the link.
    void ArmUnplug(UnplugPoint point, int skip);
    bool UnplugArmed() const;
    // Called on the requesting thread as a key read (a transfer of 0xFF commands) is about
    // to reach the link, with the bus lock held.
    void SetKeyReadHook(std::function<void()> hook);

    std::vector<std::string> Violations() const;
    std::uint64_t Opens() const;
    std::uint64_t MidExchangeUnplugs() const;
    std::uint64_t FailedExchanges() const;

  private:
    class Device;
    enum class State { Opened, Configured, Failed };

    // As a request reaches the link: an armed unplug, the key-read hook.
    void BeforeWrite(const std::uint8_t* report);
    void Failed(State& state);
    void Answered(State& state, std::uint8_t request, const std::uint8_t* response);

    virtualboard::VirtualBoard& board_;
    mutable std::mutex mutex_;
    std::vector<std::string> violations_;
    std::uint64_t opens_ = 0;
    std::uint64_t unplugs_ = 0;
    std::uint64_t failed_ = 0;
    bool armed_ = false;
    UnplugPoint point_ = UnplugPoint::AnyRequest;
    int skip_ = 0;
    std::function<void()> keyReadHook_;
};

}  // namespace stress
