#include "mcp2210/Protocol.h"

#include <algorithm>
#include <bit>

namespace mcp2210::protocol {
namespace {

Report Request(std::uint8_t command) {
    Report report{};
    report[0] = command;
    return report;
}

void PutU16(Report& report, std::size_t offset, std::uint16_t value) {
    report[offset] = static_cast<std::uint8_t>(value & 0xFF);
    report[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Report& report, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        report[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint16_t GetU16(const Report& report, std::size_t offset) {
    return static_cast<std::uint16_t>(report[offset] | (report[offset + 1] << 8));
}

std::uint32_t GetU32(const Report& report, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(report[offset + i]) << (8 * i);
    }
    return value;
}

// A 9-bit pin word: the low byte holds GP7..GP0, bit 0 of the next byte GP8.
void PutPinWord(Report& report, std::size_t offset, std::uint16_t pins) {
    PutU16(report, offset, static_cast<std::uint16_t>(pins & PinMask));
}

std::uint16_t GetPinWord(const Report& report, std::size_t offset) {
    return static_cast<std::uint16_t>(report[offset] + 256 * (report[offset + 1] & 0x01));
}

}  // namespace

// 0x10 get chip status / 0x11 cancel SPI transfer (both answer the same way).
//   request:  0  1  code, 1..63 zero
//   response: 0  1  code echo
//             1  1  status
//             2  1  bus-release request: 0x01 none, 0x00 pending (inverted)
//             3  1  bus owner: 0x00 none, 0x01 this bridge, 0x02 external master
//             4  1  password attempts
//             5  1  password guessed (0/1)
// 0x11 also aborts a transfer left half-done.
Report EncodeGetChipStatus() {
    return Request(GetChipStatus);
}
Report EncodeCancelSpiTransfer() {
    return Request(CancelSpiTransfer);
}

ChipStatus DecodeChipStatus(const Report& response) {
    return ChipStatus{response[2], response[3], response[4], response[5] != 0};
}

// 0x21 set current chip settings (request) / 0x20 get current chip settings (response).
//   0      1  code (0x21 / echo 0x20)
//   1      1  request 0x00; response: status
//   4..12  9  designation of GP0..GP8: 0x00 GPIO, 0x01 chip select, 0x02 dedicated function
//   13     1  default output GP7..GP0
//   14     1  bit 0: default output GP8
//   15     1  default direction GP7..GP0, 1 = input
//   16     1  bit 0: default direction GP8
//   17     1  bit 4 remote wake-up, bits 3..1 interrupt mode, bit 0 = 1 no bus release
//   18     1  0x21: reserved, 0; the 0x20 answer: non-volatile access control (0x00 none)
// The layout of 0x21 is datasheet table 3-40; byte 18 is reserved there (sent as 0) and holds
// the access control only in the 0x20 answer. The direction sense (1 = input) was found on a
// real board by an independent driver's author. Which dedicated function a pin takes with
// designation 0x02 (GP3: SPI activity LED, and so on) rests on one source except for GP6 and
// GP7; a real board must show it.
Report EncodeSetChipSettings(const ChipSettings& settings) {
    Report report = Request(SetChipSettings);
    std::copy(settings.pinRoles.begin(), settings.pinRoles.end(), report.begin() + 4);
    PutPinWord(report, 13, settings.defaultOutput);
    PutPinWord(report, 15, settings.defaultDirection);
    report[17] = static_cast<std::uint8_t>((settings.remoteWakeUp ? 0x10 : 0x00) |
                                           ((settings.interruptMode & 0x07) << 1) |
                                           (settings.noBusRelease ? 0x01 : 0x00));
    report[18] = 0;  // reserved: the access control is set through 0x60 only
    return report;
}

Report EncodeGetChipSettings() {
    return Request(GetChipSettings);
}

ChipSettings DecodeChipSettings(const Report& response) {
    ChipSettings settings;
    std::copy_n(response.begin() + 4, settings.pinRoles.size(), settings.pinRoles.begin());
    settings.defaultOutput = GetPinWord(response, 13);
    settings.defaultDirection = GetPinWord(response, 15);
    settings.remoteWakeUp = (response[17] & 0x10) != 0;
    settings.interruptMode = static_cast<std::uint8_t>((response[17] >> 1) & 0x07);
    settings.noBusRelease = (response[17] & 0x01) != 0;
    settings.accessControl = response[18];
    return settings;
}

// 0x32 set GPIO pin directions.
//   request:  0  1  0x32
//             4  1  GP7..GP0, 1 = input
//             5  1  bit 0: GP8
//   response: 0  1  echo, 1  1  status
// Acts only on pins designated GPIO. The direction sense (1 = input) was found on a real
// board by an independent driver's author, and every source agrees.
Report EncodeSetGpioDirections(std::uint16_t directions) {
    Report report = Request(SetGpioDirections);
    PutPinWord(report, 4, directions);
    return report;
}

// 0x33 get GPIO pin directions.
//   request:  0  1  0x33, 1..63 zero
//   response: 0  1  echo, 1  1  status
//             4  1  directions of GP7..GP0, 1 = input
//             5  1  bit 0: direction of GP8
// The driver reads the directions back after setting them: that the key lines came out as
// inputs is what a board shows, whatever the sense of the bits.
Report EncodeGetGpioDirections() {
    return Request(GetGpioDirections);
}

// 0x31 get GPIO pin values.
//   request:  0  1  0x31, 1..63 zero
//   response: 0  1  echo, 1  1  status
//             4  1  levels of GP7..GP0
//             5  1  bit 0: level of GP8
Report EncodeGetGpioValues() {
    return Request(GetGpioValues);
}

std::uint16_t DecodePinWord(const Report& response) {
    return GetPinWord(response, 4);
}

// 0x40 set current SPI transfer settings; the response repeats bytes 4..20 as applied.
//   0       1  0x40
//   1       1  request 0x00; response: status
//   4..7    4  bit rate, bit/s
//   8..9    2  idle chip-select value (byte 8 CS7..CS0, byte 9 bit 0 CS8)
//   10..11  2  active chip-select value, same layout
//   12..13  2  delay chip select -> first data byte, 100 us steps
//   14..15  2  delay last data byte -> chip-select release, 100 us steps
//   16..17  2  delay between data bytes, 100 us steps
//   18..19  2  bytes per SPI transaction (1..65535)
//   20      1  SPI mode 0..3
// How the bridge rounds the bit rate, and whether the answer holds the applied settings or
// repeats the request, are not documented (a real board must show them): the driver reads
// 0x41 where the answer does not show the applied settings.
Report EncodeSetSpiSettings(const SpiSettings& settings) {
    Report report = Request(SetSpiSettings);
    PutU32(report, 4, settings.bitRate);
    PutPinWord(report, 8, settings.idleCs);
    PutPinWord(report, 10, settings.activeCs);
    PutU16(report, 12, settings.csToDataDelay);
    PutU16(report, 14, settings.dataToCsDelay);
    PutU16(report, 16, settings.betweenBytesDelay);
    PutU16(report, 18, settings.bytesPerTransaction);
    report[20] = static_cast<std::uint8_t>(settings.spiMode & 0x03);
    return report;
}

// 0x41 get current SPI transfer settings.
//   request:  0      1  0x41, 1..63 zero
//   response: 0      1  echo, 1  1  status
//             2      1  0x11: the size of bytes 4..20
//             4..20     as in the 0x40 request
// What the bridge holds, whatever its 0x40 response echoed: the driver reads it back when
// that response differs from the request.
Report EncodeGetSpiSettings() {
    return Request(GetSpiSettings);
}

SpiSettings DecodeSpiSettings(const Report& response) {
    SpiSettings settings;
    settings.bitRate = GetU32(response, 4);
    settings.idleCs = GetPinWord(response, 8);
    settings.activeCs = GetPinWord(response, 10);
    settings.csToDataDelay = GetU16(response, 12);
    settings.dataToCsDelay = GetU16(response, 14);
    settings.betweenBytesDelay = GetU16(response, 16);
    settings.bytesPerTransaction = GetU16(response, 18);
    settings.spiMode = response[20];
    return settings;
}

// 0x42 transfer SPI data.
//   request:  0      1  0x42
//             1      1  number of data bytes in this packet, 0..60 (0 polls)
//             4..63  n  data to send
//   response: 0      1  echo
//             1      1  status 0x00 / 0xF7 / 0xF8 (0xF8: packet not taken, send it again)
//             2      1  number of received bytes in this response
//             3      1  engine status 0x20 started, 0x30 data available, 0x10 finished
//             4..63  n  received bytes (they lag one packet behind the sent ones)
// Counts above 60 are undocumented and never sent.
Report EncodeTransferSpiData(const std::uint8_t* data, std::size_t count) {
    Report report = Request(TransferSpiData);
    count = std::min(count, MaxTransferChunk);
    report[1] = static_cast<std::uint8_t>(count);
    if (count > 0) {
        std::copy_n(data, count, report.begin() + 4);
    }
    return report;
}

TransferReply DecodeTransferReply(const Report& response) {
    return TransferReply{response[2], response[3], response.data() + 4};
}

// 0x61 read non-volatile parameters, sub-command 0x30: USB key parameters.
//   request:  0       1  0x61
//             1       1  0x30
//   response: 0       1  echo, 1  1  status
//             2       1  0x30 (sub-command echo, datasheet table 3-10: checked)
//             12..13  2  vendor id
//             14..15  2  product id
//             29      1  power option (bit 7 host-powered, bit 6 self-powered, bit 5 wake-up,
//                        bits 4..0 don't care)
//             30      1  requested current, 2 mA units
Report EncodeReadUsbKeyParameters() {
    Report report = Request(ReadNonVolatile);
    report[1] = UsbKeyParametersSub;
    return report;
}

UsbKeyParameters DecodeUsbKeyParameters(const Report& response) {
    return UsbKeyParameters{GetU16(response, 12), GetU16(response, 14), response[29], response[30]};
}

bool SameKeyParameters(const UsbKeyParameters& a, const UsbKeyParameters& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId &&
           (a.powerOption & PowerOptionBits) == (b.powerOption & PowerOptionBits) &&
           a.currentUnits == b.currentUnits;
}

// 0x60 write non-volatile parameters, sub-command 0x30: USB key parameters. Every write wears
// the non-volatile memory: send it only when the stored values differ.
//   request:  0     1  0x60
//             1     1  0x30
//             4..5  2  vendor id
//             6..7  2  product id
//             8     1  power option
//             9     1  requested current, 2 mA units
//   response: 0     1  echo, 1  1  status (0xFB: memory locked, 0xFA: write failed)
Report EncodeWriteUsbKeyParameters(const UsbKeyParameters& parameters) {
    Report report = Request(WriteNonVolatile);
    report[1] = UsbKeyParametersSub;
    PutU16(report, 4, parameters.vendorId);
    PutU16(report, 6, parameters.productId);
    report[8] = parameters.powerOption;
    report[9] = parameters.currentUnits;
    return report;
}

std::string PinNames(std::uint16_t pins) {
    std::string names;
    int left = std::popcount(static_cast<unsigned>(pins & PinMask));
    for (int pin = 0; pin < 9; ++pin) {
        if ((pins >> pin & 1u) == 0) {
            continue;
        }
        names += "GP" + std::to_string(pin);
        --left;
        names += left > 1 ? ", " : left == 1 ? " and " : "";
    }
    return names;
}

}  // namespace mcp2210::protocol
