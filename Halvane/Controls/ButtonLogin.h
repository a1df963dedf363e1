#pragma once
// The login form's main button: a text button that never takes the focus, so
// a click leaves the focus in the field the user was typing in.

#include "VXCtrl/Controls/VXButtonView.h"

class ButtonLogin : public VXButtonText<VXButtonTextView> {
public:
    using VXButtonText::VXButtonText;
    bool acceptsFocus() const override { return false; }
    bool setFocus() override { return false; }
};
