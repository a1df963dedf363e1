/*
 * Draws a check-list row's text in the list's style, or with the font and colour already in the DC
 * when there is none.
 */
#include "Halvane/Frame/CodeCheckList.h"

#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXWnd.h"

const VXFontRes* drawCodeRowText(VXListView& list, VXDC& dc, std::wstring_view text, const RECT& rect) {
    const VXFontRes* old = nullptr;
    if (const ListViewStyle* style = list.listStyle()) {
        // A list without a window gets its font at 96 DPI.
        old = dc.selectFont(style->font.getFont(list.getWnd() ? static_cast<int>(list.getWnd()->getDpiX()) : 96));
        dc.setTextColor(style->text);
    }
    RECT r = rect;
    dc.drawTextW(text.data(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return old;
}
