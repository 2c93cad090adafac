#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file.

The icon is a sheet of paper with lines of text, one of them freshly
rewritten in blue, and a quill across it. It is drawn from shapes in unit
coordinates at the centre of each pixel, so the 16 and 32 pixel images come
from the same drawing. Four images: 16x16 and 32x32, each with 16 colours
(4 bits per pixel) and 256 colours (8 bits per pixel). The directory entries
carry the bit count and colour count, which resource compilers copy as they are.

The same drawing gives the PNG images of the Linux desktop's icon theme, in
full colour with transparency; from 48 pixels up each pixel averages 4 x 4
samples, so that edges are smooth.

Usage: make_icon.py OUTPUT.ico
       make_icon.py --png SIZE OUTPUT.png
"""

import struct
import sys
import zlib

# The standard 16-colour palette, as (red, green, blue).
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# Named colours of the drawing: the full colour for 256-colour images and
# the nearest entry of the 16-colour palette.
COLOURS = {
    "outline": ((64, 64, 72), 8),
    "paper": ((255, 255, 255), 15),
    "fold": ((208, 208, 216), 7),
    "text": ((136, 136, 144), 8),
    "rewritten": ((24, 88, 200), 12),
    "quill": ((232, 176, 40), 11),
    "quill_edge": ((150, 96, 16), 3),
    "nib": ((32, 32, 32), 0),
}


def paper(x, y, pixel):
    """Colour of the sheet at (x, y), or None outside it; pixel is one pixel's width."""
    left, right, top, bottom, fold = 0.16, 0.72, 0.06, 0.94, 0.16
    if not (left <= x <= right and top <= y <= bottom):
        return None
    if x - (right - fold) > y - top:  # cut-off corner
        return None
    edge = pixel
    if x < left + edge or x > right - edge or y < top + edge or y > bottom - edge:
        return "outline"
    if abs((x - (right - fold)) - (y - top)) < edge:
        return "outline"
    if x > right - fold and y < top + fold:
        return "fold"
    # Rows sit on pixel centres of the 16 pixel image: one pixel thick there, two at 32.
    for row, name in ((5.5, "text"), (7.5, "rewritten"), (9.5, "text"), (11.5, "text"),
                      (13.5, "text")):
        if abs(y - row / 16) < 0.028 and left + 0.09 <= x <= right - 0.10:
            return name
    return None


def quill(x, y):
    """Colour of the quill at (x, y), or None outside it."""
    # The quill runs from the tip at (0.42, 0.86) up to (0.94, 0.08).
    ax, ay, bx, by = 0.42, 0.86, 0.94, 0.08
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = ((x - ax) * dx + (y - ay) * dy) / length2
    if not 0 <= t <= 1:
        return None
    distance = abs((x - ax) * dy - (y - ay) * dx) / length2 ** 0.5
    width = 0.03 + 0.09 * min(t, 0.6) / 0.6
    if distance > width:
        return None
    if t < 0.12:
        return "nib"
    if distance > width - 0.045:
        return "quill_edge"
    return "quill"


def colour_at(x, y, pixel):
    return quill(x, y) or paper(x, y, pixel)


def draw(size):
    """Rows of colour names (None for transparent), top row first."""
    return [[colour_at((col + 0.5) / size, (row + 0.5) / size, 1 / size) for col in range(size)]
            for row in range(size)]


def palette_for(bits):
    if bits == 4:
        return VGA16, {name: index for name, (_, index) in COLOURS.items()}
    names = list(COLOURS)
    entries = [COLOURS[name][0] for name in names] + [(0, 0, 0)] * (256 - len(names))
    return entries, {name: index for index, name in enumerate(names)}


def packed_row(values, bits):
    """One bitmap row of values, each bits wide, padded to four bytes."""
    data = bytearray()
    per_byte = 8 // bits
    for start in range(0, len(values), per_byte):
        byte = 0
        for value in values[start:start + per_byte]:
            byte = (byte << bits) | value
        byte <<= bits * (per_byte - len(values[start:start + per_byte]))
        data.append(byte)
    while len(data) % 4:
        data.append(0)
    return bytes(data)


def icon_image(size, bits):
    """The image as stored in an .ico: header, palette, colour bits, mask."""
    rows = draw(size)
    palette, index_of = palette_for(bits)
    colour_rows = [packed_row([index_of[c] if c else 0 for c in row], bits) for row in rows]
    mask_rows = [packed_row([0 if c else 1 for c in row], 1) for row in rows]
    image_size = sum(map(len, colour_rows)) + sum(map(len, mask_rows))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, image_size, 0, 0,
                         0, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    # Bitmaps store their rows bottom up.
    return header + colours + b"".join(reversed(colour_rows)) + b"".join(reversed(mask_rows))


def icon_file(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, blobs = b"", b""
    for size, bits in images:
        blob = icon_image(size, bits)
        colour_count = 1 << bits if bits < 8 else 0
        entries += struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, bits, len(blob),
                               offset)
        offset += len(blob)
        blobs += blob
    return directory + entries + blobs


def rgba_pixel(size, row, col, samples):
    """The pixel's red, green, blue and alpha: the mean of samples x samples points."""
    total = [0, 0, 0, 0]
    for sy in range(samples):
        for sx in range(samples):
            name = colour_at((col + (sx + 0.5) / samples) / size,
                             (row + (sy + 0.5) / samples) / size, 1 / size)
            if name:
                for channel, value in enumerate(COLOURS[name][0] + (255,)):
                    total[channel] += value
    count = samples * samples
    alpha = total[3] / count
    if alpha == 0:
        return (0, 0, 0, 0)
    # Colours are averaged over the covered samples only, so edges do not darken.
    covered = total[3] / 255
    return tuple(round(c / covered) for c in total[:3]) + (round(alpha),)


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_file(size):
    samples = 1 if size <= 32 else 4
    raw = b"".join(b"\0" + bytes(v for col in range(size)
                                  for v in rgba_pixel(size, row, col, samples))
                   for row in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--png":
        content = png_file(int(sys.argv[2]))
    elif len(sys.argv) == 2:
        content = icon_file([(16, 4), (32, 4), (16, 8), (32, 8)])
    else:
        sys.exit(__doc__)
    with open(sys.argv[-1], "wb") as out:
        out.write(content)


if __name__ == "__main__":
    main()
