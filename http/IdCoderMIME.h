// Base64 decoding for Basic credentials.
#pragma once

#include <string>
#include <string_view>

// Decodes groups of four characters of the standard alphabet. A group ending in "==" gives one
// byte, one ending in "=" two. A character outside the alphabet (a "=" that is not fill included)
// counts as the value 0, so any text of the right length decodes. A length that is not a multiple
// of 4 raises EIdException "Uneven size in DecodeToStream.".
std::string DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);
