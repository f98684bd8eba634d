/*
 * Plays the bridge's side of the command protocol, turning each request report into one response
 * shaped by state that tests can set directly. Set commands store into the public fields and get
 * commands read from them, so a value a test changes between two commands shows in the next
 * answer. Transfers also carry received bytes and progress over from one request to the next.
 */
#include "tests/mcp2210/BridgeModel.h"

#include <algorithm>

namespace p = mcp2210::protocol;

BridgeModel::Report BridgeModel::Reply(const Report& request, std::uint8_t status) const {
    Report response{};
    response[0] = request[0];
    response[1] = status;
    return response;
}

// The responder keeps a pointer to this model, so the model must stay alive and in place for as
// long as the bridge may call it.
void BridgeModel::Serve(ScriptedBridge& bridge) {
    bridge.responder = [this](const Report& request) { return Answer(request); };
}

// With bytesPerTransaction 2, a request of two bytes finds nothing to hand back, queues two
// received bytes and answers EngineStarted. An empty request then hands both back, empties the
// queue and answers EngineFinished: two exchanges for one transfer.
BridgeModel::Report BridgeModel::Transfer(const Report& request) {
    const std::size_t count = request[1];
    // An empty poll opens no transaction, and outside of one EngineFinished is never reported.
    if (!inTransaction_ && count > 0) {
        inTransaction_ = true;
        transactionSent_ = 0;
    }
    // What came in while the earlier packets went out is handed back now: one packet late.
    const std::size_t handBack = std::min<std::size_t>(unreturned_.size(), p::MaxTransferChunk);
    Report response = Reply(request);
    response[2] = static_cast<std::uint8_t>(handBack);
    std::copy_n(unreturned_.begin(), handBack, response.begin() + 4);
    unreturned_.erase(unreturned_.begin(), unreturned_.begin() + static_cast<long>(handBack));
    for (std::size_t i = 0; i < count; ++i) {
        clockedOut.push_back(request[4 + i]);
        unreturned_.push_back(peripheral(request[4 + i]));
    }
    transactionSent_ += count;
    const bool allSent = transactionSent_ >= spi.bytesPerTransaction;
    if (inTransaction_ && allSent && unreturned_.empty()) {
        response[3] = p::EngineFinished;
        inTransaction_ = false;
    } else {
        response[3] = handBack == 0 ? p::EngineStarted : p::EngineRunning;
    }
    return response;
}

ScriptedBridge::Reply BridgeModel::Answer(const Report& request) {
    Report response = Reply(request);
    switch (request[0]) {
        case p::GetChipStatus:
        case p::CancelSpiTransfer:
            // Both commands share this answer, but only the cancel ends a running transaction; a
            // status query leaves it as it is.
            inTransaction_ = request[0] == p::CancelSpiTransfer ? false : inTransaction_;
            response[2] = 0x01;  // no bus-release request
            response[3] = 0x01;  // owned by this bridge
            break;
        case p::SetChipSettings:
            chipSettings = p::DecodeChipSettings(request);
            break;
        case p::GetChipSettings: {
            response = p::EncodeSetChipSettings(chipSettings);
            response[0] = request[0];
            break;
        }
        case p::SetGpioDirections:
            // A stuck pin's bit stays 0 whatever was asked: 0x01FF with stuckOutputs 0x0004 is
            // kept, and read back, as 0x01FB.
            directions = static_cast<std::uint16_t>(p::DecodePinWord(request) & ~stuckOutputs);
            break;
        case p::GetGpioDirections:
            response[4] = static_cast<std::uint8_t>(directions & 0xFF);
            response[5] = static_cast<std::uint8_t>(directions >> 8);
            break;
        case p::GetGpioValues:
            response[4] = static_cast<std::uint8_t>(pins & 0xFF);
            response[5] = static_cast<std::uint8_t>(pins >> 8);
            break;
        case p::SetSpiSettings: {
            // Copied before the new settings overwrite it, since echo may want to answer with the
            // old ones.
            const p::SpiSettings before = spi;
            spi = p::DecodeSpiSettings(request);
            spi.bitRate = applyRate(spi.bitRate);
            // Runs after applyRate, so it has the last word on the rate too.
            if (adjust) {
                adjust(spi);
            }
            response = p::EncodeSetSpiSettings(echo ? echo(request, before, spi) : spi);
            response[0] = request[0];
            response[1] = p::Success;
            break;
        }
        case p::GetSpiSettings:
            response = p::EncodeSetSpiSettings(spi);
            response[0] = request[0];
            response[1] = p::Success;
            response[2] = p::SpiSettingsSize;
            break;
        case p::TransferSpiData:
            response = Transfer(request);
            break;
        case p::ReadNonVolatile:
            response[2] = request[1];
            // Key parameters sit at other offsets here than in the write below, low byte first:
            // vendor 0x04D8 gives 0xD8, then 0x04.
            response[12] = static_cast<std::uint8_t>(keyParameters.vendorId & 0xFF);
            response[13] = static_cast<std::uint8_t>(keyParameters.vendorId >> 8);
            response[14] = static_cast<std::uint8_t>(keyParameters.productId & 0xFF);
            response[15] = static_cast<std::uint8_t>(keyParameters.productId >> 8);
            response[29] = keyParameters.powerOption;
            response[30] = keyParameters.currentUnits;
            break;
        case p::WriteNonVolatile:
            // A write that is not kept still answers Success, so only reading back reveals it.
            if (keepsKeyParameters) {
                keyParameters = {static_cast<std::uint16_t>(request[4] | request[5] << 8),
                                 static_cast<std::uint16_t>(request[6] | request[7] << 8),
                                 request[8], request[9]};
            }
            break;
        default:
            response[1] = p::UnknownCommand;
            break;
    }
    return ScriptedBridge::Answer(response);
}
