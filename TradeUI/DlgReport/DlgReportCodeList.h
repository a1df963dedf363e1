#pragma once
// The instrument list panel (3002, "合约"): one row per instrument of the
// trade front's list that the catalogue holds now, in its order, with the
// instrument's own texts. No sorting, no header menu, no actions and no
// events: showing the panel counts the rows again, and every repaint reads the
// snapshot held at that moment (a newer list may have replaced it). UI thread
// only.

#include <cstdint>
#include <memory>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class TradeCodeInfos;

// The key is the field list itself: the configuration may hold its own list
// under that text; without one, the text is the list.
struct DlgReportCodeList_FieldValues {
    static constexpr const char* kKey = "合约代码,63,150,2|合约代码,64,150,2|市场代码,54,64,2|";
    static constexpr const char* kList = kKey;
};

using DlgReportCodeListGrid = VXHeaderFieldsLoaderT<
    VXGridViewTextT<VXListViewSelImpl<VXHeaderCtrlDataT<VXListViewHover<VXGridViewHeader>, HeaderData>>>,
    DlgReportCodeList_FieldValues>;

class DlgReportCodeList : public DlgReportCodeListGrid, public VXWndMsgGroupHandler {
public:
    static constexpr int kTypeID = 3002;

    DlgReportCodeList();

    int getTypeID() const override { return kTypeID; }
    int32_t getRowCount() override { return m_rows; }
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    void onVisibleChanged(bool shown) override;
    void updateRows() override;

private:
    int32_t m_rows = 0;  // counted at the last updateRows
    std::shared_ptr<const TradeCodeInfos> m_drawn;  // the snapshot of the cell being drawn
    std::wstring m_text;                           // the text of the cell being drawn
};
