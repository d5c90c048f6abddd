// The request loop driven from bytes in memory: what the handler sees, what goes out, and which
// requests end without a reply. Every case runs with its input in pieces of several sizes.
#include "http/IdHTTPServer.h"

#include "http/IdCoderMIME.h"
#include "tests/http/HttpTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each run feeds the input in pieces of these sizes, with 0 meaning all at once. Pieces of 1 byte
// split every CR LF and every token, and 7 and 100 cut at odd places. The parse therefore must not
// depend on how the bytes arrive.
constexpr std::size_t kPieces[] = {0, 1, 2, 7, 100};

// What a handler saw, flattened to compare.
struct TSeen {
    // Stays false when the request loop rejects a request before the handler is reached.
    bool Called = false;
    std::string Method, Path, Version, QueryText, RawParams, FormText, Host, User, Password;
    std::vector<std::string> Params;
    std::vector<std::string> Cookies;
    // The start value -2 is neither a length nor the -1 that ProcessHeaders leaves for an absent
    // or unparsable Content-Length. It shows whether the handler copied a value at all.
    std::int64_t ContentLength = -2;
    bool AuthPresent = false;
};

// One server serves every run of a test. Its OnCommandGet copies what the request info holds into
// Seen and then calls Handler, so a test shapes the answer only through Handler.
class RequestLoop : public ::testing::Test {
protected:
    RequestLoop() {
        // Every expected reply below carries this text as its Server header.
        Server.ServerSoftware = "Zuvrana Browser";
        Server.OnCommandGet = [this](TIdPeerThread*, TIdHTTPRequestInfo& rq,
                                     TIdHTTPResponseInfo& rs) {
            Seen.Called = true;
            Seen.Method = rq.Method;
            Seen.Path = rq.Path;
            Seen.Version = rq.ProtocolVersion;
            Seen.QueryText = rq.QueryText;
            Seen.RawParams = rq.RawParams;
            Seen.FormText = rq.FormText;
            Seen.Host = rq.Host;
            Seen.Params = rq.QueryParams.Lines();
            // Cleared here as well as in Run, so that a direct ServeBytes with several requests on
            // one connection keeps only the cookies of the last request.
            Seen.Cookies.clear();
            for (const auto& cookie : rq.RequestCookies)
                Seen.Cookies.push_back(cookie.Name + "|" + cookie.Value);
            Seen.ContentLength = rq.ContentLength;
            Seen.AuthPresent = rq.AuthPresent;
            Seen.User = rq.BasicUser;
            Seen.Password = rq.BasicPassword;
            // Without a Handler the answer stays at its defaults, as the "nothing set" cases below
            // show: 200, text/html and no body.
            if (Handler)
                Handler(rq, rs);
        };
    }

    // Runs the input at every piece size; all must give the same output and error.
    TMemoryRun Run(const std::string& input) {
        TMemoryRun first;
        for (const std::size_t piece : kPieces) {
            SCOPED_TRACE("piece size " + std::to_string(piece));
            // Seen is reset before each size, so after Run it holds what the handler saw during
            // the last run, the 100-byte pieces.
            Seen = TSeen();
            const TMemoryRun run = ServeBytes(Server, input, piece);
            // A server without KeepAlive hangs up after one request, and so does one that failed
            // to parse a request.
            EXPECT_TRUE(run.HungUp);
            // The run with the whole input is the reference that every other piece size must match
            // byte for byte, error text included.
            if (piece == kPieces[0]) {
                first = run;
            } else {
                EXPECT_EQ(first.Output, run.Output);
                EXPECT_EQ(first.Error, run.Error);
            }
        }
        return first;
    }

    // Its replies below all say "Connection: close": one request per connection until KeepAlive is
    // set.
    TIdHTTPServer Server;
    TSeen Seen;
    std::function<void(TIdHTTPRequestInfo&, TIdHTTPResponseInfo&)> Handler;
};

TEST_F(RequestLoop, WhatTheHandlerSees) {
    struct Case {
        const char* Name;
        std::string Input;
        std::string Method, Path, Version, QueryText;
        std::vector<std::string> Params;
    } cases[] = {
        {"plain GET", "GET /index.htm HTTP/1.1\r\n\r\n", "GET", "/index.htm", "HTTP/1.1", "", {}},
        {"lower-case method, LF endings", "get /a HTTP/1.0\n\n", "GET", "/a", "HTTP/1.0", "", {}},
        {"query split in order",
         "GET /INDEX.PHP?r=dbget/history&hiveid=3 HTTP/1.1\r\n\r\n",
         "GET",
         "/INDEX.PHP",
         "HTTP/1.1",
         "r=dbget/history&hiveid=3",
         {"r=dbget/history", "hiveid=3"}},
        {"escapes and plus signs",
         "GET /a%20b+c.htm HTTP/1.1\r\n\r\n",
         "GET",
         "/a b c.htm",
         "HTTP/1.1",
         "",
         {}},
        {"escape of 2B, of 00, of non-hex",
         "GET /x%2By%00z%zzw HTTP/1.1\r\n\r\n",
         "GET",
         "/x+yzw",
         "HTTP/1.1",
         "",
         {}},
        {"a blank inside the target",
         "GET /x y HTTP/1.1\r\n\r\n",
         "GET",
         "/x y",
         "HTTP/1.1",
         "",
         {}},
        {"empty parameters kept",
         "GET /p?a=1&&b=2& HTTP/1.1\r\n\r\n",
         "GET",
         "/p",
         "HTTP/1.1",
         "a=1&&b=2&",
         {"a=1", "", "b=2", ""}},
        {"parameters decoded, not split at =",
         "GET /p?q=a%26b+c&x==y HTTP/1.1\r\n\r\n",
         "GET",
         "/p",
         "HTTP/1.1",
         "q=a%26b+c&x==y",
         {"q=a&b c", "x==y"}},
        {"= in the path keeps what follows undecoded",
         "GET /a%41/b=c%41 HTTP/1.1\r\n\r\n",
         "GET",
         "/aA/b=c%41",
         "HTTP/1.1",
         "",
         {}},
        {"backslashes become slashes",
         "GET /a\\b%2e%2e\\c HTTP/1.1\r\n\r\n",
         "GET",
         "/a/b../c",
         "HTTP/1.1",
         "",
         {}},
        {"asterisk", "HEAD * HTTP/1.1\r\n\r\n", "HEAD", "*", "HTTP/1.1", "", {}},
        {"absolute URI names the host",
         "GET http://user:pw@example.test:81/d/e.htm#top HTTP/1.1\r\n\r\n",
         "GET",
         "/d/e.htm",
         "HTTP/1.1",
         "",
         {}},
        {"method and version only", "GET HTTP/1.1\r\n\r\n", "GET", "", "HTTP/1.1", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Run already checks that every piece size gives the same output, so here only the first
        // run's error is checked.
        const TMemoryRun run = Run(c.Input);
        EXPECT_EQ("", run.Error);
        ASSERT_TRUE(Seen.Called);
        EXPECT_EQ(c.Method, Seen.Method);
        EXPECT_EQ(c.Path, Seen.Path);
        EXPECT_EQ(c.Version, Seen.Version);
        EXPECT_EQ(c.QueryText, Seen.QueryText);
        EXPECT_EQ(c.Params, Seen.Params);
    }
    // An absolute target with no Host header: the host comes from the target.
    Run("GET http://example.test/ HTTP/1.1\r\n\r\n");
    EXPECT_EQ("example.test", Seen.Host);
    // A Host header wins over the host named in the target.
    Run("GET http://example.test/ HTTP/1.1\r\nHost: given\r\n\r\n");
    EXPECT_EQ("given", Seen.Host);
}

TEST_F(RequestLoop, HeadersCookiesAndCredentials) {
    // The header name is matched in any case and blanks after the colon are skipped. Both Cookie
    // headers add to one list. Content-Length parses despite the blanks around it.
    Run("GET / HTTP/1.1\r\nCookie: x=1; y=2\r\ncookie:  z=3;w\r\nContent-Length:  0 \r\n\r\n");
    EXPECT_EQ((std::vector<std::string>{"x|1", "y|2", "z|3", "w|"}), Seen.Cookies);
    EXPECT_EQ(0, Seen.ContentLength);

    // The credentials are split at the first colon only, so the password keeps its own colon.
    Run("GET / HTTP/1.1\r\nAuthorization: Basic " + EncodeBase64("user:pa:ss") + "\r\n\r\n");
    EXPECT_TRUE(Seen.AuthPresent);
    EXPECT_EQ("user", Seen.User);
    EXPECT_EQ("pa:ss", Seen.Password);
    // The scheme name is matched in any case. With no colon the whole decoded text is the user and
    // the password is empty.
    Run("GET / HTTP/1.1\r\nauthorization: bAsIc " + EncodeBase64("only") + "\r\n\r\n");
    EXPECT_EQ("only", Seen.User);
    EXPECT_EQ("", Seen.Password);

    // Characters outside the alphabet decode as zero bits instead of failing the request.
    Run("GET / HTTP/1.1\r\nAuthorization: Basic dXNl*jpw\r\n\r\n");
    EXPECT_TRUE(Seen.Called);
    EXPECT_EQ(std::string("use\x02"), Seen.User); // "*" as 0: 000000 100011 101001 110000
    EXPECT_EQ("p", Seen.Password);

    // ProcessHeaders is called on a bare request info, with no loop and no socket, to check the
    // header parsing alone.
    TIdHTTPRequestInfo info;
    info.HeaderLines.Add("Host: h");
    info.HeaderLines.Add("X-Folded: one");
    // A line that starts with a blank or a tab continues the header above it. Trimmed and joined
    // with one blank, the three lines read "one two three".
    info.HeaderLines.Add("  two  ");
    info.HeaderLines.Add("\tthree");
    // Only the two numbers count; the text after them is ignored.
    info.HeaderLines.Add("Range: bytes=10-20 x");
    // A length with trailing text is not taken at all: ContentLength is -1 and ContentLengthGiven
    // is false.
    info.HeaderLines.Add("Content-Length: 12x");
    // A plain number is read as seconds from now. 172800 / 86400 = 2, so Expires is IdNow() + 2.0
    // days.
    info.HeaderLines.Add("Expires: 172800");
    info.HeaderLines.Add("Date: Sun, 06 Nov 1994 08:49:37 GMT");
    info.ProcessHeaders();
    EXPECT_EQ("one two three", info.HeaderLines.Values("x-folded"));
    EXPECT_EQ(10, info.ContentRangeStart);
    EXPECT_EQ(20, info.ContentRangeEnd);
    EXPECT_EQ(-1, info.ContentLength);
    EXPECT_FALSE(info.ContentLengthGiven);
    EXPECT_NEAR(IdNow() + 2.0, info.Expires, 0.01); // two days ahead, not a failed request
    // Converting the parsed Date back to Unix time gives the instant of the GMT text, so the zone
    // was taken into account both ways.
    EXPECT_EQ(784111777, LocalDateTimeToUnix(info.Date));
}

TEST_F(RequestLoop, Bodies) {
    // An urlencoded body becomes FormText. RawParams is the body, then CR LF, then the query.
    Run("POST /p?b=2 HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 3\r\n\r\na=1");
    EXPECT_EQ("a=1", Seen.FormText);
    EXPECT_EQ("a=1\r\nb=2", Seen.RawParams);
    // The joined text reaches QueryParams as one entry with its CR LF inside, not split at "&".
    EXPECT_EQ((std::vector<std::string>{"a=1\r\nb=2"}), Seen.Params);

    // Without Content-Length a POST body runs to the client's close; the reply cannot go out.
    const TMemoryRun untilClose = Run("POST /u HTTP/1.1\r\n\r\nfirst&second");
    EXPECT_EQ("first&second", Seen.FormText);
    EXPECT_EQ("", untilClose.Output);
    EXPECT_EQ("Connection Closed Gracefully.", untilClose.Error);

    // A GET with a body reads it; other text is ignored after the single request.
    Run("GET /g HTTP/1.1\r\nContent-Length: 4\r\n\r\nbodyGET /next HTTP/1.1\r\n\r\n");
    EXPECT_EQ("body", Seen.FormText);
    EXPECT_EQ("/g", Seen.Path);

    // A declared body that never arrives ends the connection without a reply.
    const TMemoryRun shortBody = Run("POST /s HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_FALSE(Seen.Called);
    EXPECT_EQ("", shortBody.Output);
    EXPECT_EQ("Connection Closed Gracefully.", shortBody.Error);

    // A supplied post stream keeps the body and gives no FormText.
    std::string kept;
    // Once a stream is supplied, the body is written into it and reaches the handler as
    // RequestBody instead of FormText.
    Server.OnCreatePostStream = [](TIdPeerThread*, std::unique_ptr<TStream>& stream) {
        stream = std::make_unique<TMemoryStream>();
    };
    Handler = [&](TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo&) {
        // The cast holds only because the hook above always supplies a TMemoryStream.
        kept = static_cast<TMemoryStream*>(rq.RequestBody.get())->Data();
    };
    Run("POST /k HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ("hello", kept);
    EXPECT_EQ("", Seen.FormText);
}

TEST_F(RequestLoop, RequestsThatGetNoReply) {
    // A line of exactly kMaxLineLength bytes, so the request line and the header line built from
    // it both go past the bound.
    const std::string max(IdLimits::kMaxLineLength, 'a');
    struct Case {
        const char* Name;
        std::string Input;
        // An empty Error means the loop ended with no exception, yet nothing was answered.
        const char* Error;
    } cases[] = {
        {"one word", "GET\r\n\r\n", "Error in parsing command."},
        {"empty line", "\r\n", "Error in parsing command."},
        {"over-long request line", "GET /" + max + " HTTP/1.1\r\n\r\n",
         "Max line length exceeded."},
        {"over-long header line", "GET / HTTP/1.1\r\nX: " + max + "\r\n\r\n",
         "Max line length exceeded."},
        {"other scheme", "GET / HTTP/1.1\r\nAuthorization: Digest abc\r\n\r\n",
         "Unsupported authorization scheme."},
        {"uneven base64", "GET / HTTP/1.1\r\nAuthorization: Basic abcde\r\n\r\n",
         "Uneven size in DecodeToStream."},
        {"close before the request ends", "GET / HTTP/1.1\r\nHost: x\r\n",
         "Connection Closed Gracefully."},
        {"nothing at all", "", "Connection Closed Gracefully."},
        {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n",
         "Request body too large."},
        {"PUT", "PUT /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", ""},
        {"OPTIONS", "OPTIONS * HTTP/1.1\r\n\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMemoryRun run = Run(c.Input);
        // No handler ran in any of these cases. PUT and OPTIONS are not given to OnCommandGet, and
        // OnCommandOther is not set yet.
        EXPECT_FALSE(Seen.Called);
        EXPECT_EQ("", run.Output);
        EXPECT_EQ(c.Error, run.Error);
    }
    std::string headers = "GET / HTTP/1.1\r\n";
    // i runs from 0 through kMaxHeaderLines, which gives one header line more than the bound.
    for (int i = 0; i <= IdLimits::kMaxHeaderLines; ++i)
        headers += "X-" + std::to_string(i) + ": v\r\n";
    const TMemoryRun many = ServeBytes(Server, headers + "\r\n");
    EXPECT_EQ("Request header too large.", many.Error);

    std::vector<std::string> other;
    // Other methods reach this hook with the method in upper case and the target still raw.
    Server.OnCommandOther = [&](TIdPeerThread*, const std::string& command, const std::string& data,
                                const std::string& version) {
        other = {command, data, version};
    };
    // The lower-case method is reported as "DELETE", and the target keeps its blank.
    EXPECT_EQ("", ServeBytes(Server, "delete /a b HTTP/1.0\r\n\r\n").Output);
    EXPECT_EQ((std::vector<std::string>{"DELETE", "/a b", "HTTP/1.0"}), other);
    // With no GET handler, a GET also falls through to OnCommandOther. That hook writes nothing,
    // so the output stays empty.
    Server.OnCommandGet = nullptr;
    EXPECT_EQ("", ServeBytes(Server, "GET /g HTTP/1.1\r\n\r\n").Output);
    EXPECT_EQ("GET", other[0]);
}

// Each bound of a request, at the bound (served) and one past it (the connection ends without a
// reply). Sizes come from IdLimits, so the test follows a changed bound.
TEST_F(RequestLoop, EveryRequestBoundAtItsLimitAndOnePast) {
    using namespace IdLimits;
    // The header block: lines of "X: " + value, each counted with its CR LF.
    const auto headerBlock = [](int lines, std::int64_t bytes) {
        std::string block;
        // Each line is "X: ", a value and CR LF, so the value is the line size minus 5. The last
        // line takes the remainder: 8 bytes over each of n lines gives "X: hhh\r\n" every time. A
        // perLine under 5 would give a negative size.
        const std::int64_t perLine = bytes / lines;
        for (int i = 0; i < lines; ++i) {
            const std::int64_t size = i + 1 < lines ? perLine : bytes - perLine * (lines - 1);
            block += "X: " + std::string(static_cast<std::size_t>(size - 5), 'h') + "\r\n";
        }
        return block;
    };
    // Exactly kMaxRequestBodySize bytes. The cases one past add a single "b".
    const std::string body(static_cast<std::size_t>(kMaxRequestBodySize), 'b');
    const auto post = [](std::int64_t length) {
        return "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    };
    // A request line of exactly n bytes before its LF (the CR counts).
    const auto requestLine = [](std::int64_t n) {
        // The start is 5 bytes and the end 10, so n - 15 fillers go between them; n = 100 gives
        // 85. The "\r\n" after the LF ends the header block.
        const std::string start = "GET /", end = " HTTP/1.1\r";
        return start + std::string(static_cast<std::size_t>(n) - start.size() - end.size(), 'p') +
               end + "\n\r\n";
    };
    struct Case {
        const char* Name;
        std::string AtLimit;
        std::string OnePast;
        const char* Error;
    } cases[] = {
        {"kMaxLineLength", requestLine(kMaxLineLength), requestLine(kMaxLineLength + 1),
         "Max line length exceeded."},
        {"kMaxHeaderLines",
         "GET / HTTP/1.1\r\n" + headerBlock(kMaxHeaderLines, kMaxHeaderLines * 8) + "\r\n",
         "GET / HTTP/1.1\r\n" + headerBlock(kMaxHeaderLines + 1, (kMaxHeaderLines + 1) * 8) +
             "\r\n",
         "Request header too large."},
        {"kMaxHeaderBlockBytes",
         "GET / HTTP/1.1\r\n" + headerBlock(512, kMaxHeaderBlockBytes) + "\r\n",
         "GET / HTTP/1.1\r\n" + headerBlock(512, kMaxHeaderBlockBytes + 1) + "\r\n",
         "Request header too large."},
        {"kMaxRequestBodySize, declared", post(kMaxRequestBodySize) + body,
         post(kMaxRequestBodySize + 1) + body + "b", "Request body too large."},
        {"kMaxRequestBodySize, until the close", "POST / HTTP/1.1\r\n\r\n" + body,
         "POST / HTTP/1.1\r\n\r\n" + body + "b", "Request body too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // ServeBytes is called directly here, not through Run, so Seen must be reset by hand.
        Seen = TSeen();
        const TMemoryRun at = ServeBytes(Server, c.AtLimit);
        EXPECT_TRUE(Seen.Called);
        // A body that runs to the close is read whole, but the answer has no one to go to.
        if (std::string(c.Name).find("close") == std::string::npos) {
            EXPECT_EQ(0u, at.Output.find("HTTP/1.1 200 OK\r\n"));
        }
        Seen = TSeen();
        const TMemoryRun past = ServeBytes(Server, c.OnePast);
        // One byte past any bound stops the request before the handler, and the connection ends
        // without a reply.
        EXPECT_FALSE(Seen.Called);
        EXPECT_EQ("", past.Output);
        EXPECT_EQ(c.Error, past.Error);
    }
}

// A memory stream that reports when it is freed.
class TWatchedStream : public TMemoryStream {
public:
    explicit TWatchedStream(bool* freed, std::string bytes) : Freed_(freed) {
        // The bytes go straight into TMemoryStream's storage, so the stream reads them from
        // position 0.
        Data_ = std::move(bytes);
    }
    // The flag pointer must outlive the stream. The tests point it at a local that outlives their
    // runs.
    ~TWatchedStream() override { *Freed_ = true; }

private:
    bool* Freed_;
};

TEST_F(RequestLoop, ResponsesOnTheWire) {
    bool freed = false;
    Handler = [&](TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) {
        rs.ContentType = "application/json";
        rs.SetStatusCode(200);
        rs.StatusText = "OK";
        auto stream = std::make_unique<TWatchedStream>(&freed, "0123456789");
        stream->Seek(0, TSeekOrigin::soEnd); // left at its end: still sent whole
        rs.SetBodyStream(std::move(stream));
    };
    // ServeBytes is called per piece size here so that freed can be checked after every run.
    for (const std::size_t piece : kPieces) {
        freed = false;
        // Headers follow a fixed order: Connection, Content-Type, Content-Length, then Server.
        EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\n"
                  "Content-Length: 10\r\nServer: Zuvrana Browser\r\n\r\n0123456789",
                  ServeBytes(Server, "GET /d HTTP/1.1\r\n\r\n", piece).Output);
        // A body passed with SetBodyStream belongs to the response and is freed once the run ends.
        EXPECT_TRUE(freed);
    }

    struct Case {
        const char* Name;
        std::string Request;
        std::function<void(TIdHTTPResponseInfo&)> Fill;
        std::string Expected;
    } cases[] = {
        {"nothing set", "GET / HTTP/1.1\r\n\r\n", [](TIdHTTPResponseInfo&) {},
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\n"
         "Server: Zuvrana Browser\r\n\r\n"},
        {"nothing set, POST", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
         [](TIdHTTPResponseInfo&) {},
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\n"
         "Server: Zuvrana Browser\r\n\r\n"},
        {"555 with its own text", "GET / HTTP/1.0\r\n\r\n",
         [](TIdHTTPResponseInfo& r) {
             // 42 is the byte count of the body text set below.
             r.ContentType = "text/plain";
             // A code with a text the handler sets keeps that text. The "555 alone" case shows the
             // text the server fills in when none is set.
             r.SetStatusCode(555);
             r.StatusText = "Internal Server Error";
             r.BodyText = "Exception during processing the request: x";
         },
         "HTTP/1.1 555 Internal Server Error\r\nConnection: close\r\nContent-Type: text/plain\r\n"
         "Content-Length: 42\r\nServer: Zuvrana Browser\r\n\r\n"
         "Exception during processing the request: x"},
        {"555 alone", "GET / HTTP/1.1\r\n\r\n",
         [](TIdHTTPResponseInfo& r) { r.SetStatusCode(555); },
         "HTTP/1.1 555 Unknown Response Code\r\nConnection: close\r\nContent-Type: text/html\r\n"
         "Server: Zuvrana Browser\r\n\r\n"},
        {"handler exception", "GET / HTTP/1.1\r\n\r\n",
         [](TIdHTTPResponseInfo&) { throw Exception("boom"); },
         "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\nContent-Type: text/html\r\n"
         "Content-Length: 4\r\nServer: Zuvrana Browser\r\n\r\nboom"},
        {"no content type", "GET / HTTP/1.1\r\n\r\n",
         [](TIdHTTPResponseInfo& r) {
             // An empty ContentType drops the header instead of falling back to text/html.
             r.ContentType = "";
             r.BodyText = "hi";
         },
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\nServer: Zuvrana "
         "Browser\r\n\r\nhi"},
        {"HEAD sends what the handler set", "HEAD / HTTP/1.1\r\n\r\n",
         [](TIdHTTPResponseInfo& r) { r.BodyText = "body"; },
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: 4\r\n"
         "Server: Zuvrana Browser\r\n\r\nbody"},
        {"every header in its place", "GET / HTTP/1.1\r\n\r\n",
         [](TIdHTTPResponseInfo& r) {
             r.SetStatusCode(302);
             r.Location = "/there";
             r.CacheControl = "no-cache";
             r.Pragma = "no-cache";
             r.ContentEncoding = "gzip";
             r.ContentLanguage = "cs";
             r.ContentVersion = "1";
             r.CustomHeaders.Add("X-One: 1");
             r.CustomHeaders.Add("Server: replaced where it stands");
             r.ResponseCookies.AddCookie("a=b");
             // A length set by hand is sent even though there is no body.
             r.ContentLength = 0;
         },
         "HTTP/1.1 302 Moved Temporarily\r\nConnection: close\r\nContent-Version: 1\r\n"
         "Content-Encoding: gzip\r\nContent-Language: cs\r\nContent-Type: text/html\r\n"
         "Content-Length: 0\r\nCache-control: no-cache\r\nPragma: no-cache\r\nX-One: 1\r\n"
         "Server: Zuvrana Browser\r\nLocation: /there\r\nSet-Cookie: a=b\r\n\r\n"},
        {"line breaks in values are blanked", "GET / HTTP/1.1\r\n\r\n",
         [](TIdHTTPResponseInfo& r) {
             // CR and LF each become one blank, so the value stays on one header line: "text/plain
             // X-Evil: 1".
             r.ContentType = "text/plain\r\nX-Evil: 1";
             r.ContentLength = 0;
         },
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain  X-Evil: 1\r\n"
         "Content-Length: 0\r\nServer: Zuvrana Browser\r\n\r\n"},
        {"a realm challenges with a matching length", "GET / HTTP/1.1\r\n\r\n",
         [](TIdHTTPResponseInfo& r) {
             // Setting a realm turns the answer into a 401 with a challenge. The server's own
             // 49-byte page replaces the handler's "secret", and Content-Length matches that page.
             r.BasicRealm = "hive";
             r.BodyText = "secret";
         },
         "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: text/html\r\n"
         "Content-Length: 49\r\nServer: Zuvrana Browser\r\nWWW-Authenticate: Basic "
         "realm=\"hive\"\r\n\r\n"
         "<HTML><BODY><B>401 Unauthorized</B></BODY></HTML>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // c is captured by reference. That is only valid because each run ends before the loop
        // moves on.
        Handler = [&](TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) { c.Fill(rs); };
        const TMemoryRun run = Run(c.Request);
        EXPECT_EQ(c.Expected, run.Output);
        EXPECT_EQ("", run.Error);
    }
}

TEST_F(RequestLoop, HandlerSendsItselfAndUnownedStreams) {
    bool freed = false;
    TWatchedStream kept(&freed, "abc");
    Handler = [&](TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) {
        // A lent stream stays owned by the test: the response sends it but must not free it, as
        // the check of freed below shows.
        rs.LendBodyStream(kept);
        // Once the handler has sent the head, the loop sends only the body. The output holds one
        // head, and a second SendHead throws.
        rs.SendHead();
        EXPECT_THROW(rs.SendHead(), EIdHTTPHeaderAlreadyWritten);
    };
    const TMemoryRun run = ServeBytes(Server, "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: 3\r\n"
        "Server: Zuvrana Browser\r\n\r\nabc",
        run.Output);
    EXPECT_FALSE(freed);

    // A failed write still frees the owned body and hangs up.
    Handler = [&](TIdHTTPRequestInfo&, TIdHTTPResponseInfo& rs) {
        rs.SetBodyStream(std::make_unique<TWatchedStream>(&freed, std::string(200000, 'w')));
    };
    // The memory handler takes the first 1000 bytes of output, then fails each send with
    // SendErrorCode.
    TIdIOHandlerMemory failing("GET / HTTP/1.1\r\n\r\n");
    failing.SendErrorCode = 10054;
    failing.SendLimit = 1000;
    TIdTCPConnection connection;
    connection.UseIOHandler(failing);
    // No peer thread is needed for ServeRequests over a memory connection.
    EXPECT_NO_THROW(Server.ServeRequests(nullptr, connection)); // a reset ends the loop quietly
    EXPECT_TRUE(freed);
    EXPECT_TRUE(failing.Closed());
    // The head and part of the 200000-byte body got out before the failure.
    EXPECT_EQ(1000u, failing.Output.size());

    // Keep-alive: a second request on the same connection, until a 404 closes it.
    Server.KeepAlive = true;
    Handler = [](TIdHTTPRequestInfo& rq, TIdHTTPResponseInfo& rs) {
        rs.BodyText = rq.Path;
        if (rq.Path == "/missing")
            rs.SetStatusCode(404);
    };
    // Three requests on one connection. The first is answered with keep-alive, the 404 answers
    // with close, and the third is never read.
    const TMemoryRun kept2 = ServeBytes(
        Server, "GET /a HTTP/1.1\r\n\r\nGET /missing HTTP/1.1\r\n\r\nGET /never HTTP/1.1\r\n\r\n");
    EXPECT_NE(std::string::npos, kept2.Output.find("Connection: keep-alive\r\n"));
    EXPECT_NE(std::string::npos, kept2.Output.find("HTTP/1.1 404 Not Found\r\nConnection: close"));
    EXPECT_EQ(std::string::npos, kept2.Output.find("/never"));
}

} // namespace
