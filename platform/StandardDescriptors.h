#pragma once

#include <vector>

namespace platform {

// Opens /dev/null onto each of the descriptors 0, 1 and 2 that is closed, and returns those
// it opened. A program started with its standard output or error closed (`>&-`) would
// otherwise give that number to the next file it opens, the X server's connection or a log,
// and what is written as standard output or error (the SPI log on `-`, a library's warning)
// would go into it. Call it first in main, before anything opens a file.
std::vector<int> OpenNullOntoClosedStandardDescriptors();

}  // namespace platform
