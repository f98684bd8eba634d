#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "mcp2210/Protocol.h"
#include "tests/mcp2210/ScriptedBridge.h"

// Answers commands the way the bridge's HID protocol describes it, so that tests of the
// driver's calls need not script every response. Keeps the settings it was given; a
// transfer answers with its received bytes one packet late and reports the engine finished
// with the response that carries the last byte.
class BridgeModel {
  public:
    using Report = mcp2210::protocol::Report;

    ScriptedBridge::Reply Answer(const Report& request);
    // Makes this model answer every unscripted command of `bridge`.
    void Serve(ScriptedBridge& bridge);

    // --- state, preset to a factory-fresh bridge ---
    mcp2210::protocol::UsbKeyParameters keyParameters{0x04D8, 0x00DE, 0x80, 50};
    bool keepsKeyParameters = true;  // false: a part whose memory does not keep writes
    mcp2210::protocol::ChipSettings chipSettings;
    std::uint16_t directions = 0x01FF;
    std::uint16_t stuckOutputs = 0;  // pins whose direction 0x32 does not change from output
    std::uint16_t pins = 0x0014;
    mcp2210::protocol::SpiSettings spi;
    // The rate the bridge applies when asked for one (its rounding is its own); by default the
    // fastest whole division of 12 MHz not faster than asked, rounded up to whole bit/s (64000
    // becomes 63830), so an answer that holds the applied settings shows it.
    std::function<std::uint32_t(std::uint32_t)> applyRate = [](std::uint32_t rate) {
        constexpr std::uint32_t Clock = 12000000;
        const std::uint32_t divider = (Clock + rate - 1) / std::max<std::uint32_t>(rate, 1);
        return (Clock + divider - 1) / std::max<std::uint32_t>(divider, 1);
    };
    // Anything else the bridge makes of the settings it is given (a lying bridge).
    std::function<void(mcp2210::protocol::SpiSettings&)> adjust;
    // What the answer to 0x40 holds, from its request, the settings before and the ones
    // applied; unset: the applied ones. 0x41 always answers the applied ones.
    std::function<mcp2210::protocol::SpiSettings(const Report&,
                                                 const mcp2210::protocol::SpiSettings&,
                                                 const mcp2210::protocol::SpiSettings&)>
        echo;
    // The byte clocked in while `tx` is clocked out.
    std::function<std::uint8_t(std::uint8_t)> peripheral = [](std::uint8_t tx) {
        return static_cast<std::uint8_t>(~tx);
    };
    std::vector<std::uint8_t> clockedOut;  // every byte sent on SPI

  private:
    Report Reply(const Report& request, std::uint8_t status = mcp2210::protocol::Success) const;
    Report Transfer(const Report& request);

    std::vector<std::uint8_t> unreturned_;  // received bytes not yet handed back
    std::size_t transactionSent_ = 0;
    bool inTransaction_ = false;
};
