#include "mcp2210/Mcp2210Library.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "mcp2210/Errors.h"
#include "mcp2210/TransferLoop.h"

namespace mcp2210 {
namespace {

constexpr std::uint32_t MaxTransactionBytes = 65535;
constexpr std::uint32_t MaxDelaySteps = 65535;
constexpr std::uint32_t UsPerDelayStep = 100;
constexpr std::uint8_t RemoteWakeUpOption = 0x20;

// Microseconds to the bridge's 100 us steps, rounded up so a delay is never shorter than
// asked for.
std::uint16_t DelaySteps(std::uint32_t us) {
    const std::uint32_t steps = us / UsPerDelayStep + (us % UsPerDelayStep != 0 ? 1 : 0);
    return static_cast<std::uint16_t>(std::min(steps, MaxDelaySteps));
}

std::uint8_t CurrentUnits(std::uint16_t currentMa) {
    const std::uint32_t units = (currentMa + 1u) / 2u;  // round up: never ask for less
    return static_cast<std::uint8_t>(
        std::min<std::uint32_t>(units, Mcp2210Library::MaxCurrentUnits));
}

std::string DefaultOpenFailure(std::uint16_t vid, std::uint16_t pid, std::int32_t index) {
    char text[96];
    std::snprintf(text, sizeof text, "no bridge %04x:%04x at index %d could be opened", vid, pid,
                  static_cast<int>(index));
    return text;
}

}  // namespace

Mcp2210Library::Bridge::Bridge(std::unique_ptr<hid::HidDevice> device, std::uint16_t vid,
                               std::uint16_t pid)
    : channel(std::move(device)), vendorId(vid), productId(pid) {}

Mcp2210Library::Mcp2210Library(hid::HidBus& bus) : bus_(bus), lastOpenError_(NotOpened) {}

Mcp2210Library::~Mcp2210Library() = default;

std::int32_t Mcp2210Library::CountBridges(std::uint16_t vendorId, std::uint16_t productId) {
    // A scan of the bus is slow and runs at every poll of the monitor; while the open bridge
    // is still there it answers for itself.
    if (bridge_ && bridge_->vendorId == vendorId && bridge_->productId == productId &&
        bridge_->channel.Alive()) {
        return 1;
    }
    return bus_.Count(vendorId, productId);
}

BridgeLibrary::Handle Mcp2210Library::OpenByIndex(std::uint16_t vendorId, std::uint16_t productId,
                                                  std::int32_t index, void* /*serialOut*/,
                                                  void* /*infoOut*/) {
    // The new handle replaces the old one whatever happens, so the old device closes first.
    bridge_.reset();
    handle_ = InvalidHandle;
    if (index < 0) {
        return FailOpen(InvalidArgument, DefaultOpenFailure(vendorId, productId, index));
    }
    std::string whyNot;
    std::unique_ptr<hid::HidDevice> device = bus_.Open(vendorId, productId, index, &whyNot);
    if (!device) {
        return FailOpen(NoSuchDevice,
                        whyNot.empty() ? DefaultOpenFailure(vendorId, productId, index) : whyNot);
    }
    auto bridge = std::make_unique<Bridge>(std::move(device), vendorId, productId);
    // A transfer the last user of the bridge left half-done blocks the SPI engine.
    protocol::Report response{};
    const std::int32_t cancelled =
        bridge->channel.Command(protocol::EncodeCancelSpiTransfer(), response);
    if (cancelled != Ok) {
        return FailOpen(cancelled, "the bridge opened but did not answer (error " +
                                       std::to_string(cancelled) + "); replug it");
    }
    bridge->status = protocol::DecodeChipStatus(response);
    bridge_ = std::move(bridge);
    handle_ = nextHandle_++;
    lastOpenError_ = Ok;
    std::lock_guard<std::mutex> lock(failureLock_);
    lastOpenFailure_.clear();
    lastToldFailure_.clear();
    return handle_;
}

BridgeLibrary::Handle Mcp2210Library::FailOpen(std::int32_t error, std::string reason) {
    lastOpenError_ = error;
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard<std::mutex> lock(failureLock_);
        lastOpenFailure_ = reason;
        if (reason != lastToldFailure_) {
            lastToldFailure_ = reason;
            observer = failureObserver_;
        }
    }
    if (observer) {
        observer(reason);
    }
    return InvalidHandle;
}

std::int32_t Mcp2210Library::LastOpenError() {
    return lastOpenError_;
}

std::string Mcp2210Library::LastOpenFailure() const {
    std::lock_guard<std::mutex> lock(failureLock_);
    return lastOpenFailure_;
}

void Mcp2210Library::SetOpenFailureObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard<std::mutex> lock(failureLock_);
    failureObserver_ = std::move(observer);
}

Mcp2210Library::Bridge* Mcp2210Library::Ready(Handle handle, std::int32_t& result) {
    if (!bridge_ || handle != handle_ || handle == InvalidHandle) {
        result = UnknownHandle;
        return nullptr;
    }
    if (bridge_->channel.Gone()) {
        result = DeviceGone;
        return nullptr;
    }
    if (bridge_->engineUncertain) {
        protocol::Report response{};
        result = bridge_->channel.Command(protocol::EncodeCancelSpiTransfer(), response);
        if (result != Ok) {
            return nullptr;
        }
        bridge_->status = protocol::DecodeChipStatus(response);
        bridge_->engineUncertain = false;
    }
    result = Ok;
    return bridge_.get();
}

std::int32_t Mcp2210Library::WriteUsbKeyParameters(Handle handle, std::uint16_t vendorId,
                                                   std::uint16_t productId,
                                                   std::uint8_t powerOption,
                                                   std::uint8_t remoteWakeUp,
                                                   std::uint16_t currentMa) {
    std::int32_t result = Ok;
    Bridge* bridge = Ready(handle, result);
    if (!bridge) {
        return result;
    }
    const protocol::UsbKeyParameters wanted{
        vendorId, productId,
        static_cast<std::uint8_t>(powerOption | (remoteWakeUp != 0 ? RemoteWakeUpOption : 0)),
        CurrentUnits(currentMa)};
    protocol::Report response{};
    result = bridge->channel.Command(protocol::EncodeReadUsbKeyParameters(), response);
    if (result != Ok) {
        return result;
    }
    if (response[2] != protocol::UsbKeyParametersSub) {
        return BadResponse;
    }
    // Non-volatile memory wears with every write: write only what differs, and never the
    // same change twice.
    const protocol::UsbKeyParameters stored = protocol::DecodeUsbKeyParameters(response);
    if (stored == wanted) {
        return Ok;
    }
    if (lastKeyWrite_ && lastKeyWrite_->found == stored && lastKeyWrite_->written == wanted) {
        return NotRetained;
    }
    result = bridge->channel.Command(protocol::EncodeWriteUsbKeyParameters(wanted), response);
    if (result == Ok) {
        lastKeyWrite_ = KeyParameterWrite{stored, wanted};
    }
    return result;
}

std::int32_t Mcp2210Library::WritePinConfiguration(
    Handle handle, std::uint8_t /*selector*/, const std::uint8_t* pinRoles,
    std::uint32_t defaultOutput, std::uint32_t defaultDirection, std::uint8_t remoteWakeUp,
    std::uint8_t interruptMode, std::uint8_t noBusRelease) {
    // The settings go to the current settings only (whatever the selector), so the board
    // works at once and the non-volatile memory is never written.
    std::int32_t result = Ok;
    Bridge* bridge = Ready(handle, result);
    if (!bridge) {
        return result;
    }
    if (pinRoles == nullptr || interruptMode > 7) {
        return InvalidArgument;
    }
    protocol::ChipSettings settings;
    std::copy_n(pinRoles, settings.pinRoles.size(), settings.pinRoles.begin());
    if (std::any_of(settings.pinRoles.begin(), settings.pinRoles.end(),
                    [](std::uint8_t role) { return role > 2; })) {
        return InvalidArgument;
    }
    settings.defaultOutput = static_cast<std::uint16_t>(defaultOutput & protocol::PinMask);
    settings.defaultDirection = static_cast<std::uint16_t>(defaultDirection & protocol::PinMask);
    settings.remoteWakeUp = remoteWakeUp != 0;
    settings.interruptMode = interruptMode;
    settings.noBusRelease = noBusRelease != 0;
    protocol::Report response{};
    return bridge->channel.Command(protocol::EncodeSetChipSettings(settings), response);
}

std::int32_t Mcp2210Library::WritePinDirections(Handle handle, std::uint32_t directions) {
    std::int32_t result = Ok;
    Bridge* bridge = Ready(handle, result);
    if (!bridge) {
        return result;
    }
    protocol::Report response{};
    return bridge->channel.Command(
        protocol::EncodeSetGpioDirections(static_cast<std::uint16_t>(directions)), response);
}

std::int32_t Mcp2210Library::ApplySpiSettings(Bridge& bridge, const protocol::SpiSettings& wanted) {
    protocol::Report response{};
    const std::int32_t result =
        bridge.channel.Command(protocol::EncodeSetSpiSettings(wanted), response);
    if (result != Ok) {
        bridge.applied.reset();  // unknown now: the next transfer sends its settings again
        return result;
    }
    bridge.applied = protocol::DecodeSpiSettings(response);
    bridge.requestedRate = wanted.bitRate;
    return Ok;
}

std::int32_t Mcp2210Library::WriteSpiSettings(
    Handle handle, std::uint8_t /*selector*/, std::uint32_t* bitRate, std::uint32_t* idleCs,
    std::uint32_t* activeCs, std::uint32_t* csToDataDelayUs, std::uint32_t* dataToCsDelayUs,
    std::uint32_t* betweenBytesDelayUs, std::uint32_t* bytesPerTransaction, std::uint8_t* spiMode) {
    // Both selectors set the current settings: nothing here wears the non-volatile memory.
    std::int32_t result = Ok;
    Bridge* bridge = Ready(handle, result);
    if (!bridge) {
        return result;
    }
    if (!bitRate || !idleCs || !activeCs || !csToDataDelayUs || !dataToCsDelayUs ||
        !betweenBytesDelayUs || !bytesPerTransaction || !spiMode || *spiMode > 3) {
        return InvalidArgument;
    }
    protocol::SpiSettings wanted;
    wanted.bitRate = *bitRate;
    wanted.idleCs = static_cast<std::uint16_t>(*idleCs & protocol::PinMask);
    wanted.activeCs = static_cast<std::uint16_t>(*activeCs & protocol::PinMask);
    wanted.csToDataDelay = DelaySteps(*csToDataDelayUs);
    wanted.dataToCsDelay = DelaySteps(*dataToCsDelayUs);
    wanted.betweenBytesDelay = DelaySteps(*betweenBytesDelayUs);
    // The bridge takes 1 to 65535 bytes a transaction; 0 (nothing transferred yet) would
    // make it refuse the whole setting, bit rate included.
    wanted.bytesPerTransaction = static_cast<std::uint16_t>(
        std::clamp<std::uint32_t>(*bytesPerTransaction, 1, MaxTransactionBytes));
    wanted.spiMode = *spiMode;
    result = ApplySpiSettings(*bridge, wanted);
    if (result != Ok) {
        return result;
    }
    const protocol::SpiSettings& applied = *bridge->applied;
    bridge->base = applied;
    *bitRate = applied.bitRate;
    *idleCs = applied.idleCs;
    *activeCs = applied.activeCs;
    *csToDataDelayUs = applied.csToDataDelay * UsPerDelayStep;
    *dataToCsDelayUs = applied.dataToCsDelay * UsPerDelayStep;
    *betweenBytesDelayUs = applied.betweenBytesDelay * UsPerDelayStep;
    *bytesPerTransaction = applied.bytesPerTransaction;
    *spiMode = applied.spiMode;
    return Ok;
}

std::int32_t Mcp2210Library::ReadSpiStatus(Handle handle, std::uint8_t* busReleaseStatus,
                                           std::uint8_t* busOwner, std::uint8_t* ready) {
    // Transfers finish inside Transfer, so no transfer is under way between calls: the
    // answer comes from what the bridge last said, without a round trip.
    std::int32_t result = Ok;
    Bridge* bridge = Ready(handle, result);
    if (!bridge) {
        return result;
    }
    if (!bridge->channel.Alive()) {
        return DeviceGone;
    }
    if (!busReleaseStatus || !busOwner || !ready) {
        return InvalidArgument;
    }
    *busReleaseStatus = bridge->status.busReleaseStatus;
    *busOwner = bridge->status.busOwner;
    *ready = 0;
    return Ok;
}

bool Mcp2210Library::SettingsCurrent(const Bridge& bridge,
                                     const protocol::SpiSettings& wanted) const {
    if (!bridge.applied) {
        return false;
    }
    // A caller may pass back the applied rate or keep asking for the one it wanted.
    const bool rateCurrent =
        wanted.bitRate == bridge.applied->bitRate || wanted.bitRate == bridge.requestedRate;
    protocol::SpiSettings probe = wanted;
    probe.bitRate = bridge.applied->bitRate;
    return rateCurrent && probe == *bridge.applied;
}

std::int32_t Mcp2210Library::Transfer(Handle handle, const std::uint8_t* tx, std::uint8_t* rx,
                                      std::uint32_t* bitRate, std::uint32_t* count,
                                      std::uint32_t csMask) {
    std::int32_t result = Ok;
    Bridge* bridge = Ready(handle, result);
    if (!bridge) {
        return result;
    }
    if (!tx || !rx || !bitRate || !count || *count > MaxTransactionBytes) {
        return InvalidArgument;
    }
    if (*count == 0) {
        return Ok;  // nothing to clock out
    }
    // Chip selects are active low: the selected pins drop, every other pin keeps its idle
    // level. Chip select stays active for the whole transfer.
    protocol::SpiSettings wanted = bridge->base;
    wanted.bitRate = *bitRate;
    wanted.activeCs = static_cast<std::uint16_t>(bridge->base.idleCs & ~csMask & protocol::PinMask);
    wanted.bytesPerTransaction = static_cast<std::uint16_t>(*count);
    if (!SettingsCurrent(*bridge, wanted)) {
        result = ApplySpiSettings(*bridge, wanted);
        if (result != Ok) {
            return result;
        }
        if (bridge->applied->bytesPerTransaction != wanted.bytesPerTransaction ||
            bridge->applied->activeCs != wanted.activeCs) {
            bridge->applied.reset();
            return BadResponse;  // the transfer would be framed wrongly
        }
    }
    result = RunTransfer(bridge->channel, tx, rx, *count, WireTimeUs(*bridge->applied, *count));
    if (result != Ok) {
        bridge->engineUncertain = !bridge->channel.Gone();
        return result;
    }
    *bitRate = bridge->applied->bitRate;
    return Ok;
}

std::int32_t Mcp2210Library::ReadPinValues(Handle handle, std::uint32_t* pins) {
    std::int32_t result = Ok;
    Bridge* bridge = Ready(handle, result);
    if (!bridge) {
        return result;
    }
    if (!pins) {
        return InvalidArgument;
    }
    protocol::Report response{};
    result = bridge->channel.Command(protocol::EncodeGetGpioValues(), response);
    if (result == Ok) {
        *pins = protocol::DecodePinWord(response);
    }
    return result;
}

}  // namespace mcp2210
