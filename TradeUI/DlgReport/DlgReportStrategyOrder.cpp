/*
 * Supplies the account order grid with keys built from the ids in one strategy's recorder, and
 * runs that grid in a modal window. The strategy id has to be set before the orders are loaded,
 * because an id of 0 gives an empty list.
 */
#include "TradeUI/DlgReport/DlgReportStrategyOrder.h"

#include <mutex>
#include <shared_mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "TradeUI/DlgReport/DlgReportStrategyGrid.h"

AccountBase::OrderKeysView DlgReportStrategyOrder::rowKeysOf(const Account& account) const {
    auto keys = std::make_shared<AccountBase::OrderKeyList>();
    if (m_strategyId != 0) {
        const std::shared_ptr<RootSmartOrderBase> root =
            DlgReportStrategyBase::findStrategy(account, kGridStrategy, m_strategyId);
        const auto* node = root ? dynamic_cast<const AccSmartOrderBase*>(root->getOrder()) : nullptr;
        if (!node) {
            // Deleted since the monitor listed it: an empty list.
            VX_ASSERT_FAIL();
        } else {
            // The ids are copied under the root's shared lock, so a writer that takes the lock
            // exclusively cannot change the recorder during the loop.
            std::shared_lock lock(root->rootLock());
            // Newest first, as the recorder keeps them.
            for (int32_t id : node->recorder().getOrderIds())
                keys->push_back(AccountBase::OrderListKey{AccountBase::OrderListKey::kExchange, id, 0});
        }
    }
    return AccountBase::OrderKeysView{m_snapshotLock, std::move(keys)};
}

SIZE WndReportStrategyOrderFrame::getInitSize() {
    return SIZE{static_cast<int32_t>(kWidth * getScaleX()), static_cast<int32_t>(kHeight * getScaleY())};
}

int WndReportStrategyOrder::run(VXUIBase* caller, int32_t id) {
    VXWnd* owner = caller ? caller->getWnd() : nullptr;
    // No caller, or a caller whose window has no handle, gives a window without an owner.
    WndReportStrategyOrder dlg(owner && owner->getHWND() ? owner : nullptr);
    dlg.body.setStrategyID(id);
    dlg.body.updateOrders();
    return dlg.wnd.showModal();
}
