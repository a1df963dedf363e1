#pragma once
// The face of a combo box: the chosen item and a drop-down chevron. Pressing it opens
// the drop-down; the templates over it own the drop-down list and its pop-up window.

#include <cstdint>

#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXUIBase.h"

class VXComboBoxView : public VXUIBase {
public:
    explicit VXComboBoxView(VXUIBase* parent = nullptr);

    // Repaints the face and, when canSelectRow agrees, makes the row the chosen one.
    virtual void selectRow(int32_t row);
    virtual bool canSelectRow(int32_t) { return true; }
    virtual void setSelRow(int32_t) { repaint(); }
    virtual void openDropDown() = 0;
    virtual void closeDropDown() = 0;
    virtual void drawSelItem(VXDC&, const RECT&) {}
    // Draws the chevron at the right; the rect left for the chosen item's text.
    virtual RECT drawDropArrow(VXDC& dc);
    virtual void onFaceClick() { openDropDown(); }
    // The rect the face draws in; the frame wrapper insets it.
    virtual RECT getContentRect() { return getRect(); }

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

    const TextStyle* comboStyle() const { return m_comboStyle; }
    void setComboStyle(const TextStyle* style);

protected:
    float scale() const;

private:
    const TextStyle* m_comboStyle = nullptr;  // in the theme
};
