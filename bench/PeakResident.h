#pragma once

#include <fstream>
#include <string>

namespace bench {

// Peak resident set of a process so far, in MB (VmHWM of /proc/<process>/status), or -1
// when the kernel does not tell. `process` is a process id, or "self".
inline double PeakResidentMb(const std::string& process) {
    std::ifstream status("/proc/" + process + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

}  // namespace bench
