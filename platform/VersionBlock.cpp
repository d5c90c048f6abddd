/*
 * Encodes the version block at run time through a string sink, decodes one with bounds-checked
 * reads, and finds a named section in a 32- or 64-bit ELF file of either byte order. Every read
 * from the file goes through ReadAt, which caps its size before allocating. The decoder limits all
 * reads to the block's declared size.
 */
#include "platform/VersionBlock.h"

#include <cstring>
#include <fstream>

namespace {

// total is set to the block's size beforehand, because Encode writes Total() into the size field
// after the magic.
struct TStringSink {
    std::string bytes;
    std::size_t total = 0;
    void Put(unsigned char c) { bytes += static_cast<char>(c); }
    std::size_t Total() const { return total; }
};

// Reads little- or big-endian unsigned integers out of a byte view, with bounds checks.
class TReader {
public:
    TReader(std::string_view bytes, bool bigEndian = false) : bytes_(bytes), big_(bigEndian) {}

    bool Has(std::size_t at, std::size_t count) const {
        // Written as count <= size - at so that at + count cannot overflow.
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    std::uint64_t Get(std::size_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Little-endian reads the highest byte first so it ends up on top: bytes 01 02 give
            // 0x0201.
            const auto byte = static_cast<unsigned char>(bytes_[at + (big_ ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    std::string_view bytes_;
    bool big_;
};

// Reads count bytes at offset of the file; none when the file is shorter.
std::optional<std::string> ReadAt(std::ifstream& in, std::uint64_t offset, std::uint64_t count) {
    // The cap is 16 × 64 KiB = 1 MiB.
    if (count > kVersionBlockMaxSize * 16)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(count), '\0');
    // Clears an earlier end-of-file or failure, which would otherwise make the seek and the read
    // fail.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    // A file shorter than offset + count fails the read and gives none.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(count)))
        return std::nullopt;
    return bytes;
}

} // namespace

std::string EncodeVersionBlock(const TVersionBlockContent& content) {
    TStringSink sink;
    sink.total = VersionBlockSize(content);
    version_block_detail::Encode(content, sink);
    return sink.bytes;
}

std::optional<TDecodedVersionBlock> DecodeVersionBlock(std::string_view bytes) {
    const TReader r(bytes);
    if (!r.Has(0, kVersionMagicSize + 4) ||
        std::memcmp(bytes.data(), kVersionMagic, kVersionMagicSize) != 0)
        return std::nullopt;
    const std::uint64_t size = r.Get(kVersionMagicSize, 4);
    // The block is cut to its declared size, so trailing bytes are ignored and no field may reach
    // past that size.
    if (size > bytes.size() || size > kVersionBlockMaxSize)
        return std::nullopt;
    const TReader block(bytes.substr(0, static_cast<std::size_t>(size)));
    std::size_t at = kVersionMagicSize + 4;
    TDecodedVersionBlock decoded;
    if (!block.Has(at, 2))
        return std::nullopt;
    // The counts come from the data, so each item's bounds are checked before it is read.
    const std::size_t translations = block.Get(at, 2);
    at += 2;
    for (std::size_t i = 0; i < translations; ++i, at += 4) {
        if (!block.Has(at, 4))
            return std::nullopt;
        decoded.translations.push_back({static_cast<std::uint16_t>(block.Get(at, 2)),
                                        static_cast<std::uint16_t>(block.Get(at + 2, 2))});
    }
    if (!block.Has(at, 2))
        return std::nullopt;
    const std::size_t tables = block.Get(at, 2);
    at += 2;
    auto text = [&](std::string& out) {
        if (!block.Has(at, 2))
            return false;
        const std::size_t length = block.Get(at, 2);
        at += 2;
        if (!block.Has(at, length))
            return false;
        // This reads from bytes, which is safe because the block check has already confined at +
        // length to the declared size.
        out.assign(bytes.data() + at, length);
        at += length;
        return true;
    };
    for (std::size_t t = 0; t < tables; ++t) {
        TDecodedVersionBlock::Table table;
        if (!block.Has(at, 10))
            return std::nullopt;
        // The key's 8 bytes are taken as stored, padding included.
        table.key.assign(bytes.data() + at, 8);
        const std::size_t entries = block.Get(at + 8, 2);
        at += 10;
        for (std::size_t e = 0; e < entries; ++e) {
            std::string name, value;
            if (!text(name) || !text(value))
                return std::nullopt;
            table.entries.emplace_back(std::move(name), std::move(value));
        }
        decoded.tables.push_back(std::move(table));
    }
    return decoded;
}

std::optional<std::string> ReadElfSection(const std::string& path, std::string_view sectionName) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // 64 bytes hold the header of either class; a file shorter than that is rejected.
    const auto ident = ReadAt(in, 0, 64);
    if (!ident || std::memcmp(ident->data(),
                              "\x7F"
                              "ELF",
                              4) != 0)
        return std::nullopt;
    const int elfClass = (*ident)[4]; // 1: 32-bit, 2: 64-bit
    const int data = (*ident)[5];     // 1: little-endian, 2: big-endian
    if ((elfClass != 1 && elfClass != 2) || (data != 1 && data != 2))
        return std::nullopt;
    const bool is64 = elfClass == 2;
    const TReader header(*ident, data == 2);
    // The fields read are e_shoff, e_shentsize, e_shnum and e_shstrndx, at their offsets for each
    // class.
    const std::uint64_t shoff = is64 ? header.Get(0x28, 8) : header.Get(0x20, 4);
    const std::size_t shentsize = header.Get(is64 ? 0x3A : 0x2E, 2);
    std::uint64_t shnum = header.Get(is64 ? 0x3C : 0x30, 2);
    std::uint64_t shstrndx = header.Get(is64 ? 0x3E : 0x32, 2);
    // minEntry is the header fields' own size; entries are located with shentsize, which may be
    // larger.
    const std::size_t minEntry = is64 ? 64 : 40;
    if (shoff == 0 || shentsize < minEntry)
        return std::nullopt;

    struct TSection {
        std::uint64_t name, type, offset, size;
    };
    auto sectionAt = [&](std::uint64_t index) -> std::optional<TSection> {
        const auto raw = ReadAt(in, shoff + index * shentsize, minEntry);
        if (!raw)
            return std::nullopt;
        const TReader r(*raw, data == 2);
        if (is64)
            return TSection{r.Get(0, 4), r.Get(4, 4), r.Get(0x18, 8), r.Get(0x20, 8)};
        return TSection{r.Get(0, 4), r.Get(4, 4), r.Get(0x10, 4), r.Get(0x14, 4)};
    };
    // Files with very many sections keep the real count and string-table index in section 0.
    if (shnum == 0 || shstrndx == 0xFFFF) {
        const auto first = sectionAt(0);
        if (!first)
            return std::nullopt;
        const auto raw = ReadAt(in, shoff, minEntry);
        const TReader r(*raw, data == 2);
        if (shnum == 0)
            shnum = first->size;
        if (shstrndx == 0xFFFF)
            shstrndx = is64 ? r.Get(0x28, 4) : r.Get(0x18, 4);
    }
    // The real count is capped before any section is read; the string-table index must lie inside
    // it.
    if (shnum > 65536 || shstrndx >= shnum)
        return std::nullopt;
    const auto strings = sectionAt(shstrndx);
    if (!strings || strings->size > kVersionBlockMaxSize * 16)
        return std::nullopt;
    const auto names = ReadAt(in, strings->offset, strings->size);
    if (!names)
        return std::nullopt;
    constexpr std::uint64_t kNoBits = 8; // SHT_NOBITS: no bytes in the file
    // Section 0 is the reserved null section and is skipped.
    for (std::uint64_t i = 1; i < shnum; ++i) {
        const auto section = sectionAt(i);
        if (!section)
            return std::nullopt;
        // A name offset outside the string table or a section with no file bytes, such as .bss, is
        // passed over.
        if (section->name >= names->size() || section->type == kNoBits)
            continue;
        const char* name = names->data() + section->name;
        // strnlen stops at the table's end when the name has no NUL.
        const std::size_t length = strnlen(name, names->size() - section->name);
        if (std::string_view(name, length) != sectionName)
            continue;
        // The first section with the wanted name decides the result: when it is oversized, the
        // result is none and no later section is searched.
        if (section->size > kVersionBlockMaxSize)
            return std::nullopt;
        return ReadAt(in, section->offset, section->size);
    }
    return std::nullopt;
}
