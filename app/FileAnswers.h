// What the file answers are made of: content types by extension, the check that a request path
// names a file inside the web folder, and the start page with the device's name in it.
#pragma once

#include "platform/FileStamp.h"

#include <optional>
#include <string>

// The content type of a file by its extension (the text from the last "." of fileName, with no
// "\" or ":" after it), compared case-sensitively; "application/octet-stream" for the rest.
std::string ContentTypeOf(const std::string& fileName);

// text with &, <, >, " and ' written as character references, so that it shows as text.
std::string HtmlEscape(const std::string& text);

// A regular file inside the web folder: its path with every link resolved (UTF-8) and its stamp.
struct TWebFile {
    std::string Path;
    TFileStamp Stamp;
};

// The one rule of every file answer (the start page, the fixed routes and the generic file row):
// the regular file that relativePath (a request path without its first "/", or a fixed name)
// names inside webFolder. None when the path has a ".." segment ("/" or "\" as separator) or a
// zero byte (refused before the disk is touched), when it names nothing or no regular file, or
// when a symbolic link leads out of the folder.
std::optional<TWebFile> FindWebFile(const std::string& webFolder, const std::string& relativePath);

// The start page: webFolder's index.htm with title, as text, in place of "{ZuvraviewTitle}".
// Raises EFCreateError, naming webFolder + "index.htm", when FindWebFile refuses index.htm or it
// cannot be read.
std::string StartPageText(const std::string& webFolder, const std::string& title);
