/*
 * Keeps the directory's stamp from the last yes and answers no only while a fresh stamp equals it
 * and that yes is younger than MaxAgeUs.
 */
#include "mcp2210/DeviceNodeWatch.h"

#include <utility>

#include "platform/Clock.h"

namespace mcp2210 {

DeviceNodeWatch::DeviceNodeWatch(std::string directory) : directory_(std::move(directory)) {}

bool DeviceNodeWatch::ScanNeeded() {
    const std::int64_t nowUs = platform::CurrentClock().NowUs();
    const std::optional<platform::NodeDirectoryStamp> stamp =
        platform::NodeDirectoryStampOf(directory_);
    if (!stamp) {
        // Drops the old stamp, so the next readable look asks for a scan too.
        known_ = false;
        return true;
    }
    if (known_ && *stamp == stamp_ && nowUs - scannedAtUs_ < MaxAgeUs) {
        return false;
    }
    known_ = true;
    stamp_ = *stamp;
    scannedAtUs_ = nowUs;
    return true;
}

}  // namespace mcp2210
