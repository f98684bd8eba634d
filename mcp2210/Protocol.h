#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "hid/HidDevice.h"

// The bridge's HID reports as pure functions: every request the driver sends is encoded
// here and every response it reads is decoded here, with no I/O. Offsets are 0-based into
// the 64-byte report (hidapi's report-ID byte is the transport's business); multi-byte
// fields are little-endian; reserved bytes are sent as 0x00. The layout of each report is
// documented above its encoder in Protocol.cpp.
namespace mcp2210::protocol {

using Report = std::array<std::uint8_t, hid::ReportSize>;

// Byte 0 of a request, echoed in byte 0 of its response.
enum Command : std::uint8_t {
    GetChipStatus = 0x10,
    CancelSpiTransfer = 0x11,
    GetChipSettings = 0x20,
    SetChipSettings = 0x21,
    GetGpioValues = 0x31,
    SetGpioDirections = 0x32,
    GetGpioDirections = 0x33,
    SetSpiSettings = 0x40,
    GetSpiSettings = 0x41,
    TransferSpiData = 0x42,
    WriteNonVolatile = 0x60,
    ReadNonVolatile = 0x61,
};

// Byte 1 of a response (0xF9: datasheet table 3-72, 0xFA: table 3-54). The driver treats any
// non-zero status but 0xF8 as failure.
enum Status : std::uint8_t {
    Success = 0x00,
    BusNotAvailable = 0xF7,  // an external master owns the SPI bus
    Busy = 0xF8,             // a transfer is in progress; the command was not taken
    UnknownCommand = 0xF9,
    NonVolatileWriteFailed = 0xFA,
    AccessBlocked = 0xFB,
};

// Byte 1 of a non-volatile request, byte 2 of the read response.
inline constexpr std::uint8_t UsbKeyParametersSub = 0x30;

// Byte 3 of a transfer response.
enum EngineStatus : std::uint8_t {
    EngineFinished = 0x10,  // chip select back to idle
    EngineStarted = 0x20,   // nothing received yet
    EngineRunning = 0x30,   // not finished, data available
};

inline constexpr std::size_t MaxTransferChunk = 60;  // data bytes one transfer report carries
inline constexpr std::uint16_t PinMask = 0x01FF;     // GP0..GP8

constexpr std::uint8_t EchoOf(const Report& response) {
    return response[0];
}
constexpr std::uint8_t StatusOf(const Report& response) {
    return response[1];
}

// --- 0x10 get chip status, 0x11 cancel SPI transfer ---
struct ChipStatus {
    std::uint8_t busReleaseStatus = 0;  // as the bridge reports it: 0x01 none, 0x00 pending
    std::uint8_t busOwner = 0;          // 0x00 none, 0x01 this bridge, 0x02 external master
    std::uint8_t passwordAttempts = 0;
    bool passwordGuessed = false;
};
Report EncodeGetChipStatus();
Report EncodeCancelSpiTransfer();
ChipStatus DecodeChipStatus(const Report& response);

// --- 0x21 set / 0x20 get current chip settings ---
struct ChipSettings {
    std::array<std::uint8_t, 9> pinRoles{};  // GP0..GP8: 0 GPIO, 1 chip select, 2 dedicated
    std::uint16_t defaultOutput = 0;         // a bit per pin
    std::uint16_t defaultDirection = 0;      // a bit per pin, 1 = input
    bool remoteWakeUp = false;
    std::uint8_t interruptMode = 0;  // 0..7
    bool noBusRelease = false;
    std::uint8_t accessControl = 0;
};
Report EncodeSetChipSettings(const ChipSettings& settings);
Report EncodeGetChipSettings();
ChipSettings DecodeChipSettings(const Report& response);

// --- 0x32 set / 0x33 get pin directions, 0x31 get pin values ---
Report EncodeSetGpioDirections(std::uint16_t directions);
Report EncodeGetGpioDirections();
Report EncodeGetGpioValues();
// The pin word of a 0x31, 0x32 or 0x33 response: byte 4 + 256 x (byte 5 AND 1).
std::uint16_t DecodePinWord(const Report& response);
// The pins of a pin word in words: "GP2", "GP2 and GP4", "GP0, GP1 and GP4".
std::string PinNames(std::uint16_t pins);

// --- 0x40 set current SPI transfer settings (the response echoes what was applied) ---
struct SpiSettings {
    std::uint32_t bitRate = 0;  // bit/s
    std::uint16_t idleCs = PinMask;
    std::uint16_t activeCs = PinMask;
    std::uint16_t csToDataDelay = 0;  // the three delays in 100 us steps
    std::uint16_t dataToCsDelay = 0;
    std::uint16_t betweenBytesDelay = 0;
    std::uint16_t bytesPerTransaction = 1;
    std::uint8_t spiMode = 0;

    bool operator==(const SpiSettings&) const = default;
};
Report EncodeSetSpiSettings(const SpiSettings& settings);
// --- 0x41 get current SPI transfer settings (byte 2 of the response: 0x11) ---
Report EncodeGetSpiSettings();
inline constexpr std::uint8_t SpiSettingsSize = 0x11;
// Bytes 4..20 of a 0x40 or 0x41 response.
SpiSettings DecodeSpiSettings(const Report& response);

// --- 0x42 transfer SPI data ---
struct TransferReply {
    std::uint8_t received = 0;           // number of data bytes in this response
    std::uint8_t engine = 0;             // EngineStatus
    const std::uint8_t* data = nullptr;  // points into the decoded response
};
// `count` is at most MaxTransferChunk; 0 polls for received data.
Report EncodeTransferSpiData(const std::uint8_t* data, std::size_t count);
TransferReply DecodeTransferReply(const Report& response);

// --- 0x61 / 0x60 with sub-command 0x30: USB key parameters (non-volatile) ---
struct UsbKeyParameters {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t powerOption = 0;   // bit 7 host-powered, bit 6 self-powered, bit 5 wake-up
    std::uint8_t currentUnits = 0;  // requested current in 2 mA units

    bool operator==(const UsbKeyParameters&) const = default;
};
// Bits 4..0 of the power option are "don't care": a part may return anything there.
inline constexpr std::uint8_t PowerOptionBits = 0xE0;
// Equal in every field that means something (the don't-care bits left out).
bool SameKeyParameters(const UsbKeyParameters& a, const UsbKeyParameters& b);
Report EncodeReadUsbKeyParameters();
UsbKeyParameters DecodeUsbKeyParameters(const Report& response);
Report EncodeWriteUsbKeyParameters(const UsbKeyParameters& parameters);

}  // namespace mcp2210::protocol
