// The registration crosses up to the application's panel factory, as every
// panel library's does: the factory's table is filled by the panels' own
// libraries at start.
#include "TradeUI/DlgTrade/DlgTradeThree.h"

#include "Halvane/UIBaseFactory.h"
#include "TradeUI/DlgTrade/DlgTradeArbitrage.h"
#include "TradeUI/DlgTrade/DlgTradeKeyboard.h"
#include "TradeUI/DlgTrade/DlgTransMonth.h"

void registerTradePanels() {
    static const UIBaseCreator kCreators[] = {
        {DlgTradeThree::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTradeThree>(); }},
        {DlgTradeKeyboard::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTradeKeyboard>(); }},
        {DlgTradeArbitrage::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTradeArbitrage>(); }},
        {DlgTransMonth::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTransMonth>(); }},
    };
    registerUIBases(kCreators);
}
