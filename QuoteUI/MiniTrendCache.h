#pragma once
// The drawn mini trends of quote cells, so a repaint whose trend did not
// change copies the cell's pixels instead of stroking the day's polyline
// again: a grid repaints every cell on each quote batch (4104), and one
// stroke of a day's points costs tens of microseconds where a copy of the
// cell costs about one. An entry keeps the cell's pixels before and after the
// trend was drawn; when the cell holds the same pixels before and the trend
// looks the same, the pixels after are the ones drawing would give, to the
// bit. A stored day series is never changed (writers swap in a copy), so the
// series an entry holds names its points. One entry per instrument, variant
// and size; bounded, emptied whole when full. UI thread only, inside a paint.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXQuotation/CodeKey.h"

class MiniTrendCache {
public:
    // Room for the chart cells of several maximised grids; full, at 144 DPI,
    // about 20 MB of kept pixels.
    static constexpr size_t kMaxPictures = 512;

    // What a picture shows besides its instrument and size.
    struct Look {
        std::shared_ptr<const void> series;  // held, so its address names it
        bool shortVariant = false;
        uint32_t colour = 0, reference = 0;
        bool operator==(const Look&) const = default;
    };

    MiniTrendCache() = default;
    MiniTrendCache(const MiniTrendCache&) = delete;
    MiniTrendCache& operator=(const MiniTrendCache&) = delete;

    // The UI thread's cache, which the quote cells share.
    static MiniTrendCache& ui();

    // Paints the instrument's trend at rect: the kept pixels when the cell
    // holds what it held when they were kept and the look is the same, else
    // `paint(dc, rect)`, keeping the pixels it gives. A cell not wholly inside
    // the clip, or a context not over an image, is painted and not kept.
    template <class Paint>
    void draw(VXDC& dc, const RECT& rect, const CodeKey& instrument, const Look& look, Paint&& paint) {
        Cell cell = cellOf(dc, rect);
        if (!cell.data) {
            paint(dc, rect);
            return;
        }
        Entry& entry = entryOf(instrument, look.shortVariant, cell);
        if (entry.look == look && restore(entry, cell)) return;
        keep(cell, entry.before);
        paint(dc, rect);
        keep(cell, entry.after);
        entry.look = look;
    }

    size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    // The target's pixels under a rect.
    struct Cell {
        cairo_surface_t* surface = nullptr;
        unsigned char* data = nullptr;  // the rect's first pixel; null: not kept
        int stride = 0;
        int32_t left = 0, top = 0, width = 0, height = 0;
    };
    struct Key {
        CodeKey instrument;
        bool shortVariant;
        int32_t width, height;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return CodeKey::Hash()(k.instrument) ^ (static_cast<size_t>(k.width) << 1) ^
                   (static_cast<size_t>(k.height) << 17) ^ static_cast<size_t>(k.shortVariant);
        }
    };
    struct Entry {
        Look look;
        std::vector<uint32_t> before, after;  // rows of the cell's pixels
    };

    static Cell cellOf(VXDC& dc, const RECT& rect);
    Entry& entryOf(const CodeKey& instrument, bool shortVariant, const Cell& cell);
    // The kept pixels after, when the cell holds the kept pixels before.
    static bool restore(const Entry& entry, const Cell& cell);
    static void keep(const Cell& cell, std::vector<uint32_t>& pixels);

    std::unordered_map<Key, Entry, KeyHash> m_entries;
};
