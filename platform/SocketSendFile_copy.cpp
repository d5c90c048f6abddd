// SocketSendFile for systems without a call that sends a file's bytes straight to a socket: the
// bytes are read at the offset and sent in pieces.
#include "platform/FileApi.h"
#include "platform/Sockets.h"

#include <algorithm>
#include <vector>

std::int64_t SocketSendFile(TSocket socket, HANDLE file, std::int64_t offset, std::int64_t count) {
    constexpr std::int64_t kPiece = 256 * 1024;
    std::vector<char> buffer(static_cast<std::size_t>(std::min(count, kPiece)));
    std::int64_t read = 0;
    if (buffer.empty() ||
        !ReadFileAt(file, buffer.data(), static_cast<std::int64_t>(buffer.size()), offset, read))
        return read;
    std::int64_t sent = 0;
    while (sent < read) {
        const std::int64_t n = SocketSend(socket, buffer.data() + sent, read - sent);
        if (n == kSocketError)
            return sent > 0 ? sent : kSocketError;
        sent += n;
    }
    return sent;
}
