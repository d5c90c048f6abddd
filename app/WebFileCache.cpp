#include "WebFileCache.h"

#include "FileAnswers.h"
#include "KorUtils.h"
#include "Utf8Path.h"

namespace {

// A view of cached bytes that keeps them alive while the answer is sent.
class TCachedFileStream : public TBytesViewStream {
public:
    explicit TCachedFileStream(std::shared_ptr<const std::string> bytes)
        : TBytesViewStream(*bytes), Bytes_(std::move(bytes)) {}

private:
    std::shared_ptr<const std::string> Bytes_;
};

} // namespace

std::unique_ptr<TStream> TWebFileCache::Fixed(const std::string& fileName) {
    bool tooLarge = false;
    if (auto body = Body(fileName, false, tooLarge))
        return body;
    return TKorFileStream::OpenRead(WebFolder_ + fileName);
}

std::unique_ptr<TStream> TWebFileCache::Servable(const std::string& relativePath) {
    bool tooLarge = false;
    if (auto body = Body(relativePath, true, tooLarge))
        return body;
    // A path that names no file (the data API's, say) costs one stat, not a second look.
    if (!tooLarge || !IsServableFile(WebFolder_, relativePath))
        return nullptr;
    return TKorFileStream::OpenRead(WebFolder_ + relativePath);
}

std::unique_ptr<TStream> TWebFileCache::Body(const std::string& fileName, bool mustBeServable,
                                             bool& tooLarge) {
    // A zero byte would cut the name short on the disk.
    if (fileName.find('\0') != std::string::npos)
        return nullptr;
    const std::string path = WebFolder_ + fileName;
    const std::filesystem::path onDisk = PathFromUtf8(path);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(onDisk, error);
    tooLarge = !error && size > static_cast<std::uintmax_t>(kMaxCachedSize);
    if (error || tooLarge)
        return nullptr;
    const std::filesystem::file_time_type modified =
        std::filesystem::last_write_time(onDisk, error);
    if (error)
        return nullptr;
    {
        std::lock_guard guard(Lock_);
        const auto found = Entries_.find(fileName);
        if (found != Entries_.end() && found->second.Size == size &&
            found->second.Modified == modified && (found->second.Servable || !mustBeServable))
            return std::make_unique<TCachedFileStream>(found->second.Bytes);
    }
    // Not cached, changed, or not yet checked: check and read outside the lock.
    const bool servable = IsServableFile(WebFolder_, fileName);
    if (mustBeServable && !servable)
        return nullptr;
    const auto file = TKorFileStream::OpenRead(path);
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(file->Size()), '\0');
    file->ReadBuffer(bytes->data(), static_cast<std::int64_t>(bytes->size()));
    if (bytes->size() != size)
        return std::make_unique<TStringStream>(std::move(*bytes)); // changed while we looked
    std::lock_guard guard(Lock_);
    Entries_[fileName] = {size, modified, bytes, servable};
    return std::make_unique<TCachedFileStream>(std::move(bytes));
}
