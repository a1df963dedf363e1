#include "VXCtrl/Controls/VXEditNumeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <system_error>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXApp.h"

namespace {
namespace editnumeric {

// A typed text as a refusal quotes it: cut where it would swamp the box.
// Control characters (a pasted line break) show as '?'.
std::wstring quoted(const std::wstring& text) {
    std::wstring out = text.substr(0, VXEditNumeric::kQuotedChars);
    for (wchar_t& c : out)
        if (c < 0x20 || c == 0x7F) c = L'?';
    return L"“" + out + (text.size() > VXEditNumeric::kQuotedChars ? L"…”" : L"”");
}

// Decimals the text writes after its point, trailing zeros not counted: "2.50" has 1.
int32_t placesOf(const std::wstring& text) {
    const size_t dot = text.find(L'.');
    if (dot == std::wstring::npos) return 0;
    size_t end = text.size();
    while (end > dot + 1 && text[end - 1] == L'0') --end;
    return static_cast<int32_t>(end - dot - 1);
}

bool isBlank(wchar_t ch) { return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n'; }

}  // namespace editnumeric
}  // namespace

VXEditNumeric::VXEditNumeric(VXUIBase* parent, VXEdit::INotify* notify)
    : VXEditRightAlign(parent, notify), m_life(std::make_shared<VXEditNumeric*>(this)) {}

VXEditNumeric::~VXEditNumeric() = default;

std::optional<double> VXEditNumeric::readNumber(std::wstring_view text) {
    size_t digits = 0, dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t ch = text[i];
        if (ch >= L'0' && ch <= L'9') ++digits;
        else if (ch == L'.' && dots == 0) ++dots;
        else if (!(ch == L'-' && i == 0)) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t ch : text) narrow.push_back(static_cast<char>(ch));
    double value = 0;
    const char* end = narrow.data() + narrow.size();
    const auto [ptr, ec] = std::from_chars(narrow.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

double VXEditNumeric::getValue() { return readNumber(getEditText()).value_or(0.0); }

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
        // A sign only where the text starts; a typed one shows also where the
        // minimum forbids it, and is refused when the value is taken.
        if (m_compound && !(m_min < 0)) return false;
        if (!(caret() == 0 || anchor() == 0)) return false;
        if (text.empty() || text[0] != L'-') return true;
        // A second '-' only replaces the first.
        return hasSelection() && selFrom == 0;
    }
    if (ch == L'.') {
        // Dropping the point joins the digits around it ("2.7" would read 27): a
        // whole-number field keeps it too and refuses the fraction when the value is
        // taken. A second point is none of a number's and stays out, so that every
        // text reads as the number it shows.
        if (m_compound && m_decimals <= 0) return false;
        const size_t dot = text.find(L'.');
        return dot == std::wstring::npos ||
               (hasSelection() && static_cast<int32_t>(dot) >= selFrom && static_cast<int32_t>(dot) < selTo);
    }
    return false;
}

bool VXEditNumeric::isSkipChar(wchar_t ch) { return !isNumericChar(ch); }

bool VXEditNumeric::insertChar(wchar_t ch) {
    // A compound field keeps to its decimals; elsewhere a digit beyond them stays in
    // sight and the text is refused when taken, rather than cut short unseen.
    if (m_compound && m_decimals > 0) {
        const std::wstring& text = getEditText();
        const size_t dot = text.find(L'.');
        if (dot != std::wstring::npos && static_cast<int32_t>(dot) < caret() &&
            static_cast<int32_t>(text.size() - dot - 1) >= m_decimals)
            return false;
    }
    return VXEdit::insertChar(ch);
}

void VXEditNumeric::onTextChanged() {
    m_refusalShown.reset();
    VXEditRightAlign::onTextChanged();
}

void VXEditNumeric::onKeyPaste() {
    if (!getWnd()) return;
    std::weak_ptr<VXEditNumeric*> life = m_life;
    VXWnd::requestClipboardText([life](std::wstring text) {
        if (auto edit = life.lock()) (*edit)->pasteNumber(std::move(text));
    });
}

bool VXEditNumeric::pasteNumber(std::wstring text) {
    using editnumeric::isBlank;
    using editnumeric::quoted;
    size_t from = 0, to = text.size();
    while (from < to && isBlank(text[from])) ++from;
    while (to > from && isBlank(text[to - 1])) --to;
    if (from == to) return false;
    const std::wstring piece = text.substr(from, to - from);
    const int32_t selFrom = hasSelection() ? std::min(anchor(), caret()) : caret();
    const int32_t selTo = hasSelection() ? std::max(anchor(), caret()) : caret();
    const std::wstring& old = getEditText();
    const auto cut = [&](int32_t i) { return std::min(static_cast<size_t>(std::max(i, 0)), old.size()); };
    const std::wstring result = old.substr(0, cut(selFrom)) + piece + old.substr(cut(selTo));
    const std::wstring prefix = m_fieldName.empty() ? std::wstring() : m_fieldName + L"：";
    std::wstring why;
    if (!readNumber(piece)) why = prefix + L"粘贴的" + quoted(piece) + L"不是数字";
    else if (piece[0] == L'-' && !(m_min < 0)) why = prefix + L"不能为负数";
    else if (!readNumber(result)) why = prefix + L"粘贴后" + quoted(result) + L"不是数字";
    else if (m_compound && piece.find_first_not_of(L"0123456789") != std::wstring::npos)
        why = prefix + L"粘贴的" + quoted(piece) + L"不是整数";
    if (!why.empty()) {
        showBox(why);
        return false;
    }
    onBeforeEdit();
    if (hasSelection()) _delSelText(getEditText());
    for (wchar_t ch : piece) insertChar(ch);
    scrollToCaret();
    onTextChanged();
    repaint();
    return true;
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
    // The value is written anew in the new decimals; a typed text that is no number,
    // or has more decimals than that, stays as typed (rewriting it would round it).
    const std::wstring& text = getEditText();
    if (const std::optional<double> v = readNumber(text); v && editnumeric::placesOf(text) <= m_decimals) showValue(*v);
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
    if (!isValidNumber(x)) {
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

std::wstring VXEditNumeric::refusal() {
    using editnumeric::quoted;
    const std::wstring& text = getEditText();
    if (text.empty()) return L"请输入" + (m_fieldName.empty() ? std::wstring(L"数值") : m_fieldName);
    const std::wstring prefix = m_fieldName.empty() ? std::wstring() : m_fieldName + L"：";
    const std::optional<double> value = readNumber(text);
    if (!value) return prefix + quoted(text) + L"不是有效的数字";
    const int32_t places = editnumeric::placesOf(text);
    if (m_decimals <= 0 && places > 0) return prefix + L"须为整数，" + quoted(text) + L"不是整数";
    if (places > m_decimals) return prefix + fmt::format(L"最多{}位小数，{}有{}位", m_decimals, quoted(text), places);
    if (text[0] == L'-' && !(m_min < 0)) return prefix + L"不能为负数";
    const auto bound = [&](double b) { return fmt::format(L"{:.{}f}", b, m_decimals); };
    if (*value < m_min) return prefix + L"不能小于" + bound(m_min);
    if (*value > m_max) return prefix + L"不能大于" + bound(m_max);
    // Kinds with bounds of their own (a price's ±1e18).
    double clamped = *value;
    if (clampValue(clamped)) return prefix + quoted(text) + L"超出范围";
    return {};
}

std::optional<double> VXEditNumeric::takeValue() {
    const std::wstring why = refusal();
    if (why.empty()) return readNumber(getEditText());
    m_refusalShown = getEditText();
    showBox(why);
    return std::nullopt;
}

void VXEditNumeric::showBox(const std::wstring& text) {
    // The box takes the window's focus from the edit: that is no focus leaving it.
    const bool was = m_inBox;
    m_inBox = true;
    showErrorEx(this, text.c_str());
    m_inBox = was;
}

void VXEditNumeric::showRefusalOnce(const std::wstring& text) {
    VXWnd* wnd = getWnd();
    // The focus went back to it, or the window lost the focus as a whole (another
    // window, a box): the refusal waits for the value to be taken.
    if (!wnd || wnd->getFocusView() == this) return;
    if (getEditText() != text || m_refusalShown == text || !isVisible() || !isWndVisible() || isDisabled()) return;
    const std::wstring why = refusal();
    if (why.empty()) return;
    m_refusalShown = text;
    showBox(why);
}

bool VXEditNumeric::inc(int32_t n) {
    setAnchor(-1);
    const double cur = getValue();
    // From the grid point the value stands on, or from the neighbour behind it in
    // the stepping direction when it stands between two.
    const double q = cur / m_step;
    double from = std::round(q);
    if (std::fabs(q - from) >= 1e-6) from = n >= 0 ? std::floor(q) : std::ceil(q);
    double v = (from + n) * m_step;
    // Past a bound: the last grid value inside it. A bound off the grid is not
    // shown rounded, and a step never turns back.
    if (v > m_max) v = std::floor(m_max / m_step + 1e-9) * m_step;
    if (v < m_min) v = std::ceil(m_min / m_step - 1e-9) * m_step;
    clampValue(v);  // the bounds a kind adds (a price's ±1e18)
    if (!std::isfinite(v) || (n > 0 && v < cur) || (n < 0 && v > cur)) return false;
    if (std::fabs(v - cur) < 1e-6) return false;
    showValue(v);
    return true;
}

void VXEditNumeric::onKillFocus() {
    VXEditRightAlign::onKillFocus();
    if (m_inBox) {
        // Its own box has the focus: the text stays as it is.
    } else if (m_compound || getEditText().empty()) {
        checkRange();
    } else if (VXAppBase* app = VXAppBase::getApp(); app && !refusal().empty()) {
        // Said once the focus has settled where it went, not from inside the move.
        std::weak_ptr<VXEditNumeric*> life = m_life;
        app->uiThread().post([life, text = getEditText()] {
            if (auto edit = life.lock()) (*edit)->showRefusalOnce(text);
        });
    }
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
