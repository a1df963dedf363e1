#!/usr/bin/env python3
"""Reads a number the terminal drew, for the screen scripts: the figures of a
region of a window's picture (an xwd dump) matched glyph by glyph against a
strip of the same face's "0123456789.-" (a PPM, as pango-view and convert
make it), and printed as text.
  read-number.py A.xwd X Y W H STRIP.ppm
Glyphs are the runs of columns with ink (darker than the region's commonest
grey); each is compared, where it stands between the top of the figures and
their baseline, with every glyph of the strip, a pixel either way, and the
nearest wins: '.' and '-' differ by their height on the line. Glyphs that
touch are split at their column of least ink. A region without figures
prints nothing."""
import sys
from collections import Counter

import xwd

CHARS = '0123456789.-'
# Ink this dark (of the background's lightness) is part of a glyph.
INK = 0.25


def darkness(pixels, w, h):
    greys = [(r * 299 + g * 587 + b * 114) / 1000 for r, g, b in pixels]
    back = Counter(int(v) for v in greys).most_common(1)[0][0]
    return [[max(0.0, (back - greys[y * w + x]) / max(back, 1)) for x in range(w)] for y in range(h)]


def glyphs(grid):
    """Each glyph's columns and rows: (left, right, top, bottom), right and bottom past it."""
    h, w = len(grid), len(grid[0]) if grid else 0
    cols = [any(grid[y][x] > INK for y in range(h)) for x in range(w)]
    out, x = [], 0
    while x < w:
        if not cols[x]:
            x += 1
            continue
        left = x
        while x < w and cols[x]:
            x += 1
        rows = [y for y in range(h) if any(grid[y][c] > INK for c in range(left, x))]
        out.append((left, x, rows[0], rows[-1] + 1))
    return out


def split_wide(grid, found, widest):
    """Glyphs that touch (two 1s, their serifs joined) split at their column of
    least ink until none is wider than the widest figure."""
    out = []
    for left, right, top, bottom in found:
        pending = [(left, right)]
        while pending:
            l, r = pending.pop(0)
            if r - l <= widest + 1:
                rows = [y for y in range(top, bottom) if any(grid[y][c] > INK for c in range(l, r))]
                if rows:
                    out.append((l, r, rows[0], rows[-1] + 1))
                continue
            cut = min(range(l + 2, r - 2), key=lambda c: sum(grid[y][c] for y in range(top, bottom)))
            pending[:0] = [(l, cut), (cut + 1, r)]
    return out


def placed(grid, glyph, line_top):
    """The glyph's ink with its place below the line's top kept."""
    left, right, top, bottom = glyph
    return [[0.0] * (right - left)] * (top - line_top) + [row[left:right] for row in grid[top:bottom]]


def line_top(found):
    """The top of the figures: the tallest glyphs' top ('.' and '-' stand lower)."""
    tallest = max(b - t for _, _, t, b in found)
    return min(t for _, _, t, b in found if b - t >= 0.7 * tallest)


def distance(a, b):
    best = float('inf')
    h = max(len(a), len(b)) + 1
    w = max(max((len(r) for r in a), default=0), max((len(r) for r in b), default=0)) + 1
    cell = lambda g, y, x: g[y][x] if 0 <= y < len(g) and 0 <= x < len(g[y]) else 0.0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            best = min(best, sum(abs(cell(a, y, x) - cell(b, y + dy, x + dx)) for y in range(h) for x in range(w)))
    return best


def strip_glyphs(path):
    with open(path, 'rb') as f:
        data = f.read()
    # P6, width height, maxval, then the RGB bytes.
    fields = data.split(maxsplit=4)
    if fields[0] != b'P6':
        sys.exit('%s: not a binary PPM' % path)
    w, h = int(fields[1]), int(fields[2])
    rgb = fields[4][:3 * w * h] if len(fields) > 4 else b''
    if len(rgb) != 3 * w * h:
        sys.exit('%s: short picture' % path)
    grid = darkness([tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)], w, h)
    found = glyphs(grid)
    if len(found) != len(CHARS):
        sys.exit('%s: %d glyphs for the %d characters %s' % (path, len(found), len(CHARS), CHARS))
    top = line_top(found[:10])
    return {c: placed(grid, g, top) for c, g in zip(CHARS, found)}, max(g[1] - g[0] for g in found)


def main(argv):
    if len(argv) != 7:
        sys.exit(__doc__)
    x, y, w, h = [int(v) for v in argv[2:6]]
    pixels = xwd.region(argv[1], x, y, w, h)
    if pixels is None:
        sys.exit('region %d %d %d %d outside %s' % (x, y, w, h, argv[1]))
    known, widest = strip_glyphs(argv[6])
    grid = darkness(pixels, w, h)
    found = split_wide(grid, glyphs(grid), widest)
    if not found:
        return 0
    top = line_top(found)
    print(''.join(min(known, key=lambda c: distance(placed(grid, g, top), known[c])) for g in found))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
