/*
 * Reads a Windows file's version resource. OpenVersionSource copies the whole resource into a
 * buffer, and TResourceSource answers each question with a VerQueryValueW path into that buffer.
 */
#include "platform/VersionSource.h"

#include "platform/WideText.h"

#include <windows.h>

#include <vector>

namespace {

// The file's version resource, read once with GetFileVersionInfoW and queried with
// VerQueryValueW.
class TResourceSource : public TVersionSource {
public:
    explicit TResourceSource(std::vector<unsigned char> data) : Data_(std::move(data)) {}

    std::optional<TVersionTranslation> FirstTranslation() const override {
        void* value = nullptr;
        UINT length = 0;
        // The translation value is in bytes; each entry is two WORDs, so fewer than 4 bytes holds
        // no entry.
        if (!Query(L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
            return std::nullopt;
        const auto* words = static_cast<const WORD*>(value);
        // The first WORD is the language, the second the code page.
        return TVersionTranslation{words[0], words[1]};
    }

    std::optional<std::string> Entry(const std::string& key,
                                     const std::string& name) const override {
        void* value = nullptr;
        UINT length = 0;
        // Example: key "040504E2" and name "FileVersion" query
        // \StringFileInfo\040504E2\FileVersion.
        const std::wstring path =
            L"\\StringFileInfo\\" + WideFromUtf8(key) + L"\\" + WideFromUtf8(name);
        if (!Query(path.c_str(), &value, &length) || !value)
            return std::nullopt;
        // The text up to its first NUL; the length the query reports is not used.
        return Utf8FromWide(static_cast<const wchar_t*>(value));
    }

private:
    bool Query(const wchar_t* path, void** value, UINT* length) const {
        return VerQueryValueW(Data_.data(), path, value, length) != FALSE;
    }

    // The pointers VerQueryValueW returns point into this buffer.
    std::vector<unsigned char> Data_;
};

} // namespace

std::unique_ptr<TVersionSource> OpenVersionSource(const std::string& path) {
    const std::wstring file = WideFromUtf8(path);
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource or could not be read.
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return nullptr;
    std::vector<unsigned char> data(size, 0);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return nullptr;
    return std::make_unique<TResourceSource>(std::move(data));
}
