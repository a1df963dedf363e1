#pragma once
// The spread order panel (2013, "套利委托"): every spread order of the
// program, newest first, over the button "撤单". The rows are the spread
// registry's; finished orders stay until the registry is cleared at the day
// switch. Selecting a row hands its spread instrument to the message group.
// A cancel always asks, whatever the trade settings say: a spread order
// cancels several legs at once. UI thread only.

#include <cstdint>
#include <memory>

#include "TradeUI/DlgReport/ArbPositionGrids.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/VXUIBase.h"

class ArbSmartOrder;

class GridOrderArbitrage : public ArbReportGrid<FK_ReportOrderArbitrage> {
public:

    // The grid's columns are kept in its panel's own layout object: it
    // answers to the panel's type id there.
    int getTypeID() const override { return 2013; }

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    bool isRowSelected(VXListRowContext& ctx) override;
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    void onRowClicked(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
    void onReportMsg(uint32_t id, const void* payload) override;

    // The kept order after the checks and the question; the legs are
    // cancelled by the registry.
    void cancel(uint32_t logType);

    int32_t keptId() const { return m_keptId; }
    // The order at a row, newest first; empty past the end.
    static std::shared_ptr<ArbSmartOrder> orderAt(int32_t row);

private:
    int32_t m_keptId = 0;
};

class DlgReportOrderArbitrage : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int kTypeID = 2013;

    DlgReportOrderArbitrage();

    int getTypeID() const override { return kTypeID; }
    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;
    // No keys of its own: the grid's columns ("q") beside the type id, both
    // written by the grid.
    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;

    GridOrderArbitrage& grid() { return m_grid; }
    VXButtonView& cancelButton() { return m_cancel; }

private:
    VXButtonConstT<L"撤单", ButtonBorderRadiusView> m_cancel{nullptr, this};
    GridOrderArbitrage m_grid;
};
