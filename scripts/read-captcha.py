#!/usr/bin/env python3
"""Reads the login window's captcha from a screenshot: the red digits inside a
rectangle are cut into glyphs by empty columns and each glyph is matched
against the digits 0-9 drawn in the same font (PPM files of pango-view's
output). Usage:
  read-captcha.py SHOT.xwd X Y W H REFDIR   prints the four digits
  read-captcha.py --png SHOT.xwd OUT.png [SHOT.xwd OUT.png ...]
                                            writes the screenshots as PNG (a
                                            missing dump is passed over)
  read-captcha.py --differ ROOT.xwd WIN.xwd X Y
                                            prints how many pixels of a window's own
                                            dump the screen's dump shows otherwise at X Y
  read-captcha.py --changed A.xwd B.xwd     prints the thousandths of two screen
                                            dumps that differ"""
import os
import struct
import sys
import zlib

from xwd import read as read_xwd


def write_png(path, w, h, rgb):
    raw = b''.join(b'\x00' + rgb[3 * w * y:3 * w * (y + 1)] for y in range(h))
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    parts = []
    pos = 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            while data[pos:pos + 1] != b'\n':
                pos += 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    pos += 1
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[pos:pos + 3 * w * h]


def mask(w, h, px, x0, y0, x1, y1, test):
    return [[test(px[3 * (y * w + x)], px[3 * (y * w + x) + 1], px[3 * (y * w + x) + 2])
             for x in range(x0, x1)] for y in range(y0, y1)]


def bbox(m):
    ys = [y for y, row in enumerate(m) if any(row)]
    xs = [x for x in range(len(m[0])) if any(row[x] for row in m)]
    if not ys or not xs:
        return None
    return xs[0], ys[0], xs[-1] + 1, ys[-1] + 1


def normal(m, box, gw=16, gh=22):
    x0, y0, x1, y1 = box
    out = []
    for gy in range(gh):
        for gx in range(gw):
            sx = x0 + (gx * (x1 - x0)) // gw
            sy = y0 + (gy * (y1 - y0)) // gh
            ex = max(sx + 1, x0 + ((gx + 1) * (x1 - x0)) // gw)
            ey = max(sy + 1, y0 + ((gy + 1) * (y1 - y0)) // gh)
            cells = [m[y][x] for y in range(sy, ey) for x in range(sx, ex)]
            out.append(sum(cells) * 2 >= len(cells))
    return out


def glyphs(m):
    cols = [any(row[x] for row in m) for x in range(len(m[0]))]
    runs, start = [], None
    for x, on in enumerate(cols + [False]):
        if on and start is None:
            start = x
        elif not on and start is not None:
            runs.append((start, x))
            start = None
    out = []
    for a, b in runs:
        sub = [row[a:b] for row in m]
        box = bbox(sub)
        if box:
            out.append(normal(sub, box))
    return out


def main():
    if sys.argv[1] == '--png':
        # Many in one call: a python start costs more than a picture on a
        # loaded machine.
        for shot, png in zip(sys.argv[2::2], sys.argv[3::2]):
            if os.path.exists(shot):
                write_png(png, *read_xwd(shot))
        return
    if sys.argv[1] == '--changed':
        # The share (in thousandths) of 16-pixel row pieces that differ between
        # two screen dumps of one size: live prices and clocks change a few
        # percent, a window that moves or redraws changes most of the screen.
        W, H, a = read_xwd(sys.argv[2])
        w, h, b = read_xwd(sys.argv[3])
        if (W, H) != (w, h):
            print(1000)
            return
        step = 16 * 3
        total = changed = 0
        for y in range(H):
            row = y * W * 3
            for x in range(0, W * 3, step):
                total += 1
                if a[row + x:row + x + step] != b[row + x:row + x + step]:
                    changed += 1
        print(changed * 1000 // max(total, 1))
        return
    if sys.argv[1] == '--differ':
        W, H, screen = read_xwd(sys.argv[2])
        w, h, own = read_xwd(sys.argv[3])
        x0, y0 = int(sys.argv[4]), int(sys.argv[5])
        print(sum(1 for y in range(h) for x in range(w)
                  if not (0 <= x0 + x < W and 0 <= y0 + y < H)
                  or own[3 * (y * w + x):3 * (y * w + x) + 3]
                  != screen[3 * ((y0 + y) * W + x0 + x):3 * ((y0 + y) * W + x0 + x) + 3]))
        return
    shot, x, y, w, h, refdir = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
    W, H, px = read_xwd(shot)
    red = mask(W, H, px, x, y, x + w, y + h, lambda r, g, b: r > 150 and g < 110 and b < 110 and r - g > 80)
    # The digits are the topmost band of red rows; the login button's orange-red
    # capsule lies below them and must not join their columns.
    rows = [any(row) for row in red]
    if any(rows):
        top = rows.index(True)
        bottom = top
        while bottom < len(rows) and rows[bottom]:
            bottom += 1
        red = red[top:bottom]
    found = glyphs(red)
    refs = []
    for name in sorted(os.listdir(refdir)):
        if not name.endswith('.ppm'):
            continue
        rw, rh, rpx = read_ppm(os.path.join(refdir, name))
        dark = mask(rw, rh, rpx, 0, 0, rw, rh, lambda r, g, b: r < 128)
        box = bbox(dark)
        if box:
            refs.append(((name[0], name[2:-4]), normal(dark, box)))
    # The face whose ten digits match the four glyphs best, then each glyph's digit.
    faces = {}
    for (digit, face), ref in refs:
        faces.setdefault(face, []).append((digit, ref))
    best_face = min(faces.values(), key=lambda digits: sum(
        min(sum(a != b for a, b in zip(ref, g)) for _, ref in digits) for g in found))
    print(''.join(min(best_face, key=lambda d: sum(a != b for a, b in zip(d[1], g)))[0] for g in found))


main()
