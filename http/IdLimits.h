// Every bound and default of the HTTP server, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace IdLimits {

// Connection I/O.
constexpr int kMaxLineLength = 16384;     // bytes before the LF that ReadLine accepts
constexpr int kRecvBufferSize = 32768;    // bytes asked of the socket per receive
constexpr int kSendBufferSize = 32768;    // piece size of SendStream
constexpr int kBufferCompactAt = 32768;   // consumed bytes after which PendingInput compacts
constexpr int kDirectSendPiece = 1 << 20; // piece size when a memory body is sent in place
// A client that takes no byte of its answer for this long is given up (the send fails with
// 10060), so a stalled client cannot hold its answer in memory for ever.
constexpr int kSendTimeoutMs = 60000;
// How long a closing connection reads and discards what its client still sends (stopping at
// the client's close), so that unread request bytes do not turn the close into a reset that
// cuts the answer short on the client's side.
constexpr int kCloseDrainMs = 2000;

// Request reading. A request whose header block or body goes past these ends its connection
// without a reply, like any other malformed request.
constexpr int kMaxHeaderLines = 1000;
constexpr std::int64_t kMaxHeaderBlockBytes = 1 << 20;
constexpr std::int64_t kMaxRequestBodySize = 64LL << 20;
// A body up to this size goes out in the same send as the status line and headers.
constexpr std::int64_t kSmallBodySize = 64 * 1024;
// Bytes gathered into one send: the head with the first piece of a large body, the short spans
// of a stream (the few bytes between a record's ranges) with their neighbours, and the last
// piece of a body that is checked before its last byte leaves.
constexpr std::int64_t kGatherSize = 64 * 1024;

// Listener and threads.
constexpr int kDefaultListenQueue = 15;
constexpr int kTerminatePollMs = 250;     // step of the deactivation wait
constexpr int kListenErrorBackoffMs = 10; // pause after a failed accept cycle
constexpr int kDefaultTerminateWaitTime = 5000;
constexpr int kDefaultHTTPPort = 80;
// An HTTP connection is accepted once its request has begun to arrive, or after this long.
constexpr int kHTTPDeferAcceptSeconds = 1;
constexpr std::size_t kPeerThreadStackSize = 256 * 1024;
constexpr std::size_t kPeerThreadPoolSize = 64; // peer threads kept waiting in accept
constexpr int kPeerIdleMs = 1000; // the accept time-out after which such a thread may end

} // namespace IdLimits
