#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Reason.h"

// Where the SPI log's writer puts its lines: a file, a pipe, the standard output, or a test's
// stand-in. Used by the writer's thread only.
class SpiLogTarget {
  public:
    enum class Status {
        Written,  // every byte was taken
        Waiting,  // not all taken within the wait: no reader yet, or a reader that is slow
        Full,     // no room on the device (disk full, file-size limit); may clear later
        Failed,   // cannot be written any more (reader gone, device error)
    };
    struct Outcome {
        Status status = Status::Written;
        std::size_t taken = 0;    // bytes taken, always up to the end of a line
        platform::Reason reason;  // why, for Full and Failed
    };

    virtual ~SpiLogTarget() = default;

    // Writes `text`, which is made of whole lines, waiting at most about `wait` for room.
    // What it takes ends at a line's end: the target never leaves half a line behind.
    virtual Outcome Write(std::string_view text, std::chrono::milliseconds wait) = 0;
};
