#include "platform/VersionSource.h"

#include "VersionBlockData.h"

#include <cctype>

namespace {

constexpr auto kProgramBlock =
    EncodeVersionBlock<VersionBlockSize(program_version::kSpec)>(program_version::kSpec);

// The program's own version block. Defined here, so that every program that can read a
// version block also carries one; "used" keeps it although nothing refers to it by name.
[[gnu::section(".zuv_version"), gnu::used]] const std::array<unsigned char, kProgramBlock.size()>
    kZuvProgramVersionBlock = kProgramBlock;

bool SameKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

class TBlockSource : public TVersionSource {
public:
    explicit TBlockSource(TDecodedVersionBlock block) : Block_(std::move(block)) {}

    std::optional<TVersionTranslation> FirstTranslation() const override {
        if (Block_.translations.empty())
            return std::nullopt;
        return Block_.translations.front();
    }

    // Table keys are compared without regard to letter case.
    std::optional<std::string> Entry(const std::string& key,
                                     const std::string& name) const override {
        for (const auto& table : Block_.tables) {
            if (!SameKey(table.key, key))
                continue;
            for (const auto& [entryName, value] : table.entries)
                if (entryName == name)
                    return value.substr(0, value.find('\0'));
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    TDecodedVersionBlock Block_;
};

} // namespace

std::unique_ptr<TVersionSource> OpenVersionSource(const std::string& path) {
    const auto section = ReadElfSection(path, kVersionSectionName);
    if (!section)
        return nullptr;
    auto block = DecodeVersionBlock(*section);
    if (!block)
        return nullptr;
    return std::make_unique<TBlockSource>(std::move(*block));
}
