/*
 * Keeps one row for each saved split or pursue template, with the carried rules that no template
 * matches in rows after them. setRules rebuilds the rows and ticks them, a mouse press flips a
 * tick through toggleRow, onPaint draws the rows, and getRulesChecked collects the ticked ones.
 * Painting and hit testing both derive positions from kCaptionH, kRowH and scale(), so they must
 * change together.
 */
#include "TradeUI/DlgTrade/DlgRuleManagerAux.h"

#include <string>

#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WndMsg.h"

namespace {

// Ids decide only when both are set: 7 and 9 differ even under one name, while 0 and 9 fall
// through to type and name.
bool sameRule(const OrderRuleBase& a, const OrderRuleBase& b) {
    if (a.getID() != 0 && b.getID() != 0) return a.getID() == b.getID();
    // Rules carried by an object are clones with id 0: the name and type name them.
    return a.getType() == b.getType() && a.getName() == b.getName();
}

}  // namespace

DlgRuleManagerAux::DlgRuleManagerAux() { loadTemplates(); }

void DlgRuleManagerAux::loadTemplates() {
    m_rows.clear();
    for (const OrderRuleRef& rule : OrderRules::getInstance().getTypedRules(OrderRules::kSplitPursueRules))
        if (rule) m_rows.push_back(Row{rule, false, false});
}

void DlgRuleManagerAux::setRules(const RulePackage::Rules& rules) {
    loadTemplates();
    for (const OrderRuleRef& rule : rules) {
        if (!rule) continue;
        bool found = false;
        // Skipping current rows keeps two unmatched rules of the same name as two rows instead of
        // folding the second into the first.
        for (Row& row : m_rows)
            if (!row.current && sameRule(*row.rule, *rule)) {
                row.checked = found = true;
                break;
            }
        if (!found) m_rows.push_back(Row{rule, true, true});
    }
    repaint();
}

// A matched rule comes back as its template, not as the object passed to setRules; an unmatched
// one comes back as itself.
RulePackage::Rules DlgRuleManagerAux::getRulesChecked() const {
    RulePackage::Rules out;
    for (const Row& row : m_rows)
        if (row.checked) out.push_back(row.rule);
    return out;
}

void DlgRuleManagerAux::toggleRow(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return;
    m_rows[static_cast<size_t>(row)].checked = !m_rows[static_cast<size_t>(row)].checked;
    repaint();
}

float DlgRuleManagerAux::scale() const { return getWnd() ? getWnd()->getScaleY() : 1.0f; }

void DlgRuleManagerAux::onPaint(VXDC& dc, const RECT&) {
    const VXUITheme* theme = getCurrentTheme();
    if (!theme) return;
    const LabelStyle& style = theme->label;
    const float s = scale();
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const RECT r = getRect();
    dc.frameRect(r, style.border.isNone() ? VXColor{0xE0, 0xE0, 0xE0} : style.border);
    const VXFontRes* old = dc.selectFont(style.font.getFont(dpi));
    const VXColor oldColour = dc.setTextColor(style.text);
    const int pad = static_cast<int>(8 * s);
    RECT caption{r.left + pad, r.top, r.right - pad, r.top + static_cast<int>(kCaptionH * s)};
    dc.drawTextW(kTitle, -1, &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    int top = caption.bottom;
    const int rowH = static_cast<int>(kRowH * s), box = static_cast<int>(kBox * s);
    for (const Row& row : m_rows) {
        // A row that does not fit whole is not drawn.
        if (top + rowH > r.bottom) break;
        // Centres the box in the row: at scale 1 it starts (24 - 12) / 2 = 6 below the row's top.
        const RECT mark{r.left + pad, top + (rowH - box) / 2, r.left + pad + box, top + (rowH - box) / 2 + box};
        dc.frameRect(mark, style.text);
        if (row.checked) {
            const int in = static_cast<int>(3 * s);
            dc.fillRectA(RECT{mark.left + in, mark.top + in, mark.right - in, mark.bottom - in}, style.text);
        }
        std::wstring text = row.rule->getName();
        if (row.current) text += L"(当前)";
        RECT t{mark.right + pad, top, r.right - pad, top + rowH};
        dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        top += rowH;
    }
    dc.setTextColor(oldColour);
    dc.selectFont(old);
}

void DlgRuleManagerAux::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    VXUIBase::onMouse(code, pt, info);
    if (code != WndMsg::LButtonDown) return;
    const float s = scale();
    const int y = pt.y - getRect().top - static_cast<int>(kCaptionH * s);
    const int rowH = static_cast<int>(kRowH * s);
    // A press in the caption gives a negative y, and the division would round -5 / 24 to row 0.
    // Presses below the last row are left to toggleRow's range check.
    if (y < 0 || rowH <= 0) return;
    toggleRow(y / rowH);
}
