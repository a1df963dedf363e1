#pragma once
// The order panels "所有委托" (2004) and "可撤委托" (2005): the account or
// group order grid of the panel's message group over a row of buttons that
// cancel the selected order, cancel everything, and open the order statistics.
// The panel's layout object keeps the grid pair's under "dro1". UI thread only.

#include <cstdint>

#include "TradeUI/DlgReport/AccGroupOrderGrid.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "TradeUI/DlgReport/OrderGridBase.h"
#include "TradeUI/DlgReport/OrderGridGroup.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/VXUIBase.h"

class DlgReportOrderFrame : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int32_t kMargin = 8, kButtonWidth = 60, kButtonHeight = 20, kStatWidth = 80;

    DlgReportOrderFrame();

    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;

    VXButtonView& cancelButton() { return m_cancel; }
    VXButtonView& cancelAllButton() { return m_cancelAll; }

protected:
    // The grid view below the buttons and what the buttons do to it.
    virtual VXUIBase& gridView() = 0;
    virtual void onCancel() = 0;
    virtual void onCancelAll() = 0;
    // The statistics button, or none.
    virtual VXButtonView* statButton() { return nullptr; }
    virtual void onStatistic() {}

    VXButtonConstT<L"撤单", ButtonBorderRadiusView> m_cancel{nullptr, this};
    VXButtonConstT<L"全撤", ButtonBorderRadiusView> m_cancelAll{nullptr, this};
};

template <class Grid>
class DlgReportOrderBase : public DlgReportOrderFrame {
public:
    DlgReportOrderBase() { addChild(&m_grid); }

    Grid& grid() { return m_grid; }

    void loadLayout(const JObj& obj) override {
        DlgReportOrderFrame::loadLayout(obj);
        m_grid.loadLayout(JObj(obj.get("dro1")));
    }
    void saveLayout(JObjMut& obj) override {
        JObjMut g = obj.addObj("dro1");
        m_grid.saveLayout(g);
        obj.addInt("i", getTypeID());
    }

protected:
    VXUIBase& gridView() override { return m_grid; }
    // The grid answers the two buttons with its own log types.
    void onCancel() override { m_grid.onButtonCancel(); }
    void onCancelAll() override { m_grid.onButtonCancelAll(); }

    Grid m_grid;
};

template <class Grid>
class DlgReportOrderBaseEx : public DlgReportOrderBase<Grid> {
public:
    DlgReportOrderBaseEx() { this->addChild(&m_stat); }
    VXButtonView& statisticButton() { return m_stat; }

protected:
    VXButtonView* statButton() override { return &m_stat; }
    void onStatistic() override;

    VXButtonConstT<L"委托统计", ButtonBorderRadiusView> m_stat{nullptr, this};
};

// Opens the statistics of the message group's selection over the panel.
void openOrderStatistic(VXUIBase& panel, const SelAccGroup& selection);

template <class Grid>
void DlgReportOrderBaseEx<Grid>::onStatistic() {
    openOrderStatistic(*this, this->m_grid.getGroupSelAccGroup());
}

class DlgReportOrder : public DlgReportOrderBaseEx<AccGroupOrderGrid<AccOrderGrid, OrderGridGroup>> {
public:
    static constexpr int kTypeID = 2004;
    int getTypeID() const override { return kTypeID; }
};

class DlgReportRevocableOrder
    : public DlgReportOrderBaseEx<AccGroupOrderGrid<RevocableOrderGrid, RevocableOrderGridGroup>> {
public:
    static constexpr int kTypeID = 2005;
    int getTypeID() const override { return kTypeID; }
};
