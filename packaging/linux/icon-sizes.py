#!/usr/bin/env python3
"""Writes the program's own icon into the hicolor theme, one PNG per size it holds.

Usage: icon-sizes.py ICON.ico THEME_FOLDER NAME

Each image of the .ico file becomes THEME_FOLDER/<W>x<H>/apps/NAME.png. The images must be stored
as PNG inside the .ico (as the program's icon is); an image stored as a bitmap is refused rather
than converted.
"""
import os
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def images(data):
    """(width, height, PNG bytes) for every image of an .ico file."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise ValueError("not an icon file")
    for i in range(count):
        _, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        png = data[offset:offset + size]
        if len(png) != size or not png.startswith(PNG_SIGNATURE):
            raise ValueError(f"image {i} is not stored as PNG")
        # The PNG's own header holds the true size (the directory says 0 for 256).
        width, height = struct.unpack_from(">II", png, 16)
        yield width, height, png


def main(icon, theme, name):
    with open(icon, "rb") as f:
        data = f.read()
    for width, height, png in images(data):
        folder = os.path.join(theme, f"{width}x{height}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png)
        print(f"{width}x{height}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    try:
        main(*sys.argv[1:])
    except (ValueError, OSError) as e:
        sys.exit(f"icon-sizes.py: {e}")
