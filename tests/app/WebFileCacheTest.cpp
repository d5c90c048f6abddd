// The web-file cache against the files themselves: one entry per file whatever the spelling, a
// ceiling on what the entries hold, and every answer the one an uncached read would give.
#include "app/WebFileCache.h"

#include "platform/SysUtils.h"
#include "record/KorUtils.h"
#include "tests/ExpectThrow.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string Text(TStream& stream) {
    std::string text(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    return text;
}

class WebFileCache : public ::testing::Test {
protected:
    TempFolder Folder;
    const std::string Web = Folder.PathOf("web") + "/";
    TWebFileCache Cache{Web};

    WebFileCache() { fs::create_directories(Folder.Path() / "web" / "css"); }

    std::string Servable(const std::string& name) {
        const std::unique_ptr<TStream> body = Cache.Servable(name);
        return body ? Text(*body) : "(none)";
    }
    // Whether the system lets this test make symbolic links (Windows may not).
    bool Link(const fs::path& target, const fs::path& link) {
        std::error_code error;
        fs::create_symlink(target, link, error);
        return !error;
    }
};

TEST_F(WebFileCache, EverySpellingOfAPathSharesTheEntryOfItsFile) {
    Folder.Write("web/css/x.css", "body{}");
    for (const char* spelling :
         {"css/x.css", "css//x.css", "css/./x.css", "./css/x.css", "css/././/x.css"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ("body{}", Servable(spelling));
    }
    EXPECT_EQ(1u, Cache.EntryCount());
}

TEST_F(WebFileCache, TheEntriesHoldAtMostTheCeilingTheLeastRecentlyUsedGoingFirst) {
    const std::string large(static_cast<std::size_t>(TWebFileCache::kMaxCachedSize) - 1024, 'a');
    const int files = static_cast<int>(TWebFileCache::kMaxCacheBytes / large.size()) + 4;
    for (int i = 0; i < files; ++i) {
        const std::string name = "f" + std::to_string(i) + ".js";
        Folder.Write("web/" + name, large);
        ASSERT_EQ(large, Servable(name));
        // The first file stays the most recently used one.
        ASSERT_EQ(large, Servable("f0.js"));
        ASSERT_LE(Cache.HeldBytes(), TWebFileCache::kMaxCacheBytes);
    }
    EXPECT_LT(Cache.EntryCount(), static_cast<std::size_t>(files));
    EXPECT_GT(Cache.HeldBytes(), TWebFileCache::kMaxCacheBytes - 2 * TWebFileCache::kMaxCachedSize);
    // f0 was used after every other file: it was never the one to go, so it is read from the
    // entry; a file changed behind the entry's back shows, whatever was kept.
    Folder.Write("web/f1.js", "changed");
    EXPECT_EQ("changed", Servable("f1.js"));
}

TEST_F(WebFileCache, AFileRewrittenWithItsSizeAndTimeKeptIsAnsweredAsItIsNow) {
    const std::string path = Folder.Write("web/a.txt", "first");
    EXPECT_EQ("first", Servable("a.txt"));
    const fs::file_time_type modified = fs::last_write_time(path);
    Folder.Write("web/a.txt", "other"); // in place: the same file, the same size
    fs::last_write_time(path, modified);
    EXPECT_EQ("other", Servable("a.txt"));
    // Replaced by another file of the same size and time (a copy that keeps the time).
    Folder.Write("b.txt", "third");
    fs::last_write_time(Folder.PathOf("b.txt"), modified);
    fs::rename(Folder.PathOf("b.txt"), path);
    EXPECT_EQ("third", Servable("a.txt"));
    EXPECT_EQ(1u, Cache.EntryCount());
}

TEST_F(WebFileCache, AFileThatCannotBeOpenedFailsTheSameCachedOrNot) {
    Folder.Write("web/favicon.ico", "ico");
    const std::string cannot = "Cannot create file " + Web + "favicon.ico";
    for (const bool cachedBefore : {false, true}) {
        SCOPED_TRACE(cachedBefore);
        if (cachedBefore) {
            EXPECT_EQ("ico", Text(*Cache.Fixed("favicon.ico")));
        }
        {
            // A writer that shares nothing keeps every reader out, as the uncached open is.
            const auto writer =
                TKorFileStream::Create(Web + "favicon.ico", GENERIC_WRITE, 0, OPEN_EXISTING, 0);
            ExpectThrowMessage<EFCreateError>([&] { Cache.Fixed("favicon.ico"); }, cannot);
            ExpectThrowMessage<EFCreateError>([&] { Cache.Servable("favicon.ico"); }, cannot);
        }
        EXPECT_EQ("ico", Text(*Cache.Fixed("favicon.ico")));
    }
}

TEST_F(WebFileCache, AFileLeadingOutOfTheFolderIsRefusedAsAMissingOne) {
    Folder.Write("secret.txt", "secret");
    Folder.Write("web/inside.txt", "inside");
    if (!Link(Folder.Path() / "secret.txt", Folder.Path() / "web" / "favicon.ico") ||
        !Link(Folder.Path() / "web" / "inside.txt", Folder.Path() / "web" / "css" / "link.txt"))
        GTEST_SKIP() << "no symbolic links here";
    ExpectThrowMessage<EFCreateError>([&] { Cache.Fixed("favicon.ico"); },
                                      "Cannot create file " + Web + "favicon.ico");
    ExpectThrowMessage<EFCreateError>([&] { Cache.Fixed("missing.ico"); },
                                      "Cannot create file " + Web + "missing.ico");
    EXPECT_EQ("(none)", Servable("favicon.ico"));
    EXPECT_EQ("(none)", Servable("../secret.txt"));
    EXPECT_EQ("(none)", Servable("css"));
    // A link that stays inside is followed, and shares the entry of the file it leads to.
    EXPECT_EQ("inside", Servable("css/link.txt"));
    EXPECT_EQ("inside", Servable("inside.txt"));
    EXPECT_EQ(1u, Cache.EntryCount());
}

// A name is remembered with the file the folder rule found for it; a link put on its way later,
// in the file's place or in a folder's, sends it through the rule again, which refuses it.
TEST_F(WebFileCache, ARememberedNameWhoseWayNowLeadsOutIsRefused) {
    fs::create_directories(Folder.Path() / "outside" / "css");
    Folder.Write("outside/x.css", "secret");
    Folder.Write("outside/css/x.css", "secret");
    const fs::path css = Folder.Path() / "web" / "css";
    const struct {
        const char* name;
        fs::path moved, target;
    } cases[] = {
        {"the file", css / "x.css", Folder.Path() / "outside" / "x.css"},
        {"a folder on the way", css, Folder.Path() / "outside" / "css"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(css);
        fs::remove_all(Folder.Path() / "web" / "old");
        fs::create_directories(css);
        Folder.Write("web/css/x.css", "inside");
        ASSERT_EQ("inside", Servable("css/x.css"));
        ASSERT_EQ("inside", Servable("css/x.css")); // from the remembered file
        EXPECT_EQ(1u, Cache.KnownCount());
        fs::rename(c.moved, Folder.Path() / "web" / "old");
        if (!Link(c.target, c.moved))
            GTEST_SKIP() << "no symbolic links here";
        EXPECT_EQ("(none)", Servable("css/x.css"));
        EXPECT_EQ(0u, Cache.KnownCount());
        fs::remove(c.moved);
    }
}

TEST_F(WebFileCache, RememberedNamesStayUnderTheirCeiling) {
    for (std::size_t i = 0; i <= TWebFileCache::kMaxKnownNames; ++i) {
        const std::string name = "f" + std::to_string(i) + ".css";
        Folder.Write("web/" + name, name);
        ASSERT_EQ(name, Servable(name));
        ASSERT_LE(Cache.KnownCount(), TWebFileCache::kMaxKnownNames);
    }
    EXPECT_EQ(1u, Cache.KnownCount()) << "all forgotten when one more came";
    // A name longer than the remembered ones is served, and not remembered.
    std::string longName = "f0.css";
    while (longName.size() <= TWebFileCache::kMaxKnownNameLength)
        longName = "./" + longName;
    EXPECT_EQ("f0.css", Servable(longName));
    EXPECT_EQ(1u, Cache.KnownCount());
}

} // namespace
