// The simulated chip's command handling against a small model of the register map: the
// fuzzer's bytes are a program of transactions, bytes clocked in, whole commands, key
// changes, model changes, power cycles and looks at the picture. After every step the chip
// must agree with the model: the byte it answers (the key word's low half during an address
// byte, its high half during a data byte), its registers, keys and key line, and what each
// digit shows.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "chip/ChipTables.h"
#include "chip/SimulatedChip.h"

namespace {

using chip::SimulatedChip;

// The register map as the system describes it, and the keypad.
struct Model {
    std::array<std::uint8_t, chip::RegisterSpace> registers{};
    std::uint16_t pressed = 0;
    bool keyLine = true;
    bool expectAddress = true;
    std::uint8_t address = 0;
    int model = 2;

    void PowerUp() {
        registers.fill(0);
        for (int p = 0; p < 16; ++p) {
            registers[static_cast<std::size_t>(p)] = 0xFF;  // every digit dark
        }
        keyLine = true;
        expectAddress = true;
    }
    std::uint16_t KeyWord() const {
        std::uint16_t word = 0xFFFF;
        for (int k = 0; k < 16; ++k) {
            if ((pressed >> k & 1) != 0) {
                word = static_cast<std::uint16_t>(word & ~(1u << ((k + 8) % 16)));
            }
        }
        return word;
    }
    void Command(std::uint8_t a, std::uint8_t d) {
        if (a > chip::ExtendedMapRegister || a == 0x1F) {
            return;  // not in the map (0xFF is the key read): nothing changes
        }
        registers[a] = d;
        if (a == chip::DecodeRegister) {
            registers[d >> 4] = SimulatedChip::DecodeGlyph(
                d & 0x0F, (registers[chip::ExtendedDecodeRegister] & 1) != 0);
        } else if (a == chip::SegmentAddressRegister) {
            const int position = (d & 0x7F) / 8;
            const auto segment = static_cast<std::uint8_t>(1u << (d % 8));
            std::uint8_t& digit = registers[static_cast<std::size_t>(position)];
            digit = (d & 0x80) != 0 ? digit | segment : digit & ~segment;
        } else if (a == chip::GroupRegister) {
            for (int p = 0; p < 16; ++p) {
                registers[static_cast<std::size_t>(p)] = d;
            }
        }
    }
    // Segments of digit register r that blink: its own mask (registers 0 to 7 only), or all
    // of them while its digit blinks.
    std::uint8_t BlinkMask(int r) const {
        const std::uint8_t digitBlink =
            registers[r < 8 ? chip::DigitBlinkLowRegister : chip::DigitBlinkHighRegister];
        if ((digitBlink >> (r % 8) & 1) != 0) {
            return 0xFF;
        }
        return r < 8 ? registers[static_cast<std::size_t>(chip::SegmentBlinkRegister0 + r)] : 0;
    }
    std::uint8_t Clock(std::uint8_t in) {
        const std::uint16_t word = KeyWord();
        if (expectAddress) {
            address = in;
            expectAddress = false;
            return static_cast<std::uint8_t>(word & 0xFF);
        }
        expectAddress = true;
        Command(address, in);
        return static_cast<std::uint8_t>(word >> 8);
    }
};

[[noreturn]] void Disagree(const char* what, int step) {
    std::fprintf(stderr, "simulated chip disagrees with its model at step %d: %s\n", step, what);
    std::abort();
}

// The picture: the model's digits, rotated by the mapping register, dark beyond the model's
// digit count; a blinking segment is lit in the lit half of the period only.
void CheckPicture(const SimulatedChip& chip, const Model& m, std::int64_t nowUs, int step) {
    const chip::ChipSnapshot s = chip.Snapshot(nowUs);
    const int digits = chip::ModelDigits[static_cast<std::size_t>(m.model)];
    if (s.registers != m.registers || s.keyWord != m.KeyWord() || s.keyLine != m.keyLine ||
        s.digitCount != digits || s.model != m.model) {
        Disagree("registers, keys or model", step);
    }
    const int shift = (m.registers[chip::ExtendedMapRegister] & 0x0F) % digits;
    // Blink speed bits 0-1: a period of 1 s, 0.5 s, 0.25 s or 2 s, lit in its first half.
    constexpr std::int64_t PeriodsUs[] = {1000000, 500000, 250000, 2000000};
    const std::int64_t period = PeriodsUs[m.registers[chip::BlinkSpeedRegister] & 3];
    const bool litPhase = ((nowUs % period) + period) % period < period / 2;
    if (s.blinkLitPhase != litPhase) {
        Disagree("the blink phase", step);
    }
    for (int p = 0; p < 16; ++p) {
        const auto at = static_cast<std::size_t>(p);
        if (p >= digits) {
            if (s.shown[at] != 0xFF) {
                Disagree("a position the model lacks is lit", step);
            }
            continue;
        }
        const int source = (p - shift + digits) % digits;
        const std::uint8_t segments = m.registers[static_cast<std::size_t>(source)];
        const auto blinking = static_cast<std::uint8_t>(~segments & m.BlinkMask(source));
        const std::uint8_t expected = litPhase ? segments : segments | blinking;
        if (s.blinking[at] != blinking || s.shown[at] != expected) {
            Disagree("what a digit shows", step);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SimulatedChip chip;
    Model m;
    m.PowerUp();
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    for (int step = 0; at < size; ++step) {
        switch (next() % 8) {
            case 0:
                chip.BeginTransaction();
                m.expectAddress = true;
                break;
            case 1: {
                const std::uint8_t in = next();
                if (chip.Exchange(in) != m.Clock(in)) {
                    Disagree("the byte answered", step);
                }
                break;
            }
            case 2:
                chip.EndTransaction();
                m.expectAddress = true;
                break;
            case 3: {
                const std::uint8_t b = next();
                const int key = b % 32 - 8;  // also keys that do not exist
                const bool pressed = (b & 0x80) != 0;
                chip.SetKey(key, pressed);
                if (key >= 0 && key < 16 && ((m.pressed >> key & 1) != 0) != pressed) {
                    m.pressed = static_cast<std::uint16_t>(m.pressed ^ (1u << key));
                    m.keyLine = !m.keyLine;
                }
                break;
            }
            case 4: {
                const int model = static_cast<std::int8_t>(next()) % 8;
                chip.SetModel(model);
                if (model >= 0 && model < static_cast<int>(chip::ModelNames.size())) {
                    m.model = model;
                }
                break;
            }
            case 5:
                chip.PowerUp();
                m.PowerUp();
                break;
            case 6: {
                const std::uint8_t a = next();
                const std::uint8_t d = next();
                chip.Execute(a, d);
                m.Command(a, d);
                break;
            }
            default: {
                std::uint32_t bits = 0;
                for (int i = 0; i < 4; ++i) {
                    bits = bits << 8 | next();
                }
                const std::int64_t nowUs = static_cast<std::int32_t>(bits) * std::int64_t{100};
                CheckPicture(chip, m, nowUs, step);
                break;
            }
        }
    }
    CheckPicture(chip, m, 0, -1);
    return 0;
}
