#pragma once

#include <cstddef>
#include <cstdint>

// What a bridge-library decorator (LoggingBridge) tells about the traffic going through it:
// each SPI transfer with its chip-select mask, the bytes sent and received (none received when
// the transfer failed, with the library's result), each open of a bridge that worked, and each
// loss of the connection the channel had.
//
// Each call comes with `nowMs`, the program clock's milliseconds (platform::Clock::NowMs) read
// once for it by the decorator: every observer of one event is given the same reading, so
// their stamps of it agree.
//
// Called on the thread that made the call, while it holds the bus lock: an observer must
// return at once, take no lock a bus user may hold, and never wait for the user interface.
class TransferObserver {
  public:
    virtual ~TransferObserver() = default;

    virtual void TransferDone(std::int64_t nowMs, std::uint32_t chipSelect, const std::uint8_t* tx,
                              std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                              std::int32_t result) = 0;
    // A bridge was opened (its open error read back as 0): the chips behind it may have been
    // powered off since the last transfer.
    virtual void BridgeOpened(std::int64_t /*nowMs*/) {}
    // The channel gave up its connection (a bridge call failed or the bridge went away): told
    // once for each connection lost, however many calls fail after. What the chips show from
    // here on is not known until the next open.
    virtual void ConnectionLost(std::int64_t /*nowMs*/) {}
};
