/*
 * Maps the type ids of four order panels to functions that create them and hands the table to the
 * panel factory, which can then make a panel from its id.
 */
#include "TradeUI/DlgTrade/TradePanels.h"

#include "TradeUI/DlgTrade/DlgTradeArbitrage.h"
#include "TradeUI/DlgTrade/DlgTradeKeyboard.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "TradeUI/DlgTrade/DlgTransMonth.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"

void registerTradePanels() {
    // Static, so the table outlives the call; the creators capture nothing.
    static const UIBaseCreator kCreators[] = {
        {DlgTradeThree::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTradeThree>(); }},
        {DlgTradeKeyboard::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTradeKeyboard>(); }},
        {DlgTradeArbitrage::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTradeArbitrage>(); }},
        {DlgTransMonth::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgTransMonth>(); }},
    };
    registerUIBases(kCreators);
}
