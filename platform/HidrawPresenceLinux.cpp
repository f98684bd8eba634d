/*
 * Answers questions about a hidraw node from its path alone, through access, readlink and stat,
 * keeping no state between calls.
 */
#include "platform/HidrawPresence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

bool HidrawAccessDenied(const std::string& path) {
    // Only a refusal counts: a missing node fails with ENOENT and gives false here.
    return ::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

bool HidrawNodeGone(const std::string& path) {
    return ::access(path.c_str(), F_OK) != 0;
}

std::string HidrawDeviceOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
    // Tests the prefix only: "/dev/hidraw3" gives "hidraw3" and the link
    // /sys/class/hidraw/hidraw3/device.
    if (node.rfind("hidraw", 0) != 0) {
        return {};
    }
    const std::string link = "/sys/class/hidraw/" + node + "/device";
    std::array<char, 512> target{};
    // readlink adds no terminator, so the string is built from the returned length; a target
    // beyond 511 bytes is cut.
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(target.data(), static_cast<std::size_t>(length));
}

std::optional<NodeDirectoryStamp> NodeDirectoryStampOf(const std::string& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return NodeDirectoryStamp{
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
        static_cast<std::int64_t>(info.st_size)};
}

}  // namespace platform
