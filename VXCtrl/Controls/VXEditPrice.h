#pragma once
// The price edit: a numeric edit with an input mode, entered whenever it takes the
// focus, in which typed digits come in from the right and push the typed run leftwards
// over the old digits while the decimal point keeps its place (3850.0, then 7, 5, 1
// gives 3875.1). Any other editing key, a click, a typed '.' or a typed run as long as
// the text ends the mode.

#include "VXCtrl/Controls/VXEditNumeric.h"

class VXEditPrice : public VXEditNumeric {
public:
    static constexpr double kLimit = 1e18;

    using VXEditNumeric::VXEditNumeric;

    virtual void beginInput();
    void endInput();
    bool inputMode() const { return m_inputMode; }
    int32_t typedCount() const { return m_typedCount; }

    // Whatever the bounds say, a price stays within ±1e18.
    bool clampValue(double& value) override;
    bool setFocus() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onValidChar(wchar_t ch) override;
    bool isSkipChar(wchar_t ch) override;
    void drawText(VXDC& dc, const wchar_t* text, int count, RECT& rect) override;
    void drawSelText(VXDC& dc, const wchar_t* text, int count, RECT& rect) override;
    void onKeyBack() override;
    void onKeyDelete() override;
    void onKeyCut() override;
    void onKeyPaste() override;
    void onKeySelAll() override;
    void onKeyLeft(ModifierStates& mods) override;
    void onKeyRight(ModifierStates& mods) override;
    void onKeyHome(ModifierStates& mods) override;
    void onKeyEnd(ModifierStates& mods) override;

private:
    // Makes room at the right for a typed digit, moving the point to keep the decimals.
    void pushTyped();

    bool m_inputMode = false;
    int32_t m_typedCount = 0;
};
