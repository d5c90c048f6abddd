// The program's version block: what the build embeds in the ELF section ".zuv_version" of the
// program file, and what TFileVersionInfo reads back from the file's bytes.
//
// Layout, integers little-endian:
//
//   "ZUVVER\0\1"                         8 bytes, the magic
//   u32  size of the whole block, magic included
//   u16  translation count, then per translation: u16 language, u16 code page
//   u16  string table count, then per table:
//          8 bytes   key: language and code page as upper-case hex ("040504E2")
//          u16       entry count, then per entry: u16 name length, name, u16 value length, value
//
// The encoder is constexpr so that the build turns the project's version into a constant
// byte array at compile time; tests use the same encoder at run time to build odd blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kVersionSectionName = ".zuv_version";
inline constexpr std::size_t kVersionMagicSize = 8;
inline constexpr char kVersionMagic[kVersionMagicSize + 1] = "ZUVVER\0\1";
// Larger blocks are not believed: the reader never allocates more than this for one.
inline constexpr std::size_t kVersionBlockMaxSize = 64 * 1024;

struct TVersionEntry {
    std::string_view name;
    std::string_view value;
};

struct TVersionTranslation {
    std::uint16_t language;
    std::uint16_t codePage;
};

struct TVersionTable {
    std::string_view key; // 8 characters
    const TVersionEntry* entries;
    std::size_t count;
};

struct TVersionBlockContent {
    const TVersionTranslation* translations;
    std::size_t translationCount;
    const TVersionTable* tables;
    std::size_t tableCount;
};

namespace version_block_detail {

// Writes the block through sink.Put(byte); counts only when sink just counts.
template <typename TSink> constexpr void Encode(const TVersionBlockContent& content, TSink& sink) {
    auto u16 = [&](std::size_t v) {
        sink.Put(static_cast<unsigned char>(v & 0xFF));
        sink.Put(static_cast<unsigned char>((v >> 8) & 0xFF));
    };
    auto bytes = [&](std::string_view text) {
        for (char c : text)
            sink.Put(static_cast<unsigned char>(c));
    };
    for (std::size_t i = 0; i < kVersionMagicSize; ++i)
        sink.Put(static_cast<unsigned char>(kVersionMagic[i]));
    const std::size_t size = sink.Total();
    for (int shift = 0; shift < 32; shift += 8)
        sink.Put(static_cast<unsigned char>((size >> shift) & 0xFF));
    u16(content.translationCount);
    for (std::size_t i = 0; i < content.translationCount; ++i) {
        u16(content.translations[i].language);
        u16(content.translations[i].codePage);
    }
    u16(content.tableCount);
    for (std::size_t t = 0; t < content.tableCount; ++t) {
        const TVersionTable& table = content.tables[t];
        for (std::size_t i = 0; i < 8; ++i)
            sink.Put(static_cast<unsigned char>(i < table.key.size() ? table.key[i] : ' '));
        u16(table.count);
        for (std::size_t e = 0; e < table.count; ++e) {
            u16(table.entries[e].name.size());
            bytes(table.entries[e].name);
            u16(table.entries[e].value.size());
            bytes(table.entries[e].value);
        }
    }
}

struct TCountSink {
    std::size_t count = 0;
    constexpr void Put(unsigned char) { ++count; }
    constexpr std::size_t Total() const { return 0; }
};

template <std::size_t N> struct TArraySink {
    std::array<unsigned char, N> bytes{};
    std::size_t at = 0;
    constexpr void Put(unsigned char c) { bytes[at++] = c; }
    constexpr std::size_t Total() const { return N; }
};

} // namespace version_block_detail

// The size in bytes of the block for content.
constexpr std::size_t VersionBlockSize(const TVersionBlockContent& content) {
    version_block_detail::TCountSink sink;
    version_block_detail::Encode(content, sink);
    return sink.count;
}

// The block for content as a constant array; N must be VersionBlockSize(content).
template <std::size_t N>
constexpr std::array<unsigned char, N> EncodeVersionBlock(const TVersionBlockContent& content) {
    version_block_detail::TArraySink<N> sink;
    version_block_detail::Encode(content, sink);
    return sink.bytes;
}

// The block for content as bytes, at run time.
std::string EncodeVersionBlock(const TVersionBlockContent& content);

// A decoded block. Names and values are kept as stored, embedded NULs included.
struct TDecodedVersionBlock {
    std::vector<TVersionTranslation> translations;
    struct Table {
        std::string key;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    std::vector<Table> tables;
};

// Decodes the block at the start of bytes; none when it is not a well-formed block.
std::optional<TDecodedVersionBlock> DecodeVersionBlock(std::string_view bytes);

// The contents of the ELF section sectionName of the file at path; none when the file cannot
// be read, is not an ELF file, or has no such section.
std::optional<std::string> ReadElfSection(const std::string& path, std::string_view sectionName);
