/*
 * Forwards bridge calls to another library unchanged and adds one to a shared counter when a call
 * returns a non-zero status. The calls that return a status go through one private helper, which
 * hands the result back untouched, so the caller behaves as if nothing stood between. Counting
 * bridges and opening one bypass the helper. A reader takes the counter before and after an
 * action, and a difference tells that something failed in between.
 */
#pragma once

#include <atomic>
#include <cstdint>

#include "bus/BridgeLibrary.h"

namespace stress {

// The bridge library between the SPI channel and the driver, passing every call on and
// counting the calls that failed: each is a failure the program learnt of (a status poll,
// transfer or pin read that fails clears the connection flag). Thread-safe to read.
class FailureCount final : public BridgeLibrary {
  public:
    // The library is borrowed, not owned, and must outlive this object.
    explicit FailureCount(BridgeLibrary& library) : library_(library) {}

    // The count is never reset, so only the difference between two readings says anything about
    // one action.
    std::uint64_t Failures() const { return failures_.load(); }

    // Not counted, since a non-zero result here is a number of bridges and not an error.
    std::int32_t CountBridges(std::uint16_t vendorId, std::uint16_t productId) override {
        return library_.CountBridges(vendorId, productId);
    }
    // Returns a handle and no status, so a failed open enters the count only when the caller asks
    // for LastOpenError.
    Handle OpenByIndex(std::uint16_t vendorId, std::uint16_t productId, std::int32_t index,
                       void* serialOut, void* infoOut) override {
        return library_.OpenByIndex(vendorId, productId, index, serialOut, infoOut);
    }
    // Counts per question, not per open: asking twice while the library still reports the same
    // error adds two.
    std::int32_t LastOpenError() override { return Count(library_.LastOpenError()); }
    std::int32_t WriteUsbKeyParameters(Handle handle, std::uint16_t vendorId,
                                       std::uint16_t productId, std::uint8_t powerOption,
                                       std::uint8_t remoteWakeUp,
                                       std::uint16_t currentMa) override {
        return Count(library_.WriteUsbKeyParameters(handle, vendorId, productId, powerOption,
                                                    remoteWakeUp, currentMa));
    }
    std::int32_t WritePinConfiguration(Handle handle, std::uint8_t selector,
                                       const std::uint8_t* pinRoles, std::uint32_t defaultOutput,
                                       std::uint32_t defaultDirection, std::uint8_t remoteWakeUp,
                                       std::uint8_t interruptMode,
                                       std::uint8_t noBusRelease) override {
        return Count(library_.WritePinConfiguration(handle, selector, pinRoles, defaultOutput,
                                                    defaultDirection, remoteWakeUp, interruptMode,
                                                    noBusRelease));
    }
    std::int32_t WritePinDirections(Handle handle, std::uint32_t directions) override {
        return Count(library_.WritePinDirections(handle, directions));
    }
    // The pointers go on as they are, so what the library writes through them lands in the
    // caller's own variables.
    std::int32_t WriteSpiSettings(Handle handle, std::uint8_t selector, std::uint32_t* bitRate,
                                  std::uint32_t* idleCs, std::uint32_t* activeCs,
                                  std::uint32_t* csToDataDelayUs, std::uint32_t* dataToCsDelayUs,
                                  std::uint32_t* betweenBytesDelayUs,
                                  std::uint32_t* bytesPerTransaction,
                                  std::uint8_t* spiMode) override {
        return Count(library_.WriteSpiSettings(handle, selector, bitRate, idleCs, activeCs,
                                               csToDataDelayUs, dataToCsDelayUs,
                                               betweenBytesDelayUs, bytesPerTransaction, spiMode));
    }
    std::int32_t ReadSpiStatus(Handle handle, std::uint8_t* busReleaseStatus,
                               std::uint8_t* busOwner, std::uint8_t* ready) override {
        return Count(library_.ReadSpiStatus(handle, busReleaseStatus, busOwner, ready));
    }
    std::int32_t Transfer(Handle handle, const std::uint8_t* tx, std::uint8_t* rx,
                          std::uint32_t* bitRate, std::uint32_t* count,
                          std::uint32_t csMask) override {
        return Count(library_.Transfer(handle, tx, rx, bitRate, count, csMask));
    }
    std::int32_t ReadPinValues(Handle handle, std::uint32_t* pins) override {
        return Count(library_.ReadPinValues(handle, pins));
    }

  private:
    // Zero means success, and negative codes count like positive ones: results 0, -4, 0 raise the
    // count by one.
    std::int32_t Count(std::int32_t result) {
        if (result != 0) {
            ++failures_;
        }
        return result;
    }

    BridgeLibrary& library_;
    // Atomic because calls may come from the monitor and the runners while the test's thread reads
    // the count.
    std::atomic<std::uint64_t> failures_{0};
};

}  // namespace stress
