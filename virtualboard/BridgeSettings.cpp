/*
 * Moves the simulated bridge's settings between structs and raw reports, and works out what
 * follows from them. The conversions read and write fixed offsets through the little-endian
 * helpers, whose callers must leave room for the whole field. Writing fills in only the struct's
 * own fields, so the rest of a report stays as the caller left it. Applied derives the settings
 * that take effect, and ClockingUs turns settings into time.
 */
#include "virtualboard/BridgeSettings.h"

#include <algorithm>

namespace virtualboard {

// Low byte first: the bytes 0x34, 0x12 read as 0x1234.
std::uint16_t Get16(const Report& r, int at) {
    return static_cast<std::uint16_t>(r[at] | (r[at + 1] << 8));
}

std::uint32_t Get32(const Report& r, int at) {
    return static_cast<std::uint32_t>(Get16(r, at)) |
           (static_cast<std::uint32_t>(Get16(r, at + 2)) << 16);
}

void Put16(Report& r, int at, std::uint32_t value) {
    r[at] = static_cast<std::uint8_t>(value & 0xff);
    r[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xff);
}

void Put32(Report& r, int at, std::uint32_t value) {
    Put16(r, at, value & 0xffff);
    Put16(r, at + 2, value >> 16);
}

ChipSettings ChipSettings::From(const Report& r) {
    ChipSettings s;
    for (int pin = 0; pin < PinCount; ++pin) {
        s.designation[static_cast<std::size_t>(pin)] = r[4 + pin];
    }
    // Bits above GP8 have no pin and are dropped: 0xffff is kept as 0x01ff.
    s.defaultOutput = Get16(r, 13) & PinMask;
    s.defaultDirection = Get16(r, 15) & PinMask;
    s.other = r[17];
    s.access = r[18];
    return s;
}

void ChipSettings::To(Report& r) const {
    for (int pin = 0; pin < PinCount; ++pin) {
        r[4 + pin] = designation[static_cast<std::size_t>(pin)];
    }
    Put16(r, 13, defaultOutput);
    Put16(r, 15, defaultDirection);
    r[17] = other;
    r[18] = access;
}

SpiSettings SpiSettings::From(const Report& r) {
    SpiSettings s;
    s.bitRate = Get32(r, 4);
    s.idleCs = Get16(r, 8) & PinMask;
    s.activeCs = Get16(r, 10) & PinMask;
    s.csToDataDelay = Get16(r, 12);
    s.dataToCsDelay = Get16(r, 14);
    s.betweenBytesDelay = Get16(r, 16);
    s.bytesPerTransaction = Get16(r, 18);
    s.mode = r[20];
    return s;
}

void SpiSettings::To(Report& r) const {
    Put32(r, 4, bitRate);
    Put16(r, 8, idleCs);
    Put16(r, 10, activeCs);
    Put16(r, 12, csToDataDelay);
    Put16(r, 14, dataToCsDelay);
    Put16(r, 16, betweenBytesDelay);
    Put16(r, 18, bytesPerTransaction);
    r[20] = mode;
}

// Works on a copy, so the settings as asked for are kept. With the Exact variant 64000 bit/s
// becomes 63830; a mode of 5 becomes 1.
SpiSettings SpiSettings::Applied(BridgeVariant variant) const {
    SpiSettings s = *this;
    s.bitRate = AppliedBitRate(variant, bitRate);
    // Guess: what a real board makes of 0 bytes per transaction is unknown; taken as 1 here
    // (the fault zero-transaction-refused plays a bridge that refuses the whole setting).
    s.bytesPerTransaction = std::max<std::uint16_t>(bytesPerTransaction, 1);
    s.mode = mode & 3;
    return s;
}

std::int64_t SpiSettings::ClockingUs(int bytes, bool first, bool last) const {
    // Rounded up to whole microseconds, with a rate of 0 divided as 1. At the default settings, 4
    // bytes making up a whole transaction take 32 us of bits and 3 + 1 + 1 delay steps of 100 us:
    // 532 us.
    const std::int64_t bitsUs = (static_cast<std::int64_t>(bytes) * 8 * 1000000 + bitRate - 1) /
                                std::max<std::uint32_t>(bitRate, 1);
    std::int64_t delaySteps =
        bytes > 1 ? static_cast<std::int64_t>(bytes - 1) * betweenBytesDelay : 0;
    if (first) {
        delaySteps += csToDataDelay;
    }
    if (last) {
        delaySteps += dataToCsDelay;
    }
    return bitsUs + delaySteps * 100;
}

// A set request and a get answer hold these fields at different offsets, so ToGet does not write
// them back where this reads them.
UsbKeyParameters UsbKeyParameters::FromSet(const Report& r) {
    UsbKeyParameters k;
    k.vendorId = Get16(r, 4);
    k.productId = Get16(r, 6);
    k.powerOption = r[8];
    k.currentUnits = r[9];
    return k;
}

void UsbKeyParameters::ToGet(Report& r) const {
    Put16(r, 12, vendorId);
    Put16(r, 14, productId);
    r[29] = powerOption;
    r[30] = currentUnits;
}

}  // namespace virtualboard
