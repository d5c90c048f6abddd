#include "platform/Shell.h"

#include "platform/WideText.h"

// windows.h first: the shell header builds on it.
#include <windows.h>

#include <shellapi.h>

#include <vector>

std::string ExecutableFile() {
    // Long paths: grow the buffer until the whole name fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
            return Utf8FromWide(std::wstring_view(path.data(), n));
        path.resize(path.size() * 2);
    }
}

std::string ExecutableFolder() {
    const std::string exe = ExecutableFile();
    if (exe.empty())
        return ".\\";
    return exe.substr(0, exe.find_last_of("\\/") + 1);
}

void ShellOpen(const std::string& target, const std::string& folder) {
    // The shell's "open" verb on the address: the user's default browser. The outcome is not
    // examined.
    ShellExecuteW(nullptr, L"open", WideFromUtf8(target).c_str(), nullptr,
                  WideFromUtf8(folder).c_str(), SW_SHOWDEFAULT);
}
