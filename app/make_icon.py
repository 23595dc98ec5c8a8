#!/usr/bin/env python3
"""Draws the program's icon and writes app/AudiencePrep.ico.

Five images: 256 x 256 (PNG-compressed), 48, 32, 24 and 16 pixels (32-bit
bitmaps with alpha). A blue tile with a white sheet of table rows and a red
badge with a tick: a list, prepared. Standard library only; rerun it after a
change to the drawing: python3 app/make_icon.py
"""
import math
import os
import struct
import zlib

SIZES = [256, 48, 32, 24, 16]


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment(ax, ay, bx, by, half_width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2
    return inside


def background_colour(y):
    top, bottom = (0x3B, 0x7D, 0xDD), (0x1C, 0x4A, 0xA0)
    return tuple(round(a + (b - a) * y) for a, b in zip(top, bottom))


# Layers from the bottom up: (shape, colour or colour function of y).
LAYERS = [
    (rounded_rect(0.03, 0.03, 0.97, 0.97, 0.19), background_colour),
    (rounded_rect(0.18, 0.16, 0.70, 0.84, 0.06), (0xFF, 0xFF, 0xFF)),
    (rounded_rect(0.26, 0.27, 0.62, 0.35, 0.03), (0x5B, 0x8F, 0xE0)),
    (rounded_rect(0.26, 0.42, 0.62, 0.50, 0.03), (0x5B, 0x8F, 0xE0)),
    (rounded_rect(0.26, 0.57, 0.50, 0.65, 0.03), (0x5B, 0x8F, 0xE0)),
    (circle(0.71, 0.71, 0.23), (0xFF, 0xFF, 0xFF)),
    (circle(0.71, 0.71, 0.19), (0xFC, 0x3F, 0x1D)),
    (segment(0.615, 0.715, 0.685, 0.785, 0.032), (0xFF, 0xFF, 0xFF)),
    (segment(0.685, 0.785, 0.815, 0.635, 0.032), (0xFF, 0xFF, 0xFF)),
]


def render(size):
    """RGBA rows, top row first; each pixel averaged over a grid of samples."""
    grid = 3 if size >= 128 else 6
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(grid):
                for sx in range(grid):
                    x = (px + (sx + 0.5) / grid) / size
                    y = (py + (sy + 0.5) / grid) / size
                    colour = None
                    for inside, fill in LAYERS:
                        if inside(x, y):
                            colour = fill(y) if callable(fill) else fill
                    if colour is not None:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            n = grid * grid
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def dib(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up, BGRA
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def main():
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png(size, rows) if size == 256 else dib(size, rows)))
        if size == 256:
            with open(os.path.join(os.path.dirname(__file__), "AudiencePrep-256.png"), "wb") as f:
                f.write(images[-1][1])
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(os.path.join(os.path.dirname(__file__), "AudiencePrep.ico"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
