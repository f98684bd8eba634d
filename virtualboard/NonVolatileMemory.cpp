/*
 * Keeps the settings the bridge starts with: a set request replaces one whole part, a get request
 * reports it, and the running bridge copies the parts only when it is plugged in.
 */
#include "virtualboard/NonVolatileMemory.h"

namespace virtualboard {
namespace {
constexpr std::uint8_t UnknownCommand = 0xF9;
constexpr std::uint8_t AccessBlocked = 0xFB;
}  // namespace

void NonVolatileMemory::AnswerSet(const Report& request, Report& response, BridgeVariant variant) {
    const std::uint8_t part = request[1];
    response[2] = part;
    // Tested before the part is looked at: once a non-zero access byte is stored, even an unknown
    // part gets 0xFB, and no later set request can clear it.
    if (chipSettings.access != 0) {
        response[1] = AccessBlocked;
        return;
    }
    switch (part) {
        case SpiPart:
            spiSettings = SpiSettings::From(request).Applied(variant);
            break;
        case ChipPart:
            chipSettings = ChipSettings::From(request);
            break;
        case UsbKeysPart:
            keys = UsbKeyParameters::FromSet(request);
            break;
        default:
            response[1] = UnknownCommand;
            return;
    }
    // Reached only by accepted writes, whose status byte stays the zero the caller filled in.
    ++writes;
}

void NonVolatileMemory::AnswerGet(const Report& request, Report& response) const {
    const std::uint8_t part = request[1];
    response[2] = part;
    // Reads go ahead whatever the access byte holds.
    switch (part) {
        case SpiPart:
            spiSettings.To(response);
            break;
        case ChipPart:
            chipSettings.To(response);
            break;
        case UsbKeysPart:
            keys.ToGet(response);
            break;
        default:
            response[1] = UnknownCommand;
            break;
    }
}

}  // namespace virtualboard
