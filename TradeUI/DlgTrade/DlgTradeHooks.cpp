/*
 * Keeps one process-wide set of openers and routes the order forms' requests through it. Without
 * an opener, the settings request only logs a warning, while the condition-order request opens its
 * dialog directly.
 */
#include "TradeUI/DlgTrade/DlgTradeHooks.h"

#include "Include/VXLog.h"
#include "TradeUI/DlgTrade/DlgCondition.h"

namespace {
// Built on first use, so an opener can be installed at any point of start-up.
DlgTradeHooks& hooks() {
    static DlgTradeHooks h;
    return h;
}
}  // namespace

// Replaces both openers; one left empty in `h` is cleared.
void DlgTradeHooks::set(DlgTradeHooks h) { hooks() = std::move(h); }

void DlgTradeHooks::setTradeSettings(std::function<void(VXUIBase* view)> opener) {
    hooks().tradeSettings = std::move(opener);
}

void DlgTradeHooks::openTradeSettings(VXUIBase* view) {
    if (!hooks().tradeSettings) {
        VXLOG_WARN("no trade settings dialog is installed");
        return;
    }
    hooks().tradeSettings(view);
}

void DlgTradeHooks::openConditionOrder(VXUIBase* view, const SelAccGroup& selection, const CodeKey& code,
                                       char hedgeFlag, int32_t volume, double price, uint8_t priceType) {
    if (!hooks().conditionOrder) {
        DlgCondition dlg(SelAccGroupKey(selection), code, hedgeFlag, volume, price, priceType);
        dlg.doModal(view);
        return;
    }
    hooks().conditionOrder(view, selection, code, hedgeFlag, volume, price, priceType);
}
