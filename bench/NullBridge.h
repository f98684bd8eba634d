#pragma once

#include <cstdint>

#include "bus/BridgeLibrary.h"

namespace bench {

// A bridge library that does nothing and always succeeds: the bridge is ready, a transfer
// moves no byte. What is left of a channel call over it is the channel's own cost.
class NullBridge final : public BridgeLibrary {
  public:
    std::int32_t CountBridges(std::uint16_t, std::uint16_t) override { return 1; }
    Handle OpenByIndex(std::uint16_t, std::uint16_t, std::int32_t, void*, void*) override {
        return 1;
    }
    std::int32_t LastOpenError() override { return 0; }
    std::int32_t WriteUsbKeyParameters(Handle, std::uint16_t, std::uint16_t, std::uint8_t,
                                       std::uint8_t, std::uint16_t) override {
        return 0;
    }
    std::int32_t WritePinConfiguration(Handle, std::uint8_t, const std::uint8_t*, std::uint32_t,
                                       std::uint32_t, std::uint8_t, std::uint8_t,
                                       std::uint8_t) override {
        return 0;
    }
    std::int32_t WritePinDirections(Handle, std::uint32_t) override { return 0; }
    std::int32_t WriteSpiSettings(Handle, std::uint8_t, std::uint32_t*, std::uint32_t*,
                                  std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*,
                                  std::uint32_t*, std::uint8_t*) override {
        return 0;
    }
    std::int32_t ReadSpiStatus(Handle, std::uint8_t*, std::uint8_t*, std::uint8_t* ready) override {
        *ready = 0;
        return 0;
    }
    std::int32_t Transfer(Handle, const std::uint8_t*, std::uint8_t*, std::uint32_t*,
                          std::uint32_t*, std::uint32_t) override {
        return 0;
    }
    std::int32_t ReadPinValues(Handle, std::uint32_t* pins) override {
        *pins = 0x14;
        return 0;
    }
};

}  // namespace bench
