/*
 * Forwards bridge calls to an inner library and turns three of them into timed notices for the
 * observers. An open is reported when its error code is read back as 0, a transfer after the inner
 * call returns, and a loss before the inner library hears of it. Settings, status and pin calls
 * pass straight through and leave no notice. Results go back to the caller unchanged, and the
 * first observer is told before the second, on the calling thread.
 */
#include "bus/LoggingBridge.h"

#include <algorithm>

#include "platform/Clock.h"

LoggingBridge::LoggingBridge(BridgeLibrary& inner, TransferObserver& first,
                             TransferObserver* second)
    : inner_(inner), first_(first), second_(second) {}

std::int32_t LoggingBridge::CountBridges(std::uint16_t vendorId, std::uint16_t productId) {
    return inner_.CountBridges(vendorId, productId);
}

// Nothing is reported here, because the handle does not tell whether the open worked;
// LastOpenError does.
BridgeLibrary::Handle LoggingBridge::OpenByIndex(std::uint16_t vendorId, std::uint16_t productId,
                                                 std::int32_t index, void* serialOut,
                                                 void* infoOut) {
    return inner_.OpenByIndex(vendorId, productId, index, serialOut, infoOut);
}

// Each call that yields 0 sends another BridgeOpened, so it must be asked once per open for the
// observers to count opens correctly.
std::int32_t LoggingBridge::LastOpenError() {
    const std::int32_t error = inner_.LastOpenError();
    if (error == 0) {
        const std::int64_t nowMs = platform::CurrentClock().NowMs();
        first_.BridgeOpened(nowMs);
        if (second_ != nullptr) {
            second_->BridgeOpened(nowMs);
        }
    }
    return error;
}

std::int32_t LoggingBridge::WriteUsbKeyParameters(Handle handle, std::uint16_t vendorId,
                                                  std::uint16_t productId, std::uint8_t powerOption,
                                                  std::uint8_t remoteWakeUp,
                                                  std::uint16_t currentMa) {
    return inner_.WriteUsbKeyParameters(handle, vendorId, productId, powerOption, remoteWakeUp,
                                        currentMa);
}

std::int32_t LoggingBridge::WritePinConfiguration(
    Handle handle, std::uint8_t selector, const std::uint8_t* pinRoles, std::uint32_t defaultOutput,
    std::uint32_t defaultDirection, std::uint8_t remoteWakeUp, std::uint8_t interruptMode,
    std::uint8_t noBusRelease) {
    return inner_.WritePinConfiguration(handle, selector, pinRoles, defaultOutput, defaultDirection,
                                        remoteWakeUp, interruptMode, noBusRelease);
}

std::int32_t LoggingBridge::WritePinDirections(Handle handle, std::uint32_t directions) {
    return inner_.WritePinDirections(handle, directions);
}

// The pointers are handed on as they are, so the values the inner library applied land directly in
// the caller's variables.
std::int32_t LoggingBridge::WriteSpiSettings(
    Handle handle, std::uint8_t selector, std::uint32_t* bitRate, std::uint32_t* idleCs,
    std::uint32_t* activeCs, std::uint32_t* csToDataDelayUs, std::uint32_t* dataToCsDelayUs,
    std::uint32_t* betweenBytesDelayUs, std::uint32_t* bytesPerTransaction, std::uint8_t* spiMode) {
    return inner_.WriteSpiSettings(handle, selector, bitRate, idleCs, activeCs, csToDataDelayUs,
                                   dataToCsDelayUs, betweenBytesDelayUs, bytesPerTransaction,
                                   spiMode);
}

std::int32_t LoggingBridge::ReadSpiStatus(Handle handle, std::uint8_t* busReleaseStatus,
                                          std::uint8_t* busOwner, std::uint8_t* ready) {
    return inner_.ReadSpiStatus(handle, busReleaseStatus, busOwner, ready);
}

std::int32_t LoggingBridge::Transfer(Handle handle, const std::uint8_t* tx, std::uint8_t* rx,
                                     std::uint32_t* bitRate, std::uint32_t* count,
                                     std::uint32_t csMask) {
    // The inner call may overwrite *count, so the number asked for is saved first. With 2 bytes
    // asked and *count coming back as 4, received is 2; coming back as 1, it is 1.
    const std::uint32_t asked = count != nullptr ? *count : 0;
    const std::int32_t result = inner_.Transfer(handle, tx, rx, bitRate, count, csMask);
    // Received bytes count only when the transfer worked, and never more than were sent
    // (the receive buffer is sized for those).
    const std::uint32_t received =
        result == 0 && count != nullptr && rx != nullptr ? std::min(*count, asked) : 0;
    // A null tx is reported with length 0, so an observer is never given a length without a buffer
    // behind it.
    const std::size_t sent = tx != nullptr ? asked : 0;
    // Read after the inner call, so the time marks the end of the transfer, not its start.
    const std::int64_t nowMs = platform::CurrentClock().NowMs();
    // Failed transfers are reported too, with their result and no received bytes.
    first_.TransferDone(nowMs, csMask, tx, sent, rx, received, result);
    if (second_ != nullptr) {
        second_->TransferDone(nowMs, csMask, tx, sent, rx, received, result);
    }
    return result;
}

std::int32_t LoggingBridge::ReadPinValues(Handle handle, std::uint32_t* pins) {
    return inner_.ReadPinValues(handle, pins);
}

void LoggingBridge::ConnectionLost() {
    const std::int64_t nowMs = platform::CurrentClock().NowMs();
    first_.ConnectionLost(nowMs);
    if (second_ != nullptr) {
        second_->ConnectionLost(nowMs);
    }
    inner_.ConnectionLost();
}
