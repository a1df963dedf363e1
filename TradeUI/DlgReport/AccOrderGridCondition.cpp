// Turning selected exchange orders into condition orders (menu items 4, 5 and
// 6). The exchange order is cancelled first and the condition order armed
// only for what the confirmed cancel left untraded: an order left working
// beside its condition order would double the exposure when the condition
// fires. A refused or unanswered cancel arms nothing and says so. The orders
// are taken one at a time in selection order; the first failure ends the run
// and the orders before it stay converted.

#include <memory>
#include <string>
#include <vector>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/TradeDates.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXApp.h"

// One conversion over the selected orders; lives in the tasks that carry it on.
struct AccOrderGridBase::ConversionRun {
    std::weak_ptr<const void> life;  // the grid's
    AccOrderGridBase* grid = nullptr;
    std::shared_ptr<Account> account;
    SelAccGroup selection;
    int32_t item = 0;
    std::vector<OrderRowKey> keys;
    size_t next = 0;
    std::vector<OrderRowKey> converted;
};

void AccOrderGridBase::toCondition(int32_t item) {
    std::vector<OrderRowKey> keys = selectedOrderKeys();
    if (keys.empty()) {
        showError(getWnd(), L"请选择委托");
        return;
    }
    auto run = std::make_shared<ConversionRun>();
    run->life = m_life;
    run->grid = this;
    run->account = getAccRef();
    run->selection = getGroupSelAccGroup();
    run->item = item;
    run->keys = std::move(keys);
    if (!run->account) {
        VX_ASSERT_FAIL();
        return;
    }
    convertNext(run);
}

void AccOrderGridBase::endConversion(const std::shared_ptr<ConversionRun>& run, const std::wstring& error) {
    if (!error.empty()) showError(getWnd(), error.c_str());
    else showInfo(getWnd(), L"添加条件单成功");
    for (const OrderRowKey& key : run->converted) deselect(key);
    repaint();
}

void AccOrderGridBase::convertNext(const std::shared_ptr<ConversionRun>& run) {
    if (run->next >= run->keys.size()) {
        endConversion(run, {});
        return;
    }
    const OrderRowKey key = run->keys[run->next];
    if (const wchar_t* why = checkToCondition(run->item, run->account, key)) {
        endConversion(run, fmt::format(L"委托号{}：{}", key.id, why));
        return;
    }
    const OrderInfoPtr order = run->account->positionSuit().orders().getOrderInfo(key.id);
    if (!order) {
        endConversion(run, fmt::format(L"委托号{}：没有找到委托信息", key.id));
        return;
    }
    uint32_t day = TradeDates::getInstance().getCurTradingDay();
    if (run->item != kToPreOrder) {
        // The call auction (5) or the continuous session (6) still ahead today,
        // else the market's next trading day.
        const auto [why, next] = checkTradeCode(order->codeKey, run->item == kToAuction ? 1u : 2u);
        if (why) {
            endConversion(run, fmt::format(L"委托号{}：{}", key.id, why));
            return;
        }
        day = static_cast<uint32_t>(next);
    }
    const int32_t orderKey = order->orderKey;
    // The answer comes on the trader library's thread; the rest runs on the UI thread.
    const bool sent =
        run->account->cancelOrderSync(orderKey, kLogUserOrderToCondition, [run, key, day](void* p) -> void* {
            const auto* result = static_cast<const AccountBase::SyncCancelResult*>(p);
            // The order's next report confirms the cancel (usually the broker's
            // acceptance, before the cancellation itself); a refusal or a
            // time-out comes without one.
            const bool cancelled = result && result->order;
            std::wstring refusal;
            if (!cancelled && result && result->info && result->info->ErrorMsg[0])
                refusal = from_gbk(result->info->ErrorMsg);
            VXAppBase::getApp()->uiThread().post([run, key, day, cancelled, refusal] {
                if (!run->life.lock()) return;
                run->grid->onConversionCancelled(run, key, day, cancelled, refusal);
            });
            return nullptr;
        });
    if (!sent) endConversion(run, fmt::format(L"委托号{}：撤单失败，未添加条件单", key.id));
}

void AccOrderGridBase::onConversionCancelled(const std::shared_ptr<ConversionRun>& run, const OrderRowKey& key,
                                             uint32_t day, bool cancelled, const std::wstring& refusal) {
    if (!cancelled) {
        endConversion(run, refusal.empty() ? fmt::format(L"委托号{}：撤单未确认，未添加条件单", key.id)
                                           : fmt::format(L"委托号{}：撤单失败，未添加条件单：{}", key.id, refusal));
        return;
    }
    // The record after the cancel: what it left untraded is what the condition order sends.
    const OrderInfoPtr order = run->account->positionSuit().orders().getOrderInfo(key.id);
    const auto trigger = static_cast<uint8_t>(run->item);
    const uint8_t validity = run->item == kToPreOrder ? 1 : 0;  // 1 "永久有效"
    const std::wstring why =
        ConditionRules::getInstance().addPreOrder(run->selection.get(), order, trigger, validity, day);
    if (!why.empty()) {
        endConversion(run, fmt::format(L"委托号{}：添加条件单失败：{}", key.id, why));
        return;
    }
    run->converted.push_back(key);
    ++run->next;
    convertNext(run);
}
