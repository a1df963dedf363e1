#pragma once
// The strip every position panel shares (the radio buttons "持仓汇总" and
// "持仓明细", the position tool bar, the switching between its three grids and
// their layout under "rpo0"-"rpo2"), and the template that holds a panel's
// three grids by their own types. UI thread only.

#include <cstdint>

#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "TradeUI/DlgReport/DlgPosTools.h"
#include "TradeUI/DlgReport/DlgReportPositionBase.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/VXUIBase.h"

// The strip and switching of a position panel over three grids of its own:
// the summary and details of an account (chosen by the radio buttons at the
// bottom) and the totals of a group. The grids are built and attached by
// DlgReportPositionPanelT. Which grid is shown follows the group's selection
// (1047).
class DlgReportPositionPanel : public VXUIBase, public VXWndMsgGroupHandler, public VXButtonView::INotify {
public:
    static constexpr int32_t kMargin = 8, kRadioWidth = 80, kRadioHeight = 20;  // 96-DPI units
    static constexpr int32_t kPreferredWidth = 800, kPreferredHeight = 600;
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
    // Adds the grids and shows the one for the selection; once, after they are built.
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

// A panel over its three grids, held by value: the summary and the details of
// an account (their list kinds given at build) and the totals of a group.
// Close-all works on the summary's list from every grid. The totals are read
// at build: a group selected before the panel opens sends no event that
// would fill them.
template <class Summary, class Detail, class Group>
class DlgReportPositionPanelT : public DlgReportPositionPanel {
public:
    DlgReportPositionPanelT(int summaryList, int detailList) : m_summary(summaryList), m_detail(detailList) {
        for (Shown which : {Shown::Summary, Shown::Detail, Shown::Group}) actionsOf(which).setCloseAllList(summaryList);
        m_group.updateRows();
        attachGrids();
    }

    Summary& summaryGrid() { return m_summary; }
    Detail& detailGrid() { return m_detail; }
    Group& groupGrid() { return m_group; }

protected:
    VXUIBase& gridOf(Shown which) override { return pick<VXUIBase>(which); }
    DlgReportPositionBase& actionsOf(Shown which) override { return pick<DlgReportPositionBase>(which); }
    void regPositionQuotes() override {
        m_summary.regPositionQuotes();
        m_detail.regPositionQuotes();
        m_group.regPositionQuotes();
    }

private:
    // A grid as one of the two faces each grid has.
    template <class Face>
    Face& pick(Shown which) {
        switch (which) {
        case Shown::Detail: return m_detail;
        case Shown::Group: return m_group;
        default: return m_summary;
        }
    }

    Summary m_summary;
    Detail m_detail;
    Group m_group;
};
