/*
 * The constructors and SetExecutableFile all go through ReadVersionInfo. It empties every field,
 * then fills them from the first translation of the file's version source.
 */
#include "shell/FileVersionInfo.h"

#include "platform/Shell.h"
#include "platform/VersionSource.h"

#include <cstdio>

TFileVersionInfo::TFileVersionInfo() : TFileVersionInfo(RunningProgramFile()) {}

TFileVersionInfo::TFileVersionInfo(const std::string& executableFile) {
    SetExecutableFile(executableFile);
}

std::string TFileVersionInfo::RunningProgramFile() {
    return ::ExecutableFile();
}

void TFileVersionInfo::SetExecutableFile(const std::string& fileName) {
    ExecutableFile_ = fileName;
    ReadVersionInfo();
}

void TFileVersionInfo::ReadVersionInfo() {
    // entries and names are parallel arrays: each entry is filled from the key at the same index,
    // so both must keep the same order and length.
    std::string* const entries[] = {
        &CompanyName,     &FileDescription,  &FileVersion, &InternalName,   &LegalCopyright,
        &LegalTradeMarks, &OriginalFilename, &ProductName, &ProductVersion, &Comments};
    const char* const names[] = {
        "CompanyName",     "FileDescription",  "FileVersion", "InternalName",   "LegalCopyright",
        "LegalTradeMarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"};
    for (std::string* entry : entries)
        entry->clear();
    CountryCode.clear();

    // Without a version source, it returns here with every field, CountryCode included, left
    // empty.
    const std::unique_ptr<TVersionSource> source = OpenVersionSource(ExecutableFile_);
    if (!source)
        return;
    // Without a translation there is no key to look the entries up under: all stay empty.
    const std::optional<TVersionTranslation> first = source->FirstTranslation();
    if (!first)
        return;
    // Nine bytes hold eight hex digits and the terminator; language and code page are each printed
    // as at least four upper-case digits.
    char code[9];
    std::snprintf(code, sizeof code, "%04X%04X", first->language, first->codePage);
    CountryCode = code;
    // A key missing from the source empties its field instead of keeping the old text.
    for (std::size_t i = 0; i < std::size(names); ++i)
        *entries[i] = source->Entry(CountryCode, names[i]).value_or("");
}
