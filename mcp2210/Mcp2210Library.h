#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "board/BoardWiring.h"
#include "bus/BridgeLibrary.h"
#include "hid/HidDevice.h"
#include "mcp2210/Protocol.h"
#include "mcp2210/ReportChannel.h"

namespace mcp2210 {

// The bridge library over an MCP2210 reached through a HID bus (hidapi for real boards, an
// in-memory bus for the virtual board). At most one bridge is open: every open closes the
// one before, and only the handle of the open bridge is accepted. Handles are small positive
// numbers, new at every open. Every call returns 0 on success and a negative Error on failure
// and takes about a second at most (ReportChannel::CallBoundUs), whatever the bridge answers,
// besides any time the host itself lost meanwhile.
//
// Nothing the bridge reports is taken on trust where a wait or the user's keys depend on it:
// SPI settings it reports are read back when its answer differs from the request and refused
// when no sound wait follows from them; the pin directions are read back after they are set.
//
// The ten calls are made under the bus lock and need no lock of their own. LastOpenFailure
// and SetReasonObserver may be called from any thread.
class Mcp2210Library final : public BridgeLibrary {
  public:
    // The largest current a USB device may ask for, in the bridge's 2 mA units.
    static constexpr std::uint16_t MaxCurrentUnits = 250;
    // The bit rates the bridge can apply, and how far an applied rate may lie from the one
    // asked for (in per cent) before the settings count as unusable. The datasheet's range is
    // 1,500 bit/s to 3 Mbit/s (once 12 Mbit/s); a bridge rounds down, and 1,464 bit/s is the
    // lowest rate a configuration tool was seen to list as applied.
    static constexpr std::uint32_t MinBitRate = 1464;
    static constexpr std::uint32_t MaxBitRate = 3000000;
    static constexpr std::uint32_t RateTolerancePercent = 5;
    // The bus outlives the library. `wiring`: the board's, whose key lines must come out as
    // inputs when the pin directions are set.
    Mcp2210Library(hid::HidBus& bus, const board::BoardWiring& wiring);
    ~Mcp2210Library() override;
    Mcp2210Library(const Mcp2210Library&) = delete;
    Mcp2210Library& operator=(const Mcp2210Library&) = delete;

    std::int32_t CountBridges(std::uint16_t vendorId, std::uint16_t productId) override;
    Handle OpenByIndex(std::uint16_t vendorId, std::uint16_t productId, std::int32_t index,
                       void* serialOut, void* infoOut) override;
    std::int32_t LastOpenError() override;
    std::int32_t WriteUsbKeyParameters(Handle handle, std::uint16_t vendorId,
                                       std::uint16_t productId, std::uint8_t powerOption,
                                       std::uint8_t remoteWakeUp, std::uint16_t currentMa) override;
    std::int32_t WritePinConfiguration(Handle handle, std::uint8_t selector,
                                       const std::uint8_t* pinRoles, std::uint32_t defaultOutput,
                                       std::uint32_t defaultDirection, std::uint8_t remoteWakeUp,
                                       std::uint8_t interruptMode,
                                       std::uint8_t noBusRelease) override;
    std::int32_t WritePinDirections(Handle handle, std::uint32_t directions) override;
    std::int32_t WriteSpiSettings(Handle handle, std::uint8_t selector, std::uint32_t* bitRate,
                                  std::uint32_t* idleCs, std::uint32_t* activeCs,
                                  std::uint32_t* csToDataDelayUs, std::uint32_t* dataToCsDelayUs,
                                  std::uint32_t* betweenBytesDelayUs,
                                  std::uint32_t* bytesPerTransaction,
                                  std::uint8_t* spiMode) override;
    std::int32_t ReadSpiStatus(Handle handle, std::uint8_t* busReleaseStatus,
                               std::uint8_t* busOwner, std::uint8_t* ready) override;
    std::int32_t Transfer(Handle handle, const std::uint8_t* tx, std::uint8_t* rx,
                          std::uint32_t* bitRate, std::uint32_t* count,
                          std::uint32_t csMask) override;
    std::int32_t ReadPinValues(Handle handle, std::uint32_t* pins) override;

    // Why the last open failed, in words a user can act on; empty after a successful open.
    std::string LastOpenFailure() const;
    // Called with what the user must be told about the bridge, in words a user can act on:
    // the reason of a failed open, once for each reason that differs from the one told
    // before (a retry that fails the same way is not told again; a success in between starts
    // afresh); SPI settings the bridge holds that differ from its answer to them, once; SPI
    // settings no sound wait follows from, and key lines that are not inputs, once until
    // the bridge gets it right again. Runs on the thread that calls the driver, which holds
    // the bus lock: it must not wait for the user-interface thread. An open that works after
    // a failure was told tells an empty reason: that failure no longer holds. Null removes it.
    using ReasonObserver = std::function<void(const platform::Reason&)>;
    void SetReasonObserver(ReasonObserver observer);
    // Whether applied settings `held` can be worked with when `wanted` was asked for: a bit
    // rate the bridge can apply and near the one asked for, and the delays asked for.
    static bool Usable(const protocol::SpiSettings& held, const protocol::SpiSettings& wanted);

  private:
    // The bridge now open and what the driver knows of its state.
    struct Bridge {
        Bridge(std::unique_ptr<hid::HidDevice> device, std::uint16_t vid, std::uint16_t pid);
        ReportChannel channel;
        std::uint16_t vendorId;
        std::uint16_t productId;
        protocol::ChipStatus status;                   // from the last 0x10 / 0x11 answer
        std::optional<protocol::SpiSettings> applied;  // as the bridge holds them
        std::uint32_t requestedRate = 0;               // the rate asked for last, and
        std::uint32_t appliedRate = 0;                 // the one it applied for it
        bool answersApplied = false;   // its 0x40 answer was seen to hold the applied values
        protocol::SpiSettings base;    // idle selects, delays, mode to use
        bool engineUncertain = false;  // a transfer failed half-way: cancel it first
        // The channel's exchange count when a transfer last ended well: while nothing else
        // was exchanged since, the bridge has just answered and is there.
        std::optional<std::uint64_t> transferEndedAt;
    };

    // The open bridge if `handle` names it and it is usable, after clearing a transfer left
    // half-way; otherwise null with the reason in `result`.
    Bridge* Ready(Handle handle, std::int32_t& result);
    std::int32_t ApplySpiSettings(Bridge& bridge, const protocol::SpiSettings& wanted);
    // The settings the bridge holds after a 0x40 answered with `echo`, read back with 0x41
    // unless the echo is the request with a sound rate of its own.
    std::int32_t HeldSpiSettings(Bridge& bridge, const protocol::SpiSettings& wanted,
                                 const protocol::SpiSettings& echo, protocol::SpiSettings& held);
    bool SettingsCurrent(const Bridge& bridge, const protocol::SpiSettings& wanted) const;
    // The rate to ask the bridge for when the caller gives `given`: the one asked for before
    // when `given` is the rate the bridge applied for it (a bridge that rounds down would
    // otherwise take its own rate a step lower at every asking).
    static std::uint32_t RateToAsk(const Bridge& bridge, std::uint32_t given);
    // The first exchange of a bridge just opened: pending input read away, then 0x11.
    std::int32_t CancelAtOpen(Bridge& bridge);
    Handle FailOpen(std::int32_t error, platform::Reason reason);
    // Tells `reason` through the observer when `told` is not yet set, and sets it.
    void TellOnce(bool& told, const platform::Reason& reason);

    hid::HidBus& bus_;
    std::unique_ptr<Bridge> bridge_;
    Handle handle_ = InvalidHandle;
    Handle nextHandle_ = 1;
    std::int32_t lastOpenError_;
    // The last key-parameter write of this process: the values found and the ones written.
    // Finding the same old values again means the write did not stick; it is not repeated,
    // so a part that does not keep them cannot wear its memory at every connection.
    struct KeyParameterWrite {
        protocol::UsbKeyParameters found;
        protocol::UsbKeyParameters written;
    };
    std::optional<KeyParameterWrite> lastKeyWrite_;

    // Told-once marks of the reasons that are not about opening (touched under the bus lock).
    bool toldEchoDiffers_ = false;
    bool toldUnusable_ = false;
    bool toldKeyLines_ = false;
    const std::uint16_t keyLines_;

    mutable std::mutex failureLock_;
    std::string lastOpenFailure_;
    std::string lastToldFailure_;
    ReasonObserver reasonObserver_;
};

}  // namespace mcp2210
