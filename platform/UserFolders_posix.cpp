/*
 * Finds the user's home, configuration and documents folders on POSIX. GetUserFolder maps the two
 * supported csidl values to these folders and creates the chosen folder. When that fails it falls
 * back to the conventional place under the home folder, and finally to the executable's folder.
 */
#include "platform/UserFolders_posix.h"

#include "platform/AtomicFile_posix.h"
#include "platform/PlatformTrace.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/WholeFile.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    // A fixed buffer: when the entry does not fit, getpwuid_r fails and the result is empty.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        pw.pw_dir && pw.pw_dir[0] == '/')
        return pw.pw_dir;
    return {};
}

std::string ConfigHome() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

namespace {

// Callers pass a non-empty folder; an empty one would become "/".
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs ("$HOME/..." or an absolute path, in
// double quotes, with \" \\ \$ \` escapes), or empty.
std::string XdgDocumentsFolder() {
    const std::string config = ConfigHome();
    std::string content;
    if (config.empty() || ReadWholeFile(config + "/user-dirs.dirs", content) != TReadResult::Read)
        return {};
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::size_t start = 0;
    std::string result;
    // Each pass takes one line; the last line needs no final newline.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        // Leading blanks are allowed, so a commented-out line starting with '#' never matches the
        // key.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, key.size(), key) != 0)
            continue;
        std::string value = line.substr(first + key.size());
        // Only double-quoted values are taken; an unquoted value is skipped.
        if (value.size() < 2 || value[0] != '"')
            continue;
        std::string text;
        bool closed = false;
        for (std::size_t i = 1; i < value.size(); ++i) {
            // A backslash takes the next character as it is, whatever it is; a backslash that is
            // the value's last character is kept as an ordinary character.
            if (value[i] == '\\' && i + 1 < value.size()) {
                text += value[++i];
            } else if (value[i] == '"') {
                closed = true;
                break;
            } else {
                text += value[i];
            }
        }
        if (!closed)
            continue;
        // "$HOME" counts only alone or before '/': "$HOME/Docs" with home /home/a becomes
        // /home/a/Docs, while "$HOMEX" is skipped as not absolute.
        if (text.rfind("$HOME", 0) == 0 && (text.size() == 5 || text[5] == '/')) {
            const std::string home = HomeFolder();
            if (home.empty())
                continue;
            text = home + text.substr(5);
        } else if (text.empty() || text[0] != '/') {
            continue;
        }
        result = text; // the last assignment wins, as in the shell
    }
    return result;
}

} // namespace

std::string TSettingsStore::GetUserFolder(int csidl) {
    std::string folder;
    // Any other csidl leaves folder empty and, since neither fallback below applies, ends at the
    // executable's folder.
    if (csidl == CSIDL_PERSONAL) {
        folder = XdgDocumentsFolder();
        const std::string home = HomeFolder();
        if (folder.empty() && !home.empty())
            folder = home + "/Documents";
    } else if (csidl == CSIDL_APPDATA) {
        folder = ConfigHome();
    }
    // Like the documents folder of other desktops, the folder is created when missing; one
    // that cannot be made is not offered.
    if (!folder.empty() && !MakeFolders(folder, 0700))
        folder.clear();
    if (folder.empty()) {
        PlatformTrace("Failed to find Shell Folder csidl=" + std::to_string(csidl) +
                      ", falling back to registry");
        // The conventional place, without the XDG overrides.
        const std::string home = HomeFolder();
        // This also covers an XDG folder that could not be created; the fallback folder is not
        // created here.
        if (!home.empty() && csidl == CSIDL_PERSONAL)
            folder = home + "/Documents";
        else if (!home.empty() && csidl == CSIDL_APPDATA)
            folder = home + "/.config";
    }
    if (!folder.empty())
        return WithSlash(folder);
    PlatformTrace("GetExplorerFolder failed for csidl=" + std::to_string(csidl));
    // The executable's folder is returned as ExecutableFolder gives it, without passing through
    // WithSlash.
    return ExecutableFolder();
}
