#pragma once
// A grid whose cells are texts: the owner answers one text per cell (by row
// and the column's field id) and may colour it; this layer paints it with the
// column's alignment, measures it for the auto-fit of column widths, and
// hands every painted text to getTextContext, the one place a grid draws a
// cell's text. Base is a header data layer (VXHeaderCtrlDataT) answering
// getColFieldID and getColAlign.

#include <cstdint>
#include <vector>

#include "Include/VXLog.h"
#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/Render/VXColor.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXWnd.h"

// What getCellText fills besides the text.
struct VXCellValue {
    static constexpr size_t kChars = 256;
    wchar_t buf[kChars] = {};  // a place for texts the owner formats
    VXColor text;              // the text colour
    VXColor background;        // none: no fill of its own
    bool firstFont = true;     // the style's first (text) font, else its second (numeric)
};

template <class Base>
class VXGridViewTextT : public Base {
public:
    using Base::Base;

    // The cell's text, or null for none; may set the value's colours and font.
    virtual const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) = 0;

    // Draws a cell text in the column's alignment, single line, vertically centred.
    virtual void getTextContext(VXDC& dc, const wchar_t* text, RECT rect, uint8_t align) {
        const UINT h = align == 1 ? DT_LEFT : align == 2 ? DT_RIGHT : DT_CENTER;
        dc.drawTextW(text, -1, &rect, h | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    // Places a cell's text, font and colour already chosen; a grid with a
    // column drawn its own way overrides this.
    virtual void drawCellText(VXDC& dc, const wchar_t* text, const VXGridCellContext& cell) {
        getTextContext(dc, text, cell.contentRect, this->getColAlign(cell.col));
    }

    // The width of the cell's text in the font at 96 DPI (units); 0 for none.
    int32_t getCellTextWidth(int32_t row, int32_t fieldId, const VXFont& font) {
        VXCellValue value;
        const wchar_t* text = getCellText(row, fieldId, value);
        if (!text || !*text) return 0;
        const VXFontRes* res = font.getFont(96);
        return res ? res->getTextSize(text).cx : 0;
    }

    void calcRowContentMaxWidths(VXListRowContext& row, std::vector<int32_t>& widths, const VXFont& font) override {
        const int32_t n = this->getColCount();
        for (int32_t c = 0; c < n; ++c) {
            const int32_t w = getCellTextWidth(row.row, this->getColFieldID(c), font);
            if (static_cast<size_t>(c) < widths.size()) {
                if (w > widths[static_cast<size_t>(c)]) widths[static_cast<size_t>(c)] = w;
            } else {
                VX_ASSERT_FAIL();
                widths.push_back(w);
            }
        }
    }

    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override {
        const ListViewStyle* style = this->listStyle();
        VXCellValue value;
        if (style) value.text = style->text;
        const wchar_t* text = getCellText(row.row, this->getColFieldID(cell.col), value);
        if (!text || !*text) return;
        if (!value.background.isNone()) dc.fillRectA(cell.cellRect, value.background);
        const int dpi = this->getWnd() ? this->getWnd()->getDpiX() : 96;
        const VXFontRes* old = nullptr;
        if (style) old = dc.selectFont((value.firstFont ? style->font : style->numericFont).getFont(dpi));
        const VXColor oldColour = dc.setTextColor(value.text);
        drawCellText(dc, text, cell);
        dc.setTextColor(oldColour);
        if (style) dc.selectFont(old);
    }
};
