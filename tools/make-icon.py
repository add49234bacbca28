#!/usr/bin/env python3
"""Draws the program's icon: one 32x32 image in 256 colours (8 bits per pixel).

A waste-bin over a disc, in the catalog's blue. Writes the .ico file that
the Windows builds compile into the exe as MAINICON (the icon's source).

    make-icon.py OUT.ico"""
import struct
import sys


def palette():
    colours = [(0, 0, 0)] * 256
    colours[0] = (0, 0, 0)          # outline
    colours[1] = (255, 255, 255)    # light
    colours[2] = (32, 80, 160)      # blue
    colours[3] = (120, 170, 230)    # pale blue
    colours[4] = (192, 192, 192)    # grey
    colours[5] = (200, 40, 40)      # red
    return colours


def pixels():
    size = 32
    image = [[None] * size for _ in range(size)]  # None is transparent
    cx, cy, r = 15.5, 15.5, 15.0
    for y in range(size):
        for x in range(size):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= r:
                image[y][x] = 0 if d > r - 1.2 else (3 if d < 4 else 2)
    # the bin: lid, body and ribs
    for x in range(9, 23):
        image[8][x] = 0
        image[9][x] = 4
    for y in range(10, 25):
        for x in range(11, 21):
            image[y][x] = 0 if x in (11, 20) or y == 24 else (4 if (x - 11) % 3 else 1)
    for x in range(14, 18):
        image[7][x] = 0
    # the red cross of removal
    for i in range(6):
        image[22 + i - 6][22 + i - 2] = 5
        image[22 + i - 6][27 - i - 2] = 5
    return image


def build_ico():
    size = 32
    image = pixels()
    xor_rows = []
    and_rows = []
    for y in reversed(range(size)):  # bottom-up
        row = image[y]
        xor_rows.append(bytes(0 if p is None else p for p in row))
        mask = bytearray(4)
        for x, p in enumerate(row):
            if p is None:
                mask[x // 8] |= 0x80 >> (x % 8)
        and_rows.append(bytes(mask))
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    pal = b''.join(struct.pack('BBBB', b, g, r, 0) for (r, g, b) in palette())
    body = header + pal + b''.join(xor_rows) + b''.join(and_rows)
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 8, len(body), 22)
    return directory + body


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit("usage: make-icon.py OUT.ico")
    with open(sys.argv[1], 'wb') as out:
        out.write(build_ico())
