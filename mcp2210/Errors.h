#pragma once

#include <cstdint>

namespace mcp2210 {

// Results of the driver's calls: 0 is success, every failure is negative. A failing status
// byte of the bridge comes back as -(0x100 + status), so 0xF7 (bus owned by another master)
// reads as -0x1F7.
enum Error : std::int32_t {
    Ok = 0,
    UnknownHandle = -1,      // not the handle of the bridge now open
    DeviceGone = -2,         // the device vanished: a read or write error, or detached
    WriteFailed = -3,        // the output report was not taken
    ResponseTimeout = -4,    // no input report within the response timeout
    ShortResponse = -5,      // an input report shorter than 64 bytes
    WrongEcho = -6,          // byte 0 of the response is not the command code
    StillBusy = -7,          // the bridge kept answering busy beyond the retry bound
    TransferStalled = -8,    // a transfer made no progress within the poll bound
    BadResponse = -9,        // a response that contradicts the request (counts, settings)
    InvalidArgument = -10,   // a null pointer or a value out of range
    NoSuchDevice = -11,      // open: no device at this index, or it could not be opened
    NotOpened = -12,         // no open has been made yet
    NotRetained = -13,       // non-volatile values did not stick; not written again
    CallTimedOut = -14,      // the call used up its time bound (ReportChannel::CallBoundUs)
    UnusableSettings = -15,  // the bridge holds SPI settings no wait can be computed from
    BridgeStatusBase = -0x100,
};

// The result for a failing status byte of a response.
constexpr std::int32_t StatusError(std::uint8_t status) {
    return BridgeStatusBase - status;
}

}  // namespace mcp2210
