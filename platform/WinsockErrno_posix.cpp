// The errno values that stand for the Winsock codes on POSIX: the BSD sockets report errno, and
// the server reports the Winsock code of the same failure ("Socket Error # 10048").
#include "platform/WinsockErrors.h"

#include "platform/Sockets.h"

#include <cerrno>

namespace {

constexpr TErrnoWinsockRow kErrnoRows[] = {
    {10004, EINTR, 0},
    {10009, EBADF, 0},
    {10013, EACCES, EPERM},
    {10014, EFAULT, 0},
    {10022, EINVAL, 0},
    {10024, EMFILE, ENFILE},
    {10035, EWOULDBLOCK, EAGAIN},
    {10036, EINPROGRESS, 0},
    {10037, EALREADY, 0},
    {10038, ENOTSOCK, 0},
    {10039, EDESTADDRREQ, 0},
    {10040, EMSGSIZE, 0},
    {10041, EPROTOTYPE, 0},
    {10042, ENOPROTOOPT, 0},
    {10043, EPROTONOSUPPORT, 0},
    {10044, ESOCKTNOSUPPORT, 0},
    {10045, EOPNOTSUPP, 0},
    {10046, EPFNOSUPPORT, 0},
    {10047, EAFNOSUPPORT, 0},
    {10048, EADDRINUSE, 0},
    {10049, EADDRNOTAVAIL, 0},
    {10050, ENETDOWN, 0},
    {10051, ENETUNREACH, 0},
    {10052, ENETRESET, 0},
    {10053, ECONNABORTED, 0},
    {10054, ECONNRESET, 0},
    {10055, ENOBUFS, ENOMEM},
    {10056, EISCONN, 0},
    {10057, ENOTCONN, 0},
    {10058, ESHUTDOWN, EPIPE},
    {10059, ETOOMANYREFS, 0},
    {10060, ETIMEDOUT, 0},
    {10061, ECONNREFUSED, 0},
    {10062, ELOOP, 0},
    {10063, ENAMETOOLONG, 0},
    {10064, EHOSTDOWN, 0},
    {10065, EHOSTUNREACH, 0},
    {10066, ENOTEMPTY, 0},
};

} // namespace

std::span<const TErrnoWinsockRow> ErrnoWinsockRows() {
    return kErrnoRows;
}

int WinsockCodeFromErrno(int err) {
    if (err != 0)
        for (const auto& row : kErrnoRows)
            if (row.Errno == err || row.OtherErrno == err)
                return row.Code;
    return err;
}
