#pragma once

#include <array>
#include <cstdint>

// Constant segment patterns and register settings sent by the demonstrations. A segment
// byte has bit 0 for segment a up to bit 6 for segment g and bit 7 for the decimal point;
// a 0 bit lights its segment.
namespace demos {

// Digits 0 to 9, then H, L, P, low bar, minus, high bar, minus, low bar, point.
inline constexpr std::array<std::uint8_t, 19> SegmentGlyphs = {
    0xc0, 0xf9, 0xa4, 0xb0, 0x99, 0x92, 0x82, 0xf8, 0x80, 0x90,
    0x89, 0xc7, 0x8c, 0xf7, 0xbf, 0xfe, 0xbf, 0xf7, 0x7f,
};

// Two neighbouring segments of the outer ring, going round: ab, bc, cd, de, ef, fa.
inline constexpr std::array<std::uint8_t, 6> ChasePatterns = {0xfc, 0xf9, 0xf3, 0xe7, 0xcf, 0xde};

// The settings of the extended-digit mapping register, in the order they are shown.
inline constexpr std::array<std::uint8_t, 10> ExtendedMapSteps = {
    0x20, 0x39, 0x14, 0x18, 0x09, 0x0a, 0x02, 0xf8, 0x00, 0x08,
};

inline constexpr std::uint8_t DarkDigit = 0xff;
inline constexpr std::uint8_t MinusSign = 0xbf;
inline constexpr std::uint8_t DecimalPointMask = 0x7f;  // AND adds the point

}  // namespace demos
