// The settings store in the registry under HKEY_CURRENT_USER, and the user's folders from the
// shell.
//
// A section is the key RegistryPath + AppName + "\" + Section (for the program:
// Software\KOR s.r.o.\Zuvraview\Settings). Keys are opened, and created when missing, with full
// access for reading as well as writing. Values are strings (REG_SZ, REG_EXPAND_SZ taken as
// stored), DWORDs (read as signed decimal text) and anything else, which reads as "Invalid data
// type for '<name>'". Names and texts are UTF-8 here and UTF-16 in the registry.
#include "platform/Settings.h"

#include "platform/PlatformTrace.h"
#include "platform/Shell.h"
#include "platform/SysUtils.h"
#include "platform/SystemError.h"
#include "platform/WideText.h"

// windows.h first: the shell header builds on it.
#include <windows.h>

#include <shlobj.h>

#include <optional>
#include <vector>

namespace {

// An open registry key, closed when it goes.
class TRegKey {
public:
    TRegKey() = default;
    ~TRegKey() {
        if (Key_)
            RegCloseKey(Key_);
    }
    TRegKey(const TRegKey&) = delete;
    TRegKey& operator=(const TRegKey&) = delete;
    HKEY* Out() { return &Key_; }
    HKEY Get() const { return Key_; }

private:
    HKEY Key_ = nullptr;
};

std::wstring KeyPathOf(const std::string& registryPath, const std::string& appName,
                       const std::string& section) {
    return WideFromUtf8(registryPath + appName + "\\" + section);
}

// Opens the section's key, creating it when missing; LSTATUS of the attempt.
LSTATUS OpenSection(const std::wstring& path, TRegKey& key) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
}

struct TRegValue {
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

// The value name of key, or none when there is no such value (or it cannot be read).
std::optional<TRegValue> QueryValue(HKEY key, const std::wstring& name) {
    TRegValue value;
    DWORD size = 0;
    LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size);
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        value.Data.resize(size);
        rc = RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, value.Data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            value.Data.resize(size);
            return value;
        }
    }
    return std::nullopt;
}

// A string value's text: UTF-16 up to its terminating NULs, as UTF-8.
std::string StringOf(const TRegValue& value) {
    std::wstring text(value.Data.size() / sizeof(wchar_t), L'\0');
    std::copy_n(value.Data.begin(), text.size() * sizeof(wchar_t),
                reinterpret_cast<BYTE*>(text.data()));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return Utf8FromWide(text);
}

// Writes one value; raises "Failed to set data for '<ident>' in <key>: <the system's reason>"
// when the key cannot be opened or the value cannot be written.
void PutValue(const std::wstring& path, const std::string& ident, DWORD type, const void* data,
              DWORD size) {
    TRegKey key;
    LSTATUS rc = OpenSection(path, key);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(key.Get(), WideFromUtf8(ident).c_str(), 0, type,
                            static_cast<const BYTE*>(data), size);
    if (rc != ERROR_SUCCESS)
        throw Exception("Failed to set data for '" + ident + "' in HKEY_CURRENT_USER\\" +
                        Utf8FromWide(path) + ": " + SystemErrorText(static_cast<int>(rc)));
}

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

// The folder the shell names for csidl, created when missing; empty when it names none.
std::string ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) !=
        S_OK)
        return {};
    return Utf8FromWide(path);
}

// The fall-back when the shell gives no folder: the value of the "Shell Folders" key.
std::string ExplorerFolder(int csidl) {
    const wchar_t* name = csidl == CSIDL_APPDATA    ? L"AppData"
                          : csidl == CSIDL_PERSONAL ? L"Personal"
                                                    : nullptr;
    TRegKey key;
    if (!name ||
        RegOpenKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, key.Out()) != ERROR_SUCCESS)
        return {};
    const auto value = QueryValue(key.Get(), name);
    return value && (value->Type == REG_SZ || value->Type == REG_EXPAND_SZ) ? StringOf(*value)
                                                                            : std::string();
}

} // namespace

void TSettingsStore::SetRegistryPath(const std::string& path) {
    // Either separator may be given; the registry's is the backslash.
    std::string held = path;
    for (char& c : held)
        if (c == '/')
            c = '\\';
    RegistryPath_ = WithBackslash(held);
}

std::string TSettingsStore::ReadSetting(const std::string& section, const std::string& ident,
                                        const std::string& def) {
    TRegKey key;
    if (const LSTATUS rc = OpenSection(KeyPathOf(RegistryPath_, AppName, section), key);
        rc != ERROR_SUCCESS) {
        PlatformTrace("Settings: cannot open the key of section " + section + " (error " +
                      std::to_string(rc) + ")");
        return def;
    }
    const auto value = QueryValue(key.Get(), WideFromUtf8(ident));
    if (!value)
        return def;
    if (value->Type == REG_DWORD) {
        // A DWORD that cannot be read (not four bytes long) gives the default.
        std::uint32_t number = 0;
        if (value->Data.size() != sizeof number)
            return def;
        std::copy(value->Data.begin(), value->Data.end(), reinterpret_cast<BYTE*>(&number));
        return std::to_string(static_cast<std::int32_t>(number));
    }
    if (value->Type == REG_SZ || value->Type == REG_EXPAND_SZ)
        return StringOf(*value);
    throw Exception("Invalid data type for '" + ident + "'");
}

void TSettingsStore::WriteSetting(const std::string& section, const std::string& ident,
                                  const std::string& value) {
    const std::wstring text = WideFromUtf8(value);
    PutValue(KeyPathOf(RegistryPath_, AppName, section), ident, REG_SZ, text.c_str(),
             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void TSettingsStore::WriteDwordSetting(const std::string& section, const std::string& ident,
                                       std::uint32_t value) {
    const DWORD number = value;
    PutValue(KeyPathOf(RegistryPath_, AppName, section), ident, REG_DWORD, &number, sizeof number);
}

std::string TSettingsStore::GetUserFolder(int csidl) {
    std::string folder = ShellFolder(csidl);
    if (folder.empty()) {
        PlatformTrace("Failed to find Shell Folder csidl=" + std::to_string(csidl) +
                      ", falling back to registry");
        folder = ExplorerFolder(csidl);
    }
    if (!folder.empty())
        return WithBackslash(folder);
    PlatformTrace("GetExplorerFolder failed for csidl=" + std::to_string(csidl));
    return ExecutableFolder();
}
