#pragma once
// A field of the login form: its icon in a square at the left (as wide as the
// frame is high, the icon at 0.618 of the height), the wrapped control in the
// rest, optionally a square kept free at the right (the password field's
// keyboard button), and a one-pixel border.

#include <memory>
#include <string>

#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/VXUIBase.h"

class IconFrame : public VXUIBase {
public:
    IconFrame(const wchar_t* iconFile, bool rightSquare);

    // The control that fills the frame; a child of the frame, not owned by it
    // (members of the form).
    void setControl(VXUIBase* control);
    // The square at the right, or an empty rect without one.
    RECT rightSquare() const;

    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void draw(VXDC& dc, const RECT& clip) override;

private:
    std::shared_ptr<VXBitmap> m_icon;
    VXUIBase* m_control = nullptr;
    bool m_rightSquare;
};
