#include "VXCtrl/Controls/VXEditNumeric.h"

#include <cmath>
#include <cwchar>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXLog.h"

VXEditNumeric::VXEditNumeric(VXUIBase* parent, VXEdit::INotify* notify) : VXEditRightAlign(parent, notify) {}

double VXEditNumeric::getValue() {
    const std::wstring& text = getEditText();
    if (text.empty()) return 0.0;
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    return end == text.c_str() || std::isnan(v) ? 0.0 : v;
}

bool VXEditNumeric::clampValue(double& value) {
    if (value > m_max) {
        value = m_max;
        return true;
    }
    if (value < m_min) {
        value = m_min;
        return true;
    }
    return false;
}

bool VXEditNumeric::isNumericChar(wchar_t ch) {
    if (ch >= L'0' && ch <= L'9') return true;
    const std::wstring& text = getEditText();
    const int32_t selFrom = hasSelection() ? std::min(anchor(), caret()) : caret();
    const int32_t selTo = hasSelection() ? std::max(anchor(), caret()) : caret();
    if (ch == L'-') {
        if (!(m_min < 0) || !(caret() == 0 || anchor() == 0)) return false;
        if (text.empty() || text[0] != L'-') return true;
        // A second '-' only replaces the first.
        return hasSelection() && selFrom == 0;
    }
    if (ch == L'.') {
        if (m_decimals <= 0) return false;
        const size_t dot = text.find(L'.');
        return dot == std::wstring::npos ||
               (hasSelection() && static_cast<int32_t>(dot) >= selFrom && static_cast<int32_t>(dot) < selTo);
    }
    return false;
}

bool VXEditNumeric::isSkipChar(wchar_t ch) { return !isNumericChar(ch); }

bool VXEditNumeric::insertChar(wchar_t ch) {
    if (m_decimals > 0) {
        const std::wstring& text = getEditText();
        const size_t dot = text.find(L'.');
        if (dot != std::wstring::npos && static_cast<int32_t>(dot) < caret() &&
            static_cast<int32_t>(text.size() - dot - 1) >= m_decimals)
            return false;
    }
    return VXEdit::insertChar(ch);
}

void VXEditNumeric::setStep(double step) {
    if (step == 0.0 || std::isnan(step) || std::isinf(step)) {
        VX_ASSERT_FAIL();
        step = 1.0;
    }
    // A negative step steps the same way; its size is what counts.
    step = std::fabs(step);
    m_step = step;
    int32_t decimals = 0;
    for (double s = step; s < 1.0 && decimals < kMaxDecimals; s *= 10.0) ++decimals;
    if (decimals == m_decimals) return;
    m_decimals = decimals;
    if (!getEditText().empty()) showValue(getValue());
}

void VXEditNumeric::setValueText(double x) {
    std::wstring text = fmt::format(L"{:.{}f}", x, m_decimals);
    std::wstring& edit = getEditText();
    const bool shorter = text.size() < edit.size();
    edit = std::move(text);
    if (&getShowText() != &edit) getShowText() = edit;
    if (shorter && caret() > static_cast<int32_t>(edit.size())) setCaret(static_cast<int32_t>(edit.size()));
    scrollToCaret();
}

void VXEditNumeric::showValue(double x) {
    setValueText(x);
    repaint();
    onTextChanged();
}

void VXEditNumeric::setValue(double x) {
    constexpr double kNormalMin = std::numeric_limits<double>::min();
    if (std::isnan(x) || std::isinf(x) || x > 1e18 || x < -1e18 || x == kNormalMin || x == -kNormalMin) {
        setEmpty();
        return;
    }
    clampValue(x);
    if (std::fabs(x - getValue()) < 1e-6) return;
    showValue(x);
}

bool VXEditNumeric::checkRange() {
    double v = getValue();
    const double old = v;
    clampValue(v);
    if (v == old) return false;
    showValue(v);
    return true;
}

bool VXEditNumeric::inc(int32_t n) {
    setAnchor(-1);
    const double cur = getValue();
    double v = cur + n * m_step;
    clampValue(v);
    const double q = v / m_step;
    if (std::fabs(q - std::round(q)) >= 1e-6) v = m_step * (n >= 0 ? std::floor(q) : std::ceil(q));
    if (std::fabs(v - cur) < 1e-6) return false;
    showValue(v);
    return true;
}

void VXEditNumeric::onKillFocus() {
    VXEditRightAlign::onKillFocus();
    checkRange();
    setScrollX(0);
}

void VXEditNumeric::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (code == WndMsg::MouseWheel && info) inc(info->value);
    VXEditRightAlign::onMouse(code, pt, info);
}

void VXEditNumeric::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    if (code == WndMsg::KeyDown) {
        if (key == VK_UP) inc(1);
        if (key == VK_DOWN) inc(-1);
    }
    VXEditRightAlign::onKeyboard(code, key, info);
}
