#pragma once
// The geometry of the tab strips, as pure functions over tab widths in pixels so the
// window-bound strip classes and the tests share one answer. Tabs touch (no gap) and are
// walked from the first visible tab, starting at the view's left edge.

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/UI/WinTypes.h"

namespace vxtab {

// Sizes in 96-DPI units.
constexpr int32_t kArrowSize = 14;
constexpr int32_t kArrowGap = 8;
constexpr int32_t kCloseRoom = kArrowGap + kArrowSize + kArrowGap;  // 30
constexpr int32_t kArrowsRoom = 2 * (kArrowSize + kArrowGap);       // 44
constexpr int32_t kMoreButton = 28;

// Tab states of the background painter.
enum TabState { kNormal = 0, kCurrent = 2, kHovered = 3 };

// The tab under a point, or -1. A tab whose right edge passes the items rectangle ends
// the walk, so a first tab wider than the area is drawn clipped but never hit.
int hitTest(std::span<const int32_t> widths, int first, int32_t viewLeft, const RECT& items, POINT pt,
            RECT* tabRect = nullptr);

// Arrows are needed with two tabs or more whose widths exceed the strip less the close room.
bool needArrows(int count, int64_t widthSumUnits, double scale, int32_t stripWidth);

// The first visible index that leaves no empty room at the right end while earlier tabs
// would fit in `itemsWidth`.
int adjustFirstVisible(std::span<const int32_t> widths, int first, int32_t itemsWidth);

// The first visible index after the right arrow (before the caller's notify).
int scrollRight(std::span<const int32_t> widths, int first, int32_t itemsWidth);
inline int scrollLeft(int first) { return first > 0 ? first - 1 : 0; }

// The drop slot under x during a drag: forward from the first visible tab; left of the
// view walks back through earlier tabs (0 when none reaches); past the last tab → last.
// -1 with no tabs.
int itemByCache(std::span<const int32_t> cache, int first, int32_t viewLeft, int32_t x);

// State of a tab (index -1: the more button, hovered whenever no tab is).
TabState itemState(int index, int cur, int hover);

// Layout of the drop-down stack, all in units.
struct MoreLayout {
    int shown = 0;          // tabs shown before the more button
    int32_t buttonPos = 0;  // left edge of the more button (sum of shown widths)
    int32_t widestHidden = 0;
    bool hasHidden(int count) const { return shown < count; }
};
MoreLayout layoutMore(std::span<const int32_t> widthsUnits, int32_t viewWidthUnits);

}  // namespace vxtab
