/*
 * Converts text between UTF-8 and UTF-16 and words system error codes, through the Windows API.
 * Each conversion calls the API twice: without a buffer to learn the length, then to fill a string
 * of that size.
 */
#include "platform/WindowsText.h"

#include <windows.h>

#include <climits>

namespace platform {

std::wstring WideText(std::string_view utf8) {
    // The API takes int lengths and rejects zero, so empty or larger input gives an empty string.
    if (utf8.empty() || utf8.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
    return wide;
}

std::string Utf8Text(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), count, nullptr, nullptr);
    return utf8;
}

std::string SystemErrorText(unsigned long code) {
    wchar_t* words = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring_view text(words != nullptr ? words : L"", length);
    // Trims the message's ending: "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) {
        text.remove_suffix(1);
    }
    std::string result = text.empty() ? "system error " + std::to_string(code) : Utf8Text(text);
    // text points into this buffer, so it is freed only after result holds its own copy.
    LocalFree(words);
    return result;
}

}  // namespace platform
