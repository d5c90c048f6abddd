"""A read-only file system of one file, r.korzuv, whose reads fail from a given offset on.

Usage: failing_fs.py SOURCE FAIL_FROM MOUNT_POINT

The file has the bytes of SOURCE. A read that takes in a byte at FAIL_FROM or later fails with EIO, as a disk
with a bad sector fails it, whether it comes from read calls or from the pages of a mapping.
Runs in the foreground until the file system is unmounted.
"""
import errno
import stat
import sys

from fusepy import FUSE, FuseOSError, Operations


class FailingFile(Operations):
    def __init__(self, source, fail_from):
        with open(source, "rb") as f:
            self.data = f.read()
        self.fail_from = fail_from

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path == "/r.korzuv":
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": len(self.data)}
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "r.korzuv"]

    def read(self, path, size, offset, fh):
        if min(offset + size, len(self.data)) > self.fail_from:
            raise FuseOSError(errno.EIO)
        return self.data[offset:offset + size]


if __name__ == "__main__":
    FUSE(FailingFile(sys.argv[1], int(sys.argv[2])), sys.argv[3], foreground=True, ro=True)
