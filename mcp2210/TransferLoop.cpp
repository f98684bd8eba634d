#include "mcp2210/TransferLoop.h"

#include <algorithm>

#include "mcp2210/Errors.h"

namespace mcp2210 {

std::int32_t RunTransfer(ReportChannel& channel, const std::uint8_t* tx, std::uint8_t* rx,
                         std::size_t count) {
    std::size_t sent = 0;
    std::size_t received = 0;
    int idlePolls = 0;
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
        if (chunk == 0) {
            idlePolls = reply.received > 0 ? 0 : idlePolls + 1;
            if (idlePolls >= MaxIdlePolls) {
                return TransferStalled;
            }
        }
    }
}

}  // namespace mcp2210
