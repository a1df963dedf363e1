#include "VXCtrl/Menu/VXMenuViewBaseT.h"

#include <algorithm>

namespace {
// One axis: [x, x + len], flipped to end at x when it passes the far edge while x lies
// beyond the middle; pushed in past the near edge; cut to the area.
void placeAxis(int32_t x, int32_t len, int32_t lo, int32_t hi, int32_t& from, int32_t& to) {
    from = x;
    to = x + len;
    if (to > hi && x > lo + (hi - lo) / 2) {
        from = x - len;
        to = x;
    }
    if (x < lo) {
        from += lo - x;
        to += lo - x;
    }
    from = std::max(from, lo);
    to = std::min(to, hi);
}
}  // namespace

RECT MenuPlacement::atCursor(POINT cursor, SIZE size, const RECT& area) {
    RECT r{};
    placeAxis(cursor.x, size.cx, area.left, area.right, r.left, r.right);
    placeAxis(cursor.y, size.cy, area.top, area.bottom, r.top, r.bottom);
    return r;
}
