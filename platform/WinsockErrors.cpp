// The Winsock error codes the server reports, the errno values that stand for them on POSIX, and
// their fixed texts: one table, searched by code (it is sorted) and by errno.
#include "platform/WinsockErrors.h"
#include "platform/Sockets.h"
#include "platform/SortedTable.h"

#include <cerrno>

#ifdef _WIN32
// The Windows C runtime has no errno for these; Winsock reports its own codes there, so the
// errno column is not used on Windows.
#define ESOCKTNOSUPPORT 0
// A zero in these errno columns never matches, because WinsockCodeFromErrno returns a zero errno
// unchanged before it searches the rows.
#define EPFNOSUPPORT 0
#define ESHUTDOWN 0
#define ETOOMANYREFS 0
#define EHOSTDOWN 0
#endif

namespace {

// Rows stay in ascending order of Code, the order FindByCode searches. The 11001 row has no errno,
// so it is reached only by its code.
constexpr TWinsockErrorRow kRows[] = {
    {10004, EINTR, 0, "Interrupted system call."},
    {10009, EBADF, 0, "Bad file number."},
    {10013, EACCES, EPERM, "Access denied."},
    {10014, EFAULT, 0, "Bad address."},
    {10022, EINVAL, 0, "Invalid argument."},
    {10024, EMFILE, ENFILE, "Too many open files."},
    {10035, EWOULDBLOCK, EAGAIN, "Operation would block. "},
    {10036, EINPROGRESS, 0, "Operation now in progress."},
    {10037, EALREADY, 0, "Operation already in progress."},
    {10038, ENOTSOCK, 0, "Socket operation on non-socket."},
    {10039, EDESTADDRREQ, 0, "Destination address required."},
    {10040, EMSGSIZE, 0, "Message too long."},
    {10041, EPROTOTYPE, 0, "Protocol wrong type for socket."},
    {10042, ENOPROTOOPT, 0, "Bad protocol option."},
    {10043, EPROTONOSUPPORT, 0, "Protocol not supported."},
    {10044, ESOCKTNOSUPPORT, 0, "Socket type not supported."},
    {10045, EOPNOTSUPP, 0, "Operation not supported on socket."},
    {10046, EPFNOSUPPORT, 0, "Protocol family not supported."},
    {10047, EAFNOSUPPORT, 0, "Address family not supported by protocol family."},
    {10048, EADDRINUSE, 0, "Address already in use."},
    {10049, EADDRNOTAVAIL, 0, "Cannot assign requested address."},
    {10050, ENETDOWN, 0, "Network is down."},
    {10051, ENETUNREACH, 0, "Network is unreachable."},
    {10052, ENETRESET, 0, "Net dropped connection or reset."},
    {10053, ECONNABORTED, 0, "Software caused connection abort."},
    {10054, ECONNRESET, 0, "Connection reset by peer."},
    {10055, ENOBUFS, ENOMEM, "No buffer space available."},
    {10056, EISCONN, 0, "Socket is already connected."},
    {10057, ENOTCONN, 0, "Socket is not connected."},
    {10058, ESHUTDOWN, EPIPE, "Cannot send or receive after socket is closed."},
    {10059, ETOOMANYREFS, 0, "Too many references, cannot splice."},
    {10060, ETIMEDOUT, 0, "Connection timed out."},
    {10061, ECONNREFUSED, 0, "Connection refused."},
    {10062, ELOOP, 0, "Too many levels of symbolic links."},
    {10063, ENAMETOOLONG, 0, "File name too long."},
    {10064, EHOSTDOWN, 0, "Host is down."},
    {10065, EHOSTUNREACH, 0, "No route to host."},
    {10066, ENOTEMPTY, 0, "Directory not empty"},
    {11001, 0, 0, "Host not found."},
};

} // namespace

// The span covers the whole static array, so it stays valid for the life of the program.
std::span<const TWinsockErrorRow> WinsockErrorRows() {
    return kRows;
}

// Unknown codes, such as 0 or 10067, give nullptr.
const TWinsockErrorRow* FindWinsockError(int code) {
    return FindByCode(WinsockErrorRows(), code);
}

// A linear scan returns the first row where either errno column matches. For example, EPIPE gives
// 10058 and EAGAIN gives 10035.
int WinsockCodeFromErrno(int err) {
    // Zero means no failure. It also keeps the zero entries ("none", or the Windows defines) from
    // ever matching.
    if (err != 0)
        for (const auto& row : kRows)
            if (row.Errno == err || row.OtherErrno == err)
                return row.Code;
    // An errno that no row lists passes through as its own number.
    return err;
}

// An unknown code gives an empty text rather than nullptr, so the caller can print the result
// without a check.
const char* SocketErrorText(int code) {
    const auto* row = FindWinsockError(code);
    return row ? row->Text : "";
}
