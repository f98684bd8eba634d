#pragma once

#include <array>
#include <cstdint>

namespace board {

// The bridge's general-purpose pins GP0 to GP8, bit n of a pin word standing for GPn.
inline constexpr int PinCount = 9;
inline constexpr std::uint16_t AllPins = (1u << PinCount) - 1u;
inline constexpr int PortCount = 2;

// A pin's role in the bridge's chip settings.
enum PinRole : std::uint8_t { Gpio = 0, ChipSelect = 1, Dedicated = 2 };
using PinRoleTable = std::array<std::uint8_t, PinCount>;

// Where one port's connector meets the bridge.
struct PortPins {
    int chipSelect;  // the pin of the port's chip select, active low
    int keyLine;     // the pin of the chip's key line, an input
};

// How the interface board wires its two ports to the bridge, and the pin settings that follow:
// the one place these facts are written. Everything that drives or simulates the board (the
// channel, the monitor, the board check, the simulated bridge, the expected display) reads a
// value of it, so a board wired otherwise is one value away. Ports are numbered 1 and 2; a
// port's chip-select value, as the cards and the transfers pass it, is the mask of its pin.
struct BoardWiring {
    std::array<PortPins, PortCount> ports{{{0, 2}, {1, 4}}};
    std::uint16_t dedicatedPins = 1u << 3;  // GP3 keeps the bridge's own function
    // After power-up: every output high, every general-purpose pin an input.
    std::uint16_t defaultOutputs = 0xFFFF;
    std::uint16_t defaultDirections = 0xFFFF;

    constexpr const PortPins& Port(int port) const { return ports[port == 2 ? 1 : 0]; }
    constexpr std::uint16_t ChipSelectOf(int port) const {
        return static_cast<std::uint16_t>(1u << Port(port).chipSelect);
    }
    constexpr std::uint16_t KeyLineOf(int port) const {
        return static_cast<std::uint16_t>(1u << Port(port).keyLine);
    }
    constexpr std::uint16_t ChipSelects() const { return ChipSelectOf(1) | ChipSelectOf(2); }
    constexpr std::uint16_t KeyLines() const { return KeyLineOf(1) | KeyLineOf(2); }

    // The roles the chip settings give the pins: the chip selects, the dedicated pins, and
    // general-purpose for the rest (the key lines among them).
    constexpr PinRoleTable PinRoles() const {
        PinRoleTable roles{};
        for (int pin = 0; pin < PinCount; ++pin) {
            const auto bit = static_cast<std::uint16_t>(1u << pin);
            roles[static_cast<std::size_t>(pin)] = (ChipSelects() & bit) != 0   ? ChipSelect
                                                   : (dedicatedPins & bit) != 0 ? Dedicated
                                                                                : Gpio;
        }
        return roles;
    }

    // Does a transaction under the chip-select lines `selected` (a pin word, a set bit for a
    // line driven low) reach the chip on `port`? A chip without a chip-select input takes
    // every transaction that selects either port.
    constexpr bool Reaches(int port, bool chipHasSelect, std::uint32_t selected) const {
        return chipHasSelect ? (selected & ChipSelectOf(port)) != 0
                             : (selected & ChipSelects()) != 0;
    }
    // The port whose key line is on `pin`, or 0.
    constexpr int PortOfKeyLine(int pin) const {
        for (int port = 1; port <= PortCount; ++port) {
            if (Port(port).keyLine == pin) {
                return port;
            }
        }
        return 0;
    }
};

}  // namespace board
