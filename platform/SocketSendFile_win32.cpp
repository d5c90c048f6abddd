// SocketSendFile on Windows. The range goes to the socket from a view of the file mapped into
// memory (TFileView), up to kViewPiece bytes per call: its bytes are copied once, from the
// system's file cache into the socket, as sendfile does on Linux. Reading them into a buffer
// first copied every byte twice, into memory allocated afresh for each 256 KiB, and added a
// read at an offset (a move of the file pointer and back) per piece.
//
// The whole view goes to one SocketSend, which gives the socket what it has room for and waits
// for room between (connected sockets are non-blocking, see Sockets_win32.cpp): no call more per
// byte than the socket needs, and no blocking send that could outlast a reset peer under Wine.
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
constexpr std::int64_t kReadPiece = 256 << 10;

std::int64_t SendByReading(TSocket socket, HANDLE file, std::int64_t offset, std::int64_t count) {
    const std::int64_t length = std::min(count, kReadPiece);
    std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(length)]);
    std::int64_t read = 0;
    if (!ReadFileAt(file, buffer.get(), length, offset, read))
        return kSocketError;
    return read > 0 ? SocketSend(socket, buffer.get(), read) : 0;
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
    const std::int64_t sent = SocketSend(socket, view.Bytes() + (offset - start), length);
    if (view.Faulted()) {
        WSASetLastError(WSAEFAULT);
        return kSocketError;
    }
    return sent;
}
