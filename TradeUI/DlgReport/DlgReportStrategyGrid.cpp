/*
 * Shows the selected account's strategies of one kind as rows and applies pause, resume, stop and
 * delete to the ticked ones. m_ids maps a row to a strategy id and m_ticked holds the ticked ids;
 * the strategies themselves are looked up afresh in the account for each cell text and action. A
 * new selection, an added or deleted strategy and becoming visible rebuild m_ids. The buttons act
 * after a confirmation and then post a group message, to which the grid answers with a repaint or
 * a reload.
 */
#include "TradeUI/DlgReport/DlgReportStrategyGrid.h"

#include <mutex>
#include <shared_mutex>
#include <string>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "TradeUI/DlgReport/DlgReportStrategyOrder.h"
#include "TradeUI/DlgReport/ReportGridSupport.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WndMsg.h"

namespace {

using AccRoot = RootSmartOrderT<AccSmartOrderBase>;

// Neither finished nor stopped: run, pause and stop may still change it.
bool isOperable(const RootSmartOrderBase& root) {
    // A root without an order node counts as not operable. A paused strategy still counts as
    // operable, so it can be resumed.
    const SmartOrderBase* node = root.getOrder();
    if (!node) return false;
    return !node->isEnd_s() && root.getRootAction() != RootSmartOrderBase::kStopped;
}

}  // namespace

DlgReportStrategyBase::DlgReportStrategyBase(VXWndMsgGroupHandler& group)
    : DlgReportStrategyGridStack(nullptr, nullptr), m_group(group), m_detail(VXBitmap::create(L"BtnDetail.png")) {
    applyGridTheme(*this);
}

std::shared_ptr<Account> DlgReportStrategyBase::account() { return m_group.getAccRef(); }

// A match whose order is missing or already released is reported as not found, the same filter
// reloadStrategyIds puts on the rows. The shared_ptr returned keeps the strategy alive while the
// caller uses it.
std::shared_ptr<RootSmartOrderBase> DlgReportStrategyBase::findStrategy(const Account& acc, int32_t kind,
                                                                        int32_t id) {
    // The account's list is ordered by kind, then descending id: the copy is
    // taken under its lock held shared, the search runs outside it.
    for (const std::shared_ptr<RootSmartOrderBase>& root : acc.copyStrategyOrders())
        if (root && root->getStrategyType() == kind && root->getID() == id)
            return root->getOrder() && !root->getOrder()->isReleased() ? root : nullptr;
    return nullptr;
}

std::shared_ptr<RootSmartOrderBase> DlgReportStrategyBase::findStrategy(const Account& acc, int32_t id) const {
    return findStrategy(acc, getStrategyType(), id);
}

// Fills m_ids only; onVisibleChanged and onReportMsg follow it with updateRows. Without an account
// the list ends empty.
void DlgReportStrategyBase::reloadStrategyIds() {
    m_ids.clear();
    const std::shared_ptr<Account> acc = account();
    if (!acc) return;
    for (const std::shared_ptr<RootSmartOrderBase>& root : acc->copyStrategyOrders()) {
        if (!root || root->getStrategyType() != getStrategyType()) continue;
        const SmartOrderBase* node = root->getOrder();
        if (node && !node->isReleased()) m_ids.push_back(root->getID());
    }
}

const wchar_t* DlgReportStrategyBase::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    m_cell.reset();
    if (fieldId == kColCheck || fieldId == kColDetail) return nullptr;
    const std::shared_ptr<Account> acc = account();
    if (!acc || row < 0 || static_cast<size_t>(row) >= m_ids.size()) return nullptr;
    const std::shared_ptr<RootSmartOrderBase> root = findStrategy(*acc, m_ids[static_cast<size_t>(row)]);
    if (!root) {
        // Gone since the list was read: the next 1054 or 1053 reloads it.
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return rootCellText(root, fieldId, m_cell, value);
}

// For a cell 100 wide and 30 high at the origin and a 16 by 16 image, top is (0 + 30 - 16) / 2 =
// 7, and the left edge is 42 when centred (0), 0 when left-aligned (1) and 84 when right-aligned
// (2). The image is never scaled in these three cases.
RECT DlgReportStrategyBase::detailImageRect(const RECT& cell, SIZE image, uint8_t align) {
    const int32_t top = (cell.top + cell.bottom - image.cy) / 2;
    switch (align) {
    case 0: {
        const int32_t left = (cell.left + cell.right - image.cx) / 2;
        return RECT{left, top, left + image.cx, top + image.cy};
    }
    case 1: return RECT{cell.left, top, cell.left + image.cx, top + image.cy};
    case 2: return RECT{cell.right - image.cx, top, cell.right, top + image.cy};
    default: VX_ASSERT_FAIL(); return RECT{cell.left, top, cell.right, top + image.cy};
    }
}

void DlgReportStrategyBase::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const auto* column = visibleItem(cell.col);
    if (!column) {
        // A cell outside the header's columns: drawn as text all the same.
        VX_ASSERT_FAIL();
        DlgReportStrategyGridStack::drawItem1(dc, row, cell);
        return;
    }
    if (column->id != kColDetail) {
        DlgReportStrategyGridStack::drawItem1(dc, row, cell);
        return;
    }
    if (!m_detail || row.row < 0 || row.row >= getRowCount()) return;
    dc.drawBitmap(m_detail.get(), detailImageRect(cell.cellRect, SIZE{m_detail->getWidth(), m_detail->getHeight()},
                                                  column->align));
}

void DlgReportStrategyBase::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) {
    const bool inRow = row.row >= 0 && row.row < getRowCount();
    const int32_t field = getColFieldID(cell.col);
    if (code == WndMsg::MouseMove) m_hoverCheck = inRow && field == kColCheck ? row.row : -1;
    // The check layer ticks on the release over the box.
    DlgReportStrategyGridStack::onItemMouse(row, cell, code, pt);
    // The row is turned into its id here, so the dialog is tied to the strategy and not to a row
    // that a reload may shift.
    if (code == WndMsg::LButtonDown && inRow && field == kColDetail)
        WndReportStrategyOrder::run(this, m_ids[static_cast<size_t>(row.row)]);
}

bool DlgReportStrategyBase::isChecked(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= m_ids.size()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Ticks are kept by id, so they stay with their strategies when a new one shifts the rows.
    return m_ticked.count(m_ids[static_cast<size_t>(row)]) != 0;
}

void DlgReportStrategyBase::onCheckClicked(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= m_ids.size()) {
        VX_ASSERT_FAIL();
        return;
    }
    const int32_t id = m_ids[static_cast<size_t>(row)];
    if (!m_ticked.erase(id)) m_ticked.insert(id);
}

// The panel hears the hub only while visible, so additions and deletions made while it was hidden
// are picked up here.
void DlgReportStrategyBase::onVisibleChanged(bool shown) {
    DlgReportStrategyGridStack::onVisibleChanged(shown);
    // Without an account the rows stay as they were; the ticks always do.
    if (shown && account()) {
        reloadStrategyIds();
        updateRows();
    }
}

void DlgReportStrategyBase::onReportMsg(uint32_t id) {
    switch (id) {
    case kMsgSelAccChanged:
        m_ids.clear();
        [[fallthrough]];
    case kMsgStrategiesDeleted:
        // Ids of another account or of deleted strategies must not stay ticked, or the next button
        // would try to act on them. An added strategy, below, leaves the ticks alone.
        m_ticked.clear();
        reloadStrategyIds();
        updateRows();
        return;
    case kMsgSmartOrderAdded:
        reloadStrategyIds();
        updateRows();
        return;
    case kMsgOrdersChanged:
    case kMsgRecount: repaint(); return;
    default: return;
    }
}

bool DlgReportStrategyBase::checkConfirm() {
    if (m_ticked.empty()) {
        showError(getWnd(), L"请选择要操作的策略");
        return false;
    }
    bool operable = false;
    if (const std::shared_ptr<Account> acc = account()) {
        for (int32_t id : m_ticked) {
            const std::shared_ptr<RootSmartOrderBase> root = findStrategy(*acc, id);
            if (!root) {
                VX_ASSERT_FAIL();
                continue;
            }
            // One operable strategy is enough, so the loop ends at the first. With three ticked
            // and two of them finished, the question still names three, and actOnTicked goes
            // through all three.
            if ((operable = isOperable(*root))) break;
        }
    }
    if (!operable) {
        showError(getWnd(), L"该策略已完成/已终止不能进行此操作");
        return false;
    }
    const std::wstring question = fmt::format(L"当前已选择 {} 条策略，是否继续操作", m_ticked.size());
    return showConfirm(getWnd(), question.c_str());
}

template <class Act>
void DlgReportStrategyBase::actOnTicked(Act&& act) {
    if (!checkConfirm()) return;
    const std::shared_ptr<Account> acc = account();
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    // Finished and stopped ones get the call too: the engine refuses what it must.
    for (int32_t id : m_ticked) {
        const std::shared_ptr<RootSmartOrderBase> root = findStrategy(*acc, id);
        // dynamic_cast of a null pointer gives null, so one test covers both a strategy that is
        // gone and one of another type; root keeps the object alive during act.
        auto* accRoot = dynamic_cast<AccRoot*>(root.get());
        if (!accRoot) {
            VX_ASSERT_FAIL();
            continue;
        }
        act(*accRoot);
    }
    m_group.postGroupMsg(kMsgOrdersChanged);
}

void DlgReportStrategyBase::onBtnRun() {
    actOnTicked([](AccRoot& root) { root.resume(kLogUserStrategyRun); });
}

void DlgReportStrategyBase::onBtnPause() {
    actOnTicked([](AccRoot& root) { root.pause(); });
}

void DlgReportStrategyBase::onBtnStop() {
    actOnTicked([](AccRoot& root) { root.stop(); });
}

void DlgReportStrategyBase::onBtnDelete() {
    // Does not go through checkConfirm, which refuses when all the ticked strategies are finished
    // or stopped; here those go on to the deletion call.
    if (m_ticked.empty()) {
        showError(getWnd(), L"请选择要操作的策略");
        return;
    }
    const std::wstring question = fmt::format(L"当前已选择 {} 条策略，是否继续操作", m_ticked.size());
    if (!showConfirm(getWnd(), question.c_str())) return;
    const std::shared_ptr<Account> acc = account();
    if (!acc) {
        VX_ASSERT_FAIL();
    } else {
        // A non-null result is the error text: the failure is logged and the loop goes on with the
        // next id.
        for (int32_t id : m_ticked)
            if (const wchar_t* error = acc->delStrategyOrderByID(getStrategyType(), id))
                Logs::getInstance().logError(static_cast<int32_t>(kLogUserStrategyDelete), {}, L"[{}]删除失败 {}", id,
                                             error);
    }
    // Clears the ticks and reloads the rows, here and in every panel of the group.
    m_group.postGroupMsg(kMsgStrategiesDeleted);
}
