/*
 * Keeps a combo's texts and chosen row in the drop-down list, where the face reads them too.
 * Setters change the list's state, and both the list rows and the face look the text up by index
 * when they paint. A chosen row of -1 means none, and the index is checked before each lookup.
 */
#include "VXCtrl/List/VXComboBox.h"

#include <algorithm>

#include "VXCtrl/Render/VXDC.h"
#include "Include/VXLog.h"
#include "VXCtrl/Theme/StyleRecords.h"

VXComboDropList::VXComboDropList(VXUIBase* parent, VXListView::INotify* listener)
    : VXListViewHover(parent, listener) {}

void VXComboDropList::setItems(std::vector<std::wstring> items) {
    m_items = std::move(items);
    // The choice is kept by index, not by text: with three new items row 4 becomes -1, while row 1
    // stays chosen even if its text differs.
    if (m_selected >= getRowCount()) m_selected = -1;
    resetRows();
}

int32_t VXComboDropList::getRowHeight(int32_t) {
    const int32_t h = listStyle() ? listStyle()->rowHeight : 24;
    return static_cast<int32_t>(h * scaleY());
}

void VXComboDropList::onBeforeShow() { setHover(m_selected); }

void VXComboDropList::onAfterShow() {
    if (m_selected >= 0) visibleRow(m_selected);
}

SIZE VXComboDropList::getSize(int32_t width, int32_t) {
    // An empty list still gets one row of height and 20 items get eight; the extra 2 leaves room
    // for the frame.
    const int32_t shown = std::clamp<int32_t>(getRowCount(), 1, kMaxShownRows);
    return {width ? width : static_cast<int32_t>(120 * scaleX()), shown * getRowHeight(0) + 2};
}

void VXComboDropList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (ctx.row < 0 || ctx.row >= getRowCount()) return;
    const std::wstring& text = m_items[static_cast<size_t>(ctx.row)];
    // The chosen row in the accent colour, as the face shows it.
    if (const ListViewStyle* s = listStyle(); s && ctx.row == m_selected) dc.setTextColor(s->accentText);
    RECT c = ctx.contentRect;
    c.left += static_cast<int32_t>(4 * scaleX());
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &c, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void VXComboDropList::draw(VXDC& dc, const RECT& clip) {
    // The frame comes last so that the rows cannot paint over it.
    VXListViewHover::draw(dc, clip);
    if (const ListViewStyle* s = listStyle()) dc.frameRect(getRect(), s->border);
}

std::wstring VXComboBox::getSelText() {
    const int32_t row = getSelRow();
    const auto& items = dropList().items();
    return row >= 0 && row < static_cast<int32_t>(items.size()) ? items[static_cast<size_t>(row)] : std::wstring();
}

void VXComboBox::setSelRow(int32_t row) {
    // -1 is valid and clears the choice; anything else out of range asserts and leaves the choice
    // as it was.
    if (row < -1 || row >= dropList().getRowCount()) {
        VX_ASSERT_FAIL();
        return;
    }
    dropList().setSelected(row);
    repaint();
}

void VXComboBox::drawSelItem(VXDC& dc, const RECT& textRect) {
    const std::wstring text = getSelText();
    RECT r = textRect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}
