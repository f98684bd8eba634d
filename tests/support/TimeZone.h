#pragma once

#include <cstdlib>
#include <ctime>

namespace testsupport {

// Local time made UTC for the rest of the process: the calendar the demonstrations show is
// then the same on every machine. Call it before any thread that reads the local time starts.
inline void UseUtcTimeZone() {
#if defined(_WIN32)
    _putenv_s("TZ", "UTC0");
    _tzset();
#else
    setenv("TZ", "UTC0", 1);
    tzset();
#endif
}

}  // namespace testsupport
