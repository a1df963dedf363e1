#!/usr/bin/env python3
"""Checks on a region of a window's picture (an xwd dump, ZPixmap, 24 or 32
bits a pixel), for the screen scripts. Regions are X Y W H in the picture.
  screen-picture.py differ A.xwd B.xwd X Y W H   prints how many pixels differ
  screen-picture.py drawn A.xwd X Y W H          exits 0 when something is
                                                 drawn there (not one flat colour)
  screen-picture.py columns A.xwd X Y W H        prints each run of columns
                                                 holding anything but the region's
                                                 background (its commonest colour)
                                                 as "FIRST LAST" (picture x)
  screen-picture.py added A.xwd B.xwd X Y W H    prints each run of B's rows that
                                                 A's region holds nowhere (a grid
                                                 row that came, wherever the rows
                                                 moved) as "FIRST LAST" (picture y)
  screen-picture.py red A.xwd X Y W H            prints each run of rows holding
                                                 red ink as "FIRST LAST" (picture y)
  screen-picture.py ink A.xwd X Y W H RRGGBB     prints each run of rows holding
                                                 ink of that colour (antialiased
                                                 edges aside) as "FIRST LAST"
                                                 (picture y)"""
import sys
from collections import Counter

import xwd

# Channel steps below this are rendering noise, not a change.
TOLERANCE = 12
# The grey spread of a region with text or a mark in it; a flat or
# highlighted background stays far below.
DRAWN_SPREAD = 8.0


def region(path, x, y, w, h):
    pixels = xwd.region(path, x, y, w, h)
    if pixels is None:
        sys.exit('region %d,%d %dx%d outside the picture %s' % (x, y, w, h, path))
    return pixels


def lines(path, x, y, w, h):
    """The region's rows as RGB bytes, sliced from the whole picture: a grid's
    region read pixel by pixel costs seconds, and the scripts poll it."""
    pw, ph, rgb = xwd.read(path)
    if x < 0 or y < 0 or x + w > pw or y + h > ph:
        sys.exit('region %d,%d %dx%d outside the picture %s' % (x, y, w, h, path))
    return [rgb[3 * ((y + r) * pw + x):3 * ((y + r) * pw + x + w)] for r in range(h)]


def print_runs(marked, first):
    """Each run of marked places as "FIRST LAST", counted from first."""
    start = None
    for i, m in enumerate(marked + [False]):
        if m and start is None:
            start = i
        elif not m and start is not None:
            print(first + start, first + i - 1)
            start = None


def red(rgb):
    """Red ink, as the terminal draws a buy: antialiased edges included, the
    pale red of a selected row's background not."""
    return any(r > 150 and g < 110 and b < 110 and r - g > 80
               for r, g, b in zip(rgb[0::3], rgb[1::3], rgb[2::3]))


# How far a channel of a glyph's core may stray from its colour.
INK_TOLERANCE = 40


def ink(rgb, colour):
    """Pixels of the colour: a state text drawn in it, not a pale background."""
    return any(max(abs(r - colour[0]), abs(g - colour[1]), abs(b - colour[2])) < INK_TOLERANCE
               for r, g, b in zip(rgb[0::3], rgb[1::3], rgb[2::3]))


def main(argv):
    if len(argv) == 8 and argv[1] == 'differ':
        box = [int(v) for v in argv[4:8]]
        # Rows alike byte for byte, the most of them, cost no pixel compare.
        print(sum(1 for p, q in zip(lines(argv[2], *box), lines(argv[3], *box)) if p != q
                  for i in range(0, len(p), 3)
                  if max(abs(p[i] - q[i]), abs(p[i + 1] - q[i + 1]), abs(p[i + 2] - q[i + 2])) > TOLERANCE))
        return 0
    if len(argv) == 7 and argv[1] == 'drawn':
        greys = [(r * 299 + g * 587 + b * 114) / 1000 for r, g, b in region(argv[2], *[int(v) for v in argv[3:7]])]
        mean = sum(greys) / len(greys)
        spread = (sum((v - mean) ** 2 for v in greys) / len(greys)) ** 0.5
        return 0 if spread > DRAWN_SPREAD else 1
    if len(argv) == 7 and argv[1] == 'columns':
        x, y, w, h = [int(v) for v in argv[3:7]]
        pixels = region(argv[2], x, y, w, h)
        back = Counter(pixels).most_common(1)[0][0]
        marked = [any(max(abs(i - j) for i, j in zip(pixels[r * w + c], back)) > TOLERANCE for r in range(h))
                  for c in range(w)]
        print_runs(marked, x)
        return 0
    if len(argv) == 8 and argv[1] == 'added':
        box = [int(v) for v in argv[4:8]]
        before = set(lines(argv[2], *box))
        print_runs([row not in before for row in lines(argv[3], *box)], box[1])
        return 0
    if len(argv) == 7 and argv[1] == 'red':
        box = [int(v) for v in argv[3:7]]
        print_runs([red(row) for row in lines(argv[2], *box)], box[1])
        return 0
    if len(argv) == 8 and argv[1] == 'ink':
        box = [int(v) for v in argv[3:7]]
        colour = bytes.fromhex(argv[7])
        print_runs([ink(row, colour) for row in lines(argv[2], *box)], box[1])
        return 0
    sys.exit(__doc__)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
