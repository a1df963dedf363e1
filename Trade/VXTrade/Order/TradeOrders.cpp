#include "Trade/VXTrade/Order/TradeOrders.h"

#include "Halvane/Logs/LogOrderInfo.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/TradeType.h"

bool TradeOrders::initInfo(InsertOrderInfoEx& request, uint32_t logType) {
    const wchar_t* failure = request.updatePrice(request.code, false);
    if (!failure) return true;
    std::shared_ptr<Account> acc = request.target.get() ? request.target.get()->toAccount() : nullptr;
    const std::wstring code = request.code ? from_gbk(tradeCodeOf(request.code)) : std::wstring();
    Logs::getInstance().logError(static_cast<int32_t>(logType), acc ? acc->getShowName() : std::wstring(),
                                 L"{} {}{} {}手 {}：{}", code, toText(static_cast<DirectionType>(request.direction)),
                                 toText(static_cast<OCType>(request.offsetFlag)), request.volume,
                                 toText(request.priceType), failure);
    return false;
}

std::shared_ptr<RootSmartOrderBase> TradeOrders::startOrder(InsertOrderInfoEx& request, uint32_t logType) {
    if (!initInfo(request, logType)) return nullptr;
    if (request.target.getType() == SelAccGroupKeyView::kGroup) return startGroupOrder(request, logType);
    if (request.target.getType() != SelAccGroupKeyView::kAccount) return nullptr;
    const std::shared_ptr<Account> acc = request.target.get()->toAccount();
    if (!acc) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto root = std::make_shared<AccSmartOrder>(request, logType);
    Logs::getInstance().logSmartOrder(root->getID(), acc->getShowName(), toLogParams(request.code, request),
                                      static_cast<int32_t>(logType));
    std::shared_ptr<RootSmartOrderBase> part(root, static_cast<RootSmartOrderBase*>(root.get()));
    if (!part->start({})) {
        // A root that never ran is let go here; nothing was filed.
        std::unique_lock lock(part->rootLock());
        root->release();
        return nullptr;
    }
    acc->addOrder(part);
    return part;
}

std::shared_ptr<RootSmartOrderBase> TradeOrders::startGroupOrder(InsertOrderInfoEx& request, uint32_t logType) {
    const std::shared_ptr<AccGroup> group = request.target.get()->toAccGroup();
    if (!group) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto root = std::make_shared<GroupSmartOrder>(request, logType, group);
    Logs::getInstance().logSmartOrder(root->getID(), group->getShowName(), toLogParams(request.code, request),
                                      static_cast<int32_t>(logType));
    std::shared_ptr<RootSmartOrderBase> part(root, static_cast<RootSmartOrderBase*>(root.get()));
    if (!part->start({1, &request})) {
        // No member took part: nothing was filed.
        std::unique_lock lock(part->rootLock());
        root->release();
        return nullptr;
    }
    {
        std::unique_lock lock(group->groupOrders().ordersLock());
        group->groupOrders().addOrderUnsafe(root);
    }
    group->postEvent(AccGroup::kEventOrders);
    return part;
}
