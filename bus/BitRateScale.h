#pragma once

#include <cstdint>

// The main window's track bar sets the SPI bit rate on a scale of its own: position p stands
// for (RateBaseKbit - p) kbit/s, from 128 kbit/s at the top (TopPosition) to 24 kbit/s at the
// bottom (BottomPosition), where the track bar starts. The channel starts at ConnectBitRate,
// and every connection gives it that rate again and moves the track bar to its position.
// The window, the monitor and the channel all read the scale here.
namespace bitrate {

inline constexpr int RateBaseKbit = 152;
inline constexpr int TopPosition = 24;
inline constexpr int BottomPosition = 128;

constexpr std::uint32_t BitRateAt(int position) {
    return static_cast<std::uint32_t>(RateBaseKbit - position) * 1000u;
}
constexpr int PositionOf(std::uint32_t bitRate) {
    return RateBaseKbit - static_cast<int>(bitRate / 1000u);
}

inline constexpr std::uint32_t ConnectBitRate = 64000;
inline constexpr int ConnectPosition = PositionOf(ConnectBitRate);

}  // namespace bitrate
