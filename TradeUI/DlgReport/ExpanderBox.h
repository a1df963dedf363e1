#pragma once
// The expand box of the group grids' first column: a white square with a grey
// frame, a minus when its row is expanded and a plus when collapsed, 15 units
// square and 8 units inside the cell, centred in the row.

#include <cstdint>

#include "Include/VXBase.h"
#include "Platform/UI/WinTypes.h"

class VXDC;

namespace expander {

inline constexpr int32_t kBoxSize = 15, kBoxLeft = 8;  // 96-DPI units

RECT boxRect(const RECT& cell, float scale);
bool contains(const RECT& box, POINT pt);
void draw(VXDC& dc, const RECT& box, bool expanded);

}  // namespace expander
