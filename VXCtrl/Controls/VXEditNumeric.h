#pragma once
// Edits for numbers. VXEditNumeric accepts only a decimal number, keeps it within a
// range, formats it with as many decimals as its step has and steps it with Up, Down
// and the wheel. Out-of-range text the user typed stays until the focus leaves, then
// it is pulled to the nearest bound.

#include <cstdint>
#include <limits>

#include "VXCtrl/Controls/VXEdit.h"

// The base of the numeric edits; the name marks edits whose text reads as a number.
class VXEditRightAlign : public VXEdit {
public:
    using VXEdit::VXEdit;
};

class VXEditNumeric : public VXEditRightAlign {
public:
    // More decimals than this are noise in a double.
    static constexpr int32_t kMaxDecimals = 10;

    VXEditNumeric(VXUIBase* parent, VXEdit::INotify* notify);

    // Steps n steps to the nearest multiple of the step; true when the value changed.
    virtual bool inc(int32_t n);
    // Pulls a value into [minimum, maximum]; true when it moved it.
    virtual bool clampValue(double& value);

    // The number the text reads as; empty or unreadable text reads as 0.
    double getValue();
    // An invalid value (NaN, infinite, beyond ±1e18, ±the smallest normal double)
    // empties the text without a notice.
    void setValue(double x);
    // Corrects the text into the range; true when it changed.
    bool checkRange();
    // Stores |step| and derives the decimals from it; 0 and NaN record and use 1.
    void setStep(double step);
    void setValueText(double x);
    void setRange(double minimum, double maximum) {
        m_min = minimum;
        m_max = maximum;
    }
    void setDecimals(int32_t decimals) { m_decimals = decimals; }

    int32_t decimals() const { return m_decimals; }
    double step() const { return m_step; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }

    void onKillFocus() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    bool insertChar(wchar_t ch) override;
    bool isSkipChar(wchar_t ch) override;

protected:
    // Whether ch passes the numeric rules (digits, '-' at the start, one '.').
    bool isNumericChar(wchar_t ch);
    // Writes the value, repaints and notifies.
    void showValue(double x);

private:
    int32_t m_decimals = 0;
    double m_step = 1.0;
    double m_min = std::numeric_limits<double>::lowest();
    double m_max = std::numeric_limits<double>::max();
};
