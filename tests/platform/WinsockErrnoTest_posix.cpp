// The errno values behind the Winsock codes on POSIX.
#include "platform/Sockets.h"

#include "platform/WinsockErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace {

TEST(WinsockErrno, EveryErrnoOnceAndMappedToACodeWithItsText) {
    std::set<int> errnos;
    for (const TErrnoWinsockRow& row : ErrnoWinsockRows()) {
        SCOPED_TRACE(row.Code);
        EXPECT_NE(nullptr, FindWinsockError(row.Code)) << "a code without its text";
        ASSERT_NE(0, row.Errno);
        for (int err : {row.Errno, row.OtherErrno}) {
            if (err != 0) {
                EXPECT_EQ(row.Code, WinsockCodeFromErrno(err)) << "errno " << err;
            }
        }
        EXPECT_TRUE(errnos.insert(row.Errno).second) << "errno " << row.Errno << " twice";
    }
    // The codes the server's logic names.
    EXPECT_EQ(10048, WinsockCodeFromErrno(EADDRINUSE));
    EXPECT_EQ(10054, WinsockCodeFromErrno(ECONNRESET));
    EXPECT_EQ(10038, WinsockCodeFromErrno(ENOTSOCK));
    EXPECT_EQ(10058, WinsockCodeFromErrno(EPIPE));
    EXPECT_EQ(EDOM, WinsockCodeFromErrno(EDOM)); // no Winsock counterpart: passed through
}

} // namespace
