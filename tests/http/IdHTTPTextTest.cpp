// The text helpers of the request reader and response writer: URL decoding, the URI split,
// base64, header lists, dates, and the status table.
#include "http/IdURI.h"

#include "http/IdCoderMIME.h"
#include "http/IdDateTime.h"
#include "http/IdException.h"
#include "http/IdHTTPStatus.h"
#include "http/IdStrings.h"
#include "tests/ExpectThrow.h"
#include "tests/system/TestSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

// Each row pairs an input with what URLDecode must return: a plus turns into a blank, and a
// percent with two hex digits of either case becomes that byte. An escape with a non-hex character
// is dropped along with its two characters, so "%zzx" gives "x", and "%00" leaves nothing. A
// percent near the end keeps only a digit that follows it, so "%4" gives byte 4 and "100%" gives
// "100".
TEST(URLDecode, Table) {
    struct Case {
        const char* Input;
        std::string Expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a+b", "a b"},
        {"%20%2B%2b", " ++"},
        {"%41%4a%4A", "AJJ"},
        {"%00x", "x"},
        {"%zzx", "x"},
        {"%4", "\x04"},
        {"%", ""},
        {"a%", "a"},
        {"%g1b", "b"},
        {"%+1x", "x"}, // the plus is a blank by then, which is no digit
        {"%FF%80", "\xFF\x80"},
        {"100%", "100"},
    };
    for (const auto& c : cases) {
        // Puts the input into any failure message, so the failing row can be found.
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(c.Expected, URLDecode(c.Input));
    }
}

// The path keeps its trailing slash and the document is what follows the last slash. A backslash
// counts as a slash. Params start at the first '=' or '?' and keep that character, while the
// bookmark drops its '#'. With a host but no path, the path is "/"; with no slash at all, the
// whole input is the document.
TEST(SplitURI, Table) {
    struct Case {
        const char* Input;
        const char *Protocol, *Host, *Port, *User, *Password, *Path, *Document, *Params, *Bookmark;
    } cases[] = {
        {"/index.htm", "", "", "", "", "", "/", "index.htm", "", ""},
        {"/a/b/c", "", "", "", "", "", "/a/b/", "c", "", ""},
        {"/a/b/", "", "", "", "", "", "/a/b/", "", "", ""},
        {"noslash", "", "", "", "", "", "", "noslash", "", ""},
        {"/a\\b", "", "", "", "", "", "/a/", "b", "", ""},
        {"/d/x=1/y", "", "", "", "", "", "/d/", "x", "=1/y", ""},
        {"/d?q=1#frag", "", "", "", "", "", "/", "d", "?q=1", "frag"},
        {"http://host/x/y.htm", "http", "host", "", "", "", "/x/", "y.htm", "", ""},
        {"http://u:p@host:8080/y.htm#b", "http", "host", "8080", "u", "p", "/", "y.htm", "", "b"},
        {"http://host", "http", "host", "", "", "", "/", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        // All nine parts come from one call and are compared field by field below.
        const TIdURIParts p = SplitURI(c.Input);
        EXPECT_EQ(c.Protocol, p.Protocol);
        EXPECT_EQ(c.Host, p.Host);
        EXPECT_EQ(c.Port, p.Port);
        EXPECT_EQ(c.User, p.Username);
        EXPECT_EQ(c.Password, p.Password);
        EXPECT_EQ(c.Path, p.Path);
        EXPECT_EQ(c.Document, p.Document);
        EXPECT_EQ(c.Params, p.Params);
        EXPECT_EQ(c.Bookmark, p.Bookmark);
    }
}

// Each group of four decides its own padding, so "YQ==YWI=" yields "a" then "ab". A character
// outside the alphabet counts as zero: in "Y\x80==", Y is 24, shifted left by two it gives 96,
// which is '`'.
TEST(Base64, DecodesFillAndRefusesUnevenText) {
    struct Case {
        const char* Input;
        std::string Expected;
    } cases[] = {
        {"", ""},
        {"dXNlcjpwYXNz", "user:pass"},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"YQ==YWI=", "aab"}, // each group decides its own length
        {"////", "\xFF\xFF\xFF"},
        {"****", std::string(3, '\0')},
        {"Y\x80==", "`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(c.Expected, DecodeBase64(c.Input));
    }
    // Any length that is not a multiple of four raises, even when the text ends in padding, as
    // "YQ=" shows.
    for (const char* uneven : {"a", "abc", "abcde", "YQ="}) {
        SCOPED_TRACE(uneven);
        ExpectThrowMessage<EIdException>([&] { DecodeBase64(uneven); },
                                         "Uneven size in DecodeToStream.");
    }
    // Encoding then decoding must give back each sample unchanged, colons included.
    for (const std::string text : {"", "a", "ab", "abc", "user:pa:ss", "\xFF\x00\x01"})
        EXPECT_EQ(text, DecodeBase64(EncodeBase64(text)));
}

// Names match without regard to case. When FoldLines is on, lines starting with a blank or tab
// continue the header above and are joined trimmed with single blanks. A line with no colon names
// no header.
TEST(HeaderList, LookupFoldingAndReplacement) {
    TIdHeaderList list;
    list.Add("Content-Type: text/plain");
    list.Add("X-Long:   first  ");
    list.Add(" second");
    list.Add("\t third ");
    list.Add("Other: z");
    list.Add("nocolon");
    EXPECT_EQ("text/plain", list.Values("content-TYPE"));
    EXPECT_EQ("first second third", list.Values("X-Long"));
    EXPECT_EQ("", list.Values("Missing"));
    EXPECT_EQ("", list.Values("nocolon"));
    // With folding off, only the first line's trimmed value is returned.
    list.FoldLines = false;
    EXPECT_EQ("first", list.Values("X-Long"));
    // SetValue rewrites an existing line in place, at index 4 with the name as passed, and appends
    // an unknown one after "nocolon", at index 6.
    list.SetValue("other", "y");
    list.SetValue("New", "n");
    EXPECT_EQ("other: y", list[4]);
    EXPECT_EQ("New: n", list[6]);

    // Parameters split at the first '='; lookup ignores case, the value keeps any later '=', and a
    // missing name gives -1.
    TIdStrings params;
    params.Add("r=dbget/hives");
    params.Add("hiveid=3=4");
    EXPECT_EQ("dbget/hives", params.Values("R"));
    EXPECT_EQ("3=4", params.Values("hiveid"));
    EXPECT_EQ(-1, params.IndexOfName("x"));
}

TEST(HttpDates, TextBothWays) {
    // Fixed zones make the text of a local time known.
    struct Zone {
        const char* TZ;
        const char* Expected;
    } zones[] = {
        {"UTC0", "Sun, 6 Nov 1994 08:49:37 +0000"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "Sun, 6 Nov 1994 09:49:37 +0100"},
        {"EST5EDT,M3.2.0,M11.1.0", "Sun, 6 Nov 1994 03:49:37 -0500"},
    };
    // The value is copied before TestSetEnv runs, because changing the environment may invalidate
    // the pointer getenv returned.
    const char* saved = std::getenv("TZ");
    const std::string savedTZ = saved ? saved : "";
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.TZ);
        TestSetEnv("TZ", zone.TZ);
        // Per the UTC row, 784111777 is Sun, 6 Nov 1994 08:49:37 UTC.
        const TDateTime local = UnixToLocalDateTime(784111777);
        EXPECT_EQ(zone.Expected, DateTimeToHttpStr(local));
        for (const char* text :
             {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
              "Sun Nov  6 08:49:37 1994", "Sun, 6 Nov 1994 09:49:37 +0100", zone.Expected}) {
            SCOPED_TRACE(text);
            // The RFC 1123, RFC 850 and asctime forms, and any numeric offset, must all parse back
            // to that same second.
            EXPECT_EQ(784111777, LocalDateTimeToUnix(HttpStrToDateTime(text)));
        }
        // Moments the C library's local time may not know (before 1970, after 3000 on Windows)
        // and the one whose number is the library's failure value: the text still names the
        // moment itself, whatever zone it is written in.
        for (const std::int64_t moment :
             {std::int64_t{-1}, std::int64_t{-150000000}, std::int64_t{33000000000}}) {
            SCOPED_TRACE(moment);
            // Written in the current zone and parsed back, each moment must keep its exact number.
            const std::string text = DateTimeToHttpStr(UnixToLocalDateTime(moment));
            EXPECT_EQ(moment, LocalDateTimeToUnix(HttpStrToDateTime(text))) << text;
        }
    }
    // The saved TZ is restored or removed so that later tests see the environment they started
    // with.
    if (saved)
        TestSetEnv("TZ", savedTZ);
    else
        TestUnsetEnv("TZ");
    // Impossible dates, a 25th hour, a five-digit year and missing fields all yield 0.
    for (const char* bad :
         {"", "tomorrow", "Sun, 31 Feb 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:00:00 GMT",
          "06 Nov 99999 08:49:37", "1 2 3 4 5", "Nov 1994"})
        EXPECT_EQ(0, HttpStrToDateTime(bad)) << bad;
}

// Codes lie between 100 and 599 and strictly increase. Texts are non-empty, distinct, and equal to
// what HTTPStatusText returns for their code.
TEST(StatusTable, EveryRowOnceInOrderAndTheFallback) {
    const auto rows = HTTPStatusRows();
    ASSERT_FALSE(rows.empty());
    std::set<std::string> texts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].Code);
        EXPECT_GE(rows[i].Code, 100);
        EXPECT_LE(rows[i].Code, 599);
        if (i > 0) {
            EXPECT_LT(rows[i - 1].Code, rows[i].Code); // sorted, so no code twice
        }
        ASSERT_NE(nullptr, rows[i].Text);
        EXPECT_NE("", std::string(rows[i].Text));
        EXPECT_TRUE(texts.insert(rows[i].Text).second);
        EXPECT_STREQ(rows[i].Text, HTTPStatusText(rows[i].Code));
    }
    EXPECT_STREQ("OK", HTTPStatusText(200));
    EXPECT_STREQ("Not Found", HTTPStatusText(404));
    EXPECT_STREQ("Request Entity To Long", HTTPStatusText(413));
    // 207, 402 and 555 are not rows, so they fall back like the out-of-range codes.
    for (int code : {0, 99, 199, 207, 402, 555, 600, -1})
        EXPECT_STREQ("Unknown Response Code", HTTPStatusText(code)) << code;
}

} // namespace
