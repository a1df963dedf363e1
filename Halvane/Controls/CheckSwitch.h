#pragma once
// A check box with a state byte (0 off, 1 on), as the login form's check
// boxes use it: its text on one line, left-aligned and vertically centred.

#include <cstdint>

#include "VXCtrl/Controls/VXCheckBoxView.h"

class CheckSwitch : public VXButtonText<VXCheckBoxView> {
public:
    using VXButtonText::VXButtonText;
    uint8_t getState() const { return isChecked() ? 1 : 0; }
    void setState(uint8_t state) { setChecked(state != 0); }
};
