#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/BoardWiring.h"
#include "hid/HidDevice.h"

namespace mcp2210 {

// One fact about the bridge that the driver relies on, as the board check found it.
struct BoardFact {
    std::string name;      // what was looked at, with the command that asked
    std::string expected;  // what the driver relies on
    std::string reported;  // what the bridge said
    bool holds = false;
};

// What a board check found: every fact in the order asked, or why no bridge could be opened.
struct BoardCheckReport {
    static constexpr int AllHold = 0;
    static constexpr int SomeDiffer = 1;
    static constexpr int NoBridge = 2;

    std::string noBridge;  // the reason; empty when a bridge was opened
    std::vector<BoardFact> facts;

    // AllHold, SomeDiffer or NoBridge.
    int ExitCode() const;
    // Line() of each fact, then Summary().
    std::string Text() const;
    // "ok" or "DIFFERS" first, then the name, the expectation and what the bridge reported;
    // ends in '\n'.
    static std::string Line(const BoardFact& fact);
    // The last line: all facts hold, the names of those that differ, or why no bridge could
    // be opened; ends in '\n'.
    std::string Summary() const;
};

// Told of each fact the moment it is found, before the next is asked, so that what was
// found is not lost should the check be stopped part-way.
using BoardFactObserver = std::function<void(const BoardFact&)>;

// Asks the first bridge with these ids on `bus` everything the driver relies on, one fact at
// a time, in the order the driver uses them: its strings, its status, the chip settings,
// the GPIO directions and the SPI settings set as the program sets them and read back, the
// USB key parameters, a transfer of `probe` on each port's chip select, the pin values. The
// pins are where `wiring` puts them.
// Sets the current settings only: nothing is written to the non-volatile memory. Each step
// is bounded in time like a call of the driver, so a bridge that does not answer ends the
// check within seconds. `found` is told of each fact in the report's order.
BoardCheckReport CheckBoard(hid::HidBus& bus, std::uint16_t vendorId, std::uint16_t productId,
                            const board::BoardWiring& wiring,
                            const std::array<std::uint8_t, 2>& probe,
                            const BoardFactObserver& found = {});

}  // namespace mcp2210
