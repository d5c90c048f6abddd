// The tables behind SocketErrorText and, on POSIX, WinsockCodeFromErrno, open to the tests that
// check them.
#pragma once

#include <span>

struct TWinsockErrorRow {
    int Code; // Winsock code, the table is sorted by it
    const char* Text;
};

std::span<const TWinsockErrorRow> WinsockErrorRows();
// The row of a Winsock code, or nullptr.
const TWinsockErrorRow* FindWinsockError(int code);

// POSIX only: the errno values that report the failure of a Winsock code.
struct TErrnoWinsockRow {
    int Code;       // Winsock code, a row of WinsockErrorRows
    int Errno;      // the errno that reports the same failure
    int OtherErrno; // a second errno with the same meaning (0: none)
};

std::span<const TErrnoWinsockRow> ErrnoWinsockRows();
