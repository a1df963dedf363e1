#pragma once
// Edits for numbers. VXEditNumeric holds the text the user typed and steps it with
// Up, Down and the wheel within a range, formatting with as many decimals as its step
// has. What it holds is taken as typed or refused, never bent: a '.' is kept where it
// was typed (also in a whole-number field, where "2.7" then reads 2.7 and is refused,
// not joined into 27), digits beyond the field's decimals are kept, a paste lands
// whole or not at all, and a text that is not exactly a value of the field (a fraction
// in a whole-number field, more decimals than the step has, a sign where the minimum
// allows none, beyond a bound) is refused with a message naming the field when it is
// taken: by the owner (takeValue) and when the focus leaves, where it stays as typed.
// Only an empty text takes the nearest bound when the focus leaves. A typed text
// holds digits, at most one '.' and a '-' only at its start, so that it reads as
// the number it shows.
//
// The fields of a compound time or date edit follow positional rules of their own
// (setCompoundField): digits only, a separator moves on, and a value out of range is
// pulled to the nearest bound when the focus leaves.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
    // A typed text quoted in a refusal is cut to this many characters.
    static constexpr size_t kQuotedChars = 24;

    VXEditNumeric(VXUIBase* parent, VXEdit::INotify* notify);
    ~VXEditNumeric() override;

    // The number a whole text reads as: an optional leading '-', ASCII digits with at
    // most one '.', at least one digit; none for anything else (blanks, signs inside,
    // exponents, thousands separators, full-width digits) and for numbers beyond a
    // double.
    static std::optional<double> readNumber(std::wstring_view text);

    // Steps n steps to the next multiple of the step in n's direction, never past a
    // bound (a bound off the step's grid is reached, not stepped over), and never
    // against n's direction; true when the value changed.
    virtual bool inc(int32_t n);
    // Pulls a value into [minimum, maximum]; true when it moved it.
    virtual bool clampValue(double& value);

    // The number the whole text reads as; empty text, or text that is not one number,
    // reads as 0.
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

    // The field's name in refusals, for example "数量"; without one the message names
    // no field.
    void setFieldName(std::wstring name) { m_fieldName = std::move(name); }
    const std::wstring& fieldName() const { return m_fieldName; }
    // Why the text is not a value this field takes, naming the field; empty when it
    // is one. The empty text is refused too ("请输入…"): an owner that reads it as
    // "none" asks first.
    std::wstring refusal();
    // The value when the text is one the field takes; otherwise the refusal is shown
    // in an error box over the edit's window and the result is none.
    std::optional<double> takeValue();

    void onKillFocus() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    bool insertChar(wchar_t ch) override;
    bool isSkipChar(wchar_t ch) override;
    void onTextChanged() override;
    // Requests the clipboard; its text arrives in pasteNumber.
    void onKeyPaste() override;
    // A paste lands whole or not at all: blanks and line ends around it are no part
    // of it, and what is left must be one number (a '-' only where the text starts);
    // anything else changes nothing and shows why. True when it landed.
    bool pasteNumber(std::wstring text);

protected:
    // Whether ch passes the character rules.
    bool isNumericChar(wchar_t ch);
    // Writes the value, repaints and notifies.
    void showValue(double x);
    // Fields of a compound time or date edit: digits only (a '-' where the minimum is
    // below 0, a '.' and no more decimals than the field has where it has decimals),
    // and out-of-range text pulled into the range when the focus leaves.
    void setCompoundField(bool compound) { m_compound = compound; }
    bool isCompoundField() const { return m_compound; }

private:
    // The refusal of `text` when it is still the text, the edit still shows in its
    // window and no box said it for this text yet.
    void showRefusalOnce(const std::wstring& text);
    // An error box over the edit's window.
    void showBox(const std::wstring& text);

    int32_t m_decimals = 0;
    double m_step = 1.0;
    double m_min = std::numeric_limits<double>::lowest();
    double m_max = std::numeric_limits<double>::max();
    bool m_compound = false;
    bool m_inBox = false;  // one of its own boxes is open
    std::wstring m_fieldName;
    // The text whose refusal a box showed last: focus leaving after the owner showed
    // it (or twice) shows it once.
    std::optional<std::wstring> m_refusalShown;
    // Clipboard replies and the refusal posted when the focus left arrive later: they
    // act only while this edit lives.
    std::shared_ptr<VXEditNumeric*> m_life;
};
