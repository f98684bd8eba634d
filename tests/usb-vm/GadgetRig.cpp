/*
 * Brings the simulated bridge up and connects the driver to it, and gives the scenarios their
 * polling, result line and device lookups. Connect starts the server, then polls through WaitMs
 * until the channel opens. Failures gather in the caller's Outcome, whose Report turns them into
 * the exit status.
 */
#include "tests/usb-vm/GadgetRig.h"

#include <hidapi.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <thread>

namespace usbvm {

int Outcome::Report() const {
    if (Failed()) {
        std::printf("FAIL %s\n", failure_.c_str());
        return 1;
    }
    std::printf("PASS %s\n", notes_.c_str());
    return 0;
}

std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ms", ms);
    return text;
}

double WaitMs(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Tested before the limit, so the condition runs at least once even with a zero limit, and
        // a slow last try that succeeds still counts.
        if (condition()) {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        }
        if (std::chrono::steady_clock::now() - start > limit) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool GadgetRig::Connect(Outcome& outcome, std::chrono::milliseconds limit) {
    // Set only after a successful start, so a later Connect reconnects to the running server
    // instead of starting it again.
    if (!serving) {
        std::string why;
        if (!server.Start(&why)) {
            outcome.Fail(why);
            return false;
        }
        serving = true;
    }
    const double ms = WaitMs(
        [this] {
            if (channel.CountDevices() < 1 || channel.Open(0) <= 0) {
                return false;
            }
            // Reached only on the try whose open succeeded; earlier tries return false and are
            // repeated.
            channel.Configure(BitRate);
            channel.BeginConnection();
            return true;
        },
        limit);
    if (ms < 0) {
        outcome.Fail("no connection within " + std::to_string(limit.count()) +
                     " ms; last open failure: " + driver.LastOpenFailure());
        return false;
    }
    return true;
}

void GadgetRig::Unplug(Outcome& outcome) {
    std::string why;
    if (!server.Unplug(&why)) {
        outcome.Fail(why);
    }
}

void GadgetRig::PlugIn(Outcome& outcome) {
    std::string why;
    if (!server.PlugIn(&why)) {
        outcome.Fail(why);
    }
}

std::string GadgetRig::NodeOf(int index) {
    std::string path;
    hid_device_info* devices = hid_enumerate(TSpiChannel::BridgeVid, TSpiChannel::BridgePid);
    int i = 0;
    for (const hid_device_info* d = devices; d != nullptr; d = d->next, ++i) {
        if (i == index && d->path != nullptr) {
            // Copied, because the list owns the string and is freed below; an index past the end
            // leaves the path empty.
            path = d->path;
        }
    }
    hid_free_enumeration(devices);
    return path;
}

std::string GadgetRig::SysfsDeviceOf(const std::string& node) {
    // "/dev/hidraw3" gives "hidraw3"; without a slash, rfind's npos + 1 wraps to 0 and the whole
    // name is kept.
    const std::string name = node.substr(node.rfind('/') + 1);
    std::array<char, 512> target{};
    const std::string link = "/sys/class/hidraw/" + name + "/device";
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    // readlink adds no terminator, so the length bounds the string; -1 on failure gives "".
    return length > 0 ? std::string(target.data(), static_cast<std::size_t>(length)) : "";
}

}  // namespace usbvm
