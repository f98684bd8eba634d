/*
 * Moves fixed-size reports to and from one open hidapi device within time limits. Writes go
 * through `writer_`, which is also handed the function that closes the handle. Reads of reports
 * and strings use the handle directly, but first ask whether the writer is idle, so they do not
 * run beside a pending write.
 */
#include "mcp2210/HidapiDevice.h"

#include <hidapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/Clock.h"
#include "platform/HidrawPresence.h"

namespace mcp2210 {

// Null gives an empty string, and each unit outside ASCII becomes one '?', so "Aé" with a
// single-unit é reads "A?".
std::string NarrowHidString(const wchar_t* text) {
    std::string narrow;
    for (; text != nullptr && *text != L'\0'; ++text) {
        narrow += (*text > 0 && *text < 0x80) ? static_cast<char>(*text) : '?';
    }
    return narrow;
}

// Both functions hold the handle by value and not this object. The sysfs device noted here is what
// StillAttached compares with later.
HidapiDevice::HidapiDevice(hid_device_* device, std::string path)
    : device_(device),
      path_(std::move(path)),
      sysfsDevice_(platform::HidrawDeviceOf(path_)),
      writer_([device](const unsigned char* data,
                       std::size_t length) { return hid_write(device, data, length); },
              [device] { hid_close(device); }) {}

HidapiDevice::~HidapiDevice() = default;

int HidapiDevice::WriteReport(const std::uint8_t* report) {
    std::array<unsigned char, hid::ReportSize + 1> buffer{};
    buffer[0] = 0x00;  // no report IDs: hidapi takes a zero first byte and does not send it
    std::memcpy(buffer.data() + 1, report, hid::ReportSize);
    const int written =
        writer_.Write(buffer.data(), buffer.size(), std::chrono::milliseconds(WriteTimeoutMs));
    if (written < 0) {
        return -1;
    }
    // hidapi's count includes the leading zero byte, so a full write is ReportSize + 1 and is
    // returned as ReportSize; a partial one counts as 0.
    return written == static_cast<int>(buffer.size()) ? hid::ReportSize : 0;
}

int HidapiDevice::ReadReport(std::uint8_t* report, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    if (!writer_.Idle(std::chrono::milliseconds(timeoutMs))) {
        return 0;  // a write still waits on the device: nothing is read beside it
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // The wait for the writer comes out of the same allowance: of 50 ms, 20 spent waiting leave 30
    // for the read. It stops at 0 because hidapi takes a negative timeout as waiting without end.
    const int leftMs = std::max(0, timeoutMs - static_cast<int>(waited.count()));
    const int got = hid_read_timeout(device_, report, hid::ReportSize, leftMs);
    // Clears the tail so that old bytes in the caller's buffer cannot pass for data; the short
    // count is still returned.
    if (got > 0 && got < hid::ReportSize) {
        std::memset(report + got, 0, static_cast<std::size_t>(hid::ReportSize - got));
    }
    return got < 0 ? -1 : got;
}

bool HidapiDevice::StillAttached() {
    if (sysfsDevice_.empty()) {
        return !platform::HidrawNodeGone(path_);
    }
    // A node name can be reused after a replug, so the sysfs device behind it must be the same
    // one, not merely present.
    return platform::HidrawDeviceOf(path_) == sysfsDevice_;
}

std::int64_t HidapiDevice::NowUs() {
    return platform::CurrentClock().NowUs();
}

void HidapiDevice::WaitUs(std::int64_t us) {
    platform::CurrentClock().SleepUs(us);
}

hid::DeviceStrings HidapiDevice::Strings() {
    // USB string descriptors are at most 126 UTF-16 units long.
    constexpr std::size_t Longest = 127;
    // Does not wait: while a write is pending all three strings come back empty, just as from a
    // device that has none.
    if (!writer_.Idle(std::chrono::milliseconds(0))) {
        return {};
    }
    auto read = [this](int (*get)(hid_device*, wchar_t*, std::size_t)) {
        // The spare zeroed element keeps the text terminated even if all 127 places are filled. A
        // string that cannot be read becomes empty without affecting the others.
        std::array<wchar_t, Longest + 1> text{};
        return get(device_, text.data(), Longest) == 0 ? NarrowHidString(text.data())
                                                       : std::string();
    };
    return {read(hid_get_manufacturer_string), read(hid_get_product_string),
            read(hid_get_serial_number_string)};
}

}  // namespace mcp2210
