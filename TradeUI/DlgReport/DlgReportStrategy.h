#pragma once
// The strategy monitor (2009, "策略监控"): a tool bar of four image buttons
// (pause, run, stop, delete, in this order) over the grid of the group's
// account's grid strategies. The panel hears 4102, 1053 and 1054 from the hub
// while it is visible and its group's events always, and hands each to the
// grid. Its layout keeps the grid's columns under "drs0". UI thread only.

#include <cstdint>

#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "TradeUI/DlgReport/DlgReportStrategyGrid.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/VXUIBase.h"

class DlgReportStrategy_Tools : public VXUIBase {
public:
    static constexpr int32_t kButtons = 4, kSize = 24, kMargin = 8, kStep = 32;

    explicit DlgReportStrategy_Tools(VXButtonView::INotify* notify);
    void onSize() override;
    // 0 pause, 1 run, 2 stop, 3 delete.
    ButtonImageIrregular& button(int32_t i) { return m_buttons[i]; }

private:
    ButtonImageIrregular m_buttons[kButtons];
};

class DlgReportStrategy : public VXUIBaseWndMsgGroup<VXUIBase, kMsgRecount, kMsgSmartOrderAdded, kMsgStrategiesDeleted>,
                          public VXButtonView::INotify {
public:
    static constexpr int kTypeID = 2009;
    static constexpr int32_t kToolHeight = 40;

    DlgReportStrategy();

    int getTypeID() const override { return kTypeID; }
    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;

    DlgReportStrategy_Tools& tools() { return m_tools; }
    DlgReportStrategy_Grid& grid() { return m_grid; }

private:
    DlgReportStrategy_Tools m_tools{this};
    DlgReportStrategy_Grid m_grid{*this};
};
