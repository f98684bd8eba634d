#include "virtualboard/WireWave.h"

#include <algorithm>

namespace virtualboard {
namespace {

constexpr char Ids[] = {'!', '"', '#', '$', '%'};

}  // namespace

std::string WireWave::Header() const {
    std::string text =
        "$comment the SPI wire of the virtual interface board $end\n"
        "$timescale 1ns $end\n"
        "$scope module board $end\n"
        "$var wire 1 ! sck $end\n"
        "$var wire 1 \" mosi $end\n"
        "$var wire 1 # miso $end\n";
    for (int port = 1; port <= 2; ++port) {
        text += "$var wire 1 ";
        text += Ids[Select1 + port - 1];
        text += " cs" + std::to_string(port) + "_gp" +
                std::to_string(wiring_.Port(port).chipSelect) + " $end\n";
    }
    text += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (int s = 0; s < SignalCount; ++s) {
        text += levels_[s] ? '1' : '0';
        text += Ids[s];
        text += '\n';
    }
    return text + "$end\n";
}

void WireWave::Set(Signal signal, bool level, std::int64_t ns, std::string& out) {
    if (levels_[signal] == level) {
        return;
    }
    levels_[signal] = level;
    nowNs_ = std::max(nowNs_, ns);
    if (nowNs_ != writtenNs_) {
        out += '#';
        out += std::to_string(nowNs_);
        out += '\n';
        writtenNs_ = nowNs_;
    }
    out += level ? '1' : '0';
    out += Ids[signal];
    out += '\n';
}

// One byte each way, most significant bit first. Mode 0 and 2 put each bit on the data lines
// half a clock before the clock's leading edge, which samples it; modes 1 and 3 change the
// data on the leading edge and sample on the trailing one.
void WireWave::Byte(std::uint8_t out, std::uint8_t in, const SpiSettings& settings,
                    std::int64_t& ns, std::string& text) {
    const bool idle = (settings.mode & 2) != 0;
    const bool shiftFirst = (settings.mode & 1) != 0;
    const double halfNs = 1e9 / (2.0 * std::max<std::uint32_t>(settings.bitRate, 1));
    const std::int64_t start = ns;
    for (int bit = 0; bit < 8; ++bit) {
        const auto at = [&](int half) {
            return start + static_cast<std::int64_t>((2 * bit + half) * halfNs + 0.5);
        };
        const bool outBit = (out >> (7 - bit) & 1) != 0;
        const bool inBit = (in >> (7 - bit) & 1) != 0;
        if (shiftFirst) {
            Set(Clock, !idle, at(0), text);
            Set(DataOut, outBit, at(0), text);
            Set(DataIn, inBit, at(0), text);
            Set(Clock, idle, at(1), text);
        } else {
            Set(DataOut, outBit, at(0), text);
            Set(DataIn, inBit, at(0), text);
            Set(Clock, !idle, at(1), text);
            Set(Clock, idle, at(2), text);
        }
    }
    ns = start + static_cast<std::int64_t>(16 * halfNs + 0.5);
}

void WireWave::Transaction(const TransferRecord& record, const SpiSettings& settings,
                           std::int64_t endUs, std::string& out) {
    const std::size_t bytes = record.tx.size();
    const double bitNs = 1e9 / std::max<std::uint32_t>(settings.bitRate, 1);
    const std::int64_t gaps = bytes > 0 ? static_cast<std::int64_t>(bytes - 1) : 0;
    const auto lasting = static_cast<std::int64_t>(
        (settings.csToDataDelay + settings.dataToCsDelay + gaps * settings.betweenBytesDelay) *
            DelayUnitNs +
        static_cast<double>(bytes) * 8 * bitNs);
    if (originNs_ < 0) {
        originNs_ = endUs * 1000 - lasting - 1000;
    }
    std::int64_t ns = std::max(endUs * 1000 - lasting - originNs_, nowNs_ + 1000);
    // The clock rests at the level of the mode set before the selects go low: a moment
    // before, so that a decoder never sees the clock move at the select's edge (from the
    // level it had before the first transaction), which it would take for a sampling edge.
    Set(Clock, (settings.mode & 2) != 0, ns - ClockSettlesNs, out);
    for (int port = 1; port <= 2; ++port) {
        if ((record.chipSelects >> (port - 1) & 1) != 0) {
            Set(static_cast<Signal>(Select1 + port - 1), false, ns, out);
        }
    }
    ns += settings.csToDataDelay * DelayUnitNs;
    for (std::size_t i = 0; i < bytes; ++i) {
        if (i > 0) {
            ns += settings.betweenBytesDelay * DelayUnitNs;
        }
        const std::uint8_t in = i < record.rx.size() ? record.rx[i] : 0xff;
        Byte(record.tx[i], in, settings, ns, out);
    }
    ns += settings.dataToCsDelay * DelayUnitNs;
    Set(Select1, true, ns, out);
    Set(Select2, true, ns, out);
    // The data lines go back to rest where a logic analyser would see them float high.
    Set(DataIn, true, ns, out);
}

}  // namespace virtualboard
