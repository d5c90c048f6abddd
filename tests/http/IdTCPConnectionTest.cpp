#include "http/IdTCPConnection.h"

#include "http/IdException.h"
#include "http/IdIOHandlerMemory.h"
#include "http/IdLimits.h"
#include "platform/Sockets.h"
#include "tests/ExpectThrow.h"
#include "tests/http/TestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Every streaming read is checked with its input handed out in these piece sizes (0 = at once).
constexpr std::size_t kPieces[] = {0, 1, 2, 3, 5, 64, 4096};

struct TConnectionOverMemory {
    explicit TConnectionOverMemory(std::string input, std::size_t piece = 0)
        : Handler(std::move(input), piece) {
        Connection.UseIOHandler(Handler);
    }
    TIdIOHandlerMemory Handler;
    TIdTCPConnection Connection;
};

// Runs body on a connection over input for every piece size; body returns what it observed, and
// all piece sizes must observe the same.
void Grind(const std::string& input, const std::function<std::string(TIdTCPConnection&)>& body) {
    std::string first;
    for (const std::size_t piece : kPieces) {
        SCOPED_TRACE("piece size " + std::to_string(piece));
        TConnectionOverMemory c(input, piece);
        std::string seen;
        try {
            seen = body(c.Connection);
        } catch (const std::exception& e) {
            seen += std::string("!") + e.what();
        }
        if (piece == kPieces[0])
            first = seen;
        else
            EXPECT_EQ(first, seen);
    }
}

// Reads count lines; what came out, with a raised error as "!message" at the end.
std::string Lines(TIdTCPConnection& c, int count) {
    std::string seen;
    try {
        for (int i = 0; i < count; ++i) {
            const std::string line = c.ReadLine();
            seen += "[" + line + "]" + (c.LineTimeout() ? "T" : "");
        }
    } catch (const std::exception& e) {
        seen += std::string("!") + e.what();
    }
    return seen;
}

TEST(ReadLine, LineEndingsAndLimits) {
    const std::string max(IdLimits::kMaxLineLength, 'a');
    struct Case {
        const char* Name;
        std::string Input;
        int Reads;
        std::string Expected;
    } cases[] = {
        {"CR LF and LF give the same line", "GET / HTTP/1.1\r\nGET / HTTP/1.1\n", 2,
         "[GET / HTTP/1.1][GET / HTTP/1.1]"},
        {"a CR not just before the LF stays", "a\rb\n\r\n", 2, "[a\rb][]"},
        {"16384 bytes before the LF are accepted", max + "\n", 1, "[" + max + "]"},
        {"16385 bytes before the LF raise", max + "a\n", 1, "!Max line length exceeded."},
        {"the CR counts: 16383 bytes of text with CR LF", max.substr(1) + "\r\n", 1,
         "[" + max.substr(1) + "]"},
        {"16384 bytes of text with CR LF raise", max + "\r\n", 1, "!Max line length exceeded."},
        {"no LF: more than 16384 buffered raise", max + "a", 1, "!Max line length exceeded."},
        {"peer closes after a partial line", "partial", 1, "[]T"},
        {"peer closes with nothing buffered", "", 1, "!Connection Closed Gracefully."},
        {"a line, then the close", "one\n", 2, "[one]!Connection Closed Gracefully."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::size_t piece : kPieces) {
            SCOPED_TRACE("piece size " + std::to_string(piece));
            TConnectionOverMemory conn(c.Input, piece);
            EXPECT_EQ(c.Expected, Lines(conn.Connection, c.Reads));
        }
    }
}

TEST(ReadLine, SplitActionAndOtherTerminators) {
    Grind(std::string(10, 'x') + "yz\n", [](TIdTCPConnection& c) {
        c.MaxLineLength = 4;
        c.MaxLineAction = TIdMaxLineAction::maSplit;
        std::string seen;
        for (int i = 0; i < 4; ++i)
            seen += c.ReadLine() + (c.LineWasSplit() ? "|S " : "| ");
        return seen;
    });
    TConnectionOverMemory c(std::string(10, 'x') + "yz\n");
    c.Connection.MaxLineLength = 4;
    c.Connection.MaxLineAction = TIdMaxLineAction::maSplit;
    EXPECT_EQ("xxxx", c.Connection.ReadLine());
    EXPECT_TRUE(c.Connection.LineWasSplit());

    TConnectionOverMemory term("a::b::::c");
    EXPECT_EQ("a", term.Connection.ReadLine("::"));
    EXPECT_EQ("b", term.Connection.ReadLine("::"));
    EXPECT_EQ("", term.Connection.ReadLine("::"));
    EXPECT_EQ("", term.Connection.ReadLine("::")); // "c" then the close: a partial line
    EXPECT_TRUE(term.Connection.LineTimeout());

    TConnectionOverMemory unlimited(std::string(100000, 'q') + "\n");
    unlimited.Connection.MaxLineLength = 0;
    EXPECT_EQ(100000u, unlimited.Connection.ReadLine().size());
}

TEST(ReadHeaderBlock, StopsAtTheDelimiterAndAppliesTheDotRule) {
    const std::string input = "A: 1\r\n..dots\r\n.one\r\n\r\nrest\n";
    Grind(input, [](TIdTCPConnection& c) {
        TIdHeaderList list;
        c.ReadHeaderBlock(list);
        return list.Text() + "|" + c.ReadLine();
    });
    TConnectionOverMemory c(input);
    TIdHeaderList list;
    c.Connection.ReadHeaderBlock(list);
    EXPECT_EQ((std::vector<std::string>{"A: 1", ".dots", ".one"}), list.Lines());

    TConnectionOverMemory s("x\n..y\nEND\n");
    TStringStream stream;
    s.Connection.ReadHeaderBlock(stream, "END");
    EXPECT_EQ("x\r\n.y\r\n", stream.DataString());

    TConnectionOverMemory limited("a\nb\nc\n\n");
    TIdHeaderList few;
    EXPECT_THROW(limited.Connection.ReadHeaderBlock(few, "", true, 2), EIdReadLimitExceeded);
}

TEST(ReadExactAndStreams, CountsAndTheClose) {
    Grind("0123456789", [](TIdTCPConnection& c) {
        std::string a = c.ReadString(3), b = c.ReadString(7);
        return a + "|" + b;
    });
    Grind("abc", [](TIdTCPConnection& c) { return c.ReadString(4); });
    TConnectionOverMemory shortInput("abc");
    EXPECT_THROW(shortInput.Connection.ReadString(4), EIdConnClosedGracefully);

    // Until close: everything the peer sent, and the stream ends exactly there.
    const std::string big(100000, 'z');
    Grind("head\n" + big, [](TIdTCPConnection& c) {
        c.ReadLine();
        TStringStream stream("previous contents that are longer than nothing");
        stream.SetPosition(0);
        c.ReadIntoStream(stream, -1, true);
        return std::to_string(stream.Size()) + ":" +
               std::to_string(stream.DataString().find_first_not_of('z'));
    });
    TConnectionOverMemory all("head\n" + big);
    all.Connection.ReadLine();
    TStringStream stream;
    all.Connection.ReadIntoStream(stream, -1, true);
    EXPECT_EQ(big, stream.DataString());

    // A count larger than what arrives: the pieces that came in full are written, then the error.
    TConnectionOverMemory partial(std::string(70000, 'p'));
    TStringStream target;
    EXPECT_THROW(partial.Connection.ReadIntoStream(target, 100000), EIdConnClosedGracefully);
    EXPECT_EQ(65536, target.Size()); // two full pieces of RecvBufferSize

    // A 4-byte count in network byte order first.
    TConnectionOverMemory counted(std::string("\0\0\0\5hello!", 10));
    TStringStream five;
    counted.Connection.ReadIntoStream(five);
    EXPECT_EQ("hello", five.DataString());

    TConnectionOverMemory tooMuch(std::string(5000, 'b'));
    TStringStream limited;
    EXPECT_THROW(tooMuch.Connection.ReadIntoStream(limited, -1, true, 4096), EIdReadLimitExceeded);
    TConnectionOverMemory declared("x");
    EXPECT_THROW(declared.Connection.ReadIntoStream(limited, 1 << 30, false, 4096),
                 EIdReadLimitExceeded);
}

TEST(PendingInput, HoldsExactlyTheUnconsumedBytesAndLetsTheConsumedGo) {
    // Many megabytes pass through in uneven appends and removes, the way lines are cut out of
    // receives; the buffer must always hold exactly the bytes not yet removed, in order, and
    // must not keep what was consumed.
    TIdManagedBuffer buffer;
    std::string model;
    std::size_t next = 0; // every byte carries its index, so a misplaced byte shows
    std::size_t mostHeld = 0;
    for (std::size_t turn = 0; turn < 2000; ++turn) {
        std::string piece(1000 + turn * 7919 % 9000, '\0');
        for (char& c : piece)
            c = static_cast<char>(next++ % 251);
        buffer.Append(piece.data(), piece.size());
        model += piece;
        const std::size_t take = std::min(model.size(), piece.size() - 100 + turn % 300);
        if (turn % 2 == 0) {
            buffer.Remove(take);
        } else {
            ASSERT_EQ(model.substr(0, take), buffer.Extract(take));
        }
        model.erase(0, take);
        ASSERT_EQ(model, buffer.View());
        mostHeld = std::max(mostHeld, buffer.ConsumedPrefix() + buffer.Size());
    }
    EXPECT_LT(mostHeld, 1u << 20) << "consumed bytes are never given back";

    ExpectThrowMessage<Exception>([&] { buffer.Remove(buffer.Size() + 1); },
                                  "Not enough data in buffer.");
    EXPECT_EQ(model, buffer.View()); // a refused remove takes nothing
    buffer.Remove(buffer.Size());
    EXPECT_TRUE(buffer.Empty());
    ExpectThrowMessage<EIdNotEnoughDataInBuffer>([&] { buffer.Extract(1); },
                                                 "Not enough data in buffer.");
}

TEST(Receive, SocketErrorsAndTheirTexts) {
    TConnectionOverMemory reset("");
    reset.Handler.EndErrorCode = kWsaEconnreset;
    ExpectThrowMessage<EIdSocketError>([&] { reset.Connection.ReadLine(); },
                                       "Socket Error # 10054\r\nConnection reset by peer.");
    // 10053 and 10058 count as a close: with bytes buffered the read goes on with them.
    TConnectionOverMemory aborted("partial");
    aborted.Handler.EndErrorCode = kWsaEconnaborted;
    EXPECT_EQ("", aborted.Connection.ReadLine());
    EXPECT_TRUE(aborted.Connection.LineTimeout());
    EXPECT_FALSE(aborted.Handler.Connected());

    TConnectionOverMemory empty("");
    empty.Handler.EndErrorCode = kWsaEshutdown;
    EXPECT_THROW(empty.Connection.ReadLine(), EIdSocketError);

    TConnectionOverMemory filtered("\xC1\xE2\n");
    filtered.Connection.ASCIIFilter = true;
    EXPECT_EQ("Ab", filtered.Connection.ReadLine());

    TIdTCPConnection none;
    EXPECT_THROW(none.ReceiveChunk(true, -1, true), EIdNotConnected);
    EXPECT_EQ(0, none.ReceiveChunk(false, -1, true));
}

// A stream of spans of the given lengths, its bytes telling their places apart, read in pieces
// of at most 1000 bytes so that gathering must ask again. The spans numbered in fileSpans say
// they lie in a file; a channel that cannot send files (the memory channel) has them read.
class TSpansStream : public TTestBytesStream {
public:
    explicit TSpansStream(const std::vector<std::int64_t>& lengths,
                          std::vector<std::size_t> fileSpans = {})
        : TTestBytesStream({}, -1, 1000), FileSpans_(std::move(fileSpans)) {
        for (const std::int64_t length : lengths) {
            Ends_.push_back(static_cast<std::int64_t>(Bytes.size()) + length);
            for (std::int64_t i = 0; i < length; ++i)
                Bytes.push_back(static_cast<char>(Bytes.size() * 7 + Ends_.size()));
        }
    }
    TStreamSpan SpanAt(std::int64_t position) override {
        for (std::size_t i = 0; i < Ends_.size(); ++i) {
            if (position >= Ends_[i])
                continue;
            if (std::find(FileSpans_.begin(), FileSpans_.end(), i) != FileSpans_.end())
                return {nullptr, kNeverSentFile, position, Ends_[i] - position};
            return {Bytes.data() + position, INVALID_HANDLE_VALUE, 0, Ends_[i] - position};
        }
        return {};
    }

private:
    // Any valid handle: the memory channel never sends from it.
    static constexpr HANDLE kNeverSentFile = 0;
    std::vector<std::int64_t> Ends_;
    std::vector<std::size_t> FileSpans_;
};

// What goes before a stream and its short spans leave gathered with their neighbours, up to
// kGatherSize bytes a send; a long span leaves in place, after its first piece joined what was
// gathered before it.
TEST(Send, ShortSpansAndTheFirstPieceOfALongOneLeaveGathered) {
    constexpr std::size_t g = IdLimits::kGatherSize;
    struct Case {
        const char* Name;
        std::string Lead;
        std::vector<std::int64_t> Spans;
        std::vector<std::size_t> Sends;
    } cases[] = {
        {"nothing at all", "", {}, {}},
        {"a lead alone", "HEAD", {}, {4}},
        {"short spans, one send with the lead", "HEAD", {10, 20, 30}, {64}},
        {"a span that fills the send exactly", "", {g}, {g}},
        {"a long span alone leaves in place", "", {g + 1}, {g + 1}},
        {"a long span's first piece fills the lead's send", "HEAD", {g + 1}, {g, 5}},
        {"short spans around a long one, as in a record's answer",
         std::string(121, 'h'),
         {14, 1, 12, 3 * g, 13, 16483, 4, 1},
         {g, 3 * g + 148 - g, 16501}},
        {"a long span after a full send goes in place", "", {g, 2 * g, 7}, {g, 2 * g, 7}},
        {"a lead that fills a send leaves alone", std::string(g, 'h'), {5, 2 * g}, {g, g, g + 5}},
        {"a lead longer than a send leaves alone", std::string(g + 3, 'h'), {5}, {g + 3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionOverMemory conn("");
        TSpansStream stream(c.Spans);
        conn.Connection.SendStream(stream, true, 0, false, c.Lead);
        EXPECT_TRUE(conn.Handler.Output == c.Lead + stream.Bytes);
        EXPECT_EQ(c.Sends, conn.Handler.SendSizes);
    }
    // A part of the stream, after its count, gathered all the same.
    TConnectionOverMemory part("");
    TSpansStream stream({3, 4, 5});
    stream.SetPosition(2);
    part.Connection.SendStream(stream, false, 6, true, "L");
    EXPECT_EQ("L" + std::string("\0\0\0\6", 4) + stream.Bytes.substr(2, 6), part.Handler.Output);
    EXPECT_EQ(std::vector<std::size_t>{11}, part.Handler.SendSizes);
}

// From a stream's first range in a file to its last byte the channel is corked, so that the
// range's pieces leave in full segments; the cork is released after the last byte, and also
// when the stream fails on the way.
TEST(Send, FileRangesLeaveCorkedUntilTheLastByte) {
    constexpr std::size_t g = IdLimits::kGatherSize;
    using TCorks = std::vector<std::pair<bool, std::size_t>>;
    struct Case {
        const char* Name;
        std::vector<std::int64_t> Spans;
        std::vector<std::size_t> FileSpans;
        std::size_t Truncate; // the stream's bytes cut to this many (0: whole)
        TCorks Corks;
    } cases[] = {
        {"no file range, no cork", {10, 3 * g, 20}, {}, 0, {}},
        // HEAD and 100 bytes leave with the range's first piece, the rest of it corked.
        {"a range between short spans",
         {100, 3 * g, 50},
         {1},
         0,
         {{true, g}, {false, 3 * g + 154}}},
        {"two ranges, one cork", {3 * g, 10, 2 * g}, {0, 2}, 0, {{true, g}, {false, 5 * g + 14}}},
        {"a range short of its bytes", {100, 3 * g}, {1}, 2 * g, {{true, g}, {false, 2 * g + 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionOverMemory conn("");
        TSpansStream stream(c.Spans, c.FileSpans);
        const std::string whole = "HEAD" + stream.Bytes;
        const auto size = static_cast<std::int64_t>(stream.Bytes.size());
        if (c.Truncate > 0) {
            stream.Bytes.resize(c.Truncate);
            EXPECT_THROW(conn.Connection.SendStream(stream, true, size, false, "HEAD"),
                         EIdNoDataToRead);
        } else {
            conn.Connection.SendStream(stream, true, size, false, "HEAD");
            EXPECT_TRUE(conn.Handler.Output == whole);
        }
        EXPECT_EQ(c.Corks, conn.Handler.Corks);
    }
}

TEST(Send, BatchesStreamsAndErrors) {
    TConnectionOverMemory c("");
    c.Connection.BeginWriteBatch();
    c.Connection.SendLine("HTTP/1.1 200 OK");
    c.Connection.SendText("");
    c.Connection.SendLine("");
    EXPECT_EQ("", c.Handler.Output);
    c.Connection.EndWriteBatch();
    EXPECT_EQ("HTTP/1.1 200 OK\r\n\r\n", c.Handler.Output);

    // An early flush at the threshold.
    TConnectionOverMemory t("");
    t.Connection.BeginWriteBatch(4);
    t.Connection.SendText("abcdef");
    EXPECT_EQ("abcd", t.Handler.Output);
    t.Connection.EndWriteBatch();
    EXPECT_EQ("abcdef", t.Handler.Output);

    // Streams go from position 0 however they were left, in memory or read piece by piece.

    const std::string body(100000, 'b');
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "memory stream" : "other stream");
        TConnectionOverMemory s("");
        std::unique_ptr<TStream> stream;
        if (kind == 0)
            stream = std::make_unique<TStringStream>(body);
        else
            stream = std::make_unique<TTestBytesStream>(body);
        stream->Seek(0, TSeekOrigin::soEnd);
        s.Connection.SendStream(*stream);
        EXPECT_EQ(body, s.Handler.Output);
    }
    TConnectionOverMemory shortStream("");
    TTestBytesStream liar("12345", 10);
    EXPECT_THROW(shortStream.Connection.SendStream(liar), EIdNoDataToRead);
    EXPECT_EQ("12345", shortStream.Handler.Output);

    TConnectionOverMemory counted("");
    TStringStream abc("abc");
    counted.Connection.SendStream(abc, true, 0, true);
    EXPECT_EQ(std::string("\0\0\0\3abc", 7), counted.Handler.Output);

    // A reset while sending drops the socket and raises the code.
    TConnectionOverMemory r("");
    r.Handler.SendErrorCode = kWsaEconnreset;
    r.Handler.SendLimit = 3;
    EXPECT_THROW(r.Connection.SendText("abcdef"), EIdSocketError);
    EXPECT_EQ("abc", r.Handler.Output);
    EXPECT_FALSE(r.Handler.Connected());
    EXPECT_THROW(r.Connection.SendText("x"), EIdConnClosedGracefully);
}

TEST(Connection, ClosedPeerHangupAndInterrupt) {
    TConnectionOverMemory c("x\n");
    int disconnects = 0;
    c.Connection.OnDisconnected = [&](TIdTCPConnection&) { ++disconnects; };
    EXPECT_EQ("x", c.Connection.ReadLine());
    EXPECT_TRUE(c.Connection.IsConnected());
    EXPECT_THROW(c.Connection.ReadLine(), EIdConnClosedGracefully);
    EXPECT_TRUE(c.Connection.PeerClosed());
    EXPECT_FALSE(c.Connection.IsConnected());
    EXPECT_EQ(1, disconnects);
    c.Connection.Hangup();
    EXPECT_EQ(2, disconnects);
    EXPECT_EQ(1, c.Handler.CloseCount());

    // An owned handler is freed by Hangup; an interrupted one reads as closed.
    TIdTCPConnection owner;
    owner.SetIOHandler(std::make_unique<TIdIOHandlerMemory>("never read\n"));
    owner.Interrupt();
    EXPECT_THROW(owner.ReadLine(), EIdConnClosedGracefully);
    owner.Hangup();
    EXPECT_EQ(nullptr, owner.IOHandler());
}

} // namespace
