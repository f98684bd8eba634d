#pragma once

#include <cstdint>

#include "virtualboard/BridgeSettings.h"

namespace virtualboard {

// The bridge's power-up parameters (0x60 set / 0x61 get). Byte 1 of the request is the
// sub-command: 0x10 SPI settings, 0x20 chip settings, 0x30 USB key parameters; the response
// repeats it in byte 2. Every accepted write is counted, since real memory wears out. With
// the access-control byte of the stored chip settings non-zero, writes answer 0xFB.
class NonVolatileMemory {
  public:
    enum : std::uint8_t { SpiPart = 0x10, ChipPart = 0x20, UsbKeysPart = 0x30 };

    // SPI settings are stored as a bridge of `variant` applies them.
    void AnswerSet(const Report& request, Report& response, BridgeVariant variant);
    void AnswerGet(const Report& request, Report& response) const;

    ChipSettings chipSettings;
    SpiSettings spiSettings;
    UsbKeyParameters keys;
    std::uint64_t writes = 0;
};

}  // namespace virtualboard
