// The text format of the settings store's section files, one file per key path:
//
//   # Settings store: name=type:data, one value per line.
//   LastFile=sz:/home/a/Documents/hives.korzuv
//   Count=dword:42
//   Blob=binary:00ff10
//
// Names and data are percent-escaped, so that any bytes round-trip and a value stays on one line.
// Types: "sz" and "expand_sz" (text), "dword" (unsigned decimal), "binary" (hex bytes); any other
// type is kept as it is and reads as "Invalid data type". Lines that cannot be parsed are kept
// verbatim when the section is written again, so a hand edit gone wrong never costs other values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kSectionSuffix = ".conf";

// One line of a section file: a value, or a line kept verbatim (comment, blank, unparsable).
struct TSectionLine {
    bool isValue = false;
    std::string name;
    std::string type;
    std::string data; // unescaped
    std::string raw;  // for lines kept verbatim
};

// The lines of a section file's content; the header line is dropped.
std::vector<TSectionLine> ParseSection(const std::string& content);
// The content of a section file: the header line, then the lines.
std::string FormatSection(const std::vector<TSectionLine>& lines);

// The first value named name, letter case ignored; none when there is no such value.
const TSectionLine* FindValue(const std::vector<TSectionLine>& lines, const std::string& name);
// Replaces the value name (the first of that name; later duplicates go) or appends it.
void PutValue(std::vector<TSectionLine>& lines, const std::string& name, const std::string& type,
              const std::string& data);

// Unsigned decimal 0..4294967295, digits only.
std::optional<std::uint32_t> ParseDword(const std::string& text);

// One element of a key path as a file or folder name: bytes that are not plainly readable are
// percent-escaped, a leading "." too (so "." and ".." cannot occur), and no element ends in
// kSectionSuffix (so a folder never looks like a section file).
std::string EscapeElement(const std::string& element);
