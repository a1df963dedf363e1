/*
 * Works out which tab a point or drag meets, how far a strip may scroll and what fits before a
 * more button, from the numbers passed in and with no state kept between calls. Walks add up
 * widths from a left edge, so widths and edges must share one unit. scrollRight steps one tab on
 * and lets adjustFirstVisible correct the result.
 */
#include "VXCtrl/Tab/TabStripLayout.h"

#include <algorithm>

#include "Include/VXLog.h"

namespace vxtab {

int hitTest(std::span<const int32_t> widths, int first, int32_t viewLeft, const RECT& items, POINT pt,
            RECT* tabRect) {
    if (!ptInRect(items, pt) || first < 0) return -1;
    int32_t left = viewLeft;
    for (int i = first; i < static_cast<int>(widths.size()); ++i) {
        int32_t right = left + widths[i];
        if (right > items.right) return -1;
        // The strict test gives a point on a shared edge to the tab on its right.
        if (right > pt.x) {
            if (tabRect) *tabRect = {left, items.top, right, items.bottom};
            return i;
        }
        left = right;
    }
    return -1;
}

bool needArrows(int count, int64_t widthSumUnits, double scale, int32_t stripWidth) {
    // At scale 1 a 300 pixel strip has a limit of 270: widths of 270 need no arrows, 271 do.
    return count >= 2 && widthSumUnits * scale > stripWidth - kCloseRoom * scale;
}

int adjustFirstVisible(std::span<const int32_t> widths, int first, int32_t itemsWidth) {
    int count = static_cast<int>(widths.size());
    if (count == 0) return 0;
    if (first <= 0) return 0;
    if (first >= count) first = count - 1;
    int64_t sum = 0;
    // Adds widths from `first` until the room is filled, then steps back while a whole earlier tab
    // fits. Four tabs of 100 in 250 with first 3: 100, then 200 at index 2; 300 is too much, so 2.
    for (int i = first; i < count && sum < itemsWidth; ++i) sum += widths[i];
    while (first > 0 && sum + widths[first - 1] <= itemsWidth) sum += widths[--first];
    return first;
}

int scrollRight(std::span<const int32_t> widths, int first, int32_t itemsWidth) {
    if (first + 1 >= static_cast<int>(widths.size())) return first;
    return adjustFirstVisible(widths, first + 1, itemsWidth);
}

int itemByCache(std::span<const int32_t> cache, int first, int32_t viewLeft, int32_t x) {
    if (cache.empty()) return -1;
    int count = static_cast<int>(cache.size());
    if (first < 0 || first >= count) {
        VX_ASSERT_FAIL();
        first = std::clamp(first, 0, count - 1);
    }
    // Hidden tabs lie left of the view, so their left edges are found by subtracting widths from
    // viewLeft.
    if (x < viewLeft) {
        int32_t left = viewLeft;
        for (int i = first - 1; i >= 0; --i) {
            left -= cache[i];
            if (left <= x) return i;
        }
        return 0;
    }
    int32_t right = viewLeft;
    for (int i = first; i < count; ++i) {
        right += cache[i];
        if (right > x) return i;
    }
    return count - 1;
}

TabState itemState(int index, int cur, int hover) {
    // The index test keeps -1 from counting as current when no tab is.
    if (index >= 0 && index == cur) return kCurrent;
    if (index == hover) return kHovered;
    return kNormal;
}

MoreLayout layoutMore(std::span<const int32_t> widthsUnits, int32_t viewWidthUnits) {
    MoreLayout out;
    int count = static_cast<int>(widthsUnits.size());
    int64_t sum = 0;
    while (out.shown < count && sum + widthsUnits[out.shown] <= viewWidthUnits) sum += widthsUnits[out.shown++];
    // Only a cut list needs the button, so its room is taken afterwards. Four widths of 50 in 170:
    // three fit (150), but 178 with the button is too much, so two stay and the button sits at
    // 100.
    if (out.shown < count)
        while (out.shown > 0 && sum + kMoreButton > viewWidthUnits) sum -= widthsUnits[--out.shown];
    out.buttonPos = static_cast<int32_t>(sum);
    for (int i = out.shown; i < count; ++i) out.widestHidden = std::max(out.widestHidden, widthsUnits[i]);
    return out;
}

}  // namespace vxtab
