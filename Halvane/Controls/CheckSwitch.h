#pragma once
// The on/off switch: a capsule track, green when on and grey when off, with a
// white knob at the end that is on. A click flips it before the owner hears of
// it. The state byte is 0 off, 1 on.

#include <cstdint>

#include "VXCtrl/Controls/VXCheckBoxView.h"

class CheckSwitch : public VXButtonViewCheck<VXButtonView> {
public:
    using VXButtonViewCheck::VXButtonViewCheck;
    uint8_t getState() const { return isChecked() ? 1 : 0; }
    void setState(uint8_t state) { setChecked(state != 0); }
    void onPaint(VXDC& dc, const RECT& clip) override;
};
