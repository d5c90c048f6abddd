#include "FileVersionInfo.h"

#include "VersionBlock.h"
#include "VersionBlockData.h"

#include <cctype>
#include <cstdio>
#include <limits.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr auto kProgramBlock =
    EncodeVersionBlock<VersionBlockSize(program_version::kSpec)>(program_version::kSpec);

// The program's own version block. Defined here, so that every program that can read a
// version block also carries one; "used" keeps it although nothing refers to it by name.
[[gnu::section(".zuv_version"), gnu::used]] const std::array<unsigned char, kProgramBlock.size()>
    kZuvProgramVersionBlock = kProgramBlock;

} // namespace

TFileVersionInfo::TFileVersionInfo() : TFileVersionInfo(RunningProgramFile()) {}

TFileVersionInfo::TFileVersionInfo(const std::string& executableFile) {
    SetExecutableFile(executableFile);
}

void TFileVersionInfo::SetExecutableFile(const std::string& fileName) {
    ExecutableFile_ = fileName;
    ReadVersionInfo();
}

std::string TFileVersionInfo::RunningProgramFile() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
}

void TFileVersionInfo::ReadVersionInfo() {
    std::string* const entries[] = {
        &CompanyName,     &FileDescription,  &FileVersion, &InternalName,   &LegalCopyright,
        &LegalTradeMarks, &OriginalFilename, &ProductName, &ProductVersion, &Comments};
    const char* const names[] = {
        "CompanyName",     "FileDescription",  "FileVersion", "InternalName",   "LegalCopyright",
        "LegalTradeMarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"};
    for (std::string* entry : entries)
        entry->clear();
    CountryCode.clear();

    const auto section = ReadElfSection(ExecutableFile_, kVersionSectionName);
    if (!section)
        return;
    const auto block = DecodeVersionBlock(*section);
    // Without a translation there is no key to look the entries up under: all stay empty.
    if (!block || block->translations.empty())
        return;
    const TVersionTranslation first = block->translations.front();
    char code[9];
    std::snprintf(code, sizeof code, "%04X%04X", first.language, first.codePage);
    CountryCode = code;

    const TDecodedVersionBlock::Table* table = nullptr;
    for (const auto& candidate : block->tables) {
        if (candidate.key.size() != CountryCode.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < candidate.key.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(candidate.key[i])) == CountryCode[i];
        if (same) {
            table = &candidate;
            break;
        }
    }
    if (!table)
        return;
    for (std::size_t i = 0; i < std::size(names); ++i)
        for (const auto& [name, value] : table->entries)
            if (name == names[i]) {
                // The text up to the first NUL, as a C string would be read.
                *entries[i] = value.substr(0, value.find('\0'));
                break;
            }
}
