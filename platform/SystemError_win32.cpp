/*
 * Turns a Windows error code into the system's message text in UTF-8, with the trailing line end
 * and full stop that the system's messages carry trimmed off.
 */
#include "platform/SystemError.h"

#include "platform/WideText.h"

#include <windows.h>

int LastSystemError() {
    return static_cast<int>(GetLastError());
}

std::string SystemErrorText(int code) {
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
    // through the buffer argument, hence the pointer-to-pointer cast and the LocalFree below.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result =
        length ? Utf8FromWide(std::wstring_view(text, length)) : "error " + std::to_string(code);
    LocalFree(text);
    // Example: "Access is denied.\r\n" comes back as "Access is denied".
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == '.' || result.back() == ' '))
        result.pop_back();
    return result;
}
