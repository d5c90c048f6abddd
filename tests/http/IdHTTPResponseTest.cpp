// The response writer: the head as FormatHead makes it from the record's fields, and how the
// head and the body leave (one send for a small body, the head with the first piece of a large
// one, a body checked before its last byte).
#include "http/IdHTTPResponseInfo.h"

#include "http/IdDateTime.h"
#include "http/IdException.h"
#include "http/IdIOHandlerMemory.h"
#include "http/IdLimits.h"
#include "http/IdTCPConnection.h"
#include "tests/http/TestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// 2024-03-05 14:03:07 local time.
constexpr TDateTime kDate = 45356 + (14 * 3600 + 3 * 60 + 7) / 86400.0;

// Each case fills a fresh record and compares the whole head text, so order, spelling and CR LF
// endings are all checked. The expected strings fix where each line goes: Connection, Content-Type
// and Content-Length come first, then Date and Expires, the custom lines, Last-Modified, the
// cookies, and the realm challenge last.
TEST(FormatHead, Table) {
    struct Case {
        const char* Name;
        std::function<void(TIdHTTPResponseInfo&)> Fill;
        std::string Expected;
    } cases[] = {
        {"the defaults", [](TIdHTTPResponseInfo&) {},
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nServer: Zuvraview HTTP Server\r\n\r\n"},
        {"connection, type and length once each, in their places",
         [](TIdHTTPResponseInfo& r) {
             // Only SetCloseWhenDone(true) produces "Connection: close" after the status line; the
             // default case has no Connection line.
             r.SetCloseWhenDone(true);
             r.ContentType = "application/json";
             // A length of 10 with no body still gives a Content-Length line, because FormatHead
             // reads only the field.
             r.ContentLength = 10;
             r.Server = "S";
         },
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\n"
         "Content-Length: 10\r\nServer: S\r\n\r\n"},
        {"an empty type and no server leave their lines out",
         [](TIdHTTPResponseInfo& r) {
             r.ContentType.clear();
             r.Server.clear();
             // A length of zero still gives "Content-Length: 0", so zero counts as set, unlike the
             // emptied type and server strings.
             r.ContentLength = 0;
         },
         "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"},
        {"the dates in their places, each as HTTP date text",
         [](TIdHTTPResponseInfo& r) {
             // With no StatusText set, code 304 alone gives "Not Modified" in the status line.
             r.SetStatusCode(304);
             r.Date = kDate;
             r.Expires = kDate + 1;
             r.LastModified = kDate - 1;
             // The custom line appears between Expires and Last-Modified, not after all the fixed
             // fields.
             r.CustomHeaders.Add("X-Between: 1");
             // Each cookie gets its own Set-Cookie line, in the order it was added.
             r.ResponseCookies.AddCookie("a=b");
             r.ResponseCookies.AddCookie("c=d");
             r.Server.clear();
         },
         "HTTP/1.1 304 Not Modified\r\nContent-Type: text/html\r\nDate: " +
             DateTimeToHttpStr(kDate) + "\r\nExpires: " + DateTimeToHttpStr(kDate + 1) +
             "\r\nX-Between: 1\r\nLast-Modified: " + DateTimeToHttpStr(kDate - 1) +
             "\r\nSet-Cookie: a=b\r\nSet-Cookie: c=d\r\n\r\n"},
        {"a custom line of a field's name gives way to the field where it stands",
         [](TIdHTTPResponseInfo& r) {
             // The Server and Location values replace the custom lines of those names. Each field
             // is written where its custom line stood, and X-After keeps its place between them.
             r.CustomHeaders.Add("Server: custom");
             r.CustomHeaders.Add("X-After: 1");
             r.CustomHeaders.Add("Location: custom");
             r.Server = "S";
             r.Location = "/l";
         },
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nServer: S\r\nX-After: 1\r\n"
         "Location: /l\r\n\r\n"},
        {"line breaks in the status text, values, custom lines and cookies are blanked",
         [](TIdHTTPResponseInfo& r) {
             // Each CR and each LF becomes one space. "OK\r\nX-Evil: 1" becomes "OK  X-Evil: 1"
             // with two spaces, so the text stays inside the status line instead of starting a
             // header of its own.
             r.StatusText = "OK\r\nX-Evil: 1";
             r.ContentType = "a\nb";
             r.CustomHeaders.Add("X-C: c\rd");
             r.ResponseCookies.AddCookie("k=v\r\n");
             r.Server.clear();
         },
         "HTTP/1.1 200 OK  X-Evil: 1\r\nContent-Type: a b\r\nX-C: c d\r\nSet-Cookie: k=v  "
         "\r\n\r\n"},
        {"a realm's challenge line comes last",
         [](TIdHTTPResponseInfo& r) {
             // A realm adds a Basic challenge with the realm in double quotes, after every other
             // line.
             r.BasicRealm = "hive";
             r.Server.clear();
         },
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nWWW-Authenticate: Basic "
         "realm=\"hive\"\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // No connection is given, because FormatHead only builds text from the fields.
        TIdHTTPResponseInfo response(nullptr);
        c.Fill(response);
        EXPECT_EQ(c.Expected, FormatHead(response));
        EXPECT_FALSE(response.HeadersSent()); // formatting sends nothing and changes nothing
    }
}

// A response over a connection to memory, with what left it and in how many sends.
struct TWire {
    TIdIOHandlerMemory Channel;
    TIdTCPConnection Connection;
    // Members are built in declaration order, so Connection already exists when Response takes its
    // address.
    TIdHTTPResponseInfo Response{&Connection};
    TWire() {
        // Every send now goes into Channel, which keeps the bytes in Output and each send's length
        // in SendSizes.
        Connection.UseIOHandler(Channel);
        // With the server and type cleared, the head is just the status line and Content-Length,
        // which Head() rebuilds.
        Response.Server.clear();
        Response.ContentType.clear();
    }
};

// For example, Head(3) is "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n".
std::string Head(std::int64_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// At kSmallBodySize bytes the body leaves in the same send as the head. One byte more makes two
// sends, for text and streams alike.
TEST(WriteResponse, SmallBodiesLeaveWithTheHeadLargeOnesWithTheirFirstPiece) {
    const std::string small(IdLimits::kSmallBodySize, 's');
    const std::string large(IdLimits::kSmallBodySize + 1, 'L');
    struct Case {
        const char* Name;
        std::string Body;
        bool AsStream;
        std::size_t Sends;
    } cases[] = {
        {"text at the limit", small, false, 1},
        {"stream at the limit", small, true, 1},
        {"text one past the limit", large, false, 2},
        {"stream one past the limit", large, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWire wire;
        if (c.AsStream) {
            auto stream = std::make_unique<TMemoryStream>();
            stream->WriteBuffer(c.Body.data(), static_cast<std::int64_t>(c.Body.size()));
            wire.Response.SetBodyStream(std::move(stream)); // left at its end: sent from 0
        } else {
            wire.Response.BodyText = c.Body;
        }
        wire.Response.SendBody();
        const std::string head = Head(static_cast<std::int64_t>(c.Body.size()));
        EXPECT_EQ(head + c.Body, wire.Channel.Output);
        // ASSERT stops this case before SendSizes[0] is read when fewer sends than expected were
        // recorded.
        ASSERT_EQ(c.Sends, wire.Channel.SendSizes.size());
        if (c.Sends > 1) {
            // The head and the body's first piece fill the first send.
            EXPECT_EQ(static_cast<std::size_t>(IdLimits::kGatherSize), wire.Channel.SendSizes[0]);
        }
        // After sending, the response no longer holds the stream.
        EXPECT_EQ(nullptr, wire.Response.BodyStream()); // released
    }
}

// A body checked before its last byte leaves: the check comes after every read of the body and
// before any of its last piece has gone, which then leaves in one send; a check that fails
// withdraws the answer without it.
TEST(WriteResponse, TheCheckBeforeTheLastByteFollowsEveryRead) {
    // The last piece is always g bytes. With a size of 3*g+5, the head plus 2*g+5 bytes have left
    // when the check runs.
    constexpr std::int64_t g = IdLimits::kGatherSize;
    for (const std::int64_t size : {IdLimits::kSmallBodySize + 1, 3 * g + 5}) {
        for (const bool unchanged : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (unchanged ? " unchanged" : " changed"));
            std::string body(static_cast<std::size_t>(size), '\0');
            // Bytes vary with their position, so a piece sent twice or out of order breaks the
            // comparison.
            for (std::size_t i = 0; i < body.size(); ++i)
                body[i] = static_cast<char>(i * 13 + i / 256);
            TWire wire;
            auto stream = std::make_unique<TMemoryStream>();
            stream->WriteBuffer(body.data(), size);
            // This pointer stays usable after the move only while the response owns the stream; it
            // is read inside the check.
            TStream* read = stream.get();
            wire.Response.SetBodyStream(std::move(stream));
            std::int64_t readTo = -1;
            std::size_t sentBefore = 0;
            // The check records how far the stream had been read and how much had left. Returning
            // unchanged lets the last piece go or withdraws the answer.
            wire.Response.BeforeLastByte = [&] {
                readTo = read->Position();
                sentBefore = wire.Channel.Output.size();
                return unchanged;
            };
            const std::string head = Head(size);
            if (unchanged) {
                wire.Response.SendBody();
                // EXPECT_TRUE on == keeps a failure from printing the whole binary body.
                EXPECT_TRUE(wire.Channel.Output == head + body);
                EXPECT_EQ(static_cast<std::size_t>(g), wire.Channel.SendSizes.back());
            } else {
                EXPECT_THROW(wire.Response.SendBody(), EIdAnswerWithdrawn);
                // After a failed check, not a byte more leaves.
                EXPECT_EQ(sentBefore, wire.Channel.Output.size());
            }
            EXPECT_EQ(size, readTo);
            // Both cases send exactly the same bytes before the check, whatever it returns.
            EXPECT_EQ(head.size() + static_cast<std::size_t>(size - g), sentBefore);
        }
    }
}

TEST(WriteResponse, EntryPointsAndShortStreams) {
    {
        SCOPED_TRACE("the head, then the body in a send of its own");
        TWire wire;
        wire.Response.BodyText = "abc";
        wire.Response.SendHead();
        // The head can be sent only once; a second call throws.
        EXPECT_THROW(wire.Response.SendHead(), EIdHTTPHeaderAlreadyWritten);
        // Once the head is out, SendBody sends only the body, in a send of its own: two sends in
        // all.
        wire.Response.SendBody();
        EXPECT_EQ(Head(3) + "abc", wire.Channel.Output);
        EXPECT_EQ(2u, wire.Channel.SendSizes.size());
    }
    {
        SCOPED_TRACE("no body at all: the status line as HTML, without a length");
        TWire wire;
        wire.Response.SetStatusCode(204);
        // With neither text nor stream, SendBody writes a head without Content-Length and an HTML
        // body naming the status.
        wire.Response.SendBody();
        EXPECT_EQ(
            "HTTP/1.1 204 No Content\r\n\r\n<HTML><BODY><B>204 No Content</B></BODY></HTML>\r\n",
            wire.Channel.Output);
    }
    // A stream that yields fewer bytes than its size: nothing that looks whole leaves.
    for (const std::size_t size : {std::size_t{10}, std::size_t(IdLimits::kSmallBodySize) * 2}) {
        SCOPED_TRACE(size);
        TWire wire;
        // The stream claims 5 bytes more than it holds. The sizes are 10 and twice kSmallBodySize,
        // so both the one-send and the piecewise paths are tried.
        wire.Response.SetBodyStream(std::make_unique<TTestBytesStream>(
            std::string(size, 'b'), static_cast<std::int64_t>(size) + 5));
        EXPECT_THROW(wire.Response.SendBody(), EIdNoDataToRead);
        // Output stays shorter than the head plus the full claimed length, so a client never sees
        // an answer that looks complete.
        EXPECT_LT(wire.Channel.Output.size(),
                  Head(static_cast<std::int64_t>(size) + 5).size() + size + 5);
    }
}

} // namespace
