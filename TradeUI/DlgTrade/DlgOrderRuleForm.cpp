/*
 * Supplies what the rule forms share: placing children in 96-DPI units, and turning typed text
 * into 32-bit counts, milliseconds or list values and back. A form asks refusalOf about its spins
 * first; readCount and readMillis then rely on a text that passed. takeCount checks and reads in
 * one step instead. A NaN default marks an optional field, and toDefault, refusal and readChecked
 * all test for it.
 */
#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Include/VXLog.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

float DlgSingleOrderRuleStrategyBase::scale() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }

// Offsets and given sizes are scaled and cut to whole pixels, while a width taken from the child
// is in pixels already and must not be scaled again. setRect is called only when the rectangle
// differs.
void DlgSingleOrderRuleStrategyBase::placeAt(VXUIBase& child, int32_t x, int32_t y, int32_t w, int32_t h) {
    const RECT r = getRect();
    const int32_t left = r.left + px(x), top = r.top + px(y);
    const int32_t width = w > 0 ? px(w) : child.getSize(0, 0).cx;
    const RECT to{left, top, left + width, top + px(h)};
    if (!(child.getRect() == to)) child.setRect(to);
}

// Stops at the first refused spin, so the message and the focus point at the same field.
std::wstring DlgSingleOrderRuleStrategyBase::refusalOf(std::initializer_list<RuleSpin*> spins) {
    for (RuleSpin* spin : spins) {
        std::wstring why = spin->refusal();
        if (why.empty()) continue;
        if (spin->edit().getWnd()) spin->edit().setFocus();
        return why;
    }
    return {};
}

// Rounded up so the text keeps its room: 31 pixels at scale 1.5 are 20.67, hence 21 units, which
// placeAt turns back into 31 pixels.
int32_t DlgSingleOrderRuleStrategyBase::unitsWide(VXUIBase& child) const {
    return static_cast<int32_t>(std::ceil(child.getSize(0, 0).cx / scale()));
}

// With d = 100 and a field width of 80 the label runs from 8 to 100, the field from 100 to 180,
// and the unit starts at 188.
void DlgSingleOrderRuleStrategyBase::placeRow(VXUIBase& label, VXUIBase& field, VXUIBase* unit, int32_t d,
                                              int32_t y, int32_t fieldWidth, int32_t height) {
    constexpr int32_t g = 8;
    placeAt(label, g, y, d - g, height);
    placeAt(field, d, y, fieldWidth, height);
    if (unit) placeAt(*unit, d + fieldWidth + g, y, unitsWide(*unit), height);
}

RuleNote::RuleNote(const wchar_t* text, VXUIBase* parent) : RuleLabel(text, parent) {
    if (const LabelStyle* s = labelStyle()) {
        // The altered copy lives in a member because setLabelStyle takes a pointer; a local would
        // be gone after the constructor.
        m_noteStyle = *s;
        m_noteStyle.text = s->textDisabled;
        setLabelStyle(&m_noteStyle);
    }
}

RuleRadio::RuleRadio(const wchar_t* text, VXUIBase* parent, VXButtonView::INotify* notify, VXRadioGroup* group)
    : VXButtonConstText<VXButtonRadioCircleView>(text, parent, notify, group) {
    if (VXUITheme* theme = getCurrentTheme()) setButtonStyle(&theme->radio);
}

RuleSpin::RuleSpin(VXUIBase* parent, double step, double minimum, double maximum, double defaultValue,
                   const wchar_t* fieldName)
    : VXSpinEdit(parent, nullptr), m_default(defaultValue) {
    edit().setStep(step);
    edit().setRange(minimum, std::min(maximum, kMaxCount));
    if (fieldName) edit().setFieldName(fieldName);
    toDefault();
}

void RuleSpin::toDefault() {
    if (std::isnan(m_default)) clearText();
    else put(m_default);
}

void RuleSpin::put(double x) {
    // Written whatever the text held: setValue leaves a text that reads as
    // the same number ("", "abc" for 0) as it is.
    edit().clampValue(x);
    edit().setValueText(x);
    edit().repaint();
}

std::wstring RuleSpin::refusal() {
    if (std::isnan(m_default) && edit().getText().empty()) return {};
    return edit().refusal();
}

std::optional<uint32_t> RuleSpin::takeCount(bool emptyIsNone) {
    VXEditNumeric& e = edit();
    if (emptyIsNone && e.getText().empty()) return 0u;
    const std::optional<double> v = e.takeValue();
    if (!v) {
        if (e.getWnd()) e.setFocus();
        return std::nullopt;
    }
    // Negated so that NaN fails as well; converting a double outside the range of uint32_t is
    // undefined.
    if (!(*v >= 0 && *v <= 4294967295.0)) {
        VX_ASSERT_FAIL();
        return std::nullopt;
    }
    return static_cast<uint32_t>(*v);
}

double RuleSpin::readChecked() {
    if (std::isnan(m_default) && edit().getText().empty()) return 0.0;
    if (!refusal().empty()) {
        VX_ASSERT_FAIL();
        double v = edit().getValue();
        edit().clampValue(v);
        return std::max(v, 0.0);
    }
    // Floored at 0 because the callers convert to an unsigned type, where a negative double is
    // undefined.
    return std::max(edit().getValue(), 0.0);
}

uint32_t RuleSpin::readCount() { return static_cast<uint32_t>(readChecked()); }

uint32_t RuleSpin::readMillis() {
    // A step of 0.1 s is not exact in binary: 0.7 s is 699.999… ms.
    return static_cast<uint32_t>(readChecked() * 1000.0 + 1e-6);
}

void RuleSpin::showCount(uint32_t value) { put(static_cast<double>(value)); }
void RuleSpin::showMillis(uint32_t ms) { put(ms / 1000.0); }

RuleCombo::RuleCombo(VXUIBase* parent, Items items) : VXUIBaseFrame<VXComboBox>(parent), m_items(std::move(items)) {
    std::vector<std::wstring> texts;
    for (const auto& item : m_items) texts.emplace_back(item.second);
    // Rows stand in the order of m_items, and setValue and getValue depend on that to match row
    // and value.
    setItems(std::move(texts));
    if (!m_items.empty()) setSelRow(0);
}

void RuleCombo::setValue(uint8_t value) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first == value) {
            setSelRow(static_cast<int32_t>(i));
            return;
        }
    }
    VX_ASSERT_FAIL();
    setSelRow(-1);
}

// An empty list reads 0.
uint8_t RuleCombo::getValue() {
    const int32_t row = getSelRow();
    if (row >= 0 && row < static_cast<int32_t>(m_items.size())) return m_items[static_cast<size_t>(row)].first;
    return m_items.empty() ? 0 : m_items.front().first;
}

RuleCombo::Items RuleCombo::pursuePriceTypes() { return {{2, L"对手价"}, {5, L"最新价"}, {4, L"挂单价"}}; }
RuleCombo::Items RuleCombo::stopPriceTypes() {
    return {{2, L"对手价"}, {5, L"最新价"}, {4, L"挂单价"}, {9, L"停板价"}};
}
RuleCombo::Items RuleCombo::basePrices() { return {{0, L"委托价"}, {1, L"成交价"}}; }
