#pragma once

#include "bus/BridgeLibrary.h"
#include "bus/TransferObserver.h"

// A bridge library that forwards every call to another one and tells one or two observers
// (the SPI log, the expected display) of each Transfer: the chip-select mask, the bytes sent
// and the bytes received (none when the transfer failed, with its result), of each open
// that worked and of each loss of the connection the channel reports. The program clock is
// read once for each of these and the same reading given to both observers. Adds no lock:
// calls reach the inner library as they come, under the caller's bus lock; the observers
// have their own.
class LoggingBridge final : public BridgeLibrary {
  public:
    // `inner` and the observers outlive the decorator; `second` may be null.
    LoggingBridge(BridgeLibrary& inner, TransferObserver& first,
                  TransferObserver* second = nullptr);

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
    void ConnectionLost() override;

  private:
    BridgeLibrary& inner_;
    TransferObserver& first_;
    TransferObserver* second_;
};
