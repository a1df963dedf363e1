#include "TradeUI/DlgReport/DlgReportCodeList.h"

#include "Halvane/Controls/Themes.h"
#include "Halvane/UIBaseFactory.h"
#include "TradeUI/DlgReport/DlgReportCondition.h"
#include "TradeUI/DlgReport/DlgReportOrder.h"
#include "TradeUI/DlgReport/DlgReportForQuote.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"
#include "TradeUI/DlgReport/DlgReportOrderArbitrage.h"
#include "TradeUI/DlgReport/DlgReportPositionArbitrage.h"
#include "TradeUI/DlgReport/DlgReportStrategy.h"
#include "TradeUI/DlgReport/DlgReportTrade.h"
#include "TradeUI/DlgReport/DlgReportPositionOption.h"
#include "TradeUI/DlgReport/DlgReportExecOrder.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXQuotation/CodeInfos.h"

DlgReportCodeList::DlgReportCodeList() : DlgReportCodeListGrid(nullptr, nullptr) {
    applyGridTheme(*this, &MainThemes::gridStyle4);
    // A panel made after the login (a layout restored) shows the list at once.
    updateRows();
}

void DlgReportCodeList::updateRows() {
    const std::shared_ptr<const TradeCodeInfos> snapshot = CodeInfos::getInstance().getTradeCodeInfos();
    m_rows = snapshot ? static_cast<int32_t>(snapshot->codeCount()) : 0;
    DlgReportCodeListGrid::updateRows();
}

const wchar_t* DlgReportCodeList::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    if (row < 0) return nullptr;
    // A list replaced since the count may be shorter: its missing rows stay empty.
    m_drawn = CodeInfos::getInstance().getTradeCodeInfos();
    const CodeInfoPtr info = m_drawn ? m_drawn->getCodeInfo(static_cast<size_t>(row)) : nullptr;
    if (!info) return nullptr;
    uint32_t colour = value.text.toUInt();
    m_text = info->getCellText(fieldId, &colour);
    value.text = VXColor::fromUInt(colour);
    return m_text.c_str();
}

void DlgReportCodeList::onVisibleChanged(bool shown) {
    DlgReportCodeListGrid::onVisibleChanged(shown);
    if (!shown) unregAll();
}

void registerReportPanels() {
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
    };
    registerUIBases(kCreators);
    installForQuoteRecordsOpener();
    registerConditionReportPanels();
}
