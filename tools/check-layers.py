#!/usr/bin/env python3
"""Checks that the C++ sources keep to the layers of the project (docs/layout.md).

    tools/check-layers.py [ROOT]     ROOT: the project's folder (default: the one of this script)

The folders, from the ground up: platform/ -> record/, http/ -> app/ -> shell/ -> programs/.
A folder may include its own headers and those of the folders below it, never one above or
beside it (record/ and http/ know nothing of each other). tools/ stands beside app/: it may use
platform/, record/, http/ and, of app/, only the loaded record (the app_record library that
korzuv links), never the window logic, shell/ or programs/; nothing but programs/ uses tools/.
tests/ and bench/ may include anything.

Besides, only platform/ and programs/ ask which operating system they are built for (#if on
_WIN32, __linux__ and the like), and platform/, record/, http/ and app/ include no Qt header.

Every refusal is printed as FILE:LINE: why; the exit code is 1 when there was one.
"""

import os
import re
import sys

# What each folder may include, besides itself.
MAY_USE = {
    "platform": set(),
    "record": {"platform"},
    "http": {"platform"},
    "app": {"platform", "record", "http"},
    "tools": {"platform", "record", "http"},
    "shell": {"platform", "record", "http", "app"},
    "programs": {"platform", "record", "http", "app", "shell", "tools"},
}
# The headers of app/ that tools/ may include: the app_record library.
APP_RECORD = {"app/LoadedRecord.h"}
# The folders that may ask for the operating system.
OS_FOLDERS = {"platform", "programs"}
# The folders that build and run without Qt.
NO_QT = {"platform", "record", "http", "app"}

SOURCE = re.compile(r".*\.(cpp|h|h\.in)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
OS_CONDITION = re.compile(
    r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|WIN32|__linux__|__unix__|__APPLE__|"
    r"_POSIX_VERSION|__MINGW32__|__MINGW64__|_MSC_VER)\b")
QT_HEADER = re.compile(r"^Q[A-Za-z]|^Qt[A-Za-z]*/")


def refusals_of(root, relative):
    """The refusals for one source file, as (line number, why)."""
    folder = relative.split("/", 1)[0]
    found = []
    with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            if OS_CONDITION.match(line) and folder not in OS_FOLDERS:
                found.append((number, "asks for the operating system outside platform/ and "
                                      "programs/: give platform/ a service for it"))
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            if bracket == "<":
                if folder in NO_QT and QT_HEADER.match(name):
                    found.append((number, f"includes the Qt header <{name}>: {folder}/ builds "
                                          "without Qt"))
                continue
            target = name.split("/", 1)[0]
            if target not in MAY_USE or target == folder:
                continue
            if target in MAY_USE[folder] or (folder == "tools" and name in APP_RECORD):
                continue
            found.append((number, f'includes "{name}": {folder}/ may not reach {target}/ '
                                  "(a layer above it or beside it)"))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    count = 0
    for folder in sorted(MAY_USE):
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not SOURCE.match(name):
                    continue
                relative = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                for number, why in refusals_of(root, relative):
                    print(f"{relative}:{number}: {why}")
                    count += 1
    if count:
        print(f"{count} include(s) or condition(s) against the layers", file=sys.stderr)
    return 1 if count else 0


if __name__ == "__main__":
    sys.exit(main())
