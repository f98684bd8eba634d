#pragma once

#include <cstdint>

// The demonstrations' pseudo-random numbers, 0 to 32767, in the classic portable sequence of
// the C library's `rand`/`srand` (unseeded it starts as if seeded with 1). Each runner owns
// one, so a runner's sequence depends on its own seeds and draws only.
class TRandomSource {
  public:
    static constexpr int Max = 32767;

    void Seed(std::uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ / 65536u) % 32768u);
    }

  private:
    std::uint32_t state_ = 1;
};
