// Windows: a program of the window subsystem starts without standard descriptors unless the
// one that started it gave it some (a redirection, a pipe). Started from a terminal, the
// program takes that terminal's console for the ones it lacks, so that --help, --version,
// --check-board and --spi-log - print there; started from Explorer there is none, and they
// are given NUL.
#include "platform/StandardDescriptors.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace platform {
namespace {

bool IsOpen(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    return handle != -1 && handle != -2 && handle != 0;
}

// Opens `device` (CONIN$, CONOUT$, NUL) onto `fd`, and points the C library's stream of the
// same number there too.
bool OpenOnto(int fd, const wchar_t* device) {
    // A console's output is read too by the calls that ask for its mode.
    const DWORD access = fd == 0 ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const HANDLE handle = CreateFileW(device, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                       (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (opened < 0) {
        CloseHandle(handle);
        return false;
    }
    if (opened != fd) {
        _dup2(opened, fd);  // also the process's standard handle of that number
        _close(opened);
    }
    // A stream made at start with no descriptor behind it (-2) is opened again on the device:
    // what the C library and std::cout print reaches it too.
    FILE* stream = fd == 0 ? stdin : fd == 1 ? stdout : stderr;
    if (_fileno(stream) < 0) {
        _wfreopen(device, fd == 0 ? L"r" : L"w", stream);
    }
    return true;
}

// The console of the terminal that started the program onto those of 0, 1 and 2 that are
// closed, when there is one; NUL onto the rest. Returns those given NUL.
std::vector<int> OpenClosedOnes() {
    bool closed[3] = {!IsOpen(0), !IsOpen(1), !IsOpen(2)};
    if (!closed[0] && !closed[1] && !closed[2]) {
        return {};
    }
    if ((closed[1] || closed[2]) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        for (int fd = 0; fd <= 2; ++fd) {
            if (closed[fd] && OpenOnto(fd, fd == 0 ? L"CONIN$" : L"CONOUT$")) {
                closed[fd] = false;
            }
        }
    }
    std::vector<int> opened;
    for (int fd = 0; fd <= 2; ++fd) {
        if (closed[fd] && OpenOnto(fd, L"NUL")) {
            opened.push_back(fd);
        }
    }
    return opened;
}

}  // namespace

std::vector<int> OpenNullOntoClosedStandardDescriptors() {
    const std::vector<int> opened = OpenClosedOnes();
    // A text stream would end each line in \r\n: what the program prints reads the same to a
    // script on every system.
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    return opened;
}

}  // namespace platform
