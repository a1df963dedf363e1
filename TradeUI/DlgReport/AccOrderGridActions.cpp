// What the user does to orders from the account order grids: the context
// menu, the double-click cancel, the counter-party re-price and the two cell
// editors. Every change goes through the account; the questions come from the
// order-entry confirmation layer. A change typed in an editor runs as a task
// on the UI queue once the editor has closed, and only while the grid lives.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogTypes.h"
#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

namespace {

// These converted keys serve the cancel question only; the cancels themselves use the original row
// keys.
OrderKeyEx toKeyEx(const OrderRowKey& key) {
    return OrderKeyEx(key.kind == OrderRowKey::kExchange ? OrderKeyEx::OrderID : OrderKeyEx::OrderLID, key.id);
}

std::vector<OrderKeyEx> toKeysEx(const std::vector<OrderRowKey>& keys) {
    std::vector<OrderKeyEx> out;
    out.reserve(keys.size());
    for (const OrderRowKey& k : keys) out.push_back(toKeyEx(k));
    return out;
}

// The local order id of an exchange order's key; another kind is a broken
// precondition and reads as 0, which no order has.
int32_t exchangeId(const OrderRowKey& key) {
    if (key.kind == OrderRowKey::kExchange) return key.id;
    VX_ASSERT_FAIL();
    return 0;
}

}  // namespace

// Returns a copy, so callers can keep walking it while a deselect or a reload changes the live
// selection.
std::vector<OrderRowKey> AccOrderGridBase::selectedOrderKeys() {
    return std::vector<OrderRowKey>(selectedKeys().begin(), selectedKeys().end());
}

// Returns false only when there is no account or the question is declined. A refused cancel is
// logged and the loop goes on to the next key, so true means the cancels were attempted, not that
// each was accepted.
bool AccOrderGridBase::doCancel(int32_t logType) {
    const SelAccGroup selection = getGroupSelAccGroup();
    const std::shared_ptr<Account> account = selection ? selection.get()->toAccount() : nullptr;
    if (!account) {
        VX_ASSERT_FAIL();
        return false;
    }
    const std::vector<OrderRowKey> keys = selectedOrderKeys();
    if (!showConfirmCancelOrder(this, selection, toKeysEx(keys))) return false;
    for (const OrderRowKey& key : keys) {
        const std::wstring why = account->cancelOrder(key, logType);
        if (!why.empty()) VXLOG_INFO("cancel of order {} refused: {}", key.id, to_utf8String(why));
    }
    // The reload the reports bring clears the selection.
    return true;
}

void AccOrderGridBase::onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) {
    if (ctx.row < 0 || ctx.row >= getRowCount()) {
        // Row -1 is a click that hit no row and is ignored quietly; any other row outside the
        // count raises the assertion.
        if (ctx.row != -1) VX_ASSERT_FAIL();
        return;
    }
    if (!m_account || !m_rows.list) {
        VX_ASSERT_FAIL();
        return;
    }
    // The base gets the double click only when the cancel went ahead.
    if (doCancel(kLogUserOrderDblClickCancel)) AccOrderGridStack::onListViewRowLDBDown(ctx, pt, info);
}

void AccOrderGridBase::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) {
    AccOrderGridStack::onItemMouse(row, cell, code, pt);
    if (code != WndMsg::LButtonDown || row.row < 0 || row.row >= getRowCount() || cell.col < 0) return;
    const int32_t field = getColFieldID(cell.col);
    if (field != kColPrice && field != kColVolume) return;
    // The editor a cell leaves right of it: room for its two buttons.
    RECT rect = cell.cellRect;
    // Widens the cell by twice its height but not past the row's right edge. A cell from 100 to
    // 160 with a height of 20 gives an editor reaching to 200, or to 180 if the row ends there.
    rect.right = std::min(row.rowRect.right, cell.cellRect.right + 2 * (cell.cellRect.bottom - cell.cellRect.top));
    openEditor(row.row, field, rect);
}

void AccOrderGridBase::openOrderMenu() { m_orderMenu.open(getWnd(), m_listKind, getDisableMenuIDs()); }

// ---- menu ----

void AccOrderGrid::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) {
    AccOrderGridBase::onItemMouse(row, cell, code, pt);
    if (code == WndMsg::RButtonUp) openOrderMenu();
}

void AccOrderGrid::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    // Clicks reported by any other list are ignored. For the grid's own menu the clicked row
    // number is itself the item number that runMenuItem expects.
    if (list != &m_orderMenu) return;
    runMenuItem(row);
}

void AccOrderGrid::runMenuItem(int32_t item) {
    // The test stands before the switch, so the filters and the export need a selected account
    // too.
    if (!getAccRef()) {
        showError(getWnd(), L"请选择账号");
        return;
    }
    switch (item) {
    case kCancel: doCancel(kLogUserMenuCancel); break;
    case kCancelAll: cancelAll(kLogUserMenuCancelAll); break;
    case kOppoPrice: changeToOppoPrice(); break;
    case kToPreOrder:
    case kToAuction:
    case kToContinuous: toCondition(item); break;
    case kFuturesOnly:
    case kOptionsOnly: toggleFilter(item); break;
    case kExport: exportFromMenu(); break;
    default: VX_ASSERT_FAIL(); break;
    }
}

void AccOrderGridBase::exportFromMenu() {
    // The length is passed because the filter contains zero characters: CSV with its zero takes 4,
    // *.CSV with its zero takes 6, and the closing zero makes 11. Without it the string would end
    // after the first CSV.
    const std::wstring path = showSaveFileDialog(getWnd(), L"", L"", std::wstring(L"CSV\0*.CSV\0\0", 11), 1);
    if (path.empty()) return;
    exportToFile(to_utf8String(path));
}

// ---- counter-party price ----

void AccOrderGridBase::changeToOppoPrice() {
    const std::vector<OrderRowKey> keys = selectedOrderKeys();
    if (keys.empty()) {
        showError(getWnd(), L"请选择委托");
        return;
    }
    const std::shared_ptr<Account> account = getAccRef();
    if (!account) {
        VX_ASSERT_FAIL();
        return;
    }
    // Several orders share one question, asked here if the configuration wants it. A single order
    // is asked about inside the loop, once its record and quote have been found.
    const bool single = keys.size() == 1;
    if (!single && Configs::getInstance().isConfirmChangeOrder()) {
        const std::wstring line = fmt::format(L"对选中的 {} 条合约执行撤单后按对手价改单操作", keys.size());
        if (!showOrderConfirmLines(L"下单确认：按对手价改单", this, line.c_str(), L"请确认是否继续下单？")) return;
    }
    // The first failure ends the run; what was changed before it stays changed.
    std::vector<OrderRowKey> changed;
    for (const OrderRowKey& key : keys) {
        // A key of another kind gives 0 here, so the lookup finds nothing and the run ends with
        // the message for a missing order.
        const int32_t id = exchangeId(key);
        const OrderInfoPtr order = account->positionSuit().orders().getOrderInfo(id);
        std::wstring error;
        if (!order) {
            error = fmt::format(L"委托号{}：没有找到委托信息", key.id);
        } else if (const QuoteDataPtr quote = TradeQuotes::find(order->codeKey); !quote) {
            error = fmt::format(L"委托号{}：没有找到行情数据", key.id);
        } else {
            // Leaving at once skips nothing: with a single key, no order has been changed yet that
            // would need deselecting.
            if (single && !showConfirmChangePriceToOppo(this, order)) return;
            const double price = quote->getOppPrice(order->direction);
            if (!isValidValue(price)) error = fmt::format(L"委托号{}：没有有效的对手价", key.id);
            else if (!account->changeOrderPrice(*order, price, kLogUserOppoPrice)) error = L"改价失败";
            else changed.push_back(key);
        }
        if (!error.empty()) {
            showError(getWnd(), error.c_str());
            break;
        }
    }
    // Only the changed orders leave the selection, so a second attempt covers the rest. If the
    // third of five fails, the first two are deselected and the last three stay selected, unless a
    // reload has cleared the selection meanwhile.
    for (const OrderRowKey& key : changed) deselect(key);
    repaint();
}

// ---- editors ----

bool AccOrderGridBase::isValidEditorPrice(double price, double tick, double minimum, double maximum) {
    // The finite test is needed because NaN compares false with both limits and would otherwise
    // pass the range.
    if (!std::isfinite(price) || price < minimum || price > maximum) return false;
    // An instrument without a tick takes any price in its range.
    if (!(tick > 0) || !isValidValue(tick)) return true;
    const double steps = price / tick;
    // Division of decimal prices is seldom exact, so the distance to the nearest whole step is
    // compared with a tolerance counted in steps, not in price. With a tick of 0.2, 3520.4 is
    // 17602 steps and passes, while 3520.5 is 17602.5 steps and fails.
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

// Returns false, with no editor opened, for a key that is not an exchange order, an order that is
// not found, or one that can no longer be cancelled.
bool AccOrderGridBase::openEditor(int32_t row, int32_t fieldId, const RECT& cell) {
    const OrderRowKey key = getRowKey(row);
    if (key.kind != OrderRowKey::kExchange) return false;
    if (!m_account) {
        VX_ASSERT_FAIL();
        return false;
    }
    const OrderInfoPtr order = m_account->positionSuit().orders().getOrderInfo(key.id);
    if (!order) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (!order->isRevocable()) return false;
    // The commit reads the order from m_editKey and not from the row, so a sort or reload while
    // the user types cannot redirect the change to another order.
    m_editKey = key;
    if (fieldId == kColPrice) {
        const CodeInfoPtr info = order->getCodeInfo();
        // A missing or invalid tick is stored as 0, which isValidEditorPrice takes as no tick rule
        // and which leaves the editor's step as it was.
        m_editTick = info && isValidValue(info->priceTick) ? info->priceTick : 0;
        // Each bound stays open until the quote supplies a valid limit, so without a quote any
        // finite price is in range, negative ones included.
        double lo = std::numeric_limits<double>::lowest(), hi = std::numeric_limits<double>::max();
        if (const QuoteDataPtr quote = TradeQuotes::find(order->codeKey)) {
            if (isValidValue(quote->lowerLimitPrice)) lo = quote->lowerLimitPrice;
            if (isValidValue(quote->upperLimitPrice)) hi = quote->upperLimitPrice;
        }
        if (m_editTick > 0) m_priceEditor.setStep(m_editTick);
        if (info) m_priceEditor.setDecimals(info->priceDecimals);
        m_priceEditor.setRange(lo, hi);
        m_priceEditor.setInitialValue(order->getPrice());
        // If the grid is destroyed while the editor is active, its destructor takes this
        // registration back.
        VXAppBase::setFloatingEditor(&m_priceEditor);
        m_priceEditor.setRect(cell);
        m_priceEditor.show();
        m_priceEditor.setValue(order->getPrice());
        m_priceEditor.setFocus();
        m_priceEditor.selAll();
    } else {
        // The editor offers the untraded remainder, not the original volume: 10 ordered and 4
        // traded gives 6. The result is held at 0 if the traded volume exceeds the order's.
        const int32_t left = std::max(0, order->volume - order->tradedVolume);
        m_volumeEditor.setInitialValue(left);
        VXAppBase::setFloatingEditor(&m_volumeEditor);
        m_volumeEditor.setRect(cell);
        m_volumeEditor.show();
        m_volumeEditor.setValue(left);
        m_volumeEditor.setFocus();
        m_volumeEditor.selAll();
    }
    return true;
}

// A null editor has nothing to commit, so the answer is simply that it may close.
bool AccOrderGridBase::onPopModifiedPriceEdit(VXEditPrice* edit) {
    return edit ? onPopModifiedPrice(edit->getValue()) : true;
}

// A fraction is cut toward zero, so 3.9 is taken as 3.
bool AccOrderGridBase::onPopModifiedVolumeEdit(VXEditNumeric* edit) {
    // Empty or unreadable text reads as 0.
    return edit ? onPopModifiedVolume(static_cast<int32_t>(std::trunc(edit->getValue()))) : true;
}

// The change an editor committed, as a task on the UI queue: the editor has
// closed and let the focus go before any box opens, and a grid destroyed
// meanwhile drops it. What the task holds of the grid is its life token.
struct AccOrderGridBase::EditorChange {
    std::wstring error;     // shown instead of any change
    const wchar_t* title;   // of the question ("t12")
    std::wstring line;      // the question's line
    // Returns false when the change is refused. The closures stored here hold the account, the
    // order id and the new value themselves, so they need nothing from the grid.
    std::function<bool()> change;
    const wchar_t* failed;  // the box of a refused change
};

// The checks run in a fixed order: a prepared error is shown first, then an id of 0 is rejected,
// then the user is asked, and only then is the change made. An illegal price therefore never
// reaches the question.
void AccOrderGridBase::postEditorChange(int32_t id, EditorChange change) {
    VXAppBase::getApp()->uiThread().post([life = std::weak_ptr<const void>(m_life), this, id, c = std::move(change)] {
        // The grid holds the token's lasting reference, so the lock fails once the grid is gone.
        // The test must come before the first use of the captured this pointer.
        if (!life.lock()) return;
        if (!c.error.empty()) {
            showError(getWnd(), c.error.c_str());
            return;
        }
        if (id == 0) {
            VX_ASSERT_FAIL();
            return;
        }
        // With confirmation switched off in the configuration the question is skipped and the
        // change runs at once.
        if (Configs::getInstance().isConfirmChangeOrder() &&
            !showOrderConfirmLines(c.title, this, c.line.c_str(), L"撤单后重新委托，请确认是否继续下单？"))
            return;
        if (!c.change()) showError(getWnd(), c.failed);
    });
}

bool AccOrderGridBase::onPopModifiedPrice(double price) {
    const std::shared_ptr<Account> account = getAccRef();
    if (!account || m_editKey.kind != OrderRowKey::kExchange) {
        VX_ASSERT_FAIL();
        return true;
    }
    // Copied now, because m_editKey may name a different order by the time the task runs. The
    // closure likewise keeps the account of this moment, even if another one is selected before
    // then.
    const int32_t id = m_editKey.id;
    EditorChange c{{}, L"下单确认：改价", fmt::format(L"是否将委托号为{}的委托价格修改为：{}", id, price),
                   [account, id, price] { return account->changeOrderPrice(OrderKey(id), price, kLogUserChangePrice); },
                   L"改价失败"};
    // The limits are those openEditor gave the editor, not freshly read ones. An illegal price
    // still lets the editor close, and the posted task shows the message.
    if (!isValidEditorPrice(price, m_editTick, m_priceEditor.minimum(), m_priceEditor.maximum())) c.error = L"价格不合法";
    postEditorChange(id, std::move(c));
    return true;
}

bool AccOrderGridBase::onPopModifiedVolume(int32_t volume) {
    const std::shared_ptr<Account> account = getAccRef();
    if (!account || m_editKey.kind != OrderRowKey::kExchange) {
        VX_ASSERT_FAIL();
        return true;
    }
    // Zero, which an emptied field also gives, closes the editor without a question, a change or a
    // message.
    if (volume == 0) return true;
    const int32_t id = m_editKey.id;
    // The first member is left empty, so the task has no error to show and goes on to the
    // question.
    postEditorChange(id, {{}, L"下单确认：改量", fmt::format(L"是否将委托号为{}的委托数量修改为：{}", id, volume),
                          [account, id, volume] { return account->changeOrderVolume(OrderKey(id), volume); },
                          L"改量失败"});
    return true;
}
