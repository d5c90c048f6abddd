// Reading a whole small file at once (a section of the settings store, the start page).
#pragma once

#include <string>

enum class TReadResult { Read, Missing, Failed };

// Reads the regular file path into content, opened for reading with read sharing as every file
// of the program is. Missing when there is no such file, Failed when it exists but cannot be
// opened or read (content is then unspecified).
TReadResult ReadWholeFile(const std::string& path, std::string& content);
