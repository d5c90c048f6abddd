// SocketSendFile over a real loopback connection: every range arrives as the file's own bytes,
// whether it starts or ends on the edges of the system's mapping granularity and of the pieces
// sent per call, reaches past the end of the file or starts there; on a thread that already reads
// a view of its own; and a peer that went away, or a handle that is no file, gives an error.
#include "platform/Sockets.h"

#include "platform/FileApi.h"
#include "platform/FileView.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

constexpr std::int64_t kMiB = 1 << 20;
// More than two of the largest pieces a call sends (4 MiB on Windows), and not a whole number
// of pages.
constexpr std::int64_t kFileSize = 9 * kMiB + 5;

// Bytes that differ from their neighbours and from the bytes one page or one piece away.
std::string FileBytes() {
    std::string bytes(static_cast<std::size_t>(kFileSize), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 + i / 4093 + i / kMiB);
    return bytes;
}

// A connection over loopback: Sender is the accepted end, Receiver the connecting one.
class TConnection {
public:
    TConnection() {
        const TSocket listening = SocketAllocate();
        TSocketAddress local;
        EXPECT_EQ(0, SocketBind(listening, "127.0.0.1", 0));
        EXPECT_EQ(0, SocketListen(listening, 1));
        EXPECT_EQ(0, SocketLocalAddress(listening, local));
        Receiver = SocketAllocate();
        EXPECT_EQ(0, SocketConnect(Receiver, "127.0.0.1", local.Port));
        Sender = SocketAccept(listening, nullptr);
        EXPECT_NE(kInvalidSocket, Sender);
        SocketClose(listening);
    }
    ~TConnection() {
        SocketClose(Sender);
        SocketClose(Receiver);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    TSocket Sender = kInvalidSocket;
    TSocket Receiver = kInvalidSocket;
};

class SocketSendFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Bytes_ = FileBytes();
        File_ = CreateFileA(Folder_.Write("record.korzuv", Bytes_).c_str(), GENERIC_READ,
                            FILE_SHARE_READ, OPEN_EXISTING, 0);
        ASSERT_NE(INVALID_HANDLE_VALUE, File_);
    }
    void TearDown() override { CloseHandle(File_); }

    // Sends count bytes from offset with as many calls as it takes (until one sends nothing),
    // while another thread receives until the sending side is shut down. What arrived; the
    // calls' counts add up to its size.
    std::string SendRange(std::int64_t offset, std::int64_t count) {
        TConnection connection;
        std::string received;
        std::thread receiver([&] {
            std::string piece(static_cast<std::size_t>(kMiB), '\0');
            for (;;) {
                const std::int64_t n = SocketReceive(connection.Receiver, piece.data(), kMiB);
                if (n <= 0)
                    break;
                received.append(piece, 0, static_cast<std::size_t>(n));
            }
        });
        std::int64_t reported = 0;
        while (reported < count) {
            const std::int64_t n =
                SocketSendFile(connection.Sender, File_, offset + reported, count - reported);
            EXPECT_NE(kSocketError, n) << SocketLastError();
            if (n <= 0)
                break;
            reported += n;
        }
        SocketShutdown(connection.Sender, kSdSend);
        receiver.join();
        EXPECT_EQ(reported, static_cast<std::int64_t>(received.size()));
        return received;
    }

    TempFolder Folder_;
    std::string Bytes_;
    HANDLE File_ = INVALID_HANDLE_VALUE;
};

TEST_F(SocketSendFileTest, EveryRangeArrivesAsTheFileHoldsIt) {
    const std::int64_t g = TFileView::Granularity();
    const struct {
        const char* Name;
        std::int64_t Offset, Count;
    } cases[] = {
        {"the first byte", 0, 1},
        {"the whole file", 0, kFileSize},
        {"inside the first granule", 1, g - 2},
        {"across a granule's edge", g - 1, 2},
        {"from a granule's edge, one piece", g, 4 * kMiB},
        {"one piece and a byte, off every edge", 3, 4 * kMiB + 1},
        {"across two pieces' edges", 4 * kMiB - 1, 4 * kMiB + 2},
        {"the last byte", kFileSize - 1, 1},
        {"more than the file holds", kFileSize - 10, 100},
        {"from the end", kFileSize, 10},
        {"from past the end", kFileSize + g, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string expected = c.Offset < kFileSize
                                         ? Bytes_.substr(static_cast<std::size_t>(c.Offset),
                                                         static_cast<std::size_t>(c.Count))
                                         : std::string();
        const std::string got = SendRange(c.Offset, c.Count);
        ASSERT_EQ(expected.size(), got.size());
        EXPECT_TRUE(got == expected);
    }
}

TEST_F(SocketSendFileTest, AThreadThatReadsAViewOfItsOwnSendsTheSameBytes) {
    // Where a thread can hold one view at a time, the range is read and sent instead.
    TFileView own;
    ASSERT_TRUE(own.Map(File_, 0, TFileView::Granularity()));
    for (const std::int64_t offset : {std::int64_t{0}, kFileSize - 3 * kMiB - 7}) {
        SCOPED_TRACE(offset);
        const std::string got = SendRange(offset, 3 * kMiB);
        EXPECT_TRUE(got == Bytes_.substr(static_cast<std::size_t>(offset), 3 * kMiB));
    }
    EXPECT_EQ(Bytes_[0], own.Bytes()[0]);
}

// A peer that resets the connection while large ranges are on their way, after taking a few
// bytes or at once: the sending calls end with an error, none waits for ever.
TEST_F(SocketSendFileTest, APeerThatResetsEndsTheSendWithAnError) {
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "after a few bytes" : "at once");
        TConnection connection;
        std::int64_t rc = 0;
        int code = 0;
        std::thread sender([&] {
            for (int i = 0; i < 100 && rc != kSocketError; ++i)
                rc = SocketSendFile(connection.Sender, File_, 0, kFileSize);
            code = SocketLastError();
        });
        if (readFirst) {
            char buffer[4096];
            EXPECT_LT(0, SocketReceive(connection.Receiver, buffer, sizeof buffer));
        }
        SocketSetResetOnClose(connection.Receiver);
        SocketClose(connection.Receiver);
        connection.Receiver = kInvalidSocket;
        sender.join();
        EXPECT_EQ(kSocketError, rc);
        EXPECT_TRUE(code == 10053 || code == 10054 || code == 10058) << code;
    }
}

TEST_F(SocketSendFileTest, FailuresAreErrorsNeverCounts) {
    TConnection connection;
    EXPECT_EQ(kSocketError, SocketSendFile(connection.Sender, INVALID_HANDLE_VALUE, 0, 10));

    // A peer that closed: a call fails with its code before the whole file has gone. (Under
    // Wine, sends larger than the socket could take at once hung here now and then.)
    SocketClose(connection.Receiver);
    connection.Receiver = kInvalidSocket;
    std::int64_t rc = 0;
    for (int i = 0; i < 100 && rc != kSocketError; ++i)
        rc = SocketSendFile(connection.Sender, File_, 0, kFileSize);
    EXPECT_EQ(kSocketError, rc);
    const int code = SocketLastError();
    EXPECT_TRUE(code == 10053 || code == 10054 || code == 10058) << code;
}

} // namespace
