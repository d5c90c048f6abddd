// The settings store as plain text files under $XDG_CONFIG_HOME, and the user's folders.
//
// Layout: the key path RegistryPath + AppName + "/" + Section is split at "/"; every element but
// the last names a folder, the last names the section's file with the suffix ".conf":
//
//   ~/.config/Software/KOR s.r.o./Zuvraview/Settings.conf
//
// Path elements are escaped (EscapeElement) so that no element can climb out of the store ("."
// and ".." are impossible) and no folder name can end in ".conf"; empty elements are skipped.
//
// File format, one value per line, name and data percent-escaped (EscapeText):
//
//   # Settings store: name=type:data, one value per line.
//   LastFile=sz:/home/a/Documents/hives.korzuv
//   Count=dword:42
//   Blob=binary:00ff10
//
// Types: "sz" and "expand_sz" (text), "dword" (unsigned decimal), "binary" (hex bytes); any
// other type is kept as is and reads as "Invalid data type". Lines the store cannot parse are
// kept verbatim when the file is rewritten, so a hand edit gone wrong never costs other values.
//
// A write reads the section under an exclusive lock on its folder, changes one value, writes
// the whole section to a temporary file in the same folder, syncs it, renames it over the old
// file and syncs the folder: readers see the old or the new section, never a mixture, and a
// crash at any point leaves one of the two on disk.
#include "Settings.h"

#include "PlatformTrace.h"
#include "SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSectionSuffix = ".conf";
constexpr const char* kFileHeader = "# Settings store: name=type:data, one value per line.";
// The name of the section file used when a key path has no elements at all. '%' followed by a
// letter other than a hex digit never comes out of EscapeElement, so it cannot collide.
constexpr const char* kRootSectionFile = "%root.conf";

// ---- escaping ---------------------------------------------------------------------------

const char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Escapes a value name or value text for one line of a section file: control bytes, '%', and
// (for names) '=' and a leading '#' become %XX; other bytes, UTF-8 included, stay readable.
std::string EscapeText(const std::string& text, bool isName) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == '%' || (isName && c == '=') ||
            (isName && i == 0 && c == '#'))
            AppendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::optional<std::string> UnescapeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool IsPlainNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c >= 0x80 || std::strchr(" ._-+,@()&'!~", c) != nullptr;
}

// Escapes one element of a key path as a file or folder name.
std::string EscapeElement(const std::string& element) {
    std::string out;
    for (std::size_t i = 0; i < element.size(); ++i) {
        const auto c = static_cast<unsigned char>(element[i]);
        if (c == 0 || !IsPlainNameByte(c) || (i == 0 && c == '.'))
            AppendEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    // A folder must never look like a section file.
    const std::size_t suffix = std::strlen(kSectionSuffix);
    if (out.size() >= suffix && out.compare(out.size() - suffix, suffix, kSectionSuffix) == 0) {
        const std::size_t dot = out.size() - suffix;
        out.replace(dot, 1, "%2E");
    }
    return out;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// ---- section files ----------------------------------------------------------------------

// One line of a section file: a value, or a line kept verbatim (comment, blank, unparsable).
struct TSectionLine {
    bool isValue = false;
    std::string name;
    std::string type;
    std::string data; // unescaped
    std::string raw;  // for lines kept verbatim
};

std::vector<TSectionLine> ParseSection(const std::string& content) {
    std::vector<TSectionLine> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        TSectionLine line;
        line.raw = content.substr(start, end - start);
        start = end + 1;
        if (line.raw.empty() || line.raw[0] == '#') {
            if (line.raw != kFileHeader)
                lines.push_back(std::move(line));
            continue;
        }
        const std::size_t equals = line.raw.find('=');
        const std::size_t colon =
            equals == std::string::npos ? std::string::npos : line.raw.find(':', equals + 1);
        if (colon != std::string::npos) {
            auto name = UnescapeText(line.raw.substr(0, equals));
            auto data = UnescapeText(line.raw.substr(colon + 1));
            if (name && data) {
                line.isValue = true;
                line.name = std::move(*name);
                line.type = line.raw.substr(equals + 1, colon - equals - 1);
                line.data = std::move(*data);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string FormatSection(const std::vector<TSectionLine>& lines) {
    std::string out = std::string(kFileHeader) + "\n";
    for (const TSectionLine& line : lines) {
        if (line.isValue)
            out += EscapeText(line.name, true) + "=" + line.type + ":" +
                   EscapeText(line.data, false) + "\n";
        else
            out += line.raw + "\n";
    }
    return out;
}

const TSectionLine* FindValue(const std::vector<TSectionLine>& lines, const std::string& name) {
    for (const TSectionLine& line : lines)
        if (line.isValue && SameName(line.name, name))
            return &line;
    return nullptr;
}

// Replaces the value name (the first of that name; later duplicates go) or appends it.
void PutValue(std::vector<TSectionLine>& lines, const std::string& name, const std::string& type,
              const std::string& data) {
    bool placed = false;
    for (auto it = lines.begin(); it != lines.end();) {
        if (it->isValue && SameName(it->name, name)) {
            if (placed) {
                it = lines.erase(it);
                continue;
            }
            it->type = type;
            it->data = data;
            placed = true;
        }
        ++it;
    }
    if (!placed) {
        TSectionLine line;
        line.isValue = true;
        line.name = name;
        line.type = type;
        line.data = data;
        lines.push_back(std::move(line));
    }
}

// Unsigned decimal 0..4294967295, digits only.
std::optional<std::uint32_t> ParseDword(const std::string& text) {
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// ---- files and folders ------------------------------------------------------------------

class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        pw.pw_dir && pw.pw_dir[0] == '/')
        return pw.pw_dir;
    return {};
}

// $XDG_CONFIG_HOME when it is an absolute path (relative ones are ignored, as XDG requires),
// else ~/.config; empty when there is no home folder either.
std::string ConfigHome() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates path and its missing parents with the given mode; true when path is a folder after.
bool MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty())
        return false;
    std::size_t pos = 1;
    while (true) {
        pos = path.find('/', pos);
        const std::string prefix = path.substr(0, pos);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
        ++pos;
    }
    return IsDirectory(path);
}

enum class TReadResult { Read, Missing, Failed };

TReadResult ReadWholeFile(const std::string& path, std::string& content) {
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? TReadResult::Missing : TReadResult::Failed;
    content.clear();
    char buffer[8192];
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return TReadResult::Failed;
        }
        if (got == 0)
            return TReadResult::Read;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes content to a temporary file beside path, syncs it and renames it over path.
bool ReplaceFileAtomically(int folderFd, const std::string& folder, const std::string& fileName,
                           const std::string& content) {
    std::string tempPath = folder + "/" + fileName + ".tmpXXXXXX";
    TFd fd(::mkostemp(tempPath.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), content) &&
                         ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0;
    if (!written || ::rename(tempPath.c_str(), (folder + "/" + fileName).c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself durable.
    return ::fsync(folderFd) == 0;
}

// Where a key path lives: its folder and the name of its section file.
struct TSectionPlace {
    std::string folder;
    std::string fileName;
    std::string Path() const { return folder + "/" + fileName; }
};

std::optional<TSectionPlace> PlaceOf(const std::string& keyPath) {
    TSectionPlace place;
    place.folder = ConfigHome();
    if (place.folder.empty())
        return std::nullopt;
    std::vector<std::string> elements;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('/', start);
        if (end == std::string::npos)
            end = keyPath.size();
        if (end > start)
            elements.push_back(EscapeElement(keyPath.substr(start, end - start)));
        start = end + 1;
    }
    if (elements.empty()) {
        place.fileName = kRootSectionFile;
        return place;
    }
    for (std::size_t i = 0; i + 1 < elements.size(); ++i)
        place.folder += "/" + elements[i];
    place.fileName = elements.back() + kSectionSuffix;
    return place;
}

// Creates the section's folder and an empty section file when they are missing.
bool EnsureSection(const TSectionPlace& place) {
    if (!MakeFolders(place.folder, 0700))
        return false;
    TFd fd(::open(place.Path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    return fd.get() >= 0 || errno == EEXIST;
}

// ---- user folders -----------------------------------------------------------------------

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
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, key.size(), key) != 0)
            continue;
        std::string value = line.substr(first + key.size());
        if (value.size() < 2 || value[0] != '"')
            continue;
        std::string text;
        bool closed = false;
        for (std::size_t i = 1; i < value.size(); ++i) {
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

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The folder of the running program file, with a trailing "/".
std::string ProgramFolder() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (got > 0) {
        std::string path(buffer.data(), static_cast<std::size_t>(got));
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash + 1);
    }
    if (char* cwd = ::getcwd(nullptr, 0)) {
        std::string folder = cwd;
        std::free(cwd);
        return WithSlash(folder);
    }
    return "./";
}

} // namespace

void TSettingsStore::SetRegistryPath(const std::string& path) {
    RegistryPath_ = WithSlash(path);
}

std::string TSettingsStore::ReadSetting(const std::string& section, const std::string& ident,
                                        const std::string& def) {
    const auto place = PlaceOf(RegistryPath_ + AppName + "/" + section);
    if (!place)
        return def;
    if (!EnsureSection(*place))
        PlatformTrace("Settings: cannot create section " + place->Path() + ": " +
                      std::strerror(errno));
    std::string content;
    if (const TReadResult result = ReadWholeFile(place->Path(), content);
        result != TReadResult::Read) {
        if (result == TReadResult::Failed)
            PlatformTrace("Settings: cannot read " + place->Path() + ": " + std::strerror(errno));
        return def;
    }
    const std::vector<TSectionLine> lines = ParseSection(content);
    const TSectionLine* value = FindValue(lines, ident);
    if (!value)
        return def;
    if (value->type == "dword") {
        // A DWORD that cannot be read gives the fall-back; two different fall-backs tell a
        // stored value equal to the first one from a failed read.
        auto readInteger = [&](std::uint32_t fallback) {
            return ParseDword(value->data).value_or(fallback);
        };
        std::uint32_t number = readInteger(0x800001);
        if (number == 0x800001) {
            number = readInteger(0x800002);
            if (number == 0x800002)
                return def;
        }
        return std::to_string(static_cast<std::int32_t>(number));
    }
    if (value->type == "sz" || value->type == "expand_sz")
        return value->data;
    throw Exception("Invalid data type for '" + ident + "'");
}

namespace {

void PutSetting(const std::string& keyPath, const std::string& ident, const std::string& type,
                const std::string& data) {
    const Exception failed("Failed to set data for '" + ident + "'");
    const auto place = PlaceOf(keyPath);
    if (!place || !MakeFolders(place->folder, 0700))
        throw failed;
    TFd folderFd(::open(place->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        throw failed;
    // Serialises writers of the same folder, so two writers never lose each other's values.
    while (::flock(folderFd.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            throw failed;
    std::string content;
    // A section that exists but cannot be read is left alone rather than replaced by one that
    // holds only the new value.
    if (ReadWholeFile(place->Path(), content) == TReadResult::Failed)
        throw failed;
    std::vector<TSectionLine> lines = ParseSection(content);
    PutValue(lines, ident, type, data);
    if (!ReplaceFileAtomically(folderFd.get(), place->folder, place->fileName,
                               FormatSection(lines)))
        throw failed;
}

} // namespace

void TSettingsStore::WriteSetting(const std::string& section, const std::string& ident,
                                  const std::string& value) {
    PutSetting(RegistryPath_ + AppName + "/" + section, ident, "sz", value);
}

void TSettingsStore::WriteDwordSetting(const std::string& section, const std::string& ident,
                                       std::uint32_t value) {
    PutSetting(RegistryPath_ + AppName + "/" + section, ident, "dword", std::to_string(value));
}

std::string TSettingsStore::GetUserFolder(int csidl) {
    std::string folder;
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
        if (!home.empty() && csidl == CSIDL_PERSONAL)
            folder = home + "/Documents";
        else if (!home.empty() && csidl == CSIDL_APPDATA)
            folder = home + "/.config";
    }
    if (!folder.empty())
        return WithSlash(folder);
    PlatformTrace("GetExplorerFolder failed for csidl=" + std::to_string(csidl));
    return ProgramFolder();
}
