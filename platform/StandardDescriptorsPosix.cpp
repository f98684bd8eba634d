#include "platform/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::vector<int> OpenNullOntoClosedStandardDescriptors() {
    std::vector<int> opened;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number, which is `fd` when those below it are open; kept across
        // exec, so that a child finds its standard descriptors open too.
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0) {
            break;  // nothing to put there (no /dev/null): leave the rest as they are
        }
        if (null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
        opened.push_back(fd);
    }
    return opened;
}

}  // namespace platform
