#pragma once
// A check box in the caption of a grid's check column (over VXGridViewCheckT,
// whose box it copies): ticked while the grid answers isAnyChecked, and a
// click on that caption (a release that ended no resize and no move) hands the
// grid onHeadCheckClicked, which checks or clears every row as it decides.
// The layer keeps no state. UI thread only.

#include <cstdint>

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/WndMsg.h"

template <class B>
class VXHeaderCtrlCheckT : public B {
public:
    using B::B;

    // Whether any row is checked (the caption's box is ticked).
    virtual bool isAnyChecked() = 0;
    // The caption's box was clicked.
    virtual void onHeadCheckClicked() = 0;

    void drawHead(VXDC& dc, int32_t col, const RECT& textRect) override {
        if (!this->isCheckCol(col)) {
            B::drawHead(dc, col, textRect);
            return;
        }
        const ListViewStyle* style = this->listStyle();
        if (!style) return;
        const bool ticked = isAnyChecked();
        dc.drawCheckBox(this->checkBoxRect(textRect), ticked, ticked ? style->accentText : style->text);
    }

    void onHeadMouse(uint32_t code, const RECT& headRect, POINT pt, MouseInfo* info) override {
        const bool click = code == WndMsg::LButtonUp && this->dragState() == B::Moving && !this->moved();
        const int32_t col = click ? this->dragCol() : -1;
        B::onHeadMouse(code, headRect, pt, info);
        if (col < 0 || !this->isCheckCol(col)) return;
        onHeadCheckClicked();
        this->repaint();
    }
};
