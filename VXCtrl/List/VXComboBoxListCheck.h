#pragma once
// The drop-down list of the application's combos: rows of one text each,
// 30 units high, at most 10 rows before it scrolls, 65 units wide unless the
// combo is wider; a row may carry a check mark (6 by 11 units) at its left.
// The texts come from the owner's data through getRowText, read at paint
// time, so the list never holds a copy that could go stale.

#include <cstdint>
#include <string>

#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewVert.h"

class VXComboBoxListCheck : public VXListViewHover<VXListViewVert> {
public:
    static constexpr int32_t kRowHeight = 30;   // 96-DPI units
    static constexpr int32_t kMaxShownRows = 10;
    static constexpr int32_t kMinWidth = 65;

    VXComboBoxListCheck(VXUIBase* parent, VXListView::INotify* listener);

    // A row's text; empty for a row that no longer resolves.
    virtual std::wstring getRowText(int32_t row) = 0;
    virtual bool isRowChecked(int32_t) { return false; }
    // The combo's chosen row, highlighted when the list opens; -1 for none.
    virtual int32_t getCurRow() { return -1; }

    // Before the window shows: the chosen row is highlighted; after: it is in view.
    void onBeforeShow();
    void onAfterShow();

    int32_t getRowHeight(int32_t) override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
    // min(rows, 10) rows high (one for an empty list) plus the frame.
    SIZE getSize(int32_t width, int32_t height) override;
    void draw(VXDC& dc, const RECT& clip) override;
};
