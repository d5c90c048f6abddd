// Where TFileVersionInfo reads a program file's version texts from: the version block in an ELF
// section on Linux (VersionSource_posix.cpp), the VERSIONINFO resource on Windows
// (VersionSource_win32.cpp). The choice of translation and the entry names are
// TFileVersionInfo's own (shell/FileVersionInfo.cpp).
#pragma once

#include "platform/VersionBlock.h"

#include <memory>
#include <optional>
#include <string>

class TVersionSource {
public:
    virtual ~TVersionSource() = default;
    // The first entry of the translation table; none when the table is missing or empty.
    virtual std::optional<TVersionTranslation> FirstTranslation() const = 0;
    // The text of entry name in the string table key ("040504E2"), up to its first NUL; none
    // when the table or the entry is missing.
    virtual std::optional<std::string> Entry(const std::string& key,
                                             const std::string& name) const = 0;
};

// The version texts of the program file at path; none when it has none or cannot be read.
std::unique_ptr<TVersionSource> OpenVersionSource(const std::string& path);
