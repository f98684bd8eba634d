#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What the kernel tells about a hidraw device node and the directory it lives in, asked
// without opening the node: the bridge driver's checks that a board is there, is still the
// one it opened, and may be opened by this user.
//
// On Linux (HidrawPresenceLinux.cpp) the answers come from /dev and sysfs. Elsewhere
// (HidrawPresenceElsewhere.cpp) hidapi's paths are not files, and a node's presence is judged
// by hidapi's own answers only: each function then gives the answer that leaves the decision
// to them, as stated below.

// The node exists but this user may not both read and write it: the usual state of a freshly
// installed system before its udev rule. Elsewhere: false.
bool HidrawAccessDenied(const std::string& path);

// The node no longer exists. Elsewhere: false.
bool HidrawNodeGone(const std::string& path);

// The target of /sys/class/hidraw/<node>/device, which names the HID device behind the
// node: a device unplugged and plugged back in may return under the same node, but not as
// the same device. Empty when `path` is not a hidraw node or sysfs does not say; elsewhere
// always empty.
std::string HidrawDeviceOf(const std::string& path);

// A directory of device nodes as the kernel leaves it after adding or removing a node: its
// modification time and, on devtmpfs, its size.
struct NodeDirectoryStamp {
    std::int64_t modifiedNs = 0;
    std::int64_t size = 0;
    bool operator==(const NodeDirectoryStamp&) const = default;
};

// Nothing when the directory cannot be read. Elsewhere: always nothing, so that every count
// of the devices asks hidapi.
std::optional<NodeDirectoryStamp> NodeDirectoryStampOf(const std::string& directory);

}  // namespace platform
