#pragma once

#include <cstddef>
#include <cstdint>

// What a bridge-library decorator (LoggingBridge) tells about the traffic going through it:
// each SPI transfer with its chip-select mask, the bytes sent and received (none received when
// the transfer failed, with the library's result), and each open of a bridge that worked.
//
// Called on the thread that made the call, while it holds the bus lock: an observer must
// return at once, take no lock a bus user may hold, and never wait for the user interface.
class TransferObserver {
  public:
    virtual ~TransferObserver() = default;

    virtual void TransferDone(std::uint32_t chipSelect, const std::uint8_t* tx, std::size_t txCount,
                              const std::uint8_t* rx, std::size_t rxCount, std::int32_t result) = 0;
    // A bridge was opened (its open error read back as 0): the chips behind it may have been
    // powered off since the last transfer.
    virtual void BridgeOpened() {}
};
