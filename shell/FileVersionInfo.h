// TFileVersionInfo: the standard string entries of a program file's version texts.
//
// The build gives every program that uses this class its version texts: on Linux a version block
// in an ELF section (platform/VersionBlock.h), on Windows a VERSIONINFO resource. TFileVersionInfo
// reads them from the file named by ExecutableFile (platform/VersionSource.h) and offers the
// entries of the first translation. A file without them, or one that cannot be read, gives empty
// entries.
//
//   TFileVersionInfo info;              // the running program
//   info.ProductVersion;                // "1.0.0"
//   info.CountryCode;                   // "040504E2"
#pragma once

#include <string>

class TFileVersionInfo {
public:
    // Describes the running program file.
    TFileVersionInfo();
    explicit TFileVersionInfo(const std::string& executableFile);

    const std::string& ExecutableFile() const { return ExecutableFile_; }
    // Stores fileName and reads its version block again (also for the same name).
    void SetExecutableFile(const std::string& fileName);

    // Plain stored values: writing one keeps the text until the next read.
    std::string Comments;
    std::string CompanyName;
    std::string CountryCode; // language and code page, eight upper-case hex digits
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTradeMarks;
    std::string OriginalFilename;
    std::string ProductName;
    std::string ProductVersion;

    // The path of the running program file ("" when it cannot be found).
    static std::string RunningProgramFile();

private:
    void ReadVersionInfo();
    std::string ExecutableFile_;
};
