/*
 * Paints two blocks of best quotes, one for the held instrument and one for the roll-to
 * instrument, each under its own title. Both keys are reduced to their trade key when set, and
 * painting reads them from there.
 */
#include "TradeUI/DlgTrade/DlgQuote2Code2Price.h"

#include <string>
#include <vector>

#include "VXQuotation/CodeInfo.h"

DlgQuote2Code2Price::~DlgQuote2Code2Price() { VXQuoteHandler::unregAll(); }

void DlgQuote2Code2Price::setSelItemKey(const SelItemKey& item) {
    const CodeKey trade = item.code ? item.code.getTradeCodeKey() : CodeKey();
    // An item that resolves to the same trade key changes nothing, so no repaint is needed.
    if (trade == m_held) return;
    m_held = trade;
    repaint();
}

void DlgQuote2Code2Price::setRollToCode(const CodeKey& key) {
    m_rollTo = key ? key.getTradeCodeKey() : CodeKey();
    // An empty key passes an empty list, so no instrument is named for watching.
    _regQuote(m_rollTo ? std::vector<CodeKey>{m_rollTo} : std::vector<CodeKey>{});
    repaint();
}

SIZE DlgQuote2Code2Price::getSize(int32_t, int32_t) {
    const double w = 16 * digitWidth96(boxStyle().numberFont) + cjkWidth96(boxStyle().labelFont) + 24;
    return SIZE{px(w), px(12 * kRowHeight)};
}

void DlgQuote2Code2Price::onPaint(VXDC& dc, const RECT&) {
    fillBackground(dc);
    const struct {
        const wchar_t* label;
        const CodeKey& key;
    } parts[] = {{L"持仓合约", m_held}, {L"换月合约", m_rollTo}};
    int32_t top = getRect().top;
    for (const auto& p : parts) {
        // The title names the instrument only when the catalogue knows it.
        const TradeCodeKey* tk = p.key && p.key->getCodeInfoBase() ? p.key.asTradeCodeKey() : nullptr;
        const std::wstring title = tk ? std::wstring(p.label) + L": " + tk->getTradeCodeW() : std::wstring(p.label) + L":";
        paintBestRows(dc, top, title, true, p.key, 10);
        // The row height is scaled before multiplying, so the second block starts exactly three
        // whole pixel rows lower.
        top += 3 * px(kRowHeight);
    }
}
