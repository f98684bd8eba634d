/*
 * Runs one SPI transaction across several packets. Packet opens it with Begin, hands back the
 * bytes the previous packet brought in, then lets ClockOut exchange the new ones over the caller's
 * wire. The chip selects go idle with the last byte, but the transaction stays active until its
 * remaining received bytes are collected.
 */
#include "virtualboard/SpiEngine.h"

#include <algorithm>

namespace virtualboard {

SpiEngine::Answer SpiEngine::Packet(const std::uint8_t* data, int count,
                                    const SpiSettings& settings, std::int64_t nowUs,
                                    SpiWire& wire) {
    Answer answer;
    if (active_ && nowUs < busyUntilUs_) {
        answer.status = 0xF8;
        answer.engineStatus = Receiving;
        return answer;
    }
    const bool starting = !active_;
    if (starting) {
        if (count == 0) {
            return answer;  // nothing under way and nothing to send
        }
        Begin(settings, wire);
    }
    // Copied before ClockOut refills the same buffer. With 100 bytes in packets of 60 and 40, the
    // second answer returns 60 bytes and a further poll the last 40, with Finished.
    answer.received = unreturned_;
    answer.receivedCount = unreturnedCount_;
    unreturnedCount_ = 0;
    // Bytes beyond the transaction's length have no place on the wire and are dropped.
    const int taken = std::min(count, total_ - sent_);
    const bool ending = sent_ + taken == total_;
    answer.taken = taken;
    answer.clockingUs = taken > 0 ? settings.ClockingUs(taken, starting, ending) : 0;
    busyUntilUs_ = nowUs + answer.clockingUs;
    if (ClockOut(data, taken, wire)) {
        answer.completed = &record_;
    }

    // Comes first so that a transaction that fits one packet still reports Started; its bytes wait
    // for the next call.
    if (starting) {
        answer.engineStatus = Started;
    } else if (sent_ == total_ && unreturnedCount_ == 0) {
        answer.engineStatus = Finished;
        active_ = false;
    } else {
        answer.engineStatus = Receiving;
    }
    return answer;
}

void SpiEngine::Begin(const SpiSettings& settings, SpiWire& wire) {
    active_ = true;
    total_ = settings.bytesPerTransaction;
    sent_ = 0;
    unreturnedCount_ = 0;
    record_.tx.clear();
    record_.rx.clear();
    record_.chipSelects = wire.Select();
}

SpiEngine::Answer SpiEngine::StartEmpty(const SpiSettings& settings, SpiWire& wire) {
    Answer answer;
    if (!active_) {
        Begin(settings, wire);
        answer.engineStatus = Started;
    }
    return answer;
}

bool SpiEngine::ClockOut(const std::uint8_t* data, int count, SpiWire& wire) {
    for (int i = 0; i < count; ++i) {
        const std::uint8_t in = wire.Clock(data[i]);
        unreturned_[static_cast<std::size_t>(unreturnedCount_++)] = in;
        record_.tx.push_back(data[i]);
        record_.rx.push_back(in);
    }
    sent_ += count;
    // A poll after the last byte also finds sent_ equal to total_; the zero count keeps it from
    // releasing the wire twice.
    if (count == 0 || sent_ < total_) {
        return false;
    }
    wire.Release();
    return true;
}

void SpiEngine::Cancel(SpiWire& wire) {
    // Once all bytes are sent, ClockOut has already released the selects.
    if (Selecting()) {
        wire.Release();
    }
    active_ = false;
    total_ = 0;
    sent_ = 0;
    unreturnedCount_ = 0;
    // Begin doesn't reset this, so a stale time could make the first packet after StartEmpty
    // answer busy.
    busyUntilUs_ = 0;
}

}  // namespace virtualboard
