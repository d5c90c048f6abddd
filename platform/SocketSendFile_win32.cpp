// SocketSendFile on Windows. The range goes to the socket from a view of the file mapped into
// memory (TFileView), up to kViewPiece bytes per call: its bytes are copied once, from the
// system's file cache into the socket, as sendfile does on Linux. Reading them into a buffer
// first copied every byte twice, into memory allocated afresh for each 256 KiB, and added a
// read at an offset (a move of the file pointer and back) per piece.
//
// The view leaves in sends of kSendPiece bytes, the size the server has always sent with. Under
// Wine a blocking send larger than what the socket can take at once waits inside Wine's server,
// and when the peer resets the connection meanwhile that wait was seen never to end, whatever
// the send time-out (1 MiB sends to a closed peer hung in 17 of 40 runs, 256 KiB sends in none).
//
// A page of the view that cannot be read fails the call with WSAEFAULT instead of sending other
// bytes: the system's send refuses such a page, and where this process itself reads it the view
// turns to zeros and says so (TFileView::Faulted).
//
// A range shorter than kMapFrom (the few bytes between the parts of an answer), a file that
// cannot be mapped and a thread that already reads a view are read into a buffer and sent from
// there: for a short range the view's mapping and unmapping cost more calls than the read.
#include "platform/FileApi.h"
#include "platform/FileView.h"
#include "platform/Sockets.h"

#include <winsock2.h>

#include <algorithm>
#include <memory>

namespace {

constexpr std::int64_t kViewPiece = 4 << 20;
constexpr std::int64_t kMapFrom = 64 << 10;
constexpr std::int64_t kSendPiece = 256 << 10;
constexpr std::int64_t kReadPiece = kSendPiece;

// Sends count bytes in sends of at most kSendPiece: the count sent, or kSocketError when
// nothing could be sent.
std::int64_t SendAll(TSocket socket, const char* bytes, std::int64_t count) {
    std::int64_t sent = 0;
    while (sent < count) {
        const std::int64_t n = SocketSend(socket, bytes + sent, std::min(count - sent, kSendPiece));
        if (n == kSocketError)
            return sent > 0 ? sent : kSocketError;
        sent += n;
    }
    return sent;
}

std::int64_t SendByReading(TSocket socket, HANDLE file, std::int64_t offset, std::int64_t count) {
    const std::int64_t length = std::min(count, kReadPiece);
    std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(length)]);
    std::int64_t read = 0;
    if (!ReadFileAt(file, buffer.get(), length, offset, read))
        return kSocketError;
    return read > 0 ? SendAll(socket, buffer.get(), read) : 0;
}

} // namespace

std::int64_t SocketSendFile(TSocket socket, HANDLE file, std::int64_t offset, std::int64_t count) {
    const std::int64_t size = HandleFileSize(file);
    if (size < 0)
        return kSocketError;
    const std::int64_t length = std::min({count, kViewPiece, size - offset});
    if (length <= 0)
        return 0;
    const std::int64_t start = offset - offset % TFileView::Granularity();
    TFileView view;
    if (length < kMapFrom || !view.Map(file, start, offset - start + length))
        return SendByReading(socket, file, offset, length);
    const std::int64_t sent = SendAll(socket, view.Bytes() + (offset - start), length);
    if (view.Faulted()) {
        WSASetLastError(WSAEFAULT);
        return kSocketError;
    }
    return sent;
}
