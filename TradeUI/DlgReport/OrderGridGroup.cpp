/*
 * Shows a group's orders as a two-level list and cancels them on request. Drawing, mouse handling
 * and selection turn a display row into an order through rowItem, which asks the selected group's
 * order list again on each call and passes it the expanded ids. The expanded set and the selection
 * hold ids rather than row numbers, because row numbers shift whenever orders arrive or a group
 * row opens. Cancelling works from the stored selection key, so a row has to be selected before
 * doCancel can act on it.
 */
#include "TradeUI/DlgReport/OrderGridGroup.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "TradeUI/DlgReport/ExpanderBox.h"
#include "TradeUI/DlgReport/OrderGridBase.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"

// A member row whose exchange order was not found keeps orderId 0. The key built from it then
// counts as empty, so such a row can be shown but neither highlighted nor cancelled.
GroupOrderRowItem GroupOrderRowItem::from(const GroupOrders::RowItem& item) {
    GroupOrderRowItem out;
    out.order = item.order;
    out.isMember = item.member != nullptr;
    if (item.member) out.memberAccount = item.member->getAccRef();
    out.memberOrder = item.memberOrder;
    if (item.memberOrder) out.orderId = item.memberOrder->orderKey;
    // A member row whose exchange order its account does not know.
    else if (item.member) VX_ASSERT_FAIL();
    return out;
}

GroupOrderRowItem OrderGridGroup::getGroupRowItem(const AccGroup& group, int32_t row,
                                                  const std::set<int32_t>& expanded) {
    // The test has to come before the cast, since -1 would become a huge size_t. Row -1 does
    // arrive here: m_drawRow holds it outside drawItem1, and the empty item is the answer.
    if (row < 0) return {};
    return GroupOrderRowItem::from(group.groupOrders().getRowItem(static_cast<size_t>(row), expanded));
}

// Differs from the full grid in the list it indexes. It must number rows the way getRowCount
// counts them when revocableOnly is true, or rows and count drift apart.
GroupOrderRowItem RevocableOrderGridGroup::getGroupRowItem(const AccGroup& group, int32_t row,
                                                           const std::set<int32_t>& expanded) {
    if (row < 0) return {};
    return GroupOrderRowItem::from(group.groupOrders().getRevocableRowItem(static_cast<size_t>(row), expanded));
}

OrderGridGroupBase::OrderGridGroupBase() : OrderGridGroupStack(nullptr, nullptr) {
    applyGridTheme(*this);
}

std::shared_ptr<AccGroup> OrderGridGroupBase::selectedGroup() {
    const SelAccGroup& selection = getGroupSelAccGroup();
    std::shared_ptr<AccGroup> group = selection ? selection.get()->toAccGroup() : nullptr;
    if (!group) VX_ASSERT_FAIL();
    return group;
}

GroupOrderRowItem OrderGridGroupBase::rowItem(int32_t row) {
    const std::shared_ptr<AccGroup> group = selectedGroup();
    return group ? getGroupRowItem(*group, row, m_expanded) : GroupOrderRowItem{};
}

int32_t OrderGridGroupBase::getRowCount() {
    // The group is looked up here directly because selectedGroup asserts when the selection is no
    // group, which is an ordinary state for a row count.
    const SelAccGroup& selection = getGroupSelAccGroup();
    const std::shared_ptr<AccGroup> group = selection ? selection.get()->toAccGroup() : nullptr;
    // Not a group: the grid is hidden, or about to be when the group's new
    // selection reached it before its pair swapped the grids.
    if (!group) return 0;
    const bool live = revocableOnly();
    const std::vector<GroupSmartOrderRef> orders =
        live ? group->groupOrders().getRevocableOrders() : group->groupOrders().getOrders();
    size_t n = 0;
    for (const GroupSmartOrderRef& order : orders) {
        if (!order) continue;
        ++n;
        // An expanded order adds its member rows to its own. Three orders with the second expanded
        // over two member orders give 3 + 2 = 5 rows. Expanded ids that are no longer in the list
        // add nothing, as the loop runs over the orders and not over the set.
        if (m_expanded.count(order->getID()))
            n += live ? order->getAccRevocableOrderCount() : order->getAccOrderCount();
    }
    return static_cast<int32_t>(n);
}

// Asks the row's own source first: the owning group for its id and name, the group order for its
// other columns, or the member's account or order. Whatever stays unanswered goes to the
// instrument record.
const wchar_t* OrderGridGroupBase::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    const GroupOrderRowItem item = rowItem(row);
    if (!item.order) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    m_cell.reset();
    // The caller's colour is the starting value, so a column that sets no colour keeps it when it
    // is handed back below.
    m_cell.color = value.text.toUInt();
    // A cell may carry a value without text. That also counts as an answer and keeps the
    // instrument record from replacing it.
    auto answered = [this](const wchar_t* t) { return (t && *t) || !m_cell.value.isEmpty(); };
    const wchar_t* text = nullptr;
    if (!item.isMember) {
        const std::shared_ptr<AccGroup> owner = item.order->getAccGroupRef();
        if (owner && (fieldId == AccAndGroupBase::kFieldID || fieldId == AccAndGroupBase::kFieldShowName)) {
            text = m_cell.set(owner->getMoneyValue(fieldId, false));
        } else {
            // The order's text is read with its root lock held shared; the block ends the lock
            // before the instrument lookup.
            std::shared_lock lock(item.order->rootLock());
            text = item.order->getText(fieldId, m_cell);
        }
    } else if (fieldId == AccAndGroupBase::kFieldShowName) {
        if (item.memberAccount) text = m_cell.set(FieldValue::ofOwnedWText(item.memberAccount->getShowName()));
        // A missing account name gives a blank cell at once, so it reaches neither the instrument
        // lookup nor the assert.
        if (!text) return L"";
    } else if (item.memberOrder) {
        text = item.memberOrder->getText(fieldId, m_cell);
    }
    if (!answered(text)) {
        // Member rows carry their group order too, so both kinds of row take the instrument from
        // the same place.
        const CodeKey code = item.order->getTradeCodeKey();
        if (const CodeInfoPtr info = code ? code.getCodeInfo() : nullptr) text = m_cell.set(info->getValue(fieldId));
    }
    if (!answered(text)) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    value.text = VXColor::fromUInt(m_cell.color);
    value.firstFont = m_cell.valueClass != FieldValue::NumberLike;
    return text;
}

void OrderGridGroupBase::drawCellText(VXDC& dc, const wchar_t* text, const VXGridCellContext& cell) {
    if (cell.col != 0) {
        OrderGridGroupStack::drawCellText(dc, text, cell);
        return;
    }
    // The first column leaves room for the box (group rows) or indents under it (member rows).
    VXGridCellContext indented = cell;
    // The row comes from m_drawRow, which drawItem1 sets around the base class's drawing.
    const GroupOrderRowItem item = rowItem(m_drawRow);
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    // Measured from the cell's edge, not from its content rectangle. At a scale of 1.5 a member
    // row's text starts 66 * 1.5 = 99 pixels in, and a group row's 35 * 1.5 = 52 after truncation.
    indented.contentRect.left = cell.cellRect.left + static_cast<int32_t>((item.isMember ? kMemberIndent : kGroupIndent) * s);
    OrderGridGroupStack::drawCellText(dc, text, indented);
}

void OrderGridGroupBase::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    m_drawRow = row.row;
    OrderGridGroupStack::drawItem1(dc, row, cell);
    m_drawRow = -1;
}

// Used by both the drawing and the hit test, so the area that reacts to a click is the box on
// screen.
RECT OrderGridGroupBase::expandBoxRect(const RECT& cell) const {
    return expander::boxRect(cell, getWnd() ? getWnd()->getScaleX() : 1.0f);
}

void OrderGridGroupBase::drawItem0(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    // The base draws first, so the box lies on top of the cell.
    OrderGridGroupStack::drawItem0(dc, row, cell);
    if (cell.col != 0) return;
    const GroupOrderRowItem item = rowItem(row.row);
    if (!item.order || item.isMember) return;
    expander::draw(dc, expandBoxRect(cell.cellRect), m_expanded.count(item.order->getID()) != 0);
}

void OrderGridGroupBase::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) {
    OrderGridGroupStack::onItemMouse(row, cell, code, pt);
    if (code != WndMsg::LButtonDown || cell.col != 0 || row.row < 0) return;
    if (!expander::contains(expandBoxRect(cell.cellRect), pt)) return;
    const GroupOrderRowItem item = rowItem(row.row);
    if (item.order && !item.isMember) toggle(item.order->getID());
}

void OrderGridGroupBase::calcRowContentMaxWidths(VXListRowContext& row, std::vector<int32_t>& widths,
                                                 const VXFont& font) {
    OrderGridGroupStack::calcRowContentMaxWidths(row, widths, font);
    // The name column holds the box and the indent beside its text.
    for (int32_t c = 0, n = getColCount(); c < n && static_cast<size_t>(c) < widths.size(); ++c)
        if (getColFieldID(c) == AccAndGroupBase::kFieldShowName) widths[static_cast<size_t>(c)] += kFitExtra;
}

// Flips one order between expanded and collapsed: erase returns 0 when the id was absent, and only
// then is it inserted. A visible grid must count its rows again, because the member rows come or
// go.
void OrderGridGroupBase::toggle(int32_t id) {
    if (id == 0) return;
    const std::shared_ptr<AccGroup> group = selectedGroup();
    if (!group) return;
    if (!group->groupOrders().findOrder(id)) {
        VX_ASSERT_FAIL();
        return;
    }
    if (!m_expanded.erase(id)) m_expanded.insert(id);
    if (!isHidden()) {
        updateRows();
        repaint();
    }
}

// A group row is owned by its group and a member row by its account. The owner is part of the
// comparison, so equal order ids in two accounts stay different selections.
SelOrderKey OrderGridGroupBase::getSelOrderKey(int32_t row) {
    const GroupOrderRowItem item = rowItem(row);
    if (!item.order) return {};
    if (!item.isMember) {
        const std::shared_ptr<AccGroup> owner = item.order->getAccGroupRef();
        return {SelOrderKey::kGroupOrder, item.order->getID(), SelAccGroup(owner)};
    }
    return {SelOrderKey::kAccountOrder, item.orderId, SelAccGroup(item.memberAccount)};
}

int32_t OrderGridGroupBase::getSelectedRow() {
    if (m_selection.empty()) return -1;
    // Each row's key is rebuilt and compared. The result is -1 when the selected order has no row
    // at present, for example a member order whose group row was collapsed; the key itself is
    // kept.
    for (int32_t r = 0, n = getRowCount(); r < n; ++r)
        if (getSelOrderKey(r) == m_selection) return r;
    return -1;
}

bool OrderGridGroupBase::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    if (!selectedGroup()) return false;
    const SelOrderKey key = getSelOrderKey(ctx.row);
    if (key == m_selection) return false;
    m_selection = key;
    repaint();
    // The linked order-entry panels follow the selected order.
    CodeInfoPtr info;
    char hedge = 0;
    if (m_selection.getCodeInfoAndHedgeType(info, hedge)) {
        // The instrument can be null although the order was found; then only the hedge type is
        // passed on.
        if (info) setGroupSelCode(info);
        setGroupSelItemHedgeType(static_cast<HedgeType>(hedge));
    }
    return true;
}

bool OrderGridGroupBase::isRowSelected(VXListRowContext& ctx) {
    if (m_selection.empty()) return false;
    return getSelOrderKey(ctx.row) == m_selection;
}

void OrderGridGroupBase::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    OrderGridGroupStack::onListViewRowLDBDown(ctx, pt, info);
    // doCancel reads m_selection and not ctx.row, so the clicked row must already be selected. A
    // double click outside the rows, row -1, is ignored.
    if (ctx.row >= 0 && ctx.row < getRowCount()) doCancel(kLogUserOrderDblClickCancel);
    else if (ctx.row != -1) VX_ASSERT_FAIL();
}

void OrderGridGroupBase::doCancel(int32_t logType) {
    // Works on a copy, so a message that clears m_selection while the question is open cannot
    // change which order is cancelled.
    const SelOrderKey key = m_selection;
    if (key.empty()) {
        showError(getWnd(), L"请选择要撤单的委托合约！");
        return;
    }
    if (key.kind == SelOrderKey::kGroupOrder) {
        const std::shared_ptr<AccGroup> group = key.owner ? key.owner.get()->toAccGroup() : nullptr;
        if (!group) {
            showError(getWnd(), L"获取组信息失败");
            return;
        }
        // A mismatch is only recorded; the cancel still goes to the group stored in the key.
        if (group != selectedGroup()) VX_ASSERT_FAIL();
        if (!showConfirmCancelOrder(this, key.owner, OrderKeyEx(OrderKeyEx::OrderLID, key.id))) return;
        // The reason a group order was not cancelled (gone meanwhile, or a
        // member's cancel refused) is shown, not dropped.
        const std::wstring why = group->groupOrders().cancelOrder(key.id, logType);
        if (!why.empty()) showError(getWnd(), why.c_str());
        return;
    }
    const std::shared_ptr<Account> account = key.owner ? key.owner.get()->toAccount() : nullptr;
    if (!account) {
        showError(getWnd(), L"获取用户信息失败");
        return;
    }
    if (!showConfirmCancelOrder(this, key.owner, std::vector{OrderKeyEx(OrderKeyEx::OrderID, key.id)})) return;
    // A member order is cancelled through its own account, which leaves the group order's other
    // member orders alone.
    const std::wstring why = account->cancelOrder({AccountBase::OrderListKey::kExchange, key.id, 0}, logType);
    if (!why.empty()) showError(getWnd(), why.c_str());
}

// Ignores the selected row and hands over the whole group. This class does not derive from
// OrderGridBase, hence the static form, which also asks the question.
void OrderGridGroupBase::cancelAll() {
    const std::shared_ptr<AccGroup> group = selectedGroup();
    if (!group) return;
    OrderGridBase::cancelAllOf(this, SelAccGroup(group), kLogUserOrderCancelAllButton);
}

void OrderGridGroupBase::onReportMsg(uint32_t id, const void* payload) {
    // Cleared before the base class sees the message, so that its handling finds no ids of the
    // previous group or day.
    if (id == kMsgSelAccChanged || id == kMsgNewTradingDay) collapseAll();
    if (id == kMsgOrdersChanged) updateRows();
    OrderGridGroupStack::onReportMsg(id, payload);
}
