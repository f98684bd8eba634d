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

std::string Hex3(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03x", value);
    return text;
}

// The settings in words for the user: rate, chip-select words, delays in 100 us steps,
// bytes per transaction, mode.
platform::Reason Describe(const protocol::SpiSettings& s) {
    const std::string delays = std::to_string(s.csToDataDelay) + "/" +
                               std::to_string(s.dataToCsDelay) + "/" +
                               std::to_string(s.betweenBytesDelay);
    return platform::Reason::Of(
        "%1 bit/s, idle chip selects %2, active %3, delays %4 x 100 us, %5 bytes per "
        "transaction, mode %6",
        "%1 位/秒，空闲片选 %2，有效片选 %3，延时 %4 ×100 微秒，每次传输 %5 字节，模式 %6",
        {std::to_string(s.bitRate), Hex3(s.idleCs), Hex3(s.activeCs), delays,
         std::to_string(s.bytesPerTransaction), std::to_string(s.spiMode)});
}

platform::Reason DefaultOpenFailure(std::uint16_t vid, std::uint16_t pid, std::int32_t index) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", vid, pid);
    return platform::Reason::Of("no bridge %1 at index %2 could be opened",
                                "序号为%2的接口板%1无法打开", {ids, std::to_string(index)});
}

}  // namespace

Mcp2210Library::Bridge::Bridge(std::unique_ptr<hid::HidDevice> device, std::uint16_t vid,
                               std::uint16_t pid)
    : channel(std::move(device)), vendorId(vid), productId(pid) {}

Mcp2210Library::Mcp2210Library(hid::HidBus& bus, const board::BoardWiring& wiring)
    : bus_(bus), lastOpenError_(NotOpened), keyLines_(wiring.KeyLines()) {}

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
    platform::Reason whyNot;
    std::unique_ptr<hid::HidDevice> device =
        bus_.OpenWithReason(vendorId, productId, index, &whyNot);
    if (!device) {
        return FailOpen(NoSuchDevice,
                        whyNot.empty() ? DefaultOpenFailure(vendorId, productId, index) : whyNot);
    }
    auto bridge = std::make_unique<Bridge>(std::move(device), vendorId, productId);
    bridge->channel.StartCall();
    const std::int32_t cancelled = CancelAtOpen(*bridge);
    if (cancelled != Ok) {
        return FailOpen(cancelled,
                        platform::Reason::Of("the bridge opened but did not answer (error %1); "
                                             "replug it",
                                             "接口板已打开但没有应答（错误%1）；请重新插上它",
                                             {std::to_string(cancelled)}));
    }
    bridge_ = std::move(bridge);
    handle_ = nextHandle_++;
    lastOpenError_ = Ok;
    ReasonObserver observer;
    {
        std::lock_guard<std::mutex> lock(failureLock_);
        lastOpenFailure_.clear();
        // The failure told last no longer holds: an empty reason says so.
        if (!lastToldFailure_.empty()) {
            observer = reasonObserver_;
        }
        lastToldFailure_.clear();
    }
    if (observer) {
        observer(platform::Reason());
    }
    return handle_;
}

std::int32_t Mcp2210Library::CancelAtOpen(Bridge& bridge) {
    // Whether a bridge keeps an answer its last user left unread across a close and an open
    // is unverified: what is already waiting is read away (without waiting), and an answer
    // that arrives just after that shows as a wrong echo to the cancel, which is then sent
    // once more (the channel reads away what came first).
    std::int32_t result = bridge.channel.ReadAwayPendingInput();
    if (result != Ok) {
        return result;
    }
    // A transfer the last user of the bridge left half-done blocks the SPI engine.
    protocol::Report response{};
    result = bridge.channel.Command(protocol::EncodeCancelSpiTransfer(), response);
    if (result == WrongEcho) {
        result = bridge.channel.Command(protocol::EncodeCancelSpiTransfer(), response);
    }
    if (result == Ok) {
        bridge.status = protocol::DecodeChipStatus(response);
    }
    return result;
}

BridgeLibrary::Handle Mcp2210Library::FailOpen(std::int32_t error, platform::Reason reason) {
    lastOpenError_ = error;
    ReasonObserver observer;
    {
        std::lock_guard<std::mutex> lock(failureLock_);
        lastOpenFailure_ = reason.English();
        if (reason != lastToldFailure_) {
            lastToldFailure_ = reason;
            observer = reasonObserver_;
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

void Mcp2210Library::SetReasonObserver(ReasonObserver observer) {
    std::lock_guard<std::mutex> lock(failureLock_);
    reasonObserver_ = std::move(observer);
}

void Mcp2210Library::TellOnce(bool& told, const platform::Reason& reason) {
    if (told) {
        return;
    }
    told = true;
    ReasonObserver observer;
    {
        std::lock_guard<std::mutex> lock(failureLock_);
        observer = reasonObserver_;
    }
    if (observer) {
        observer(reason);
    }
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
    bridge_->channel.StartCall();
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
    // The power option's don't-care bits take no part: a part may return anything there.
    const protocol::UsbKeyParameters stored = protocol::DecodeUsbKeyParameters(response);
    if (protocol::SameKeyParameters(stored, wanted)) {
        return Ok;
    }
    if (lastKeyWrite_ && protocol::SameKeyParameters(lastKeyWrite_->found, stored) &&
        lastKeyWrite_->written == wanted) {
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
    result = bridge->channel.Command(
        protocol::EncodeSetGpioDirections(static_cast<std::uint16_t>(directions)), response);
    if (result != Ok) {
        return result;
    }
    // 1 means input (an independent driver's author found it on a real board); the key lines
    // must come out as inputs or no key is ever seen, so the bridge is asked all the same.
    const std::uint16_t wantedInputs = static_cast<std::uint16_t>(directions & keyLines_);
    if (wantedInputs == 0) {
        return Ok;
    }
    result = bridge->channel.Command(protocol::EncodeGetGpioDirections(), response);
    if (result != Ok) {
        return result;
    }
    const std::uint16_t held = protocol::DecodePinWord(response);
    if ((held & wantedInputs) == wantedInputs) {
        toldKeyLines_ = false;
        return Ok;
    }
    TellOnce(toldKeyLines_,
             platform::Reason::Of("the bridge did not make its key lines %1 inputs (directions "
                                  "read back %2, asked %3): keys will not be seen",
                                  "接口板没有把按键线%1设为输入（读回的方向为%2，要求的为%3）："
                                  "按键将无法读到",
                                  {protocol::PinNames(keyLines_), Hex3(held),
                                   Hex3(directions & protocol::PinMask)}));
    return Ok;
}

bool Mcp2210Library::Usable(const protocol::SpiSettings& held,
                            const protocol::SpiSettings& wanted) {
    if (held.bitRate < MinBitRate || held.bitRate > MaxBitRate) {
        return false;
    }
    // A rate asked for outside the bridge's range comes back at its nearer end.
    const std::uint64_t asked = std::clamp(wanted.bitRate, MinBitRate, MaxBitRate);
    const std::uint64_t off = held.bitRate > asked ? held.bitRate - asked : asked - held.bitRate;
    return off * 100 <= asked * RateTolerancePercent &&
           held.csToDataDelay == wanted.csToDataDelay &&
           held.dataToCsDelay == wanted.dataToCsDelay &&
           held.betweenBytesDelay == wanted.betweenBytesDelay;
}

std::int32_t Mcp2210Library::HeldSpiSettings(Bridge& bridge, const protocol::SpiSettings& wanted,
                                             const protocol::SpiSettings& echo,
                                             protocol::SpiSettings& held) {
    // What the answer to 0x40 holds is not documented: the applied settings, the request, or
    // (a fault) the settings from before. An answer that differs from the request in its rate
    // alone, and soundly, holds the applied settings, and says so for this bridge; one equal
    // to the request proves nothing unless the bridge has shown that, since a bridge that
    // repeats the request leaves the applied rate to 0x41. Anything else: what the bridge
    // holds decides. A real board shows which (the board check prints the answer's kind).
    protocol::SpiSettings request = echo;
    request.bitRate = wanted.bitRate;
    const bool rounded = echo.bitRate != wanted.bitRate;
    if (request == wanted && Usable(echo, wanted) && (rounded || bridge.answersApplied)) {
        bridge.answersApplied = true;
        held = echo;
        return Ok;
    }
    protocol::Report response{};
    const std::int32_t result = bridge.channel.Command(protocol::EncodeGetSpiSettings(), response);
    if (result != Ok) {
        return result;
    }
    if (response[2] != protocol::SpiSettingsSize) {
        return BadResponse;
    }
    held = protocol::DecodeSpiSettings(response);
    // An answer that repeats the request is one of the two kinds a bridge may give.
    if (held != echo && echo != wanted) {
        TellOnce(toldEchoDiffers_,
                 platform::Reason::Of("the bridge answered its SPI settings with %1 but holds "
                                      "%2; the driver goes by what it holds",
                                      "接口板对SPI设置的应答为%1，实际保存的却是%2；驱动程序以"
                                      "保存的设置为准",
                                      {Describe(echo), Describe(held)}));
    }
    return Ok;
}

std::int32_t Mcp2210Library::ApplySpiSettings(Bridge& bridge, const protocol::SpiSettings& wanted) {
    bridge.applied.reset();  // unknown until the bridge says: a failure sends them again
    protocol::Report response{};
    std::int32_t result = bridge.channel.Command(protocol::EncodeSetSpiSettings(wanted), response);
    if (result != Ok) {
        return result;
    }
    protocol::SpiSettings held;
    result = HeldSpiSettings(bridge, wanted, protocol::DecodeSpiSettings(response), held);
    if (result != Ok) {
        return result;
    }
    // Every wait of a transfer is computed from these: a bridge that reports 1 bit/s or the
    // longest delays would hold the bus for minutes.
    if (!Usable(held, wanted)) {
        TellOnce(toldUnusable_,
                 platform::Reason::Of("the bridge applied SPI settings the program cannot work "
                                      "with (%1; asked %2): the board is not used",
                                      "接口板采用了程序无法使用的SPI设置（%1；要求的是%2）："
                                      "不使用这块接口板",
                                      {Describe(held), Describe(wanted)}));
        return UnusableSettings;
    }
    toldUnusable_ = false;
    bridge.applied = held;
    bridge.requestedRate = wanted.bitRate;
    bridge.appliedRate = held.bitRate;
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
    wanted.bitRate = RateToAsk(*bridge, *bitRate);
    wanted.idleCs = static_cast<std::uint16_t>(*idleCs & protocol::PinMask);
    wanted.activeCs = static_cast<std::uint16_t>(*activeCs & protocol::PinMask);
    wanted.csToDataDelay = DelaySteps(*csToDataDelayUs);
    wanted.dataToCsDelay = DelaySteps(*dataToCsDelayUs);
    wanted.betweenBytesDelay = DelaySteps(*betweenBytesDelayUs);
    // The bridge takes 1 to 65535 bytes a transaction. What it makes of 0 (nothing
    // transferred yet) is unverified: it may take it as 1 or refuse the whole setting, bit
    // rate included, so 0 is never sent.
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
    // Polled before and after every transfer: after it, the device that has just answered
    // the transfer is not looked up in the system again. One gone since fails its next
    // exchange by itself, and the poll before the next transfer looks.
    const bool justAnswered = bridge->transferEndedAt == bridge->channel.Exchanges();
    bridge->transferEndedAt.reset();
    if (!justAnswered && !bridge->channel.Alive()) {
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

std::uint32_t Mcp2210Library::RateToAsk(const Bridge& bridge, std::uint32_t given) {
    return bridge.appliedRate != 0 && given == bridge.appliedRate ? bridge.requestedRate : given;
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
    wanted.bitRate = RateToAsk(*bridge, *bitRate);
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
    const protocol::SpiSettings& applied = *bridge->applied;
    result = RunTransfer(bridge->channel, tx, rx, *count, WireWaitUs(applied, *count),
                         WireTimeUs(applied, *count) + TransferMarginUs);
    if (result != Ok) {
        bridge->engineUncertain = !bridge->channel.Gone();
        return result;
    }
    *bitRate = bridge->applied->bitRate;
    bridge->transferEndedAt = bridge->channel.Exchanges();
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
