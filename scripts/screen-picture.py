#!/usr/bin/env python3
"""Checks on a region of a window's picture (an xwd dump, ZPixmap, 24 or 32
bits a pixel), for the screen scripts. Regions are X Y W H in the picture.
  screen-picture.py differ A.xwd B.xwd X Y W H   prints how many pixels differ
  screen-picture.py drawn A.xwd X Y W H          exits 0 when something is
                                                 drawn there (not one flat colour)
  screen-picture.py columns A.xwd X Y W H        prints each run of columns
                                                 holding anything but the region's
                                                 background (its commonest colour)
                                                 as "FIRST LAST" (picture x)"""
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
    if len(argv) == 7 and argv[1] == 'columns':
        x, y, w, h = [int(v) for v in argv[3:7]]
        pixels = region(argv[2], x, y, w, h)
        back = Counter(pixels).most_common(1)[0][0]
        marked = [any(max(abs(i - j) for i, j in zip(pixels[r * w + c], back)) > TOLERANCE for r in range(h))
                  for c in range(w)]
        start = None
        for c, m in enumerate(marked + [False]):
            if m and start is None:
                start = c
            elif not m and start is not None:
                print(x + start, x + c - 1)
                start = None
        return 0
    sys.exit(__doc__)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
