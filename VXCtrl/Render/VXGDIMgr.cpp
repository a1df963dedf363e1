/*
 * Hands out shared fonts, images and cursors, making one only when its map has no usable entry. An
 * image request takes the manager's lock, looks the name up and, when no holder is left, reads the
 * file, decodes it with GdkPixbuf and copies the pixels into a Cairo surface for the bitmap
 * object. Icons skip the file and go straight to the pixel copy. The lock is held through the
 * decoding, so two threads asking for one name share a single image, and nothing run under it may
 * call the image getters again.
 */
#include "VXCtrl/Render/VXGDIMgr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXFont.h"

namespace {

// Premultiplied ARGB of a decoded image, the form Cairo paints from.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf) {
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // The loop below takes one byte per channel and at least three channels, so other layouts give
    // null before a pixel is read.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports a failed creation through the status, not a null pointer, and even the error
    // surface is destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int dstStride = cairo_image_surface_get_stride(s);
    // Rows are found by each side's own stride, as both may pad their rows and the padding can
    // differ.
    for (int y = 0; y < h; ++y) {
        const guchar* p = src + y * srcStride;
        auto* q = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        for (int x = 0; x < w; ++x, p += channels) {
            const uint32_t a = alpha ? p[3] : 255;
            // Integer division rounds down: a channel of 200 at alpha 128 gives 25600 / 255 = 100.
            // No channel can end up above its alpha, which premultiplied pixels require.
            const uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            q[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // Tells Cairo the pixels were written behind its back, so it drops anything it had cached of
    // them.
    cairo_surface_mark_dirty(s);
    return s;
}

std::filesystem::path resPath(const std::wstring& name) {
    std::filesystem::path p(name);
    // A rooted path is used as it stands; a relative name is looked up under the resource
    // directory, not the working directory.
    if (p.is_absolute() || p.has_root_directory()) return p;
    return std::filesystem::path(PathConfig::getInstance().dirResW()) / p;
}

// The decoded image of the file; empty without a file, and with an "assert" record when
// the file is empty, unreadable or not an image.
cairo_surface_t* decodeFile(const std::wstring& name, bool* missing) {
    namespace fs = std::filesystem;
    const fs::path path = resPath(name);
    std::error_code ec;
    *missing = !fs::is_regular_file(path, ec);
    // Anything but a regular file, a directory included, counts as missing and is passed over
    // without a record.
    if (*missing) return nullptr;
    const auto size = fs::file_size(path, ec);
    std::vector<char> bytes;
    // A size error, an empty file or one of 64 MiB and more leaves the buffer empty, which ends in
    // the warning below.
    if (!ec && size > 0 && size < (64u << 20)) {
        bytes.resize(size);
        std::ifstream in(path, std::ios::binary);
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) bytes.clear();
    }
    cairo_surface_t* image = nullptr;
    if (!bytes.empty()) {
        // The stream borrows the buffer without copying it (no free function is given), so the
        // bytes must stay in place until decoding is over.
        GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(),
                                                                   static_cast<gssize>(bytes.size()), nullptr);
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
        g_object_unref(stream);
        if (pixbuf) {
            image = surfaceFromPixbuf(pixbuf);
            g_object_unref(pixbuf);
        }
    }
    if (!image) {
        VXLOG_WARN("image {} could not be read", path.string());
        VX_ASSERT_FAIL();
    }
    return image;
}

// One lookup-or-decode under the caller's lock; the entry keeps only a weak pointer.
template <class T, class Make>
std::shared_ptr<T> sharedByName(std::map<std::wstring, std::weak_ptr<T>>& map,
                                const std::wstring& name, Make make) {
    auto it = map.find(name);
    // Locking the weak pointer takes a share at once, so the image cannot die between the check
    // and the return.
    if (it != map.end())
        if (auto live = it->second.lock()) return live;
    bool missing = false;
    cairo_surface_t* image = decodeFile(name, &missing);
    if (missing) return nullptr;
    std::shared_ptr<T> result = image ? make(image) : nullptr;
    // A failed decode stores an expired entry, so the next request tries the file again. A missing
    // file has returned earlier and adds no name.
    map[name] = result;
    return result;
}

}  // namespace

VXGDIMgr& VXGDIMgr::getInstance() {
    static VXGDIMgr mgr;
    return mgr;
}

std::shared_ptr<VXFontRes> VXGDIMgr::getFontRes(const wchar_t* face, int16_t pixelSize,
                                                uint16_t weight) {
    // The key owns a copy of the face name, so the caller's buffer may go afterwards; the face
    // must not be null.
    auto key = std::make_tuple(std::wstring(face), pixelSize, weight);
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) return it->second;
    auto font = std::make_shared<VXFontRes>(face, pixelSize, weight);
    m_fonts.emplace(std::move(key), font);
    return font;
}

std::shared_ptr<VXBitmap> VXGDIMgr::getBitmap(const std::wstring& fileName) {
    std::lock_guard lock(m_lock);
    return sharedByName(m_bitmaps, fileName,
                        [](cairo_surface_t* s) { return std::make_shared<VXBitmap>(s); });
}

std::shared_ptr<VXBitmapMultiState> VXGDIMgr::getBitmapMultiState(const std::wstring& fileName,
                                                                  unsigned states) {
    std::lock_guard lock(m_lock);
    return sharedByName(m_multiState, fileName, [states](cairo_surface_t* s) {
        return std::make_shared<VXBitmapMultiState>(s, states);
    });
}

std::shared_ptr<VXBitmap> VXGDIMgr::getBitmap(HICON icon) {
    if (!icon) return nullptr;
    std::lock_guard lock(m_lock);
    auto it = m_icons.find(icon);
    if (it != m_icons.end())
        if (auto live = it->second.lock()) return live;
    // The handle is the pixbuf itself. It is only read here: no reference is taken or dropped.
    auto* pixbuf = reinterpret_cast<GdkPixbuf*>(icon);
    cairo_surface_t* image = surfaceFromPixbuf(pixbuf);
    std::shared_ptr<VXBitmap> result = image ? std::make_shared<VXBitmap>(image) : nullptr;
    m_icons[icon] = result;
    return result;
}

VXCursorCache& VXCursorCache::getInstance() {
    static VXCursorCache cache;
    return cache;
}

std::shared_ptr<HCURSOR> VXCursorCache::getCursor(int id) {
    {
        // The usual case, a cursor already loaded, needs only the shared lock, so readers do not
        // wait for each other.
        std::shared_lock lock(m_lock);
        auto it = m_cursors.find(id);
        if (it != m_cursors.end()) return it->second;
    }
    std::unique_lock lock(m_lock);
    // Another thread may have filled the slot between the two locks, so it is looked up and tested
    // again.
    auto& slot = m_cursors[id];
    // Named cursors are ids the platform turns into its own cursors when set.
    if (!slot) slot = std::make_shared<HCURSOR>(cursorFromId(id));
    return slot;
}
