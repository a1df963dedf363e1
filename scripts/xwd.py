"""Reads X window dumps (xwd, ZPixmap, 24 or 32 bits a pixel) for the screen
scripts: the whole picture or one region of it, as RGB."""
import struct


def _layout(data):
    fields = struct.unpack('>25I', data[:100])
    header_size, w, h = fields[0], fields[4], fields[5]
    byte_order, bpp, stride = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    return {'w': w, 'h': h, 'stride': stride, 'step': bpp // 8, 'masks': masks,
            'shifts': [(m & -m).bit_length() - 1 for m in masks],
            'order': 'little' if byte_order == 0 else 'big', 'pos': header_size + 12 * fields[19]}


def _rows(data, lay, x, y, w, h):
    """The pixels of the region as (r, g, b), row by row."""
    step, masks, shifts, order = lay['step'], lay['masks'], lay['shifts'], lay['order']
    for row in range(y, y + h):
        start = lay['pos'] + row * lay['stride'] + x * step
        for col in range(w):
            v = int.from_bytes(data[start + col * step:start + (col + 1) * step], order)
            yield tuple((v & m) >> s for m, s in zip(masks, shifts))


def _rgb_fast(data, lay):
    """The picture's RGB bytes by slicing, for the X server's usual layout (four
    bytes a pixel, little-endian, 8 bits a channel); None for any other. Pixel by
    pixel, a whole screen costs seconds, and the scripts read many."""
    if lay['step'] != 4 or lay['order'] != 'little' or tuple(lay['masks']) != (0xff0000, 0xff00, 0xff):
        return None
    w, h, stride, pos = lay['w'], lay['h'], lay['stride'], lay['pos']
    rows = b''.join(data[pos + r * stride:pos + r * stride + 4 * w] for r in range(h))
    if len(rows) != 4 * w * h:
        return None
    out = bytearray(3 * w * h)
    out[0::3], out[1::3], out[2::3] = rows[2::4], rows[1::4], rows[0::4]
    return bytes(out)


def read(path):
    """The whole picture: width, height and its RGB bytes."""
    with open(path, 'rb') as f:
        data = f.read()
    lay = _layout(data)
    fast = _rgb_fast(data, lay)
    if fast is not None:
        return lay['w'], lay['h'], fast
    out = bytearray()
    for p in _rows(data, lay, 0, 0, lay['w'], lay['h']):
        out.extend(p)
    return lay['w'], lay['h'], bytes(out)


def region(path, x, y, w, h):
    """The region's pixels as (r, g, b) tuples, row by row; None when the
    region is not inside the picture."""
    with open(path, 'rb') as f:
        data = f.read()
    lay = _layout(data)
    if x < 0 or y < 0 or x + w > lay['w'] or y + h > lay['h']:
        return None
    return list(_rows(data, lay, x, y, w, h))
