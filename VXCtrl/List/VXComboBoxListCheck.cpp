/*
 * Sizes and paints a scrolling list whose texts, check marks and current row come from virtual
 * getters. Opening it calls onBeforeShow, which resets the rows and highlights the current one,
 * then onAfterShow, which scrolls to it.
 */
#include "VXCtrl/List/VXComboBoxListCheck.h"

#include <algorithm>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"

VXComboBoxListCheck::VXComboBoxListCheck(VXUIBase* parent, VXListView::INotify* listener)
    : VXListViewHover(parent, listener) {}

int32_t VXComboBoxListCheck::getRowHeight(int32_t) { return static_cast<int32_t>(kRowHeight * scaleY()); }

void VXComboBoxListCheck::onBeforeShow() {
    resetRows();
    setHover(getCurRow());
}

void VXComboBoxListCheck::onAfterShow() {
    const int32_t row = getCurRow();
    // A subclass may answer -1 or a row past the end, so the range is checked before scrolling.
    if (row >= 0 && row < getRowCount()) visibleRow(row);
}

SIZE VXComboBoxListCheck::getSize(int32_t width, int32_t) {
    const int32_t shown = std::clamp<int32_t>(getRowCount(), 1, kMaxShownRows);
    const int32_t minWidth = static_cast<int32_t>(kMinWidth * scaleX()) + 2;
    // At scale 1, three rows give 3 * 30 + 2 = 92 high, and a combo 50 wide still gets a list 67
    // wide.
    return {std::max(width, minWidth), shown * getRowHeight(0) + 2};
}

void VXComboBoxListCheck::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const std::wstring text = getRowText(ctx.row);
    RECT c = ctx.contentRect;
    c.left += static_cast<int32_t>(4 * scaleX());
    const ListViewStyle* style = listStyle();
    if (isRowChecked(ctx.row)) {
        // At scale 1 the mark is 6 + 11 = 17 wide and a gap of 4 follows, so a checked row's text
        // starts 21 further right than an unchecked one's.
        const int32_t w = static_cast<int32_t>(6 * scaleX()), h = static_cast<int32_t>(11 * scaleY());
        const RECT mark{c.left, c.top, c.left + w + h, c.bottom};
        dc.drawLines(static_cast<float>(w), static_cast<float>(h), 45.0, mark, style ? style->accentText : VXColor(),
                     1.5f * scaleX());
        c.left = mark.right + static_cast<int32_t>(4 * scaleX());
    }
    if (text.empty()) return;
    if (style) dc.setTextColor(style->text);
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &c, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void VXComboBoxListCheck::draw(VXDC& dc, const RECT& clip) {
    VXListViewHover::draw(dc, clip);
    if (const ListViewStyle* s = listStyle()) dc.frameRect(getRect(), s->border);
}
