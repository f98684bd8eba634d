#pragma once

#include <vector>

namespace platform {

// Opens /dev/null onto each of the descriptors 0, 1 and 2 that is closed, and returns those
// it opened. A program started with its standard output or error closed (`>&-`) would
// otherwise give that number to the next file it opens, the X server's connection or a log,
// and what is written as standard output or error (the SPI log on `-`, a library's warning)
// would go into it. Call it first in main, before anything opens a file.
//
// On Windows the program is one of the window subsystem, which starts with no standard
// descriptors unless the one that started it gave it some (a redirection, a pipe). Those it
// lacks are given first the console of the terminal that started it, when there is one, so
// that what the program prints appears there; only the rest get NUL (Explorer's start). The
// standard output and error are then made binary, so that their lines end in \n as here.
std::vector<int> OpenNullOntoClosedStandardDescriptors();

}  // namespace platform
