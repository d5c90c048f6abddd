// The settings store as plain text files under $XDG_CONFIG_HOME.
//
// The key path RegistryPath + AppName + "/" + Section is split at "/"; every element but the last
// names a folder, the last names the section's file (SettingsFormat.h) with the suffix ".conf":
//
//   ~/.config/Software/KOR s.r.o./Zuvraview/Settings.conf
//
// Empty elements are skipped. A write reads the section under an exclusive lock on its folder,
// changes one value and replaces the whole file atomically (AtomicFile_posix.h), so two writers
// never lose each other's values and a crash never leaves half a section.
#include "platform/Settings.h"

#include "platform/AtomicFile_posix.h"
#include "platform/PlatformTrace.h"
#include "platform/SettingsFormat.h"
#include "platform/SysUtils.h"
#include "platform/SystemError.h"
#include "platform/UserFolders_posix.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// The name of the section file used when a key path has no elements at all. '%' followed by a
// letter other than a hex digit never comes out of EscapeElement, so it cannot collide.
constexpr const char* kRootSectionFile = "%root.conf";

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

} // namespace

void TSettingsStore::SetRegistryPath(const std::string& path) {
    RegistryPath_ = path.empty() || path.back() != '/' ? path + '/' : path;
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
        // A DWORD that cannot be read gives the default.
        const std::optional<std::uint32_t> number = ParseDword(value->data);
        return number ? std::to_string(static_cast<std::int32_t>(*number)) : def;
    }
    if (value->type == "sz" || value->type == "expand_sz")
        return value->data;
    throw Exception("Invalid data type for '" + ident + "'");
}

namespace {

void PutSetting(const std::string& keyPath, const std::string& ident, const std::string& type,
                const std::string& data) {
    const std::string failed = "Failed to set data for '" + ident + "'";
    const auto place = PlaceOf(keyPath);
    if (!place)
        throw Exception(failed + ": neither XDG_CONFIG_HOME nor HOME is set");
    // Says which file and why, with the reason of the call that failed (read at once).
    const auto fail = [&] {
        const int error = errno;
        return Exception(failed + " in " + place->Path() + ": " + SystemErrorText(error));
    };
    if (!MakeFolders(place->folder, 0700))
        throw fail();
    TFd folderFd(::open(place->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        throw fail();
    // Serialises writers of the same folder, so two writers never lose each other's values.
    while (::flock(folderFd.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            throw fail();
    RemoveStaleTemporaryFiles(place->folder, place->fileName);
    std::string content;
    // A section that exists but cannot be read is left alone rather than replaced by one that
    // holds only the new value.
    if (ReadWholeFile(place->Path(), content) == TReadResult::Failed)
        throw fail();
    std::vector<TSectionLine> lines = ParseSection(content);
    PutValue(lines, ident, type, data);
    if (!ReplaceFileAtomically(folderFd.get(), place->folder, place->fileName,
                               FormatSection(lines)))
        throw fail();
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
