#pragma once
// The futures position panel (2002, "期货持仓"): the positions of the account
// or account group its message group has selected. Of its three grids one is
// shown: the summary or the details of an account (chosen by the two radio
// buttons at the bottom), or the totals of a group. The tool bar beside the
// radio buttons runs the quick actions on the grid shown, at its price type.
// The panel's layout object keeps each grid's under "rpo0" (summary),
// "rpo1" (details) and "rpo2" (group). The option position panel is the same
// strip over grids of its own. UI thread only.

#include <cstdint>

#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "TradeUI/DlgReport/DlgReportPositionPanel.h"
#include "TradeUI/DlgReport/DlgReportTotalPositionGroup.h"

class DlgReportPosition : public DlgReportPositionPanelT<DlgReportPositionSummaryGrid, DlgReportPositionDetailGrid,
                                                          DlgReportTotalPositionGroup> {
public:
    static constexpr int kTypeID = 2002;
    static constexpr int kSummaryList = 1, kDetailList = 4;

    DlgReportPosition();

    int getTypeID() const override { return kTypeID; }
    // The tool bar's market-price rule follows the group's instrument (1045).
    void onUserWndMsg(uint32_t id, const void* payload) override;
};
