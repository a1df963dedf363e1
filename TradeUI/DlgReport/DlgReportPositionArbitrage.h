#pragma once
// The spread position panel (2012, "套利持仓"): the summary grid or the
// detail grid above the round radio buttons "持仓汇总" and "持仓明细". Both
// grids live as long as the panel; only the one shown hears events, and a
// grid shown again reads its rows at once. Which grid is shown is not saved;
// the column layouts are, under "rap0" (summary) and "rap1" (detail). UI
// thread only.

#include <cstdint>

#include "TradeUI/DlgReport/ArbPositionGrids.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/VXUIBase.h"

// The bottom row of the spread panels: controls of 80 x 20 at 8 from the
// left and bottom, each next one 88 further right, and the grid above them
// with a gap of 8 (96-DPI units, scaled by the window).
struct ArbPanelRow {
    static constexpr int32_t kMargin = 8, kWidth = 80, kHeight = 20;
    RECT control(int32_t index) const {
        return RECT{first.left + index * step, first.top, first.right + index * step, first.bottom};
    }
    RECT first{};
    RECT grid{};
    int32_t step = 0;
};
ArbPanelRow arbPanelRow(VXUIBase& panel);

class DlgReportPositionArbitrage : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int kTypeID = 2012;

    DlgReportPositionArbitrage();
    ~DlgReportPositionArbitrage() override;

    int getTypeID() const override { return kTypeID; }
    void onSize() override;
    // The radio buttons: the other grid replaces the shown one.
    void onButtonClicked(VXButtonView* button) override;
    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;

    DlgReportPositionArbitrageSummary& summaryGrid() { return m_summary; }
    DlgReportPositionArbitrageDetail& detailGrid() { return m_detail; }
    VXUIBase& currentGrid() { return *m_current; }
    VXButtonView& summaryButton() { return m_summaryButton; }
    VXButtonView& detailButton() { return m_detailButton; }

private:
    void show(VXUIBase& grid);

    VXRadioGroup m_radio;
    VXButtonConstT<L"持仓汇总", VXButtonRadioCircleView> m_summaryButton{nullptr, this, &m_radio};
    VXButtonConstT<L"持仓明细", VXButtonRadioCircleView> m_detailButton{nullptr, this, &m_radio};
    DlgReportPositionArbitrageSummary m_summary;
    DlgReportPositionArbitrageDetail m_detail;
    VXUIBase* m_current = &m_detail;  // one of the two grids
};
