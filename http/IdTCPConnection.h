// TIdTCPConnection: a buffered byte connection over an I/O handler.
//
// Reads collect bytes in PendingInput and cut lines and blocks out of it; writes go straight to
// the handler or into an open write batch that leaves in one send. Failures are the exceptions of
// IdException.h. A connection is used by one thread; the only call another thread may make is
// Interrupt(), which wakes a blocked read or write so that the owner ends the connection.
#pragma once

#include "http/IdBuffer.h"
#include "http/IdIOHandler.h"
#include "http/IdLimits.h"
#include "http/IdStrings.h"

#include "platform/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

enum class TIdMaxLineAction { maException, maSplit };

class TIdTCPServer;

class TIdTCPConnection {
public:
    TIdTCPConnection() = default;
    virtual ~TIdTCPConnection();
    TIdTCPConnection(const TIdTCPConnection&) = delete;
    TIdTCPConnection& operator=(const TIdTCPConnection&) = delete;

    int MaxLineLength = IdLimits::kMaxLineLength; // 0 = no limit
    TIdMaxLineAction MaxLineAction = TIdMaxLineAction::maException;
    int ReadTimeout = 0; // ms for reads with the default time-out; 0 waits without limit
    int RecvBufferSize = IdLimits::kRecvBufferSize;
    int SendBufferSize = IdLimits::kSendBufferSize;
    // How long Hangup reads and discards what the peer still sends before closing (0: closes
    // at once); see TSystemSocket::Close.
    int CloseDrainTime = IdLimits::kCloseDrainMs;
    bool ASCIIFilter = false;
    std::function<void(TIdTCPConnection&)> OnDisconnected;

    // Time-out arguments: kDefaultTimeout uses ReadTimeout, kInfiniteTimeout waits without limit,
    // anything else is milliseconds.
    static constexpr int kDefaultTimeout = -1;
    static constexpr int kInfiniteTimeout = -2;
    static constexpr int kDefaultMaxLength = -1;

    TIdIOHandler* IOHandler() const { return IOHandler_; }
    // Hands the connection its channel, which it frees at Hangup or when it is destroyed.
    void SetIOHandler(std::unique_ptr<TIdIOHandler> handler);
    // Lends the connection a channel that the caller keeps alive as long as the connection uses it.
    void UseIOHandler(TIdIOHandler& handler);

    TIdManagedBuffer& PendingInput() { return PendingInput_; }
    bool PeerClosed() const { return PeerClosed_; }
    bool LineWasSplit() const { return LineWasSplit_; }
    bool LineTimeout() const { return LineTimeout_; }

    // The line up to the terminator (empty = LF), without it; with the LF terminator a CR just
    // before it is dropped too. maxLength counts every byte before the terminator.
    std::string ReadLine(const std::string& terminator = "\n", int timeout = kDefaultTimeout,
                         int maxLength = kDefaultMaxLength);
    void ReadExact(void* buffer, std::int64_t count);
    std::string ReadString(std::int64_t count);
    // Appends count bytes (-1: a 4-byte count in network byte order comes first) or, with
    // untilClose, everything up to the peer's close. Raises EIdReadLimitExceeded before more than
    // maxBytes (when >= 0) would be stored.
    void ReadIntoStream(TStream& stream, std::int64_t count = -1, bool untilClose = false,
                        std::int64_t maxBytes = -1);
    // Reads lines into the list up to the delimiter line (not stored). With the dot rule a line
    // that begins with two dots loses the first. Raises EIdReadLimitExceeded when more than
    // maxLines lines or maxBytes bytes arrive first (negative: no limit).
    void ReadHeaderBlock(TIdStrings& target, const std::string& delimiter = "", bool dotRule = true,
                         int maxLines = -1, std::int64_t maxBytes = -1);
    // The same for a stream: each line followed by CR LF.
    void ReadHeaderBlock(TStream& target, const std::string& delimiter = "", bool dotRule = true);
    // One receive into PendingInput: the count, -1 after a time-out that did not raise, 0 when
    // the connection ended while unconsumed bytes remain.
    std::int64_t ReceiveChunk(bool raiseIfClosed, int timeout, bool raiseOnTimeout);

    void SendBytes(const void* bytes, std::int64_t count, bool sendNow = false);
    void SendText(const std::string& text);
    void SendLine(const std::string& text);
    // Sends a stream: from position 0 with wholeStream, else from its position; up to
    // position + size (size 0 = to the end); withCount first sends the count (4 bytes, network
    // byte order). lead goes out first, in the same send as the stream's first bytes. Short
    // spans and the first piece of a long one leave gathered, up to IdLimits::kGatherSize bytes
    // per send. A stream that ends early raises EIdNoDataToRead.
    void SendStream(TStream& stream, bool wholeStream = true, std::int64_t size = 0,
                    bool withCount = false, std::string lead = {});
    // Collects further sends until EndWriteBatch, which sends them at once. Batches nest: only the
    // outermost EndWriteBatch sends. threshold > 0 sends early whenever that many bytes are held.
    void BeginWriteBatch(std::int64_t threshold = 0);
    void EndWriteBatch();
    // Leaves a batch without sending; the outermost one drops what it collected.
    void CancelWriteBatch();
    bool WriteBatchOpen() const { return BatchDepth_ > 0; }

    bool IsConnected();
    void CheckPeerClosed(bool raiseIfClosed, bool ignoreBuffer);
    void DropSocket();
    // Drops the channel so that the peer sees the connection reset: for an answer that could not
    // be sent whole and must not look whole.
    void Abort();
    // Ends the connection: shuts the sending side down and, when the peer has not closed, reads
    // and discards what it still sends for up to CloseDrainTime before closing, so that the
    // close cannot cut the answer short on the peer's side.
    void Hangup();
    // Ends the connection after its last answer, whose request was read whole: closes at once
    // when none of the peer's bytes is left unread (none in PendingInput, none waiting in the
    // channel), otherwise as Hangup.
    void HangupAfterAnswer();
    // Any thread: wakes the owner from a blocked read or write; the connection then ends.
    void Interrupt();

protected:
    int ResolveTimeout(int timeout) const;
    void SendRaw(const char* bytes, std::int64_t count);

private:
    // Sends count bytes of a file through the channel; fewer (0) when the channel cannot send
    // files. Raises as a send does, and EIdNoDataToRead when the file ends first.
    std::int64_t SendFileRange(HANDLE file, std::int64_t offset, std::int64_t count);
    // Reads count bytes from the stream's position and sends them; EIdNoDataToRead when the
    // stream ends first.
    void SendByReading(TStream& stream, std::int64_t count);
    // Reads count bytes from the stream's position onto the end of gathered; when the stream
    // ends first, sends what is gathered and raises EIdNoDataToRead.
    void Gather(TStream& stream, std::int64_t count, std::string& gathered);
    // Raises the error of a failed send, first dropping a socket the error has ended.
    [[noreturn]] void FailSend(int code);
    // Hangup; with requestReadWhole, closes at once when nothing of the peer is left unread.
    void EndConnection(bool requestReadWhole);
    // Detaches the channel in use, returning it when the connection owned it.
    std::unique_ptr<TIdIOHandler> DetachIOHandler();

    TIdIOHandler* IOHandler_ = nullptr;            // the channel in use, owned or lent
    std::unique_ptr<TIdIOHandler> OwnedIOHandler_; // set when IOHandler_ is the connection's own
    std::mutex IOHandlerLock_; // guards both against Interrupt from another thread
    TIdManagedBuffer PendingInput_;
    std::unique_ptr<char[]> RecvScratch_; // RecvScratchSize_ bytes
    std::size_t RecvScratchSize_ = 0;
    std::string Batch_;
    std::int64_t BatchThreshold_ = 0;
    int BatchDepth_ = 0;
    bool PeerClosed_ = false;
    bool LineWasSplit_ = false;
    bool LineTimeout_ = false;
};

// TIdTCPServerConnection: a connection accepted by a server, which it knows.
class TIdTCPServerConnection : public TIdTCPConnection {
public:
    explicit TIdTCPServerConnection(TIdTCPServer* server = nullptr) : Server_(server) {}
    TIdTCPServer* Server() const { return Server_; }

private:
    TIdTCPServer* Server_;
};
