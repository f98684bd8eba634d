#include "mcp2210/TransferLoop.h"

#include <algorithm>

#include "mcp2210/Errors.h"

namespace mcp2210 {

std::int64_t WireTimeUs(const protocol::SpiSettings& applied, std::size_t count) {
    if (count == 0 || applied.bitRate == 0) {
        return 0;
    }
    constexpr std::int64_t UsPerStep = 100;
    const auto bits = static_cast<std::int64_t>(count) * 8;
    const std::int64_t bitsUs = (bits * 1000000 + applied.bitRate - 1) / applied.bitRate;
    const std::int64_t steps = static_cast<std::int64_t>(applied.csToDataDelay) +
                               applied.dataToCsDelay +
                               static_cast<std::int64_t>(count - 1) * applied.betweenBytesDelay;
    return bitsUs + steps * UsPerStep;
}

std::int64_t WireWaitUs(const protocol::SpiSettings& applied, std::size_t count) {
    constexpr std::size_t LongestCount = 64;
    const std::size_t bytes = std::min(count, LongestCount);
    const std::int64_t delaySteps =
        static_cast<std::int64_t>(applied.csToDataDelay) + applied.dataToCsDelay +
        static_cast<std::int64_t>(bytes > 0 ? bytes - 1 : 0) * applied.betweenBytesDelay;
    return std::min(WireTimeUs(applied, count), LongestWireBitsUs + delaySteps * 100);
}

std::int32_t RunTransfer(ReportChannel& channel, const std::uint8_t* tx, std::uint8_t* rx,
                         std::size_t count, std::int64_t waitUs, std::int64_t boundUs) {
    std::size_t sent = 0;
    std::size_t received = 0;
    int idlePolls = 0;
    bool waitedForWire = false;
    // The engine starts clocking with the first packet. The wire is done by the device's
    // clock; the transfer's bound counts as the call's does, without time the host lost.
    const std::int64_t wireDoneUs = channel.NowUs() + waitUs;
    const std::int64_t startUs = channel.CallTimeUs();
    protocol::Report response{};
    for (;;) {
        const std::size_t chunk = std::min(count - sent, protocol::MaxTransferChunk);
        const std::int32_t result =
            channel.Command(protocol::EncodeTransferSpiData(tx + sent, chunk), response);
        if (result != Ok) {
            return result;
        }
        sent += chunk;
        const protocol::TransferReply reply = protocol::DecodeTransferReply(response);
        if (reply.received > protocol::MaxTransferChunk || reply.received > count - received) {
            return BadResponse;  // more data than was clocked out: out of step
        }
        std::copy_n(reply.data, reply.received, rx + received);
        received += reply.received;
        if (reply.engine == protocol::EngineFinished && received == count && sent == count) {
            return Ok;
        }
        if (sent == count && !waitedForWire) {
            // Everything is on its way; asking before the wire is done costs a round trip
            // for a busy answer. A real board must show that its engine keeps this time.
            waitedForWire = true;
            // Never past the call's bound: a wire that long cannot end within it anyway.
            channel.WaitUs(std::min(wireDoneUs - channel.NowUs(), channel.RemainingUs()));
        }
        if (chunk == 0) {
            idlePolls = reply.received > 0 ? 0 : idlePolls + 1;
            if (idlePolls >= MaxIdlePolls || channel.CallTimeUs() - startUs > boundUs) {
                return TransferStalled;
            }
        }
    }
}

}  // namespace mcp2210
