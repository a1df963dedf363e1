#pragma once
// The strategy grid of the strategy monitor: one row per strategy of the
// grid's kind of the account selected in the panel's message group, newest
// first, with a check box per row and a detail image. The rows are ids only;
// each use looks the strategy up again in the account, so a strategy that
// went meanwhile shows empty cells and is skipped by the actions. Ticks are
// by id: they survive repaints and order changes and are dropped on a new
// selection of the group and after a delete. UI thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXCtrl/List/VXGridViewCheckT.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/Render/VXBitmap.h"

class Account;
class RootSmartOrderBase;
class VXWndMsgGroupHandler;

using DlgReportStrategyGridStack = MenuHeaderT<MenuHeaderBaseT<VXGridViewCheckT<DlgReportBase<VXGridViewTextT<
    VXListViewSelImpl<VXListViewHover<VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>,
                                                            FK_ReportStrategyGrid>>>>>>>>;

class DlgReportStrategyBase : public DlgReportStrategyGridStack {
public:
    static constexpr int32_t kColCheck = 8071, kColDetail = 8110;

    // The group is the panel's; it outlives the grid.
    explicit DlgReportStrategyBase(VXWndMsgGroupHandler& group);

    // The strategy kind the grid lists.
    virtual int32_t getStrategyType() const = 0;
    // The ids of the selected account's strategies of the kind; none without an account.
    void reloadStrategyIds();

    int32_t getRowCount() override { return static_cast<int32_t>(m_ids.size()); }
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    int32_t getCheckFieldId() const override { return kColCheck; }
    bool isChecked(int32_t row) override;
    void onCheckClicked(int32_t row) override;
    void onVisibleChanged(bool shown) override;
    // An event the panel hands on.
    void onReportMsg(uint32_t id);

    // The question before run, pause and stop; false when nothing may go on.
    bool checkConfirm();
    void onBtnRun();
    void onBtnPause();
    void onBtnStop();
    void onBtnDelete();

    const std::vector<int32_t>& rowIds() const { return m_ids; }
    const std::set<int32_t>& ticked() const { return m_ticked; }
    int32_t hoverCheckRow() const { return m_hoverCheck; }

    // The live strategy (kind, id) of the account; none when it is not there
    // or was deleted (a deleted root stays listed, released).
    static std::shared_ptr<RootSmartOrderBase> findStrategy(const Account& account, int32_t kind, int32_t id);

    // The image's rectangle in a cell by the column's alignment: 0 centred,
    // 1 at the left edge, 2 at the right, others over the whole width (with
    // an "assert" record); vertically centred.
    static RECT detailImageRect(const RECT& cell, SIZE image, uint8_t align);

protected:
    std::shared_ptr<Account> account();
    std::shared_ptr<RootSmartOrderBase> findStrategy(const Account& account, int32_t id) const;
    // Each ticked strategy, ascending id, to `act`; the group hears 1051 after.
    template <class Act>
    void actOnTicked(Act&& act);

private:
    VXWndMsgGroupHandler& m_group;
    std::vector<int32_t> m_ids;
    std::set<int32_t> m_ticked;
    int32_t m_hoverCheck = -1;
    std::shared_ptr<VXBitmap> m_detail;
    ItemTextColor m_cell;  // the cell being drawn, its strategy kept alive
};

// Grid strategies (kind 101).
class DlgReportStrategy_Grid : public DlgReportStrategyBase {
public:
    static constexpr int32_t kGridStrategy = 101;
    using DlgReportStrategyBase::DlgReportStrategyBase;
    int32_t getStrategyType() const override { return kGridStrategy; }
};
