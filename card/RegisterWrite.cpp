#include "card/RegisterWrite.h"

#include "card/DataText.h"

namespace card {
namespace {
constexpr std::int32_t MaxByte = 255;
}  // namespace

std::optional<std::int32_t> ReadDataText(const QString& text, bool binary) {
    return binary ? ReadBinaryText(text) : ReadNumberText(text);
}

std::optional<std::uint8_t> AsDataByte(std::int32_t value) {
    if (value < 0 || value > MaxByte) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

std::uint16_t SendRegisterWrite(SpiBus& bus, std::int32_t chipSelect, std::uint8_t address,
                                std::uint8_t data) {
    return SpiBus::Hold(bus)->WriteRead(address, data, chipSelect);
}

}  // namespace card
