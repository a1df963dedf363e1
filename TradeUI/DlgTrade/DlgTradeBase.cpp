/*
 * Holds the state shared by the order panels: the selected item, the narrow flag and the separator
 * positions. An offered item goes through setSelItemKey, where the derived class's canSelectItem
 * decides, and the stored result then drives the quote registration. isTradable judges that stored
 * item, while the layout code supplies the flag and lines that onPaint relies on.
 */
#include "TradeUI/DlgTrade/DlgTradeBase.h"

#include <algorithm>
#include <vector>

#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"

DlgTradeBase::DlgTradeBase(VXUIBase* parent)
    : DlgTradeBaseView(parent), m_style(&MainThemes::getInstance().tradePanel) {}

DlgTradeBase::~DlgTradeBase() { VXQuoteHandler::unregAll(); }

bool DlgTradeBase::isValidItem(const SelItemKey& item) {
    if (item.kind == SelItemKey::KindNone) return false;
    // This kind is identified by its detail id alone, so it can be valid without a code.
    if (item.kind == SelItemKey::KindArbDPos) return item.detailId != 0;
    return static_cast<bool>(item.code);
}

// A refused item still returns true if it cleared a valid one; with nothing valid stored, it
// changes nothing and returns false.
bool DlgTradeBase::setSelItemKey(const SelItemKey& item) {
    if (item == m_item) return false;
    if (canSelectItem(item)) m_item = item;
    else if (isValidItem(m_item)) m_item.clear();
    else return false;
    // The stored item, not the offered one: a refused instrument is not shown,
    // so its quotes are not watched either.
    onSelItemChanged(m_item);
    return true;
}

void DlgTradeBase::onSelItemChanged(const SelItemKey& item) {
    const CodeKey trade = item.code ? item.code.getTradeCodeKey() : CodeKey();
    _regQuote(trade ? std::vector<CodeKey>{trade} : std::vector<CodeKey>{});
}

bool DlgTradeBase::isCodeTradable(const CodeKey& code) {
    const CodeInfoBasePtr info = code ? code->getCodeInfoBase() : nullptr;
    if (!info) return false;
    const int64_t day = TradeDates::getInstance().getCurTradingDay();
    // An expiry of 0 means no limit, and the expiry day itself still counts: with expiry 20, day
    // 20 passes and 21 fails.
    return info->expireDate == 0 || day <= info->expireDate;
}

bool DlgTradeBase::isTradable() {
    if (!isValidItem(m_item) || !isCodeTradable(m_item.code)) return false;
    const SelAccGroup& sel = getGroupSelAccGroup();
    return sel && sel.get()->isLogined();
}

float DlgTradeBase::scale() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }

SIZE DlgTradeBase::getSize(int32_t, int32_t) { return SIZE{px(kWidth), px(kHeight)}; }

bool DlgTradeBase::updateNarrow(int32_t restWidth, int32_t sideBySide) {
    // Both limits are in pixels. With limits 528 and 700, a rest of 699 is narrow and 700 is not.
    const bool narrow = restWidth < std::max(px(kNarrowWidth), sideBySide);
    if (narrow == m_narrow) return false;
    m_narrow = narrow;
    return true;
}

void DlgTradeBase::onPaint(VXDC& dc, const RECT&) {
    const RECT r = getRect();
    if (!m_style->background.isNone()) dc.fillRectA(r, m_style->background);
    if (m_style->line.isNone()) return;
    // Lines come after the fill, which would otherwise cover them; a negative position means no
    // line.
    if (m_boxLine >= 0) dc.drawLine(m_boxLine, r.top, m_boxLine, r.bottom, m_style->line);
    if (m_formLine >= 0) dc.drawLine(m_formLine, r.top, m_formLine, r.bottom, m_style->line);
}
