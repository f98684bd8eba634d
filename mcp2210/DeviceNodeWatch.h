#pragma once

#include <cstdint>
#include <string>

#include "platform/HidrawPresence.h"

namespace mcp2210 {

// Tells a bus scan whether it can be skipped: the kernel changes the device directory (its
// modification time and, on devtmpfs, its size) whenever it adds or removes a node, so while
// the directory stays as it was, no bridge has come or gone. A scan of the bus costs a
// hundred microseconds or more and the connection monitor asks 20 times a second.
//
// To be safe where a directory's time is coarse or a node appears late, the answer is yes
// at least every MaxAgeUs, and whenever the directory cannot be read, which is always where
// the system keeps no such directory (platform/HidrawPresence.h). Not thread-safe: the bus
// lock's holder asks.
class DeviceNodeWatch {
  public:
    static constexpr std::int64_t MaxAgeUs = 1000000;

    explicit DeviceNodeWatch(std::string directory = "/dev");

    // True when a scan is needed: at the first call, when the directory changed since the
    // last true answer, when that answer is MaxAgeUs old, or when the directory cannot be
    // read. The directory is looked at before the caller scans, so a change made during the
    // scan is seen at the next call.
    bool ScanNeeded();

  private:
    const std::string directory_;
    bool known_ = false;
    platform::NodeDirectoryStamp stamp_;
    std::int64_t scannedAtUs_ = 0;
};

}  // namespace mcp2210
