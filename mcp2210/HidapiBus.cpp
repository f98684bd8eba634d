#include "mcp2210/HidapiBus.h"

#include <hidapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "mcp2210/HidapiDevice.h"
#include "platform/HidOpenRefusal.h"
#include "platform/HidrawPresence.h"

namespace mcp2210 {
namespace {

// Paths of the matching devices, in the order hidapi enumerates them.
std::vector<std::string> MatchingPaths(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<std::string> paths;
    hid_device_info* devices = hid_enumerate(vendorId, productId);
    for (const hid_device_info* d = devices; d != nullptr; d = d->next) {
        if (d->path != nullptr) {
            paths.emplace_back(d->path);
        }
    }
    hid_free_enumeration(devices);
    return paths;
}

// hidapi reports errors as wide strings; ours are plain text.
std::string HidapiError() {
    return NarrowHidString(hid_error(nullptr));
}

// The node exists but this user may not read and write it: the usual state of a freshly
// installed Linux system, fixed by the udev rule. Windows has no such rule: its HID driver
// is built in and lets every user open the device.
bool PermissionDenied(const std::string& path, int openErrno) {
    return openErrno == EACCES || openErrno == EPERM || platform::HidrawAccessDenied(path);
}

std::string OpenFailure(const std::string& path, int openErrno) {
    if (PermissionDenied(path, openErrno)) {
        return "permission denied on " + path + ": install the udev rule " + HidapiBus::UdevRule +
               " (see README, \"Using a real board on Linux\") and replug the board";
    }
    if (platform::WhyHidOpenRefused(path) == platform::HidOpenRefusal::HeldByAnotherProgram) {
        return "the bridge " + path +
               " is held by another program: close the program that uses it and try again";
    }
    std::string reason = "cannot open " + path;
    if (openErrno != 0) {
        reason += ": ";
        reason += std::strerror(openErrno);
    }
    if (const std::string detail = HidapiError(); !detail.empty()) {
        reason += " (" + detail + ")";
    }
    return reason;
}

}  // namespace

HidapiBus::HidapiBus(InitFunction init) {
    if ((init != nullptr ? init() : hid_init()) != 0) {
        initFailure_ = "the USB HID library could not start";
        if (const std::string detail = HidapiError(); !detail.empty()) {
            initFailure_ += " (" + detail + ")";
        }
        initFailure_ += ": no bridge can be reached";
    }
}

HidapiBus::~HidapiBus() {
    if (initFailure_.empty()) {
        hid_exit();
    }
}

int HidapiBus::Count(std::uint16_t vendorId, std::uint16_t productId) {
    if (!initFailure_.empty()) {
        return 0;
    }
    const bool sameIds = counted_ && vendorId == countedVendorId_ && productId == countedProductId_;
    if (!nodes_.ScanNeeded() && sameIds) {
        return count_;
    }
    count_ = static_cast<int>(MatchingPaths(vendorId, productId).size());
    counted_ = true;
    countedVendorId_ = vendorId;
    countedProductId_ = productId;
    return count_;
}

std::unique_ptr<hid::HidDevice> HidapiBus::Open(std::uint16_t vendorId, std::uint16_t productId,
                                                int index, std::string* whyNot) {
    if (!initFailure_.empty()) {
        if (whyNot) {
            *whyNot = initFailure_;
        }
        return nullptr;
    }
    const std::vector<std::string> paths = MatchingPaths(vendorId, productId);
    if (index < 0 || static_cast<std::size_t>(index) >= paths.size()) {
        if (whyNot) {
            char text[96];
            std::snprintf(text, sizeof text, "no bridge %04x:%04x at index %d (%zu attached)",
                          vendorId, productId, index, paths.size());
            *whyNot = text;
        }
        return nullptr;
    }
    const std::string& path = paths[static_cast<std::size_t>(index)];
    errno = 0;
    hid_device* device = hid_open_path(path.c_str());
    const int openErrno = errno;
    if (device == nullptr) {
        if (whyNot) {
            *whyNot = OpenFailure(path, openErrno);
        }
        return nullptr;
    }
    return std::make_unique<HidapiDevice>(device, path);
}

}  // namespace mcp2210
