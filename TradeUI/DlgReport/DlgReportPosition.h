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

#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "TradeUI/DlgReport/DlgPosTools.h"
#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "TradeUI/DlgReport/DlgReportTotalPositionGroup.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/VXUIBase.h"

// The strip and switching of a position panel over three grids of its own:
// the summary and details of an account (chosen by the radio buttons at the
// bottom) and the totals of a group. A panel builds its grids, then calls
// attachGrids once. Which grid is shown follows the group's selection (1047).
class DlgReportPositionPanel : public VXUIBase, public VXWndMsgGroupHandler, public VXButtonView::INotify {
public:
    static constexpr int32_t kMargin = 8, kRadioWidth = 80, kRadioHeight = 20;  // 96-DPI units
    static constexpr int32_t kPreferredWidth = 800, kPreferredHeight = 600;
    static constexpr uint32_t kMsgSelCode = 1045, kMsgSelAccGroup = 1047;
    enum class Shown { Summary, Detail, Group };

    DlgReportPositionPanel();
    ~DlgReportPositionPanel() override;

    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;
    void onSize() override;
    void onVisibleChanged(bool shown) override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onButtonClicked(VXButtonView* button) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;

    // Shows that grid in place of the current one.
    void showGrid(Shown target);
    Shown shown() const { return m_shown; }
    // The quick actions of the grid shown.
    DlgReportPositionBase& currentActions() { return actionsOf(m_shown); }
    // Runs a tool-bar action (DlgPosTools::Action) on the grid shown.
    void runAction(int32_t action);

    DlgPosTools& tools() { return m_tools; }
    VXButtonView& summaryButton() { return m_summaryButton; }
    VXButtonView& detailButton() { return m_detailButton; }
    VXRadioGroup& radios() { return m_radios; }

protected:
    // The panel's three grids, each both a view and a set of quick actions.
    virtual VXUIBase& gridOf(Shown which) = 0;
    virtual DlgReportPositionBase& actionsOf(Shown which) = 0;
    // Adds the grids built by the panel and shows the one for the selection.
    void attachGrids();
    // Each grid watches the quotes of the selection's positions.
    virtual void regPositionQuotes() = 0;

private:
    void layoutRadios();
    RECT gridRect();

    VXRadioGroup m_radios;
    VXButtonConstT<L"持仓汇总", VXButtonRadioCircleView> m_summaryButton{nullptr, this, &m_radios};
    VXButtonConstT<L"持仓明细", VXButtonRadioCircleView> m_detailButton{nullptr, this, &m_radios};
    DlgPosTools m_tools{this};
    Shown m_shown = Shown::Summary;
};

class DlgReportPosition : public DlgReportPositionPanel {
public:
    static constexpr int kTypeID = 2002;

    DlgReportPosition();

    int getTypeID() const override { return kTypeID; }
    // The tool bar's market-price rule follows the group's instrument (1045).
    void onUserWndMsg(uint32_t id, const void* payload) override;

    DlgReportPositionSummaryGrid& summaryGrid() { return m_summary; }
    DlgReportPositionDetailGrid& detailGrid() { return m_detail; }
    DlgReportTotalPositionGroup& groupGrid() { return m_group; }

protected:
    VXUIBase& gridOf(Shown which) override;
    DlgReportPositionBase& actionsOf(Shown which) override;
    void regPositionQuotes() override;

private:
    DlgReportPositionSummaryGrid m_summary{1};
    DlgReportPositionDetailGrid m_detail{4};
    DlgReportTotalPositionGroup m_group;
};
