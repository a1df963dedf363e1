/*
 * Fills the panel factory with one creator for each report panel class. Registration builds no
 * panel; a creator runs when the factory is asked for its type id.
 */
#include "TradeUI/DlgReport/ReportPanels.h"

#include "TradeUI/DlgReport/DlgReportCodeList.h"
#include "TradeUI/DlgReport/DlgReportCondition.h"
#include "TradeUI/DlgReport/DlgReportExecOrder.h"
#include "TradeUI/DlgReport/DlgReportOrder.h"
#include "TradeUI/DlgReport/DlgReportOrderArbitrage.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"
#include "TradeUI/DlgReport/DlgReportPositionArbitrage.h"
#include "TradeUI/DlgReport/DlgReportPositionOption.h"
#include "TradeUI/DlgReport/DlgReportStrategy.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"

void registerReportPanels() {
    // Each row pairs a class's own kTypeID with a creator for that same class, so a new panel
    // needs a row here before the factory can make it. The table is static and therefore outlives
    // the call, whatever the registry keeps of it. The lambdas capture nothing, and their
    // spelled-out return type gives the different panel classes one common creator signature.
    // Every call returns a newly allocated panel.
    static const UIBaseCreator kCreators[] = {
        {DlgReportCodeList::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgReportCodeList>(); }},
        {DlgReportOrder::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgReportOrder>(); }},
        {DlgReportRevocableOrder::kTypeID, nullptr,
         []() -> VXUIBase* { return new __NewLife<DlgReportRevocableOrder>(); }},
        {DlgReportPosition::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgReportPosition>(); }},
        {DlgReportPositionArbitrage::kTypeID, nullptr,
         []() -> VXUIBase* { return new __NewLife<DlgReportPositionArbitrage>(); }},
        {DlgReportOrderArbitrage::kTypeID, nullptr,
         []() -> VXUIBase* { return new __NewLife<DlgReportOrderArbitrage>(); }},
        {DlgReportStrategy::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgReportStrategy>(); }},
        {DlgReportTrade::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgReportTrade>(); }},
        {DlgReportPositionOption::kTypeID, nullptr,
         []() -> VXUIBase* { return new __NewLife<DlgReportPositionOption>(); }},
        {DlgReportExecOrder::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgReportExecOrder>(); }},
        {DlgReportCondition::kTypeID, nullptr, []() -> VXUIBase* { return new __NewLife<DlgReportCondition>(); }},
        {DlgReportConditionFinished::kTypeID, nullptr,
         []() -> VXUIBase* { return new __NewLife<DlgReportConditionFinished>(); }},
    };
    registerUIBases(kCreators);
}
