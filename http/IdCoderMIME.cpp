/*
 * Converts between bytes and standard-alphabet base64 text, four characters for each three bytes,
 * with '=' as fill.
 */
#include "http/IdCoderMIME.h"

#include "http/IdException.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet keep the table's zero, which is why they decode as the value 0.
constexpr std::array<unsigned char, 256> MakeDecodeTable() {
    std::array<unsigned char, 256> table{};
    for (unsigned i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    return table;
}

constexpr auto kDecode = MakeDecodeTable();

} // namespace

std::string DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        throw EIdException("Uneven size in DecodeToStream.");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k)
            group = (group << 6) | kDecode[static_cast<unsigned char>(text[i + k])];
        // Example "TQ==": 'T' is 19 and 'Q' is 16, so group is 0x4D0000, the third character is
        // '=', and one byte, 0x4D, comes out. A '=' in the first two positions simply reads as 0.
        const std::size_t bytes = text[i + 3] != '=' ? 3 : text[i + 2] == '=' ? 1 : 2;
        out.push_back(static_cast<char>(group >> 16));
        if (bytes > 1)
            out.push_back(static_cast<char>(group >> 8));
        if (bytes > 2)
            out.push_back(static_cast<char>(group));
    }
    return out;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold only 1 or 2 bytes. The missing bytes are zero and their
        // characters become '=', so the single byte 0x4D encodes as "TQ==".
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        out.push_back(kAlphabet[group >> 18 & 63]);
        out.push_back(kAlphabet[group >> 12 & 63]);
        out.push_back(n > 1 ? kAlphabet[group >> 6 & 63] : '=');
        out.push_back(n > 2 ? kAlphabet[group & 63] : '=');
    }
    return out;
}
