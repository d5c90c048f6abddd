// The table behind WinsockCodeFromErrno and SocketErrorText, open to the test that checks it.
#pragma once

#include <span>

struct TWinsockErrorRow {
    int Code;       // Winsock code, the table is sorted by it
    int Errno;      // the errno that reports the same failure on POSIX (0: none)
    int OtherErrno; // a second errno with the same meaning (0: none)
    const char* Text;
};

std::span<const TWinsockErrorRow> WinsockErrorRows();
// The row of a Winsock code, or nullptr.
const TWinsockErrorRow* FindWinsockError(int code);
