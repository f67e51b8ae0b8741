#!/usr/bin/env python3
"""Builds the plug-in's icons from their text pixel maps.

Each icons/NAME.txt holds one 16 x 16 picture: lines starting with "#" are
comments, the other 16 lines have 16 characters each, one per pixel, with the
colours of icons/palette.txt. The result is icons/NAME.ico: one 16 x 16 image,
32-bit BGRA with its AND mask (set where a pixel is fully transparent).

    make_icons.py                 writes the .ico files beside the maps
    make_icons.py --out DIR       writes them into DIR instead
    make_icons.py --preview FILE  also writes a PNG contact sheet of all icons,
                                  scaled 8 times, to look at them

Standard library only, and the output depends on nothing but the maps and the
palette, so a regenerated file is byte for byte the committed one.
"""

import argparse
import os
import struct
import sys
import zlib

SIZE = 16
HERE = os.path.dirname(os.path.abspath(__file__))
ICON_DIR = os.path.join(HERE, "icons")
PALETTE_FILE = "palette.txt"


class MapError(Exception):
    pass


def content_lines(path):
    """The lines of a map or palette file that are not comments, with their line numbers."""
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if line.startswith("#"):
                continue
            yield number, line


def read_palette(path):
    """Maps each pixel character to (r, g, b, a)."""
    palette = {}
    for number, line in content_lines(path):
        if not line.strip():
            continue
        fields = line.split()
        if len(fields) != 2 or len(fields[0]) != 1:
            raise MapError(f"{path}:{number}: expected a character and a colour")
        char, colour = fields
        if char in palette:
            raise MapError(f"{path}:{number}: {char!r} listed twice")
        if colour == "none":
            palette[char] = (0, 0, 0, 0)
        elif len(colour) in (6, 8) and all(c in "0123456789abcdefABCDEF" for c in colour):
            value = bytes.fromhex(colour if len(colour) == 8 else colour + "ff")
            palette[char] = tuple(value)
        else:
            raise MapError(f"{path}:{number}: bad colour {colour!r}")
    return palette


def read_map(path, palette):
    """The icon's pixels: SIZE rows, top row first, of SIZE (r, g, b, a) tuples."""
    rows = []
    for number, line in content_lines(path):
        if len(line) != SIZE:
            raise MapError(f"{path}:{number}: {len(line)} pixels, not {SIZE}")
        unknown = sorted(set(line) - set(palette))
        if unknown:
            raise MapError(f"{path}:{number}: colours not in the palette: {''.join(unknown)}")
        rows.append([palette[c] for c in line])
    if len(rows) != SIZE:
        raise MapError(f"{path}: {len(rows)} rows, not {SIZE}")
    return rows


def ico_bytes(rows):
    """A .ico file with one 32-bit image and its AND mask."""
    mask_stride = ((SIZE + 31) // 32) * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bitmaps are stored bottom row first
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a) if a else (0, 0, 0, 0))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    image = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image += colour + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


def png_bytes(width, height, pixels):
    """An RGBA PNG; pixels is a list of rows of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for p in row:
            raw += bytes(p)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def contact_sheet(icons, scale=8, columns=5):
    """Each icon scaled on a checkerboard (transparency shows), and beside it at
    real size on white and on dark grey."""
    gap = 8
    big = SIZE * scale
    cell_w, cell_h = big + gap + SIZE + gap, big + gap
    width = columns * cell_w + gap
    height = ((len(icons) + columns - 1) // columns) * cell_h + gap
    sheet = [[(96, 96, 96, 255)] * width for _ in range(height)]

    def blend(under, over):
        a = over[3] / 255
        return tuple(round(o * a + u * (1 - a)) for o, u in zip(over[:3], under[:3])) + (255,)

    for index, (_, rows) in enumerate(icons):
        left = gap + (index % columns) * cell_w
        top = gap + (index // columns) * cell_h
        for y in range(big):
            for x in range(big):
                check = (200, 200, 200, 255) if ((x // 8 + y // 8) % 2) else (240, 240, 240, 255)
                sheet[top + y][left + x] = blend(check, rows[y // scale][x // scale])
        for n, ground in enumerate(((255, 255, 255, 255), (48, 48, 48, 255))):
            for y in range(SIZE):
                for x in range(SIZE):
                    sheet[top + n * (SIZE + gap) + y][left + big + gap + x] = blend(ground, rows[y][x])
    return png_bytes(width, height, sheet)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=ICON_DIR, help="folder for the .ico files (default: beside the maps)")
    parser.add_argument("--preview", metavar="FILE", help="also write a PNG contact sheet of the icons")
    args = parser.parse_args(argv)

    try:
        palette = read_palette(os.path.join(ICON_DIR, PALETTE_FILE))
        names = sorted(n[:-4] for n in os.listdir(ICON_DIR) if n.endswith(".txt") and n != PALETTE_FILE)
        icons = [(name, read_map(os.path.join(ICON_DIR, name + ".txt"), palette)) for name in names]
    except MapError as error:
        print(f"make_icons: {error}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    for name, rows in icons:
        with open(os.path.join(args.out, name + ".ico"), "wb") as f:
            f.write(ico_bytes(rows))
    if args.preview:
        with open(args.preview, "wb") as f:
            f.write(contact_sheet(icons))
        print("preview, left to right and top to bottom: " + ", ".join(name for name, _ in icons))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
