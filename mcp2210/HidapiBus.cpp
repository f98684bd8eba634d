/*
 * Finds and opens devices through hidapi and words each failure in English and Chinese. Count and
 * List share one cached scan, renewed when the device directory changes, the scan ages or other
 * ids are asked for. Opening enumerates anew instead, so its index refers to the bus at that
 * moment. If hidapi fails to start, the stored reason makes scans come back empty and opens fail
 * before hidapi is called again.
 */
#include "mcp2210/HidapiBus.h"

#include <hidapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "mcp2210/HidapiDevice.h"
#include "platform/HidOpenRefusal.h"
#include "platform/HidrawPresence.h"

namespace mcp2210 {
namespace {

// The matching devices, in the order hidapi enumerates them.
std::vector<hid::DeviceEntry> MatchingDevices(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<hid::DeviceEntry> found;
    hid_device_info* devices = hid_enumerate(vendorId, productId);
    // An entry without a path could not be opened, so it is left out and takes up no index. The
    // strings are copied here because the list is freed below; a null list simply gives no
    // devices.
    for (const hid_device_info* d = devices; d != nullptr; d = d->next) {
        if (d->path != nullptr) {
            found.push_back(
                {d->path,
                 {NarrowHidString(d->manufacturer_string), NarrowHidString(d->product_string),
                  NarrowHidString(d->serial_number)}});
        }
    }
    hid_free_enumeration(devices);
    return found;
}

// Uses the same filter and order as the listing, so an index from List names the same device here
// as long as the bus has not changed.
std::vector<std::string> MatchingPaths(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<std::string> paths;
    for (hid::DeviceEntry& device : MatchingDevices(vendorId, productId)) {
        paths.push_back(std::move(device.path));
    }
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
    // The errno of the open may not show the refusal, so the node itself is asked too.
    return openErrno == EACCES || openErrno == EPERM || platform::HidrawAccessDenied(path);
}

// Tries the causes a user can act on first, then falls back to a general reason. That one grows
// from the inside out: "cannot open /dev/hidraw3", then a colon and the system's words if errno
// was set, then hidapi's words in brackets if it has some.
platform::Reason OpenFailure(const std::string& path, int openErrno) {
    if (PermissionDenied(path, openErrno)) {
        return platform::Reason::Of(
            "permission denied on %1: install the udev rule %2 (see README, \"Using a real "
            "board on Linux\") and replug the board",
            "没有打开%1的权限：请安装udev规则%2（见README中在Linux上使用真实接口板的一节），"
            "然后重新插上接口板",
            {path, HidapiBus::UdevRule});
    }
    if (platform::WhyHidOpenRefused(path) == platform::HidOpenRefusal::HeldByAnotherProgram) {
        return platform::Reason::Of(
            "the bridge %1 is held by another program: close the program that uses it and try "
            "again",
            "接口板%1正被另一个程序占用：请关闭使用它的程序后再试", {path});
    }
    platform::Reason reason = platform::Reason::Of("cannot open %1", "无法打开%1", {path});
    if (openErrno != 0) {
        reason =
            platform::Reason::Of("%1: %2", "%1：%2", {reason, platform::SystemError(openErrno)});
    }
    // hidapi's own words are English only: the standard error has them.
    if (const std::string detail = HidapiError(); !detail.empty()) {
        // The Chinese pattern takes only %3, the Chinese text built so far, which leaves hidapi's
        // English words out of it.
        reason = platform::Reason::Of("%1 (%2)", "%3", {reason, detail, reason.Chinese()});
    }
    return reason;
}

}  // namespace

HidapiBus::HidapiBus(InitFunction init) {
    if ((init != nullptr ? init() : hid_init()) != 0) {
        const std::string detail = HidapiError();
        initFailure_ = platform::Reason::Of(
            detail.empty() ? "the USB HID library could not start: no bridge can be reached"
                           : "the USB HID library could not start (%1): no bridge can be reached",
            "USB HID库无法启动：无法连接任何接口板", {detail});
    }
}

HidapiBus::~HidapiBus() {
    // hid_exit pairs with a start-up that succeeded; after a failed one there is nothing to shut
    // down.
    if (initFailure_.empty()) {
        hid_exit();
    }
}

// The reference is to the cache itself, which the next scan overwrites, so callers take the size
// or a copy at once.
const std::vector<hid::DeviceEntry>& HidapiBus::Scan(std::uint16_t vendorId,
                                                     std::uint16_t productId) {
    if (!initFailure_.empty()) {
        scanned_.clear();
        return scanned_;
    }
    // `counted_` tells a first call from a repeated one; without it, ids of zero would match the
    // initial values before any scan was made.
    const bool sameIds = counted_ && vendorId == countedVendorId_ && productId == countedProductId_;
    // ScanNeeded comes first so that it is asked on every call, even when the ids differ, and
    // looks at the directory before the scan below. Asking for two pairs of ids in turn scans each
    // time, as only the last pair is kept.
    if (!nodes_.ScanNeeded() && sameIds) {
        return scanned_;
    }
    scanned_ = MatchingDevices(vendorId, productId);
    counted_ = true;
    countedVendorId_ = vendorId;
    countedProductId_ = productId;
    return scanned_;
}

int HidapiBus::Count(std::uint16_t vendorId, std::uint16_t productId) {
    return static_cast<int>(Scan(vendorId, productId).size());
}

std::vector<hid::DeviceEntry> HidapiBus::List(std::uint16_t vendorId, std::uint16_t productId) {
    return Scan(vendorId, productId);
}

std::unique_ptr<hid::HidDevice> HidapiBus::Open(std::uint16_t vendorId, std::uint16_t productId,
                                                int index, std::string* whyNot) {
    return OpenInEnglish(vendorId, productId, index, whyNot);
}

std::unique_ptr<hid::HidDevice> HidapiBus::OpenWithReason(std::uint16_t vendorId,
                                                          std::uint16_t productId, int index,
                                                          platform::Reason* whyNot) {
    if (!initFailure_.empty()) {
        if (whyNot) {
            *whyNot = initFailure_;
        }
        return nullptr;
    }
    // Enumerated directly rather than through Scan, so a cached list cannot supply the path of a
    // node that has gone. The index may still come from an earlier listing; BridgeBySerial reads
    // the serial number back to catch a shift.
    const std::vector<std::string> paths = MatchingPaths(vendorId, productId);
    if (index < 0 || static_cast<std::size_t>(index) >= paths.size()) {
        if (whyNot) {
            char ids[16];
            std::snprintf(ids, sizeof ids, "%04x:%04x", vendorId, productId);
            *whyNot = platform::Reason::Of(
                "no bridge %1 at index %2 (%3 attached)", "没有序号为%2的接口板%1（已连接%3个）",
                {ids, std::to_string(index), std::to_string(paths.size())});
        }
        return nullptr;
    }
    const std::string& path = paths[static_cast<std::size_t>(index)];
    // Cleared because a successful call need not reset errno, and a value left by the enumeration
    // would be reported as the cause. It is saved straight after the open, before other calls can
    // change it.
    errno = 0;
    hid_device* device = hid_open_path(path.c_str());
    const int openErrno = errno;
    if (device == nullptr) {
        if (whyNot) {
            *whyNot = OpenFailure(path, openErrno);
        }
        return nullptr;
    }
    // The handle now belongs to the HidapiDevice, whose writer is given the call that closes it.
    return std::make_unique<HidapiDevice>(device, path);
}

}  // namespace mcp2210
