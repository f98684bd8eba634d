#pragma once

#include <array>
#include <cstdint>

#include "virtualboard/BridgeVariant.h"

// The settings a simulated MCP2210 keeps, each with its place in the 64-byte HID reports
// (offsets 0-based, without a report-ID byte; multi-byte fields little-endian).
namespace virtualboard {

inline constexpr int ReportBytes = 64;
using Report = std::array<std::uint8_t, ReportBytes>;

std::uint16_t Get16(const Report& r, int at);
std::uint32_t Get32(const Report& r, int at);
void Put16(Report& r, int at, std::uint32_t value);
void Put32(Report& r, int at, std::uint32_t value);

inline constexpr int PinCount = 9;  // GP0..GP8
inline constexpr std::uint16_t PinMask = 0x01ff;

// Chip settings (0x20 / 0x21, and 0x60 / 0x61 with sub-command 0x20).
//   4-12  designation of GP0..GP8: 0 GPIO, 1 chip select, 2 dedicated function
//   13-14 default GPIO output, a bit per pin
//   15-16 default GPIO direction, a bit per pin, 1 = input
//   17    other settings (remote wake-up, interrupt mode, bus release)
//   18    non-volatile access control
struct ChipSettings {
    enum : std::uint8_t { Gpio = 0, ChipSelect = 1, Dedicated = 2 };
    std::array<std::uint8_t, PinCount> designation{};  // factory: every pin a GPIO
    std::uint16_t defaultOutput = PinMask;
    std::uint16_t defaultDirection = PinMask;
    std::uint8_t other = 0;
    std::uint8_t access = 0;

    static ChipSettings From(const Report& r);
    void To(Report& r) const;
};

// SPI transfer settings (0x40 / 0x41, and 0x60 / 0x61 with sub-command 0x10).
//   4-7   bit rate, bit/s
//   8-9   idle chip-select value, a bit per pin
//   10-11 active chip-select value
//   12-13 delay chip select to first byte, 100 us steps
//   14-15 delay last byte to chip-select release, 100 us steps
//   16-17 delay between bytes, 100 us steps
//   18-19 bytes per SPI transaction
//   20    SPI mode 0-3
struct SpiSettings {
    std::uint32_t bitRate = 1000000;
    std::uint16_t idleCs = PinMask;
    std::uint16_t activeCs = 0;
    std::uint16_t csToDataDelay = 1;
    std::uint16_t dataToCsDelay = 1;
    std::uint16_t betweenBytesDelay = 1;
    std::uint16_t bytesPerTransaction = 4;
    std::uint8_t mode = 0;

    static SpiSettings From(const Report& r);
    void To(Report& r) const;
    // The settings as a bridge of `variant` applies them: the bit rate as AppliedBitRate
    // gives it, a transaction of at least one byte, the mode in two bits.
    SpiSettings Applied(BridgeVariant variant = BridgeVariant::Exact) const;
    // Time on the wire of `bytes` bytes of one packet, the delays included as the transaction
    // needs them (`first`: the packet starts the transaction, `last`: it ends it).
    std::int64_t ClockingUs(int bytes, bool first, bool last) const;
};

// USB key parameters (0x60 set / 0x61 get with sub-command 0x30).
//   set: 4-5 vendor id, 6-7 product id, 8 power option, 9 current in 2 mA units
//   get: 12-13 vendor id, 14-15 product id, 29 power option, 30 current in 2 mA units
struct UsbKeyParameters {
    std::uint16_t vendorId = 0x04D8;
    std::uint16_t productId = 0x00DE;
    std::uint8_t powerOption = 0x80;  // host powered
    std::uint8_t currentUnits = 50;   // 100 mA

    static UsbKeyParameters FromSet(const Report& r);
    void ToGet(Report& r) const;
    bool operator==(const UsbKeyParameters&) const = default;
};

}  // namespace virtualboard
