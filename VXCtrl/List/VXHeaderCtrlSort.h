#pragma once
// Clickable captions with a sort mark, over a grid whose header data layer
// answers getColFieldID. A click (a release that ended no resize and no move)
// on another caption sorts that column descending; on the sort column
// descending turns ascending and ascending turns sorting off. The sort column
// is kept by field id, so a moved column keeps its mark. This layer holds the
// state only; the grid's sort layer (VXGridViewSort) orders the rows when
// onSortChanged tells it. Sort state is never stored. UI thread only.

#include <algorithm>
#include <cstdint>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/WndMsg.h"

enum VXSortDir : int32_t { kSortNone = 0, kSortAsc = 1, kSortDesc = 2 };

template <class B>
class VXHeaderCtrlSort : public B {
public:
    static constexpr int32_t kMarkUnits = 16;  // the mark's area at the caption's right end
    static constexpr int32_t kMarkGap = 4;     // between the caption text and that area

    using B::B;

    int32_t getSortFieldId() const { return m_sortId; }
    int32_t getSortDir() const { return m_sortDir; }
    // The sort column's position among the visible columns; -1 when none.
    int32_t getSortCol() {
        if (m_sortDir == kSortNone) return -1;
        for (int32_t c = 0, n = this->getColCount(); c < n; ++c)
            if (this->getColFieldID(c) == m_sortId) return c;
        return -1;
    }
    // Sets column col (a visible position, -1 for none) and a direction, and
    // has the rows ordered again.
    void setSort(int32_t col, int32_t dir) {
        const int32_t id = col >= 0 ? this->getColFieldID(col) : 0;
        if (col < 0 || id == 0 || dir == kSortNone) {
            m_sortId = 0;
            m_sortDir = kSortNone;
        } else {
            m_sortId = id;
            m_sortDir = dir;
        }
        onSortChanged();
    }
    // The sort layer above orders the rows; alone, the header only repaints.
    virtual void onSortChanged() { this->repaint(); }

    void onHeadMouse(uint32_t code, const RECT& headRect, POINT pt, MouseInfo* info) override {
        // A press that neither resized nor moved a column is a click on its caption.
        const bool click = code == WndMsg::LButtonUp && this->dragState() == B::Moving && !this->moved();
        const int32_t col = click ? this->dragCol() : -1;
        B::onHeadMouse(code, headRect, pt, info);
        if (col >= 0) onCaptionClicked(col);
    }

    void onCaptionClicked(int32_t col) {
        const int32_t id = this->getColFieldID(col);
        if (id != m_sortId || m_sortDir == kSortNone) setSort(col, kSortDesc);
        else if (m_sortDir == kSortDesc) setSort(col, kSortAsc);
        else setSort(-1, kSortNone);
    }

    // The sort column's text ends before the mark's area.
    RECT getItemTextRect(VXDC& dc, int32_t col, const RECT& captionRect, bool mirrored) override {
        RECT r = B::getItemTextRect(dc, col, captionRect, mirrored);
        if (m_sortDir != kSortNone && this->getColFieldID(col) == m_sortId)
            r.right = std::max(r.left, r.right - static_cast<int32_t>((kMarkUnits + kMarkGap) * this->headScale()));
        return r;
    }
    void drawHead(VXDC& dc, int32_t col, const RECT& textRect) override {
        B::drawHead(dc, col, textRect);
        if (m_sortDir == kSortNone || this->getColFieldID(col) != m_sortId) return;
        const float s = this->headScale();
        const int32_t side = static_cast<int32_t>(8 * s);
        const int32_t left = textRect.right + static_cast<int32_t>((kMarkGap + (kMarkUnits - 8) / 2) * s);
        const int32_t top = textRect.top + (textRect.bottom - textRect.top - side) / 2;
        const RECT mark{left, top, left + side, top + side};
        const VXColor colour = dc.getTextColor();  // the caption's own colour
        // Up for ascending, down for descending.
        if (m_sortDir == kSortAsc) dc.drawArrowA(mark, colour);
        else dc.drawArrowB(mark, colour);
    }

private:
    int32_t m_sortId = 0;
    int32_t m_sortDir = kSortNone;
};
