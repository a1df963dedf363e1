/*
 * Builds the two sides of a month roll as child chains of one container. genOrderEx_rw makes the
 * closing chain; once reports on it arrive, onRtnOrder_rw or onRtnTrade_rw asks newOpenChain_rw
 * for a chain of the reported lots, puts it in the child list and then starts it with doOrder_rw.
 * makeOpenInfo derives the opening parameters from a copy of the order's own. Failure texts travel
 * as wide-string pointers, null meaning success, and are logged by the method that receives them.
 */
#include "Trade/VXTrade/Order/TransMonthOrders.h"

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "VXUtility/Json/Json.h"

namespace {

constexpr const wchar_t* kNoRuleText = L"没有找到移仓规则";

// A leg of a combination code "prefix close&open"; empty for any other code.
CodeKey legOf(const CodeKey& code, int leg) {
    const TradeCodeKey* key = code.asTradeCodeKey();
    if (!key) return {};
    std::string text;
    // The parsed text serves only as a test that the wanted leg exists; the key itself comes from
    // getLegTradeCodeKey.
    if (!(leg == 0 ? getLeg0Code(key->text(), text) : getLeg1Code(key->text(), text)) || text.empty()) return {};
    return key->getLegTradeCodeKey(leg);
}

}  // namespace

// ---- TransMonthOrderBase ----

CodeKey TransMonthOrderBase::getCloseCodeKey() const { return legOf(getTradeCodeKey(), 0); }

CodeKey TransMonthOrderBase::getOpenCodeKey() const { return legOf(getTradeCodeKey(), 1); }

// Only a rule that was found is kept. Without a root, or with a root that has no rule, m_rule
// stays null and the next call looks again.
std::shared_ptr<TransMonthRule> TransMonthOrderBase::getRule() {
    if (!m_rule)
        if (const std::shared_ptr<RootSmartOrderBase> root = getRootRef())
            m_rule = root->getRulePackage().getTransMonthRule();
    return m_rule;
}

bool TransMonthOrderBase::genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) {
    (void)ruleIndex;
    const std::shared_ptr<TransMonthRule> rule = package.getTransMonthRule();
    if (!rule) {
        VX_ASSERT_FAIL();
        logErrorText(kLogGenTransMonth, kNoRuleText);
        return false;
    }
    const CodeKey closeCode = getCloseCodeKey();
    InsertOrderInfo close = getInsertOrderInfo();
    // Stays null while all is well. A missing leg and a failed price both report through it, so
    // one branch below logs the text and gives up before any chain exists.
    const wchar_t* failure = nullptr;
    if (!closeCode) {
        failure = L"没有找到持仓代码";
    } else {
        close.priceType = static_cast<PriceType>(rule->priceType);
        close.offsetFlag = '1';
        // The chain trades a single leg, so the copy is not marked as a swap, whatever the order's
        // own value is.
        close.swapOrder = false;
        failure = close.updatePrice(closeCode, true);
    }
    if (failure) {
        VX_ASSERT_FAIL();
        logErrorText(kLogGenTransMonth, failure);
        return false;
    }
    auto chain = package.newFullOrderEx_rw(accNode, AccKey(accNode.getAccountID()), closeCode, close,
                                           shared_from_this());
    if (!chain) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (getOrderCount() != 0) VX_ASSERT_FAIL();  // built twice
    addOrder(std::move(chain));
    return true;
}

// Works on info in place. A missing leg returns before anything is changed, but after a price
// failure info is already turned and should be thrown away, as newOpenChain_rw does.
const wchar_t* TransMonthOrderBase::makeOpenInfo(const TransMonthRule& rule, InsertOrderInfo& info) const {
    const CodeKey openCode = getOpenCodeKey();
    if (!openCode) return L"没有找到移仓代码";
    info.priceType = static_cast<PriceType>(rule.priceType);
    info.offsetFlag = '0';
    // The opening side is the reverse of the closing one: a roll that sells ('1') to close the old
    // month buys ('0') the new one.
    info.direction = info.direction == '0' ? '1' : '0';
    // A rule without a hedge flag of its own opens as the order closes.
    if (rule.hedgeFlag != 0) info.hedgeFlag = rule.hedgeFlag;
    info.swapOrder = false;
    // updatePrice is passed only the code and a flag, so whatever else it needs it must find in
    // info; keep it after the assignments above.
    return info.updatePrice(openCode, true);
}

// Only builds: the caller must put the returned chain in the child list and start it. Each null
// return comes after a record or an assertion, so callers simply leave.
std::shared_ptr<SmartOrderBase> TransMonthOrderBase::newOpenChain_rw(FinalOrderBase& final, int32_t volume) {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VXLOG_WARN("[{}] rootOrder is null", getID());
        return nullptr;
    }
    const auto logType = static_cast<int32_t>(root->getLogType());
    // A stopped roll opens nothing more: what was closed stays closed. Nor
    // does an ended one: a stopped roll whose close then ended is completed,
    // and a restart's catch-up replays that close's reports into it (the
    // refusal at the stop left no mark in the tree).
    const uint8_t action = root->getRootAction();
    // Other actions pass this test, the paused one included.
    if (action == RootSmartOrderBase::kStopped || action == RootSmartOrderBase::kCompleted) {
        logMsgText(logType, fmt::format(L"{}，{}手平仓不再开仓",
                                        action == RootSmartOrderBase::kStopped ? L"已停止" : L"已结束", volume));
        return nullptr;
    }
    const std::shared_ptr<TransMonthRule> rule = getRule();
    if (!rule) {
        VX_ASSERT_FAIL();
        logErrorText(logType, kNoRuleText);
        return nullptr;
    }
    // A copy, because makeOpenInfo reverses the direction; the order's own parameters must keep
    // the closing side for the next report.
    InsertOrderInfo open = getInsertOrderInfo();
    if (const wchar_t* failure = makeOpenInfo(*rule, open)) {
        VX_ASSERT_FAIL();
        logErrorText(logType, failure);
        return nullptr;
    }
    // The copy still holds the order's full volume. For an order of 10 lots with a closing trade
    // of 4, this chain opens 4.
    open.volume = volume;
    AccSmartOrderBase* owner = final.getOwner();
    if (!owner) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // A rule without its own opening account opens on the closing one.
    const int32_t account = rule->account != 0 ? static_cast<int32_t>(rule->account) : owner->getAccountID();
    auto chain = root->getRulePackage().newFullOrderEx_rw(*owner, AccKey(account), getOpenCodeKey(), open,
                                                          shared_from_this());
    if (!chain) VX_ASSERT_FAIL();
    return chain;
}

// ---- TransMonthOrderSameTime ----

TransMonthOrderSameTime::TransMonthOrderSameTime(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : TransMonthOrderBase(parent, obj) {
    const JValue tst0 = obj.get("tst0");
    // Without the array the map starts empty, so no closing order counts as opened yet.
    if (!tst0.isArr()) return;
    for (const JValue element : JArr(tst0)) {
        // An element that is not an array counts as size 0 and is skipped like one that is too
        // short. Entries after the second are ignored.
        const size_t size = element.isArr() ? JArr(element).size() : 0;
        if (size < 2) {
            VXLOG_WARN("arrID size = {}", size);
            continue;
        }
        const JArr pair(element);
        // A key seen twice keeps its first value.
        m_opened.emplace(static_cast<int32_t>(pair.get(0).toInt(0)), static_cast<int32_t>(pair.get(1).toInt(0)));
    }
}

void TransMonthOrderSameTime::save_rr(JObjMut& obj) const {
    TransMonthOrderBase::save_rr(obj);
    JArrMut arr = obj.addArr("tst0");
    // Held shared for the walk, as onRtnOrder_rw inserts into the map under the exclusive lock.
    std::shared_lock lock(listLock());
    for (const auto& [closing, opening] : m_opened) {
        JArrMut pair = arr.addArr();
        pair.addInt(closing);
        pair.addInt(opening);
    }
}

// The offset test keeps openings from causing further openings: an opening order carries '0' and
// is turned away, while a close carries a higher character.
void TransMonthOrderSameTime::onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) {
    TransMonthOrderBase::onRtnOrder_rw(child, final, report);
    // Only an accepted closing order opens; a refused one opens nothing.
    if (report.offsetFlag <= '0' || report.status == OrderStatus::StatusUnknown ||
        report.status == OrderStatus::Rejected)
        return;
    // One order can report many times, and its first opening chain settles the matter. When
    // newOpenChain_rw returns nothing no entry is made, so a later report tries again. The map is
    // read without the list lock because it changes only under the root lock too.
    if (m_opened.count(report.orderKey) != 0) return;
    std::shared_ptr<SmartOrderBase> chain = newOpenChain_rw(final, report.volume);
    if (!chain) return;
    {
        // Chain and map entry go in under one hold, so a reader holding the list lock sees both or
        // neither. The entry precedes the sending and stays if that fails, so later reports do not
        // open a second chain. The block ends before doOrder_rw, which therefore runs without this
        // lock.
        std::unique_lock lock(listLock());
        ordersUnsafe().add(chain);
        m_opened.emplace(report.orderKey, chain->getID());
    }
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    const uint32_t logType = root ? root->getLogType() : kLogGenTransMonth;
    if (!chain->doOrder_rw(logType))
        logErrorText(static_cast<int32_t>(logType), fmt::format(L"委托号：{} 转开仓失败", report.orderKey));
}

// ---- TransMonthOrderCloseFirst ----

void TransMonthOrderCloseFirst::onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    (void)child;
    // Set before the offset test, so trades of the opening chains set it as well.
    setFlags(kTraded);
    if (trade.offsetFlag <= '0') return;
    std::shared_ptr<SmartOrderBase> chain = newOpenChain_rw(final, trade.volume);
    if (!chain) return;
    // Appended before it is started, so the chain is already in the child list when its order goes
    // out.
    addOrder(chain);
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    chain->doOrder_rw(root ? root->getLogType() : kLogGenTransMonth);
}
