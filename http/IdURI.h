// URL decoding and the split of a request target into its parts.
#pragma once

#include <string>
#include <string_view>

// "+" becomes a blank; "%" takes the next two characters (fewer at the end of the text) as a
// hexadecimal byte, appended when it converts and lies in 1..255, dropped otherwise; the "%" and
// its characters are consumed either way. Every other byte is copied.
std::string URLDecode(std::string_view text);

struct TIdURIParts {
    std::string Protocol;
    std::string Username;
    std::string Password;
    std::string Host;
    std::string Port;
    std::string Path;     // the directory part, up to and including its last "/"
    std::string Document; // what follows the directory up to the parameters
    std::string Params;   // from the first "?" (or, without one, the first "=") on
    std::string Bookmark; // after a "#", cut off the document or the parameters
};

// Splits a URI. Backslashes become "/". With "://" the protocol, the optional user name and
// password (ended by "@"), the host and an optional ":port" are taken off first.
TIdURIParts SplitURI(std::string_view uri);
