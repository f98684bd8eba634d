#pragma once

#include <cstdint>

// The USB-to-SPI bridge library as the SPI channel uses it: ten calls, each returning a
// 32-bit result (0 for success where a result matters), and one notice from the channel.
// Implemented by the MCP2210 driver (mcp2210/), which reaches a real board and the virtual board
// alike through the HID bus of hid/; by LoggingBridge, which records the transfers of another one;
// and by the test fakes.
//
// A handle is pointer-sized; -1 is never a valid one. Settings are passed by address so the
// library can write back the values it applied.
class BridgeLibrary {
  public:
    using Handle = std::intptr_t;
    static constexpr Handle InvalidHandle = -1;

    virtual ~BridgeLibrary() = default;

    // Number of bridges attached with these ids; above 0 means one is present.
    virtual std::int32_t CountBridges(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Opens the index-th bridge with these ids. `serialOut` and `infoOut` are optional outputs
    // (null when unused). Whether it worked is told by LastOpenError, not by the handle.
    virtual Handle OpenByIndex(std::uint16_t vendorId, std::uint16_t productId, std::int32_t index,
                               void* serialOut, void* infoOut) = 0;
    // 0 when the open just made succeeded, anything else when it failed.
    virtual std::int32_t LastOpenError() = 0;
    // USB key parameters: ids, power option (128 = host powered), remote wake-up, current (mA).
    virtual std::int32_t WriteUsbKeyParameters(Handle handle, std::uint16_t vendorId,
                                               std::uint16_t productId, std::uint8_t powerOption,
                                               std::uint8_t remoteWakeUp,
                                               std::uint16_t currentMa) = 0;
    // Pin roles of pins 0..8 (0 GPIO, 1 chip select, 2 dedicated), default output levels and
    // directions (a bit per pin, 1 = input), wake-up, interrupt mode and SPI bus release.
    // `selector` 1 applies the settings now.
    virtual std::int32_t WritePinConfiguration(
        Handle handle, std::uint8_t selector, const std::uint8_t* pinRoles,
        std::uint32_t defaultOutput, std::uint32_t defaultDirection, std::uint8_t remoteWakeUp,
        std::uint8_t interruptMode, std::uint8_t noBusRelease) = 0;
    // GPIO directions, a bit per pin, 1 = input.
    virtual std::int32_t WritePinDirections(Handle handle, std::uint32_t directions) = 0;
    // SPI transfer settings. `selector`: 1 when configuring on connection, 0 for a bit-rate
    // change. Bit rate in bit/s; chip-select words a bit per pin; the three delays in
    // microseconds; bytes per transaction; SPI mode 0..3. Applied values are written back.
    virtual std::int32_t WriteSpiSettings(Handle handle, std::uint8_t selector,
                                          std::uint32_t* bitRate, std::uint32_t* idleCs,
                                          std::uint32_t* activeCs, std::uint32_t* csToDataDelayUs,
                                          std::uint32_t* dataToCsDelayUs,
                                          std::uint32_t* betweenBytesDelayUs,
                                          std::uint32_t* bytesPerTransaction,
                                          std::uint8_t* spiMode) = 0;
    // SPI engine status: 0 on success; `ready` is 0 when a transfer may start.
    virtual std::int32_t ReadSpiStatus(Handle handle, std::uint8_t* busReleaseStatus,
                                       std::uint8_t* busOwner, std::uint8_t* ready) = 0;
    // Sends *count bytes of `tx` under the chip selects of `csMask` (bit n = pin n) and stores
    // one received byte per byte sent at the start of `rx`. *count and *bitRate are read back.
    virtual std::int32_t Transfer(Handle handle, const std::uint8_t* tx, std::uint8_t* rx,
                                  std::uint32_t* bitRate, std::uint32_t* count,
                                  std::uint32_t csMask) = 0;
    // Levels of the pins, a bit per pin.
    virtual std::int32_t ReadPinValues(Handle handle, std::uint32_t* pins) = 0;

    // Not a call of the bridge: the channel tells the library that it gave up the connection
    // it had (a status poll, transfer or pin read failed, or the bridge went away), once for
    // each connection. A library that keeps nothing of the connection does nothing with it.
    virtual void ConnectionLost() {}
};
