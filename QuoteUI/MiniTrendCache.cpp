/*
 * Copies a trend's pixels back into a cell when neither the cell nor the look has changed. The
 * header's draw asks cellOf for direct access to the target's memory and entryOf for the slot;
 * then either restore succeeds, or keep runs twice, before and after the paint. A Cell without
 * data sends draw straight to painting, with nothing kept.
 */
#include "QuoteUI/MiniTrendCache.h"

#include <cairo.h>

#include <cstring>

MiniTrendCache& MiniTrendCache::ui() {
    // Lives to the end of the process, as the windows that paint from it.
    static MiniTrendCache* cache = new MiniTrendCache;
    return *cache;
}

MiniTrendCache::Cell MiniTrendCache::cellOf(VXDC& dc, const RECT& rect) {
    Cell cell;
    cairo_t* cr = dc.getDC();
    if (!cr || isRectEmpty(rect)) return cell;
    // Pixels are addressed directly: only an untransformed image, the cell
    // wholly inside the clip and the image.
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return cell;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(target, &dx, &dy);
    // A rect names the same pixels for cairo and for direct access only under an identity matrix
    // with no device offset.
    if (m.xx != 1 || m.yx != 0 || m.xy != 0 || m.yy != 1 || m.x0 != 0 || m.y0 != 0 || dx != 0 || dy != 0)
        return cell;
    const RECT clip = dc.getClipRect();
    if (intersectRect(clip, rect) != rect || rect.left < 0 || rect.top < 0 ||
        rect.right > cairo_image_surface_get_width(target) || rect.bottom > cairo_image_surface_get_height(target))
        return cell;
    cairo_surface_flush(target);
    cell.surface = target;
    cell.stride = cairo_image_surface_get_stride(target);
    // ARGB32 takes 4 bytes a pixel: with stride 400, top 2 and left 10 the first pixel is at byte
    // 840.
    cell.data = cairo_image_surface_get_data(target) + rect.top * cell.stride + rect.left * 4;
    cell.left = rect.left;
    cell.top = rect.top;
    cell.width = rectWidth(rect);
    cell.height = rectHeight(rect);
    return cell;
}

MiniTrendCache::Entry& MiniTrendCache::entryOf(const CodeKey& instrument, bool shortVariant, const Cell& cell) {
    const Key key{instrument, shortVariant, cell.width, cell.height};
    auto it = m_entries.find(key);
    if (it != m_entries.end()) return it->second;
    // Checked only for a new key, so a full cache still serves the entries it has. Emptying it
    // invalidates every Entry reference handed out before.
    if (m_entries.size() >= kMaxPictures) m_entries.clear();
    // A new entry has no pixels, so restore fails on the size and draw paints.
    return m_entries[key];
}

bool MiniTrendCache::restore(const Entry& entry, const Cell& cell) {
    const size_t row = static_cast<size_t>(cell.width) * 4;
    if (entry.before.size() != static_cast<size_t>(cell.width) * cell.height) return false;
    // Every row is compared before one is written, so a mismatch leaves the cell untouched for the
    // paint that follows.
    for (int32_t y = 0; y < cell.height; ++y)
        if (std::memcmp(cell.data + y * cell.stride, entry.before.data() + y * cell.width, row) != 0) return false;
    for (int32_t y = 0; y < cell.height; ++y)
        std::memcpy(cell.data + y * cell.stride, entry.after.data() + y * cell.width, row);
    // Cairo has to be told about pixels written without it.
    cairo_surface_mark_dirty_rectangle(cell.surface, cell.left, cell.top, cell.width, cell.height);
    return true;
}

void MiniTrendCache::keep(const Cell& cell, std::vector<uint32_t>& pixels) {
    // Drawing went through cairo: its pending work reaches the pixels first.
    cairo_surface_flush(cell.surface);
    pixels.resize(static_cast<size_t>(cell.width) * cell.height);
    const size_t row = static_cast<size_t>(cell.width) * 4;
    for (int32_t y = 0; y < cell.height; ++y)
        std::memcpy(pixels.data() + y * cell.width, cell.data + y * cell.stride, row);
}
