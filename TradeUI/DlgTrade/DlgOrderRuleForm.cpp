#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>

#include "Include/VXLog.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

float DlgSingleOrderRuleStrategyBase::scale() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }

void DlgSingleOrderRuleStrategyBase::placeAt(VXUIBase& child, int32_t x, int32_t y, int32_t w, int32_t h) {
    const RECT r = getRect();
    const int32_t left = r.left + px(x), top = r.top + px(y);
    const int32_t width = w > 0 ? px(w) : child.getSize(0, 0).cx;
    const RECT to{left, top, left + width, top + px(h)};
    if (!(child.getRect() == to)) child.setRect(to);
}

int32_t DlgSingleOrderRuleStrategyBase::unitsWide(VXUIBase& child) const {
    return static_cast<int32_t>(std::ceil(child.getSize(0, 0).cx / scale()));
}

void DlgSingleOrderRuleStrategyBase::placeRow(VXUIBase& label, VXUIBase& field, VXUIBase* unit, int32_t d,
                                              int32_t y, int32_t fieldWidth, int32_t height) {
    constexpr int32_t g = 8;
    placeAt(label, g, y, d - g, height);
    placeAt(field, d, y, fieldWidth, height);
    if (unit) placeAt(*unit, d + fieldWidth + g, y, unitsWide(*unit), height);
}

RuleNote::RuleNote(const wchar_t* text, VXUIBase* parent) : RuleLabel(text, parent) {
    if (const LabelStyle* s = labelStyle()) {
        m_noteStyle = *s;
        m_noteStyle.text = s->textDisabled;
        setLabelStyle(&m_noteStyle);
    }
}

RuleRadio::RuleRadio(const wchar_t* text, VXUIBase* parent, VXButtonView::INotify* notify, VXRadioGroup* group)
    : VXButtonConstText<VXButtonRadioCircleView>(text, parent, notify, group) {
    if (VXUITheme* theme = getCurrentTheme()) setButtonStyle(&theme->radio);
}

RuleSpin::RuleSpin(VXUIBase* parent, double step, double minimum, double maximum, double defaultValue)
    : VXSpinEdit(parent, nullptr), m_default(defaultValue) {
    edit().setStep(step);
    edit().setRange(minimum, std::min(maximum, kMaxCount));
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

uint32_t RuleSpin::parseCount(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - L'0');
        if (value > static_cast<uint64_t>(kMaxCount)) return static_cast<uint32_t>(kMaxCount);
    }
    return static_cast<uint32_t>(value);
}

double RuleSpin::parseSeconds(const std::wstring& text) {
    if (text.empty()) return 0.0;
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    return end == text.c_str() || !std::isfinite(v) ? 0.0 : v;
}

uint32_t RuleSpin::readCount() {
    double v = parseCount(edit().getText());
    v = std::max(v, edit().minimum());
    v = std::min(v, edit().maximum());
    return static_cast<uint32_t>(std::max(v, 0.0));
}

uint32_t RuleSpin::readMillis() {
    double v = parseSeconds(edit().getText());
    v = std::max(v, edit().minimum());
    v = std::min(v, edit().maximum());
    // A step of 0.1 s is not exact in binary: 0.7 s is 699.999… ms.
    return static_cast<uint32_t>(std::max(v * 1000.0 + 1e-6, 0.0));
}

void RuleSpin::showCount(uint32_t value) { put(static_cast<double>(value)); }
void RuleSpin::showMillis(uint32_t ms) { put(ms / 1000.0); }

RuleCombo::RuleCombo(VXUIBase* parent, Items items) : VXUIBaseFrame<VXComboBox>(parent), m_items(std::move(items)) {
    std::vector<std::wstring> texts;
    for (const auto& item : m_items) texts.emplace_back(item.second);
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
