#!/usr/bin/env python3
"""Checks on a region of a window's picture (an xwd dump, ZPixmap, 24 or 32
bits a pixel), for the screen scripts. Regions are X Y W H in the picture.
  screen-picture.py differ A.xwd B.xwd X Y W H   prints how many pixels differ
  screen-picture.py drawn A.xwd X Y W H          exits 0 when something is
                                                 drawn there (not one flat colour)"""
import struct
import sys

# Channel steps below this are rendering noise, not a change.
TOLERANCE = 12
# The grey spread of a region with text or a mark in it; a flat or
# highlighted background stays far below.
DRAWN_SPREAD = 8.0


def region(path, x, y, w, h):
    """The region's pixels as (r, g, b) tuples, row by row."""
    with open(path, 'rb') as f:
        data = f.read()
    fields = struct.unpack('>25I', data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bpp, stride = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    pos = header_size + 12 * fields[19]
    if x < 0 or y < 0 or x + w > width or y + h > height:
        sys.exit('region %d,%d %dx%d outside the %dx%d picture' % (x, y, w, h, width, height))
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    step = bpp // 8
    order = 'little' if byte_order == 0 else 'big'
    pixels = []
    for row in range(y, y + h):
        start = pos + row * stride + x * step
        for col in range(w):
            v = int.from_bytes(data[start + col * step:start + (col + 1) * step], order)
            pixels.append(tuple((v & m) >> s for m, s in zip(masks, shifts)))
    return pixels


def main(argv):
    if len(argv) == 8 and argv[1] == 'differ':
        box = [int(v) for v in argv[4:8]]
        a, b = region(argv[2], *box), region(argv[3], *box)
        print(sum(1 for p, q in zip(a, b) if max(abs(i - j) for i, j in zip(p, q)) > TOLERANCE))
        return 0
    if len(argv) == 7 and argv[1] == 'drawn':
        greys = [(r * 299 + g * 587 + b * 114) / 1000 for r, g, b in region(argv[2], *[int(v) for v in argv[3:7]])]
        mean = sum(greys) / len(greys)
        spread = (sum((v - mean) ** 2 for v in greys) / len(greys)) ** 0.5
        return 0 if spread > DRAWN_SPREAD else 1
    sys.exit(__doc__)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
