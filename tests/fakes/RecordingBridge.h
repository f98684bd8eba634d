#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/BridgeLibrary.h"

// A bridge library that records every call and answers as a test scripts it. Thread-safe, so
// monitor and runner tests can inspect it while threads use it.
class RecordingBridge final : public BridgeLibrary {
  public:
    enum class Call {
        CountBridges,
        OpenByIndex,
        LastOpenError,
        WriteUsbKeyParameters,
        WritePinConfiguration,
        WritePinDirections,
        WriteSpiSettings,
        ReadSpiStatus,
        Transfer,
        ReadPinValues,
    };

    struct Record {
        Call call;
        Handle handle = 0;
        std::uint8_t selector = 0;
        std::vector<std::uint32_t> args;  // values passed (or pointed to), in order
        std::vector<std::uint8_t> tx;     // Transfer: bytes sent
        std::uint32_t csMask = 0;         // Transfer: chip-select mask
    };

    // --- script ---
    std::int32_t count = 1;
    Handle openHandle = 7;
    std::int32_t openError = 0;
    std::int32_t statusResult = 0;
    std::deque<std::uint8_t> readyValues;      // next values of the ready byte; 0 when empty
    std::deque<std::int32_t> transferResults;  // next Transfer results; 0 when empty
    std::int32_t pinResult = 0;
    std::uint32_t pinWord = 0x14;
    // Bytes received for a transfer; default: byte i received = ~tx[i].
    std::function<std::uint8_t(const std::vector<std::uint8_t>& tx, std::size_t i)> rxByte;
    // When set, this call throws std::runtime_error.
    std::optional<Call> throwOn;
    // When set, Transfer writes this value back into *count.
    std::optional<std::uint32_t> reportedCount;
    // Called at the start of every call (tests use it to act at a chosen moment).
    std::function<void(Call)> onCall;

    // --- inspection ---
    std::vector<Record> Records() const;
    std::vector<Record> Transfers() const;
    std::vector<Call> Calls() const;
    std::size_t CountOf(Call call) const;
    void ClearRecords();
    // Every command sent, as (chip select, address, data).
    struct Command {
        std::uint32_t cs;
        std::uint8_t address;
        std::uint8_t data;
        bool operator==(const Command&) const = default;
    };
    std::vector<Command> Commands() const;

    // --- BridgeLibrary ---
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
    // Counted apart from the calls: it is no call of the bridge.
    void ConnectionLost() override { lossesTold.fetch_add(1); }
    std::atomic<int> lossesTold{0};

    // Guards the script fields when a test changes them while threads run.
    mutable std::recursive_mutex mutex;

  private:
    void Begin(Call call);
    std::vector<Record> records_;
};
