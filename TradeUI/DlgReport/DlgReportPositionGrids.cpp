/*
 * Adds to the position grids what the plain cells lack: trend charts, the main-contract mark, the
 * way into the stop editor, and the texts and states of the right-button menu. The painter runs
 * after the normal cell has been drawn and works on top of it.
 */
#include "TradeUI/DlgReport/DlgReportPositionGrids.h"

#include "Halvane/Controls/PainterEx.h"
#include "Include/VXFunctions.h"
#include "QuoteUI/QuoteUI.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"

void PositionCellPainter::drawExtra(VXDC& dc, VXUIBase& grid, const ListViewStyle* style, int32_t fieldId,
                                    const CodeKey& code, const wchar_t* text, bool firstFont, uint8_t align,
                                    const RECT& cell, const RECT& content) {
    if (fieldId == 8070 || fieldId == 8072) {
        // The inset is in pixels on each side, so a cell 4 wide or less leaves no room and draws
        // nothing.
        const RECT inner{cell.left + kTrendInset, cell.top + kTrendInset, cell.right - kTrendInset,
                         cell.bottom - kTrendInset};
        if (inner.right <= inner.left || inner.bottom <= inner.top) return;
        if (fieldId == 8070) drawMiniTrend(dc, inner, code);
        else drawMiniTrendShort(dc, inner, code);
        return;
    }
    if (!text || !*text || !style) return;
    const CodeInfoPtr info = code ? code.getCodeInfo() : nullptr;
    if (!info) return;
    const CodeKey quoteKey = info->getVXCodeKey();
    // The mark comes from the quote key of the instrument, not from the position's own code; a
    // code without instrument data gets none.
    const VXCodeKey* vx = quoteKey.asVXCodeKey();
    const uint8_t mark = vx ? vx->getMasterType() : 0;
    if (mark != kMarkMain && mark != kMarkSecond) return;
    const int dpi = grid.getWnd() ? grid.getWnd()->getDpiX() : 96;
    const VXFontRes* textFont = (firstFont ? style->font : style->numericFont).getFont(dpi);
    // The text colour is put back so that the mark cannot tint whatever is drawn next.
    const VXColor old = dc.getTextColor();
    drawMaster(dc, text, content, align, style->smallFont.getFont(dpi), mark, textFont);
    dc.setTextColor(old);
}

void DlgReportPositionAcc::onGridViewItemDblClicked(int32_t row, int32_t col, const RECT& cell, POINT pt) {
    DlgGroupReportBaseFunAcc<FK_ReportPosition>::onGridViewItemDblClicked(row, col, cell, pt);
    const int32_t field = col >= 0 ? getColFieldID(col) : 0;
    // A double click outside the cells may give a negative column, which becomes field 0 and stops
    // here.
    if (row < 0 || row >= getRowCount() || (field != kColStopProfit && field != kColStopLoss)) return;
    const LocalPosInfoPtr pos = getRowData(row);
    if (!pos || !stopEditor) return;
    stopEditor(pos, this);
    repaint();
}

// Shows no box of its own: null means no account or no such position, and the caller decides what
// to say.
LocalPosInfoPtr DlgReportPositionAcc::selectedPosition() {
    const std::shared_ptr<Account> acc = getAccRef();
    return acc ? acc->getPosInfo(getGroupSelItemKey().getPosKey()) : nullptr;
}

bool PositionMenu::isItemDisabled(int32_t row) {
    switch (row) {
    case kClose:
    case kReverse:
    case kLock: return !m_row;
    // Variant 0 belongs to the detail grid, which has no stop editor, so the item stays grey even
    // over a row.
    case kStops: return m_variant == 0 || !m_row;
    default: return false;
    }
}

// The longest text has six characters; the seventh width is spare room.
int32_t PositionMenu::getMaxTextWidth(VXFontRes* font) { return font ? 7 * font->getCJKCharSize().cx : 0; }

const wchar_t* PositionMenu::getItemText(int32_t row, wchar_t*, int32_t) {
    switch (row) {
    case kClose: return L"快捷平仓";
    case kReverse: return L"快捷反手";
    case kLock: return L"快捷锁仓";
    case kSeparator: return L"";
    case kStops: return L"设置止损止盈";
    case kExport: return L"导出列表";
    default: VX_ASSERT_FAIL(); return L"";
    }
}

std::string askExportPath(VXWnd* owner) {
    // The length 11 is needed because the filter contains null characters: without it the string
    // would end after "CSV". It counts both closing nulls, so it must change with the text.
    const std::wstring path = showSaveFileDialog(owner, L"", L"", std::wstring(L"CSV\0*.CSV\0\0", 11), 1);
    // An empty result tells exportList to write nothing.
    return path.empty() ? std::string() : to_utf8String(path);
}
