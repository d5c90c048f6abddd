// What the file answers are made of: content types by extension, the check that a request path
// names a file inside the web folder, and the start page with the device's name in it.
#pragma once

#include <string>

// The content type of a file by its extension (the text from the last "." of fileName, with no
// "\" or ":" after it), compared case-sensitively; "application/octet-stream" for the rest.
std::string ContentTypeOf(const std::string& fileName);

// text with &, <, >, " and ' written as character references, so that it shows as text.
std::string HtmlEscape(const std::string& text);

// Whether relativePath (a request path without its first "/") names a regular file inside
// webFolder. Paths with a ".." segment ("/" or "\" as separator) or a zero byte are refused
// before the disk is touched; a symbolic link may not lead out of the folder.
bool IsServableFile(const std::string& webFolder, const std::string& relativePath);

// The start page: webFolder's index.htm with title, as text, in place of "{ZuvraviewTitle}".
// Raises EFCreateError when index.htm cannot be read.
std::string StartPageText(const std::string& webFolder, const std::string& title);
