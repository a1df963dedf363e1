#include "TradeUI/DlgReport/DlgReportCodeList.h"

#include "Halvane/Controls/Themes.h"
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
