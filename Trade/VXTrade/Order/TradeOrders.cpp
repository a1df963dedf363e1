#include "Trade/VXTrade/Order/TradeOrders.h"

#include <functional>
#include <mutex>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogOrderInfo.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Order/TradeOrderHooks.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeInfo.h"

namespace {

// After a failed start: a root that sent exchange orders is kept, its error
// bit set, so that what works at the broker stays in view and can be
// stopped; one that sent nothing is released here (true: keep it).
bool keepFailedRoot(RootSmartOrderBase& root) {
    SmartOrderBase& node = *root.getOrder();
    std::unique_lock lock(root.rootLock());
    if (node.hasSentOrder_s()) {
        node.setFlags(SmartOrderBase::kError);
        return true;
    }
    node.release();
    return false;
}

void showErrorBox(const std::function<void(VXUIBase*, const std::wstring&)>& show, VXUIBase* panel,
                  const std::wstring& text) {
    if (show) show(panel, text);
    else VXLOG_ERR("order entry error (no UI): {}", to_utf8String(text));
}

}  // namespace

void TradeOrders::addSystemSplit(InsertOrderInfoEx& request) {
    if (request.rules.getRuleIndex(OrderRuleSplit::kType) >= 0 || request.priceType == PriceType::None) return;
    const CodeInfoPtr info = request.code ? request.code->getCodeInfo() : nullptr;
    if (!info) {
        VX_ASSERT_FAIL();
        return;
    }
    const int32_t maximum =
        request.priceType == PriceType::Market ? info->maxMarketOrderVolume : info->maxLimitOrderVolume;
    // No known limit: nothing to keep the order under.
    if (maximum <= 0) {
        VXLOG_WARN("{}: no order volume limit for price type {}, no automatic split", tradeCodeOf(request.code),
                   static_cast<int>(request.priceType));
        return;
    }
    request.rules.addOwnRule(std::make_shared<OrderRuleSplit>(static_cast<uint32_t>(maximum)));
}

namespace {

// Both links of a condition order and the root it places, set before the
// start: its first report may come before startOrder returns.
void linkConditionRule(const std::shared_ptr<RootSmartOrderBase>& root, const InsertOrderInfoEx& request) {
    if (!request.conditionRule) return;
    root->setConditionRule(request.conditionRule, static_cast<uint32_t>(request.conditionRule->getID()));
    request.conditionRule->setRootOrder(root);
}

// The start's record of a root and its account or group, formatted once the
// request has left (the caller holds the records): its rule descriptions and
// prices are the dearest text of the start.
template <class Root, class Owner>
void logStartLater(const std::shared_ptr<Root>& root, const std::shared_ptr<Owner>& owner,
                   const InsertOrderInfoEx& request, uint32_t logType) {
    Logs::getInstance().later([root, owner, params = toLogParams(request.code, request), logType] {
        Logs::getInstance().logSmartOrder(root->getID(), owner->getShowName(), params, static_cast<int32_t>(logType));
    });
}

// Logs, links and starts a root of one account, then files it with the
// account: a failed one too when it has orders at the broker to be seen.
std::shared_ptr<RootSmartOrderBase> startAccountRoot(const std::shared_ptr<AccSmartOrder>& root,
                                                     const std::shared_ptr<Account>& acc,
                                                     const InsertOrderInfoEx& request, uint32_t logType) {
    logStartLater(root, acc, request, logType);
    std::shared_ptr<RootSmartOrderBase> part(root, static_cast<RootSmartOrderBase*>(root.get()));
    linkConditionRule(part, request);
    if (!part->start({})) {
        if (keepFailedRoot(*part)) acc->addOrder(part);
        return nullptr;
    }
    acc->addOrder(part);
    return part;
}

}  // namespace

bool TradeOrders::initInfo(InsertOrderInfoEx& request, uint32_t logType) {
    Configs& configs = Configs::getInstance();
    // A month roll closes and opens in one go: pending closes stay.
    request.rules.setCancelBeforeClose(logType != kLogUserTransMonth && configs.isCancelPendingBeforeClose());
    addSystemSplit(request);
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

void TradeOrders::addToWatchList(const CodeKey& code) {
    // Without the user's lists (before they load, or in a process without
    // them) there is no default watch list to add to.
    if (code && Configs::getInstance().isAddToWatchListAfterOrder() && Blocks::getInstance().getUserBlock())
        Blocks::getInstance().addUserCodeKey(code);
}

std::shared_ptr<RootSmartOrderBase> TradeOrders::startOrder(InsertOrderInfoEx& request, uint32_t logType) {
    std::shared_ptr<RootSmartOrderBase> root = startHeld(request, logType);
    addToWatchList(request.code);
    return root;
}

std::shared_ptr<RootSmartOrderBase> TradeOrders::startHeld(InsertOrderInfoEx& request, uint32_t logType) {
    // The start's records are filed once its requests have left.
    const Logs::Holding holding;
    if (!initInfo(request, logType)) return nullptr;
    if (request.target.getType() == SelAccGroupKeyView::kGroup) return startGroupOrder(request, logType);
    if (request.target.getType() != SelAccGroupKeyView::kAccount) return nullptr;
    const std::shared_ptr<Account> acc = request.target.get()->toAccount();
    if (!acc) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    acc->prefetchSend();
    // A month roll on a spread waits for it in a root of its own; the
    // exchange's roll is one swap order, which must say so.
    const std::shared_ptr<TransMonthRule> roll = request.rules.getTransMonthRule();
    if (roll && roll->moveMode == TransMonthRule::kExchange && !request.swapOrder) VX_ASSERT_FAIL();
    const std::shared_ptr<AccSmartOrder> root = roll && roll->moveMode == TransMonthRule::kSpread
                                                    ? std::make_shared<TransMonthAccSmartOrder>(request, logType)
                                                    : std::make_shared<AccSmartOrder>(request, logType);
    return startAccountRoot(root, acc, request, logType);
}

std::shared_ptr<ArbSmartOrder> TradeOrders::startOrder(ArbInsertOrderInfoEx& request) {
    const std::shared_ptr<ArbSmartOrder> root = newArbSmartOrder(request);
    std::shared_ptr<RootSmartOrderBase> part(root, static_cast<RootSmartOrderBase*>(root.get()));
    linkConditionRule(part, request);
    if (!part->start({2, &request})) return nullptr;
    ArbPositions::getInstance().addOrder(root);
    part->saveLater();
    CompanyMsgCenter::getInstance()._post(kMsgSpreadOrdersChanged);
    return root;
}

std::shared_ptr<RootSmartOrderBase> TradeOrders::startOrder(InsertOrderInfoEx& request, const ArbPosKeyView* position,
                                                            uint32_t logType) {
    std::shared_ptr<RootSmartOrderBase> root = startRepairHeld(request, position, logType);
    addToWatchList(request.code);
    return root;
}

std::shared_ptr<RootSmartOrderBase> TradeOrders::startRepairHeld(InsertOrderInfoEx& request,
                                                                 const ArbPosKeyView* position, uint32_t logType) {
    const Logs::Holding holding;
    if (!initInfo(request, logType)) return nullptr;
    const std::shared_ptr<Account> acc = request.target.get() ? request.target.get()->toAccount() : nullptr;
    if (!acc) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return startAccountRoot(std::make_shared<RCArbSmartOrder>(position, request, logType), acc, request, logType);
}

std::shared_ptr<RootSmartOrderBase> TradeOrders::startGroupOrder(InsertOrderInfoEx& request, uint32_t logType) {
    const std::shared_ptr<AccGroup> group = request.target.get()->toAccGroup();
    if (!group) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const Logs::Holding holding;
    auto root = std::make_shared<GroupSmartOrder>(request, logType, group);
    logStartLater(root, group, request, logType);
    std::shared_ptr<RootSmartOrderBase> part(root, static_cast<RootSmartOrderBase*>(root.get()));
    linkConditionRule(part, request);
    const bool started = part->start({1, &request});
    if (!started && !keepFailedRoot(*part)) return nullptr;
    {
        std::unique_lock lock(group->groupOrders().ordersLock());
        group->groupOrders().addOrderUnsafe(root);
    }
    if (!started) part->saveLater();
    group->postEvent(kMsgOrdersChanged);
    return started ? part : nullptr;
}

const wchar_t* TradeOrders::confirmTitle(uint32_t logType) {
    switch (logType) {
    case kLogUserClose30: return L"下单确认：快捷平仓30%";
    case kLogUserClose50: return L"下单确认：快捷平仓50%";
    case kLogUserClose100: return L"下单确认：快捷平仓100%";
    case kLogUserLock: return L"下单确认：快捷锁仓";
    default: return nullptr;
    }
}

bool TradeOrders::startOrderConfirm(VXUIBase* panel, InsertOrderInfoEx& request, uint32_t logType) {
    const TradeOrderHooks hooks = TradeOrderHooks::get();
    if (const wchar_t* failure = request.updatePrice(request.code, false)) {
        showErrorBox(hooks.showErrorEx, panel, failure);
        return false;
    }
    const bool ask = Configs::getInstance().isConfirmPositionQuickOrder();
    if (const wchar_t* title = confirmTitle(logType)) {
        if (!hooks.confirmInsertOrder) {
            VX_ASSERT_FAIL();
            return false;
        }
        if (!hooks.confirmInsertOrder(title, panel, request, ask)) return false;
    } else if (logType == kLogUserReverse) {
        if (!hooks.confirmReverse) {
            VX_ASSERT_FAIL();
            return false;
        }
        if (!hooks.confirmReverse(panel, request, ask)) return false;
    } else {
        // Only the quick actions come this way; another origin goes unconfirmed.
        VX_ASSERT_FAIL();
    }
    if (startOrder(request, logType)) return true;
    showErrorBox(hooks.showError, panel, kStartFailedText);
    return false;
}

// ---- TradeOrderHooks ----

namespace {

std::mutex& hooksMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

TradeOrderHooks& installedHooks() {
    static auto* hooks = new TradeOrderHooks;
    return *hooks;
}

}  // namespace

TradeOrderHooks TradeOrderHooks::get() {
    std::lock_guard lock(hooksMutex());
    return installedHooks();
}

void TradeOrderHooks::set(TradeOrderHooks hooks) {
    std::lock_guard lock(hooksMutex());
    installedHooks() = std::move(hooks);
}
