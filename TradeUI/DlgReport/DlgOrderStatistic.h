#pragma once
// The modal order statistics "委托统计": one row per instrument of an account
// (or, for a group, of each member) with its order and cancellation counts. An
// account's dialog shows the account's live list; a group's the merged copy
// made when it opened. A row whose account has gone keeps its counts and
// shows empty account cells. UI thread only.

#include <cstdint>
#include <memory>

#include "Halvane/Data/HeaderData.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"

class OrderStatistic;
class OrderStatInfo;
class VXWnd;

using ReportOrderStatisticGrid =
    VXHeaderFieldsLoaderT<VXGridViewTextT<VXListViewHover<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>>>,
                          FK_ReportOrderStatistic>;

class ReportOrderStatistic : public ReportOrderStatisticGrid {
public:
    static constexpr int32_t kFieldOrders = 8060, kFieldCancels = 8061;

    ReportOrderStatistic();
    void setStatistic(std::shared_ptr<OrderStatistic> statistic);
    const std::shared_ptr<OrderStatistic>& statistic() const { return m_statistic; }

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;

private:
    std::shared_ptr<OrderStatInfo> entryAt(int32_t row) const;

    std::shared_ptr<OrderStatistic> m_statistic;
    ItemTextColor m_cell;
};

class DlgOrderStatistic : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int32_t kMargin = 8, kButtonWidth = 80, kButtonHeight = 26;

    DlgOrderStatistic();
    // Shows the statistics of the selection over the parent's window until closed.
    int doModal(const SelAccGroup& selection, VXUIBase* parent);
    // The list the dialog shows: an account's own, a group's merged copy.
    static std::shared_ptr<OrderStatistic> statisticOf(const SelAccGroup& selection);

    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;
    ReportOrderStatistic& grid() { return m_grid; }

private:
    SelAccGroup m_selection;
    ReportOrderStatistic m_grid;
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
};
