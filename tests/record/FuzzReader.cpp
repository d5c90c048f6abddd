// Fuzz target: the indexer's byte source over the input as a file read through views of one
// page, against the same bytes read in blocks: every answer of the same operations must agree
// (bytes, offsets, the end and what ends it). Inputs longer than a page cross view edges.
#include "record/KorUtils.h"
#include "tests/record/ReaderTranscript.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// One file for every input, written anew each time, removed when the program ends (the name
// is never destroyed, so that it outlives the removal).
const std::string& FilePath() {
    static const std::string* const path =
        new std::string((std::filesystem::temp_directory_path() /
                         ("zuv-fuzz-reader-" + std::to_string(std::random_device()())))
                            .string());
    static const int removal = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
    });
    (void)removal;
    return *path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::uint64_t seed = size;
    for (std::size_t i = 0; i < size && i < 16; ++i)
        seed = seed * 131 + data[i];
    std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << text;
    const std::int64_t page = TFileView::Granularity();
    TBytesViewStream blocks(text, 1 + static_cast<std::int64_t>(seed % 7000));
    const std::string expected = ReadTranscript(blocks, seed, 4096, page);
    const auto file = TKorFileStream::OpenRead(FilePath());
    if (ReadTranscript(*file, seed, 4096, page) != expected)
        std::abort();
    return 0;
}
