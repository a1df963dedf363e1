/*
 * Runs one field of a row of numeric fields. A typed character goes in first and the resulting
 * value decides whether the text is kept, trimmed or restarted. The separator and the Left and
 * Right arrows ask the row for a neighbour to focus, and the base still receives the key.
 */
#include "VXCtrl/Controls/VXEditField.h"

#include <cmath>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "VXCtrl/Theme/VXUITheme.h"

VXEditField::VXEditField(VXUIBase* parent, IRow* row, wchar_t sep)
    : VXEditNumeric(parent, nullptr), m_row(row), m_sep(sep) {
    // Positional digits with the separators moving on: the range corrects them.
    setCompoundField(true);
    setStep(1);
    setRange(0, std::numeric_limits<double>::max());
    if (VXUITheme* theme = getCurrentTheme()) setEditStyle(&theme->numericEdit);
}

bool VXEditField::insertChar(wchar_t ch) {
    VXEdit::insertChar(ch);
    std::wstring& text = getEditText();
    const double v = getValue();
    // Text that does not read as a number also gives 0 here and becomes "0".
    if (std::fabs(v) < 1e-6) {
        text = L"0";
    } else if (v > maximum()) {
        // With a maximum of 59, "05" then 9 gives "059", trimmed below to "59"; a further 3 gives
        // 593, so the field restarts as "3".
        text.assign(1, ch);  // a new entry starts
    } else if (text.size() > 2) {
        text.erase(0, std::min(text.find_first_not_of(L'0'), text.size() - 1));
    }
    if (&getShowText() != &text) getShowText() = text;
    setCaret(static_cast<int32_t>(text.size()));
    updateImePos();
    scrollToCaret();
    return true;
}

void VXEditField::onChar(wchar_t ch) {
    if (ch == m_sep && m_row)
        if (VXEditField* next = m_row->nextField(this)) next->setFocus();
    VXEditNumeric::onChar(ch);
}

void VXEditField::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    if (code == WndMsg::KeyDown && m_row && (key == VK_LEFT || key == VK_RIGHT)) {
        VXEditField* to = key == VK_LEFT ? m_row->prevField(this) : m_row->nextField(this);
        if (to) to->setFocus();
    }
    VXEditNumeric::onKeyboard(code, key, info);
}

void VXEditField::setTwoDigits(int32_t value) {
    std::wstring& text = getEditText();
    // Pads but does not cut: 7 becomes "07", 2024 stays "2024".
    text = fmt::format(L"{:02d}", value);
    if (&getShowText() != &text) getShowText() = text;
}

void layoutRow(const std::vector<VXUIBase*>& views, const RECT& rect, int32_t width, int32_t gap) {
    int32_t x = rect.left;
    for (VXUIBase* v : views) {
        // rect.right plays no part, so views can extend beyond it.
        const int32_t w = width == -1 ? v->getSize(0, rectHeight(rect)).cx : width;
        const RECT r{x, rect.top, x + w, rect.bottom};
        if (v->getRect() != r) v->setRect(r);
        x = r.right + gap;
    }
}
