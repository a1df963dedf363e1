#pragma once
// The parameter forms of the rule dialog: one child view per rule type that
// turns its fields into a rule of the engine and back. Here the form interface
// the dialog calls and the pieces every form is built from (labels, numeric
// spin edits, constant combos, notes) with the one way their texts are read.
//
// Reading is where typed text meets a 32-bit rule field: the text is taken whole
// or refused naming its field (a fraction in a count, more decimals than the
// step has, beyond the range, capped at INT32_MAX), never cut to its leading
// digits nor pulled into the range. A form answers the refusal of its fields
// in checkRule before it builds or changes a rule. UI thread only.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXCtrl/List/VXComboBox.h"
#include "VXCtrl/VXUIBase.h"

class DlgSetOrderRuleStrategyBase;
class RuleSpin;

class DlgSingleOrderRuleStrategyBase : public VXUIBase {
public:
    // What createRule gives: an error text (the input is refused), or a rule;
    // neither means creation failed.
    struct Created {
        std::wstring error;
        OrderRuleRef rule;
    };

    // `dialog` is the dialog whose placeholder a form may ask to recompute; it
    // may be null (a form on its own) and is not owned.
    DlgSingleOrderRuleStrategyBase(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog)
        : VXUIBase(parent), m_dialog(dialog) {}

    virtual uint32_t getType() const = 0;
    virtual Created createRule(const std::wstring& name) = 0;
    // Writes the fields into a rule of the form's class; another class writes
    // an "assert" record and is left alone.
    virtual void modRule(const OrderRuleRef& rule) = 0;
    // The refusal of the fields as they stand, empty when they make a usable
    // rule; createRule answers it, and the dialog asks it before modRule.
    virtual std::wstring checkRule() { return {}; }
    virtual std::wstring getTypeName() = 0;
    virtual void reset() = 0;
    virtual void loadRule(const OrderRuleRef& rule) = 0;

protected:
    float scale() const;
    int32_t px(double units) const { return static_cast<int32_t>(units * scale()); }
    DlgSetOrderRuleStrategyBase* dialog() const { return m_dialog; }
    // Places a child at (x, y) of the form's own coordinates in 96-DPI units
    // from the form's left and top, w × h units; a w of 0 takes its text width.
    void placeAt(VXUIBase& child, int32_t x, int32_t y, int32_t w, int32_t h);
    // A child's own width (its text) in 96-DPI units.
    int32_t unitsWide(VXUIBase& child) const;
    // A labelled row: the label from g to the label column's edge d, the field
    // from d, `fieldWidth` wide, the unit (if any) g right of the field.
    void placeRow(VXUIBase& label, VXUIBase& field, VXUIBase* unit, int32_t d, int32_t y, int32_t fieldWidth,
                  int32_t height);
    // The refusal of the first of `spins` whose text is no value of its field, with
    // the focus put there; empty when every one is.
    static std::wstring refusalOf(std::initializer_list<RuleSpin*> spins);

private:
    DlgSetOrderRuleStrategyBase* m_dialog;  // not owned; outlives the form
};

// A label of the forms: one line, vertically centred, no prefix processing.
using RuleLabel = VXLabelConstTextT<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;

// A hint below a form's fields, in the dimmed text colour.
class RuleNote : public RuleLabel {
public:
    RuleNote(const wchar_t* text, VXUIBase* parent);

private:
    LabelStyle m_noteStyle;
};

// A radio button of a form: a circle left of its text, in the theme's radio style.
class RuleRadio : public VXButtonConstText<VXButtonRadioCircleView> {
public:
    RuleRadio(const wchar_t* text, VXUIBase* parent, VXButtonView::INotify* notify, VXRadioGroup* group);
};

// A numeric spin edit with its step, range, default and the field's name in
// refusals. An empty default (NaN) marks an optional field: its empty text reads
// as 0, "not set".
class RuleSpin : public VXSpinEdit {
public:
    static constexpr double kMaxCount = 2147483647.0;  // INT32_MAX
    // A maximum above INT32_MAX (the largest double, say) reads as INT32_MAX.
    RuleSpin(VXUIBase* parent, double step, double minimum, double maximum, double defaultValue,
             const wchar_t* fieldName = nullptr);

    // The default value; an empty default (NaN) empties the edit.
    void toDefault();
    void clearText() {
        edit().setEmpty();
        edit().repaint();
    }
    // Why the text is no value of the field, naming it; empty when it is one (the
    // empty text of an optional field is one).
    std::wstring refusal();
    // The whole number typed, or none after the box that names the field (the
    // focus goes back to the edit). With `emptyIsNone` an empty text reads 0.
    std::optional<uint32_t> takeCount(bool emptyIsNone);
    // The whole number of a text refusal() passed. A text it refuses breaks the
    // caller's precondition: one record, and the nearest value of the range.
    uint32_t readCount();
    // Seconds as milliseconds, of a text refusal() passed, as readCount.
    uint32_t readMillis();
    void showCount(uint32_t value);
    void showMillis(uint32_t ms);

private:
    void put(double x);
    // The value of a text refusal() passed; the empty text of an optional field
    // reads 0.
    double readChecked();

    double m_default;
};

// A drop-down of constant values, each shown by its text. Starts on its first
// item; a value not in the list writes an "assert" record and leaves no item
// selected.
class RuleCombo : public VXUIBaseFrame<VXComboBox> {
public:
    using Items = std::vector<std::pair<uint8_t, const wchar_t*>>;
    RuleCombo(VXUIBase* parent, Items items);

    void setValue(uint8_t value);
    // The selected value; with none selected, the first item's.
    uint8_t getValue();
    bool hasSelection() { return getSelRow() >= 0; }

    // The pursue and stop-profit/loss price types, and the base prices.
    static Items pursuePriceTypes();
    static Items stopPriceTypes();
    static Items basePrices();

private:
    Items m_items;
};
