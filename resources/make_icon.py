#!/usr/bin/env python3
"""Writes resources/velmora.ico: the program icon, two 16-colour images
(32 x 32 and 16 x 16). Standard library only; run it again after changing
the picture and commit the .ico it writes."""

import os
import struct

# The standard 16-colour palette as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, GREY, YELLOW, WHITE, CYAN = 0, 4, 8, 11, 15, 14
TRANSPARENT = None


def picture(size):
    """A beamed pair of eighth notes on a navy disc, with a yellow arrow
    pointing inwards at the lower right: music made smaller."""
    s = size / 32.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # Coordinates on the 32 x 32 design grid.
            gx, gy = (x + 0.5) / s, (y + 0.5) / s
            colour = TRANSPARENT
            if (gx - 16) ** 2 + (gy - 16) ** 2 <= 15.5 ** 2:
                colour = NAVY
                if (gx - 16) ** 2 + (gy - 16) ** 2 >= 14 ** 2:
                    colour = CYAN
            # Two note heads.
            for hx, hy in ((10.5, 22.5), (20.5, 20.5)):
                if ((gx - hx) / 3.2) ** 2 + ((gy - hy) / 2.4) ** 2 <= 1:
                    colour = WHITE
            # Stems.
            if 12.5 <= gx <= 14 and 8 <= gy <= 22.5:
                colour = WHITE
            if 22.5 <= gx <= 24 and 6 <= gy <= 20.5:
                colour = WHITE
            # The beam, sloping up to the right.
            beam_top = 8 - (gx - 12.5) * 0.2
            if 12.5 <= gx <= 24 and beam_top <= gy <= beam_top + 3:
                colour = WHITE
            # The arrow at the lower right.
            if 22 <= gx <= 29 and 24 <= gy <= 29 and gx - 22 >= gy - 24 - 0.5:
                colour = YELLOW
            row.append(colour)
        rows.append(row)
    return rows


def image(size):
    rows = picture(size)
    xor_row = (size * 4 + 31) // 32 * 4
    and_row = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray(xor_row)
        bits = bytearray(and_row)
        for x, colour in enumerate(row):
            index = 0 if colour is TRANSPARENT else colour
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if colour is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def main():
    images = [(32, image(32)), (16, image(16))]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "velmora.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
