// Windows: the device opened as hidapi opens it, for reading and writing, sharing both.
#include <windows.h>

#include "platform/HidOpenRefusal.h"
#include "platform/WindowsText.h"

namespace platform {

HidOpenRefusal WhyHidOpenRefused(const std::string& path) {
    const HANDLE device = CreateFileW(WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
        CloseHandle(device);
        return HidOpenRefusal::Other;
    }
    const DWORD code = GetLastError();
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED
               ? HidOpenRefusal::HeldByAnotherProgram
               : HidOpenRefusal::Other;
}

}  // namespace platform
