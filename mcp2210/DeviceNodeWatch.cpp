#include "mcp2210/DeviceNodeWatch.h"

#if defined(__linux__)
#include <sys/stat.h>
#endif

#include <utility>

#include "platform/Clock.h"

namespace mcp2210 {

DeviceNodeWatch::DeviceNodeWatch(std::string directory) : directory_(std::move(directory)) {}

#if defined(__linux__)
bool DeviceNodeWatch::ScanNeeded() {
    struct stat info {};
    const std::int64_t nowUs = platform::CurrentClock().NowUs();
    if (::stat(directory_.c_str(), &info) != 0) {
        known_ = false;
        return true;
    }
    const Stamp stamp{
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
        static_cast<std::int64_t>(info.st_size)};
    if (known_ && stamp == stamp_ && nowUs - scannedAtUs_ < MaxAgeUs) {
        return false;
    }
    known_ = true;
    stamp_ = stamp;
    scannedAtUs_ = nowUs;
    return true;
}
#else
// Where device nodes do not live in a directory the kernel keeps, every count scans.
bool DeviceNodeWatch::ScanNeeded() {
    return true;
}
#endif

}  // namespace mcp2210
