#pragma once

#include <cstdint>
#include <functional>

namespace card {

// Told what the user did on a card that reached the board, right after it did (a recording
// of the session listens). Each may be left empty. On the user-interface thread.
struct CardActions {
    // A register write sent (the Send button).
    std::function<void(std::uint8_t address, std::uint8_t data)> registerWritten;
    // A demonstration started: its place in the list, the lowest digit and the width.
    std::function<void(int demo, int lowest, int width)> demoStarted;
    // The running demonstration asked to stop (the Stop button).
    std::function<void()> demoStopped;
};

}  // namespace card
