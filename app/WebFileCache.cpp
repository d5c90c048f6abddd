#include "app/WebFileCache.h"

#include "app/FileAnswers.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "record/KorUtils.h"

namespace {

// What an entry costs besides its bytes and its key (list and map nodes, the stamp, the shared
// string's block), counted so that even entries of empty files cannot add up without bound.
constexpr std::int64_t kEntryOverhead = 256;

// A view of cached bytes that keeps them alive while the answer is sent.
class TCachedFileStream : public TBytesViewStream {
public:
    explicit TCachedFileStream(std::shared_ptr<const std::string> bytes)
        : TBytesViewStream(*bytes), Bytes_(std::move(bytes)) {}

private:
    std::shared_ptr<const std::string> Bytes_;
};

std::int64_t CostOf(const std::string& path, const std::string& bytes) {
    // The key is held twice: in the entry and in the index.
    return static_cast<std::int64_t>(bytes.size() + 2 * path.size()) + kEntryOverhead;
}

} // namespace

std::unique_ptr<TStream> TWebFileCache::Fixed(const std::string& fileName) {
    if (auto body = Find(fileName))
        return body;
    throw EFCreateError(WebFolder_ + NativePath(fileName));
}

std::unique_ptr<TStream> TWebFileCache::Servable(const std::string& relativePath) {
    return Find(relativePath);
}

std::unique_ptr<TStream> TWebFileCache::Find(const std::string& name) {
    TWebFile known;
    if (auto file = OpenKnown(name, known))
        return Body(std::move(file), known.Path, known.Stamp);
    const std::optional<TWebFile> found = FindWebFile(WebFolder_, name);
    if (!found)
        return nullptr;
    // Opened as an uncached answer opens it, and named as the request named it.
    std::unique_ptr<TKorFileStream> file;
    try {
        file = TKorFileStream::OpenRead(found->Path);
    } catch (const EFCreateError&) {
        throw EFCreateError(WebFolder_ + NativePath(name));
    }
    const std::optional<TFileStamp> stamp = FileStampOf(file->Handle());
    // Remembered only when the file opened is the one the rule let through.
    if (stamp == found->Stamp && name.size() <= kMaxKnownNameLength) {
        std::lock_guard guard(Lock_);
        if (Known_.size() >= kMaxKnownNames)
            Known_.clear();
        Known_.insert_or_assign(name, *found);
    }
    return Body(std::move(file), found->Path, stamp);
}

std::unique_ptr<TKorFileStream> TWebFileCache::OpenKnown(const std::string& name, TWebFile& known) {
    {
        std::lock_guard guard(Lock_);
        const auto found = Known_.find(name);
        if (found == Known_.end())
            return nullptr;
        known = found->second;
    }
    std::unique_ptr<TKorFileStream> file;
    try {
        file = TKorFileStream::OpenRead(known.Path);
    } catch (const EFCreateError&) {
        // The rule's own way says why.
    }
    if (file && FileStampOf(file->Handle()) == known.Stamp)
        return file;
    std::lock_guard guard(Lock_);
    Known_.erase(name);
    return nullptr;
}

std::unique_ptr<TStream> TWebFileCache::Body(std::unique_ptr<TKorFileStream> file,
                                             const std::string& path,
                                             const std::optional<TFileStamp>& stamp) {
    if (!stamp || !stamp->Regular || stamp->Size > kMaxCachedSize)
        return file;
    if (auto bytes = Lookup(path, *stamp))
        return std::make_unique<TCachedFileStream>(std::move(bytes));
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(stamp->Size), '\0');
    std::int64_t read = 0;
    while (read < stamp->Size) {
        const std::int64_t n = file->Read(bytes->data() + read, stamp->Size - read);
        if (n <= 0)
            break;
        read += n;
    }
    bytes->resize(static_cast<std::size_t>(read));
    // Kept only when the file did not change while it was read; the bytes are the answer either
    // way, as they would be when sent from the file.
    if (read == stamp->Size && FileStampOf(file->Handle()) == stamp)
        Keep(path, *stamp, bytes);
    return std::make_unique<TCachedFileStream>(std::move(bytes));
}

std::shared_ptr<const std::string> TWebFileCache::Lookup(const std::string& path,
                                                         const TFileStamp& stamp) {
    std::lock_guard guard(Lock_);
    const auto found = Index_.find(path);
    if (found == Index_.end())
        return nullptr;
    const TEntries::iterator entry = found->second;
    if (entry->Stamp != stamp) {
        Drop(entry);
        return nullptr;
    }
    Entries_.splice(Entries_.begin(), Entries_, entry);
    return entry->Bytes;
}

void TWebFileCache::Keep(const std::string& path, const TFileStamp& stamp,
                         std::shared_ptr<const std::string> bytes) {
    const std::int64_t cost = CostOf(path, *bytes);
    std::lock_guard guard(Lock_);
    if (const auto found = Index_.find(path); found != Index_.end())
        Drop(found->second);
    if (cost > kMaxCacheBytes)
        return;
    Entries_.push_front({path, stamp, std::move(bytes)});
    Index_.emplace(path, Entries_.begin());
    HeldBytes_ += cost;
    while (HeldBytes_ > kMaxCacheBytes)
        Drop(std::prev(Entries_.end()));
}

void TWebFileCache::Drop(TEntries::iterator entry) {
    HeldBytes_ -= CostOf(entry->Path, *entry->Bytes);
    Index_.erase(entry->Path);
    Entries_.erase(entry);
}

std::size_t TWebFileCache::EntryCount() const {
    std::lock_guard guard(Lock_);
    return Entries_.size();
}

std::int64_t TWebFileCache::HeldBytes() const {
    std::lock_guard guard(Lock_);
    return HeldBytes_;
}

std::size_t TWebFileCache::KnownCount() const {
    std::lock_guard guard(Lock_);
    return Known_.size();
}
