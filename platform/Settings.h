// The per-user settings store and the user's special folders.
//
// Settings are named text values grouped in sections under the key path RegistryPath + AppName +
// separator + Section of the current user. On Windows that is the registry under
// HKEY_CURRENT_USER (separator "\"; "/" in a path given to SetRegistryPath is taken as "\")
// and the folders come from the shell. On POSIX the store lives under $XDG_CONFIG_HOME (default
// ~/.config, separator "/"): one file per key path, holding string and DWORD values, replaced
// atomically (temporary file + rename) so that a crash never leaves a half-written store.
//
//   TSettingsStore settings;
//   settings.AppName = "Zuvraview";
//   settings.SetRegistryPath("Software/KOR s.r.o./");
//   std::string last = settings.ReadSetting("Settings", "LastFile", "");
//   settings.WriteSetting("Settings", "LastFile", "/home/a/Documents/hives.korzuv");
//   std::string documents = settings.GetUserFolder(CSIDL_PERSONAL); // ends with the separator
#pragma once

#include <cstdint>
#include <string>

inline constexpr int CSIDL_PERSONAL = 5; // the user's documents folder
inline constexpr int CSIDL_APPDATA = 26; // the user's application data folder

class TSettingsStore {
public:
    std::string AppName = "[Unknown]";

    // Held with a trailing separator (added when missing; an empty path becomes the separator).
    void SetRegistryPath(const std::string& path);
    const std::string& RegistryPath() const { return RegistryPath_; }

    // The value ident of section as text: a string as stored, a DWORD as its signed decimal
    // text, def when there is no such value. The section is created on first use. Raises
    // Exception "Invalid data type for '<ident>'" for a value of another type.
    std::string ReadSetting(const std::string& section, const std::string& ident,
                            const std::string& def);
    // Stores value as a string value; raises Exception "Failed to set data for '<ident>'".
    void WriteSetting(const std::string& section, const std::string& ident,
                      const std::string& value);
    // Stores a DWORD value (what other programs may have stored; read back as decimal text).
    void WriteDwordSetting(const std::string& section, const std::string& ident,
                           std::uint32_t value);

    // The folder for a CSIDL number, always ending in the separator: the shell's folder (on
    // POSIX the XDG user folder), else its fall-back, else the program's own folder. Never
    // empty.
    std::string GetUserFolder(int csidl);

private:
#ifdef _WIN32
    std::string RegistryPath_ = "Software\\KOR s.r.o.\\";
#else
    std::string RegistryPath_ = "Software/KOR s.r.o./";
#endif
};
