#include "http/IdTCPConnection.h"

#include "http/IdException.h"
#include "platform/Sockets.h"

#include <algorithm>
#include <cstring>
#include <limits>

TIdTCPConnection::~TIdTCPConnection() {
    try {
        DropSocket();
    } catch (...) {
        // Closing a channel raises nothing we could act on while the connection goes away.
    }
    DetachIOHandler();
}

std::unique_ptr<TIdIOHandler> TIdTCPConnection::DetachIOHandler() {
    std::lock_guard guard(IOHandlerLock_);
    IOHandler_ = nullptr;
    return std::move(OwnedIOHandler_);
}

void TIdTCPConnection::SetIOHandler(std::unique_ptr<TIdIOHandler> handler) {
    const std::unique_ptr<TIdIOHandler> previous = DetachIOHandler();
    std::lock_guard guard(IOHandlerLock_);
    OwnedIOHandler_ = std::move(handler);
    IOHandler_ = OwnedIOHandler_.get();
    PeerClosed_ = false;
}

void TIdTCPConnection::UseIOHandler(TIdIOHandler& handler) {
    const std::unique_ptr<TIdIOHandler> previous = DetachIOHandler();
    std::lock_guard guard(IOHandlerLock_);
    IOHandler_ = &handler;
    PeerClosed_ = false;
}

int TIdTCPConnection::ResolveTimeout(int timeout) const {
    if (timeout == kDefaultTimeout)
        return ReadTimeout == 0 ? -1 : ReadTimeout;
    if (timeout == kInfiniteTimeout || timeout < 0)
        return -1;
    return timeout;
}

void TIdTCPConnection::CheckPeerClosed(bool raiseIfClosed, bool ignoreBuffer) {
    if (!IOHandler_)
        return;
    const bool closed = PeerClosed_ || !IOHandler_->Connected();
    if (PeerClosed_ && IOHandler_->Connected()) {
        DropSocket();
        if (OnDisconnected)
            OnDisconnected(*this);
    }
    if (closed && raiseIfClosed && (ignoreBuffer || PendingInput_.Empty()))
        throw EIdConnClosedGracefully();
}

bool TIdTCPConnection::IsConnected() {
    CheckPeerClosed(false, false);
    return IOHandler_ && IOHandler_->Connected();
}

std::int64_t TIdTCPConnection::ReceiveChunk(bool raiseIfClosed, int timeout, bool raiseOnTimeout) {
    const int wait = ResolveTimeout(timeout);
    CheckPeerClosed(raiseIfClosed, false);
    if (!IsConnected()) {
        if (raiseIfClosed)
            throw EIdNotConnected();
        return 0;
    }
    // Not cleared: the receive fills what is used of it.
    const auto scratchSize = static_cast<std::size_t>(std::max(RecvBufferSize, 1));
    if (RecvScratchSize_ != scratchSize) {
        RecvScratch_ = std::make_unique_for_overwrite<char[]>(scratchSize);
        RecvScratchSize_ = scratchSize;
    }
    do {
        // Without a time limit the receive itself is the wait: it returns with bytes, at the
        // peer's close, or when another thread interrupts the socket.
        if (wait >= 0 && !IOHandler_->Readable(wait)) {
            if (raiseOnTimeout)
                throw EIdReadTimeout();
            return -1;
        }
        int code = 0;
        std::int64_t n =
            IOHandler_->Recv(RecvScratch_.get(), static_cast<std::int64_t>(RecvScratchSize_), code);
        if (n < 0) {
            if (code != kWsaEshutdown && code != kWsaEconnaborted)
                throw EIdSocketError(code);
            n = 0;
            DropSocket();
            if (PendingInput_.Empty())
                throw EIdSocketError(code);
        }
        PeerClosed_ = n == 0;
        if (n > 0) {
            if (ASCIIFilter)
                for (std::int64_t i = 0; i < n; ++i)
                    RecvScratch_[static_cast<std::size_t>(i)] &= 0x7F;
            PendingInput_.Append(RecvScratch_.get(), static_cast<std::size_t>(n));
        }
        CheckPeerClosed(raiseIfClosed, false);
        if (n != 0)
            return n;
    } while (IOHandler_ && IOHandler_->Connected());
    return 0;
}

std::string TIdTCPConnection::ReadLine(const std::string& terminator, int timeout, int maxLength) {
    LineWasSplit_ = false;
    LineTimeout_ = false;
    const std::string term = terminator.empty() ? std::string("\n") : terminator;
    const std::size_t limit = static_cast<std::size_t>(
        maxLength == kDefaultMaxLength ? MaxLineLength : std::max(maxLength, 0));
    std::size_t found = std::string::npos;
    std::size_t scanned = 0;
    for (;;) {
        if (!PendingInput_.Empty()) {
            // Only bytes not looked at before, less a terminator's worth that may straddle.
            const std::size_t from = scanned >= term.size() ? scanned - (term.size() - 1) : 0;
            found = PendingInput_.View().find(term, from);
            scanned = PendingInput_.Size();
        }
        const bool tooLong =
            limit != 0 &&
            (found != std::string::npos ? found > limit : PendingInput_.Size() > limit);
        if (tooLong) {
            if (MaxLineAction == TIdMaxLineAction::maException)
                throw EIdReadLnMaxLineLengthExceeded();
            LineWasSplit_ = true;
            return PendingInput_.Extract(limit);
        }
        if (found != std::string::npos)
            break;
        CheckPeerClosed(true, true);
        if (ReceiveChunk(true, timeout, timeout == kDefaultTimeout) <= 0) {
            LineTimeout_ = true;
            return {};
        }
    }
    std::string line = PendingInput_.Extract(found);
    PendingInput_.Remove(term.size());
    if (term == "\n" && !line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void TIdTCPConnection::ReadExact(void* buffer, std::int64_t count) {
    if (count <= 0)
        return;
    const auto n = static_cast<std::size_t>(count);
    while (PendingInput_.Size() < n) {
        ReceiveChunk(true, kDefaultTimeout, true);
        CheckPeerClosed(true, true);
    }
    std::memcpy(buffer, PendingInput_.Data(), n);
    PendingInput_.Remove(n);
}

std::string TIdTCPConnection::ReadString(std::int64_t count) {
    std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), '\0');
    ReadExact(bytes.data(), count);
    return bytes;
}

namespace {

// However a read into a stream ends, the stream ends where the read bytes end.
void CutAtPosition(TStream& stream) {
    const std::int64_t position = stream.Position();
    if (stream.Size() > position)
        stream.SetSize(position);
}

// Corks a channel on the first call of Hold and uncorks it when it goes, however the sending
// ends.
class TCork {
public:
    explicit TCork(TIdIOHandler* channel) : Channel_(channel) {}
    ~TCork() {
        if (Held_)
            Channel_->Cork(false);
    }
    TCork(const TCork&) = delete;
    TCork& operator=(const TCork&) = delete;

    void Hold() {
        if (!Held_ && Channel_) {
            Channel_->Cork(true);
            Held_ = true;
        }
    }

private:
    TIdIOHandler* Channel_;
    bool Held_ = false;
};

} // namespace

void TIdTCPConnection::ReadIntoStream(TStream& stream, std::int64_t count, bool untilClose,
                                      std::int64_t maxBytes) {
    if (count == -1 && !untilClose) {
        unsigned char raw[4];
        ReadExact(raw, 4);
        count = (std::int64_t{raw[0]} << 24) | (raw[1] << 16) | (raw[2] << 8) | raw[3];
    }
    const auto overLimit = [maxBytes](std::int64_t total) {
        return maxBytes >= 0 && total > maxBytes;
    };
    if (!untilClose && overLimit(count))
        throw EIdReadLimitExceeded("Request body too large.");
    // The target grows as the pieces arrive rather than by the declared count up front, so a
    // peer that declares a large body and sends none costs no memory.
    std::int64_t remaining = untilClose ? std::numeric_limits<std::int64_t>::max() : count;
    std::int64_t stored = 0;
    const auto store = [&](const char* bytes, std::int64_t n) {
        if (overLimit(stored + n))
            throw EIdReadLimitExceeded("Request body too large.");
        stream.WriteBuffer(bytes, n);
        stored += n;
        remaining -= n;
    };
    try {
        const std::int64_t first =
            std::min<std::int64_t>(static_cast<std::int64_t>(PendingInput_.Size()), remaining);
        if (first > 0) {
            store(PendingInput_.Data(), first);
            PendingInput_.Remove(static_cast<std::size_t>(first));
        }
        const std::int64_t piece = std::min<std::int64_t>(remaining, std::max(RecvBufferSize, 1));
        std::string buffer;
        while (remaining > 0 && IsConnected()) {
            const std::int64_t n = std::min(remaining, piece);
            buffer.resize(static_cast<std::size_t>(n));
            try {
                ReadExact(buffer.data(), n);
            } catch (const EIdConnClosedGracefully&) {
                if (!untilClose)
                    throw;
                const std::string rest(PendingInput_.View());
                PendingInput_.Clear();
                store(rest.data(), static_cast<std::int64_t>(rest.size()));
                break;
            }
            store(buffer.data(), n);
        }
    } catch (...) {
        CutAtPosition(stream);
        throw;
    }
    CutAtPosition(stream);
}

void TIdTCPConnection::ReadHeaderBlock(TIdStrings& target, const std::string& delimiter,
                                       bool dotRule, int maxLines, std::int64_t maxBytes) {
    int lines = 0;
    std::int64_t bytes = 0;
    for (;;) {
        std::string line = ReadLine();
        if (line == delimiter)
            return;
        bytes += static_cast<std::int64_t>(line.size()) + 2;
        if ((maxLines >= 0 && ++lines > maxLines) || (maxBytes >= 0 && bytes > maxBytes))
            throw EIdReadLimitExceeded("Request header too large.");
        if (dotRule && line.size() >= 2 && line[0] == '.' && line[1] == '.')
            line.erase(0, 1);
        target.Add(std::move(line));
    }
}

void TIdTCPConnection::ReadHeaderBlock(TStream& target, const std::string& delimiter,
                                       bool dotRule) {
    for (;;) {
        std::string line = ReadLine();
        if (line == delimiter)
            return;
        if (dotRule && line.size() >= 2 && line[0] == '.' && line[1] == '.')
            line.erase(0, 1);
        line.append("\r\n");
        target.WriteString(line);
    }
}

void TIdTCPConnection::FailSend(int code) {
    // These end the connection: the socket is of no further use.
    if (code == kWsaEshutdown || code == kWsaEconnaborted || code == kWsaEconnreset)
        DropSocket();
    throw EIdSocketError(code);
}

void TIdTCPConnection::SendRaw(const char* bytes, std::int64_t count) {
    std::int64_t sent = 0;
    while (sent < count) {
        if (!IOHandler_)
            throw EIdNotConnected();
        int code = 0;
        const std::int64_t n = IOHandler_->Send(bytes + sent, count - sent, code);
        if (n < 0)
            FailSend(code);
        PeerClosed_ = n == 0;
        CheckPeerClosed(true, false);
        sent += n;
    }
}

void TIdTCPConnection::SendBytes(const void* bytes, std::int64_t count, bool sendNow) {
    if (count <= 0)
        return;
    CheckPeerClosed(true, true);
    if (!IsConnected())
        throw EIdNotConnected();
    const auto* data = static_cast<const char*>(bytes);
    if (BatchDepth_ > 0 && !sendNow) {
        Batch_.append(data, static_cast<std::size_t>(count));
        if (BatchThreshold_ > 0 && static_cast<std::int64_t>(Batch_.size()) >= BatchThreshold_) {
            const std::string front = Batch_.substr(0, static_cast<std::size_t>(BatchThreshold_));
            Batch_.erase(0, static_cast<std::size_t>(BatchThreshold_));
            SendRaw(front.data(), static_cast<std::int64_t>(front.size()));
        }
        return;
    }
    SendRaw(data, count);
}

void TIdTCPConnection::SendText(const std::string& text) {
    SendBytes(text.data(), static_cast<std::int64_t>(text.size()));
}

void TIdTCPConnection::SendLine(const std::string& text) {
    SendText(text + "\r\n");
}

void TIdTCPConnection::SendStream(TStream& stream, bool wholeStream, std::int64_t size,
                                  bool withCount, std::string lead) {
    if (wholeStream)
        stream.SetPosition(0);
    std::int64_t position = stream.Position();
    const std::int64_t end = size != 0 ? position + size : stream.Size();
    std::string gathered = std::move(lead);
    if (withCount) {
        const auto count = static_cast<std::uint32_t>(end - position);
        const char raw[4] = {static_cast<char>(count >> 24), static_cast<char>(count >> 16),
                             static_cast<char>(count >> 8), static_cast<char>(count)};
        gathered.append(raw, 4);
    }
    // A span that fits beside what is gathered joins it, and so does the first piece of a longer
    // one while anything is gathered: every send but the long spans' own carries up to
    // kGatherSize bytes. Of a long span, bytes that lie in memory go out in place, in large
    // pieces; bytes that lie in a file go from the file to the socket when the channel can send
    // files and no write batch waits for them; the rest is read in pieces.
    const std::int64_t inPlacePiece = BatchDepth_ > 0 ? SendBufferSize : IdLimits::kDirectSendPiece;
    // From the first range that goes from a file, the socket holds back segments that are not
    // full until the stream's last bytes have gone: the file's pieces and the bytes between
    // them leave in full segments (loopback downloads of a long history about a tenth faster).
    TCork cork(IOHandler_);
    while (position < end) {
        const TStreamSpan span = stream.SpanAt(position);
        const std::int64_t length =
            span.Length > 0 ? std::min(span.Length, end - position) : end - position;
        // A lead as long as a send or longer (a head with long headers) leaves alone.
        if (static_cast<std::int64_t>(gathered.size()) >= IdLimits::kGatherSize) {
            SendBytes(gathered.data(), static_cast<std::int64_t>(gathered.size()));
            gathered.clear();
        }
        const auto room = IdLimits::kGatherSize - static_cast<std::int64_t>(gathered.size());
        if (length <= room || !gathered.empty()) {
            const std::int64_t n = std::min(length, room);
            Gather(stream, n, gathered);
            position += n;
            if (n == room) {
                SendBytes(gathered.data(), static_cast<std::int64_t>(gathered.size()));
                gathered.clear();
            }
            continue;
        }
        std::int64_t n = 0;
        if (span.Bytes) {
            n = std::min(inPlacePiece, length);
            SendBytes(span.Bytes, n);
        } else if (span.File != INVALID_HANDLE_VALUE && BatchDepth_ == 0) {
            cork.Hold();
            n = SendFileRange(span.File, span.FileOffset, length);
        }
        if (n == 0) {
            // No span, or a file the channel cannot send: read to the span's end (or the end).
            n = length;
            SendByReading(stream, n);
        }
        position += n;
        stream.SetPosition(position);
    }
    SendBytes(gathered.data(), static_cast<std::int64_t>(gathered.size()));
}

void TIdTCPConnection::Gather(TStream& stream, std::int64_t count, std::string& gathered) {
    const std::size_t from = gathered.size();
    gathered.resize(from + static_cast<std::size_t>(count));
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = stream.Read(gathered.data() + from + done, count - done);
        if (n <= 0) {
            // What was read goes out before the error, as SendByReading does.
            SendBytes(gathered.data(), static_cast<std::int64_t>(from) + done);
            throw EIdNoDataToRead();
        }
        done += n;
    }
}

std::int64_t TIdTCPConnection::SendFileRange(HANDLE file, std::int64_t offset, std::int64_t count) {
    CheckPeerClosed(true, true);
    if (!IsConnected())
        throw EIdNotConnected();
    std::int64_t sent = 0;
    while (sent < count) {
        int code = 0;
        const std::int64_t n = IOHandler_->SendFile(file, offset + sent, count - sent, code);
        if (n == TIdIOHandler::kNoFileSend)
            return sent;
        if (n < 0)
            FailSend(code);
        if (n == 0)
            throw EIdNoDataToRead(); // the file is shorter than it was
        sent += n;
    }
    return sent;
}

void TIdTCPConnection::SendByReading(TStream& stream, std::int64_t count) {
    // Read in pieces of SendBufferSize, gathered into sends of up to kDirectSendPiece bytes,
    // which spares the system most of the calls for a large body.
    const std::int64_t readPiece = std::max(SendBufferSize, 1);
    const std::int64_t sendPiece =
        BatchDepth_ > 0 ? readPiece : std::max<std::int64_t>(IdLimits::kDirectSendPiece, readPiece);
    std::string scratch(static_cast<std::size_t>(std::min(sendPiece, count)), '\0');
    std::int64_t filled = 0;
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t want =
            std::min({count - done, readPiece, static_cast<std::int64_t>(scratch.size()) - filled});
        const std::int64_t n = stream.Read(scratch.data() + filled, want);
        if (n <= 0) {
            SendBytes(scratch.data(), filled); // what was read goes out before the error
            throw EIdNoDataToRead();
        }
        filled += n;
        done += n;
        if (filled == static_cast<std::int64_t>(scratch.size()) || done >= count) {
            SendBytes(scratch.data(), filled);
            filled = 0;
        }
    }
}

void TIdTCPConnection::BeginWriteBatch(std::int64_t threshold) {
    if (BatchDepth_++ == 0) {
        Batch_.clear();
        BatchThreshold_ = threshold;
    }
}

void TIdTCPConnection::EndWriteBatch() {
    if (BatchDepth_ == 0 || --BatchDepth_ > 0)
        return;
    std::string bytes;
    bytes.swap(Batch_);
    if (!bytes.empty())
        SendBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()), true);
}

void TIdTCPConnection::CancelWriteBatch() {
    if (BatchDepth_ > 0 && --BatchDepth_ == 0)
        Batch_.clear();
}

void TIdTCPConnection::DropSocket() {
    if (!IOHandler_)
        return;
    PeerClosed_ = true;
    IOHandler_->Close();
}

void TIdTCPConnection::Abort() {
    if (!IOHandler_)
        return;
    PeerClosed_ = true;
    IOHandler_->Abort();
}

void TIdTCPConnection::Hangup() {
    EndConnection(false);
}

void TIdTCPConnection::HangupAfterAnswer() {
    EndConnection(true);
}

void TIdTCPConnection::EndConnection(bool requestReadWhole) {
    // A peer that has not closed may have sent bytes nobody read: drain them before the close,
    // or the close becomes a reset that can cut the answer short on the peer's side. After a
    // request read whole with nothing behind it there is nothing to drain; a peer whose next
    // bytes are already here is drained all the same.
    if (IOHandler_ && !PeerClosed_ && CloseDrainTime > 0) {
        PeerClosed_ = true;
        if (requestReadWhole && PendingInput_.Empty())
            IOHandler_->CloseUnlessInputWaits(CloseDrainTime);
        else
            IOHandler_->CloseGracefully(CloseDrainTime);
    }
    DropSocket();
    {
        std::lock_guard guard(IOHandlerLock_);
        if (OwnedIOHandler_) {
            IOHandler_ = nullptr;
            OwnedIOHandler_.reset();
        }
    }
    if (OnDisconnected)
        OnDisconnected(*this);
}

void TIdTCPConnection::Interrupt() {
    std::lock_guard guard(IOHandlerLock_);
    if (IOHandler_)
        IOHandler_->Interrupt();
}
