#pragma once
// What the report grid tests read and press: a cell's text as the grid
// paints it (empty for none) and the context of a mouse press on a row.

#include <cstdint>
#include <string>

#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXListView.h"

namespace reportgrid {

template <class Grid>
std::wstring cellText(Grid& grid, int32_t row, int32_t field) {
    VXCellValue v;
    const wchar_t* t = grid.getCellText(row, field, v);
    return t ? t : L"";
}

inline VXListRowContext mouseRow(int32_t row) {
    VXListRowContext ctx;
    ctx.kind = VXListRowContext::Mouse;
    ctx.row = ctx.dataRow = row;
    return ctx;
}

}  // namespace reportgrid
