#pragma once

#include <ctime>

namespace platform {

// The local calendar time of `t`. Re-entrant, unlike std::localtime, so two threads may ask at
// once; the C library spells the re-entrant form differently on Windows.
inline std::tm LocalTime(std::time_t t) {
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}

}  // namespace platform
