// The pre-order risk checks: close availability, the refusals of opening
// orders and the warnings, each reason one numbered line.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogTypes.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/MoneyInfo.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeConfirmInternal.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

namespace {

// Room the comparisons leave for the rounding of a percentage or a price.
constexpr double kEpsilon = 0.000001;

// A price a book side or a comparison can use: a valid number, and not the
// smallest normal double some feeds send for "not yet".
bool isUsablePrice(double price) { return isValidNumber(price); }

// Counts whole ticks and drops the sign. Rounding matters because 0.6 / 0.2 comes out just under 3
// in doubles. The tick must not be zero, so callers test `usableTick` first.
double roundTicks(double distance, double tick) { return std::round(std::fabs(distance) / tick); }

// Every limit below reads a pre-balance B as a divisor: an unknown, zero or
// negative one cannot show that the limit holds, so it refuses.
bool isUsableBalance(double balance) { return isValidNumber(balance) && balance > 0; }

// Adds no number itself: the text must arrive with its number already formatted in.
void addNumbered(MsgColorLines& lines, const std::wstring& text) { lines.pushLine(std::wstring(text)); }

}  // namespace

// ---- what the checks read of a selection ----

std::shared_ptr<PosInfoBase> _positionOf(const SelAccGroup& selection, const PosKey& key) {
    // An account is tried before a group. Null means either an empty selection or no position
    // under the key, and callers can't tell the two apart.
    const std::shared_ptr<SelAccGroupBase>& target = selection.get();
    if (!target) return nullptr;
    if (std::shared_ptr<Account> account = target->toAccount()) return account->getPosInfo(key);
    if (std::shared_ptr<AccGroup> group = target->toAccGroup()) return group->getPosInfo(key);
    return nullptr;
}

// Takes the direction of the position, not of the order. A caller holding an order's direction
// must pass it through `_closedDirection` first, as `closeCancelPlans` does.
PosKey _closeKey(const CodeKey& code, char hedgeFlag, char posDirection) {
    return PosKey(code, static_cast<DirectionType>(posDirection), static_cast<HedgeType>(hedgeFlag));
}

// ---- close availability ----

CloseAvailable checkCloseAvailable(const wchar_t* operation, VXUIBase* view, const SelAccGroup& selection,
                                   const PosKey& key) {
    VXWnd* owner = orderBoxParent(view);
    // Every refusal shows its message and returns a default result, whose `position` was never
    // set. The pattern is parsed at run time, so a malformed one throws instead of failing to
    // compile. A null `operation` becomes empty text.
    const auto refuse = [&](const wchar_t* pattern) {
        showError(owner, fmt::format(fmt::runtime(pattern), operation ? operation : L"").c_str());
        return CloseAvailable{};
    };
    if (!selection) return refuse(L"{}操作失败，没有找到账号信息");
    std::shared_ptr<PosInfoBase> position = _positionOf(selection, key);
    if (!position) return refuse(L"{}操作失败，没有找到该合约的持仓数据");
    CloseAvailable result;
    // With this setting pending orders are cancelled before the close, so what they hold back
    // counts too: 3 of today and 2 older give 5. Without it only `getAvailable()` counts, and the
    // refusal tells the user to cancel first.
    if (Configs::getInstance().isCancelPendingBeforeClose()) {
        result.volume = position->tdVolume + position->ydVolume;
        if (result.volume <= 0) return refuse(L"{}操作失败，该合约持仓数量为0");
    } else {
        result.volume = position->getAvailable();
        if (result.volume <= 0) return refuse(L"{}操作失败，该合约可用数量为0，\r\n请撤销委托后重试。");
    }
    // Set last, once a positive volume is known, so a result with a position also has a volume
    // above zero.
    result.position = std::move(position);
    return result;
}

// ---- pending closes a close cancels ----

std::wstring closeCancelText(const AccountBase& account, const std::vector<CloseSmartOrders::CancelTarget>& targets) {
    // Builds text such as "12（移仓换月下单）、15": order keys, each followed by its tree's name when one
    // is found.
    std::wstring text;
    for (const CloseSmartOrders::CancelTarget& t : targets) {
        // Skipped before the separator is written, so a missing order leaves no stray "、".
        if (!t.order) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!text.empty()) text += L"、";
        text += std::to_wstring(t.order->orderKey);
        const std::shared_ptr<FinalOrderBase> final = account.getFinalOrder(t.order->orderKey);
        const std::shared_ptr<RootSmartOrderBase> root = final ? final->getRootRef() : nullptr;
        // The key is already in the text, so an order whose tree can't be found is still listed,
        // only without a name.
        if (!root) continue;
        // "用户：移仓换月下单" names the tree as "移仓换月下单".
        std::wstring_view name = LogTypeName(root->getLogType());
        // A name without the colon is kept whole; one that ends at the colon becomes empty and
        // gets no brackets.
        if (const size_t colon = name.find(L'：'); colon != std::wstring_view::npos) name.remove_prefix(colon + 1);
        if (!name.empty()) text.append(L"（").append(name).append(L"）");
    }
    return text;
}

// Gives one plan per account that will close, with its key, its volume and the pending orders to
// cancel. Opening orders, swap orders and month-roll orders get none, and neither does an order
// without a target or instrument data.
std::vector<CloseCancelPlan> closeCancelPlans(const InsertOrderInfoEx& order) {
    if (order.offsetFlag == '0' || order.swapOrder || order.rules.getTransMonthRule()) return {};
    const std::shared_ptr<SelAccGroupBase>& target = order.target.get();
    const CodeInfoPtr info = order.code ? order.code->getCodeInfo() : nullptr;
    if (!target || !info) return {};
    // The order's direction is flipped here: an order of '1' closes the position of '0'.
    const PosKey key = _closeKey(order.code, order.hedgeFlag, _closedDirection(order.direction));
    // Read once so that all members of a group are planned under the same setting. When it is off,
    // plans are still returned, but with empty `targets`.
    const bool cancelling = Configs::getInstance().isCancelPendingBeforeClose();
    const auto plan = [&](const std::shared_ptr<Account>& account, int32_t volume) {
        CloseCancelPlan p{account, key, volume, {}};
        // A new order's tree has no orders yet: every pending close is another's.
        if (cancelling)
            p.targets = CloseSmartOrders::cancelTargets(*account, key, info->useHistory, order.rules.getCloseType(),
                                                        volume, 0);
        return p;
    };
    // A single account takes the whole volume, so no split is needed.
    if (const std::shared_ptr<Account> account = target->toAccount()) return {plan(account, order.volume)};
    const std::shared_ptr<AccGroup> group = target->toAccGroup();
    if (!group) return {};
    // A request naming one member trades that member alone, with the whole volume.
    if (order.memberAccount) {
        // A member that is not an `Account` gives no plans; it does not fall back to splitting
        // over the group.
        const auto member = std::dynamic_pointer_cast<Account>(order.memberAccount);
        return member ? std::vector<CloseCancelPlan>{plan(member, order.volume)} : std::vector<CloseCancelPlan>{};
    }
    // The members' shares as the group order will split them at its start.
    const AccRefSet members = group->getOnlineAccRefs();
    // Shares match `members` by index, so both must come from the same `members` set; fetching the
    // accounts again could pair a share with the wrong one.
    const std::vector<int32_t> volumes =
        splitGroupVolume(false, true, order.volume, groupMemberShares(members, order.code.getTradeCodeKey(), order));
    std::vector<CloseCancelPlan> plans;
    // A member whose share is 0 sends no close, so it gets no plan and cancels nothing.
    for (size_t i = 0; i < members.size() && i < volumes.size(); ++i)
        if (members[i] && volumes[i] > 0) plans.push_back(plan(members[i], volumes[i]));
    return plans;
}

// Joins the plans with "；" and, for a group, puts the account's name first: "A：12、15；B：20". Plans
// without targets are skipped before the separator, so empty text means that nothing will be
// cancelled.
std::wstring closeCancelText(const std::vector<CloseCancelPlan>& plans, bool group) {
    std::wstring text;
    for (const CloseCancelPlan& p : plans) {
        if (p.targets.empty() || !p.account) continue;
        if (!text.empty()) text += L"；";
        if (group) text += p.account->getShowName() + L"：";
        text += closeCancelText(*p.account, p.targets);
    }
    return text;
}

// ---- refusals ----

std::wstring forbidMarginOccupiedRate(const InsertOrderInfoEx& order, size_t lineNumber) {
    // Empty text means the order may pass. `lineNumber` is the number the refusal will carry in
    // the caller's list.
    const std::shared_ptr<SelAccGroupBase>& target = order.target.get();
    if (!target) {
        VX_ASSERT_FAIL();
        return {};
    }
    double limit = 0;
    {
        Configs& configs = Configs::getInstance();
        // One lock covers the switch and the limit, so they belong to the same settings. It is
        // released before the price and money are looked up.
        std::shared_lock lock(configs.tradeLock());
        if (!configs.isLimitOpenOnMarginRate()) return {};
        limit = configs.getTradeRealUnsafe("r16");
    }
    // A limit of 0 turns the check off, even with the switch on.
    if (limit == 0) return {};
    // Stays invalid when no rate is found or the rate gives no margin, and so makes `used` invalid
    // below.
    double margin = INVALID_VALUE;
    const double price = order.getMarginPrice(order.code);
    if (!isValidNumber(price)) {
        // No price to estimate from: this check cannot refuse.
        VX_ASSERT_FAIL();
        return {};
    }
    MarginRatePtr rate;
    if (std::shared_ptr<Account> account = target->toAccount()) rate = account->getMarginRate(order.code, order.hedgeFlag);
    else if (std::shared_ptr<AccGroup> group = target->toAccGroup()) rate = group->getMarginRate(order.code, order.hedgeFlag);
    if (rate) {
        if (std::optional<double> m = rate->getMargin(price, static_cast<uint32_t>(order.volume), order.direction))
            margin = *m;
    }
    const MoneyInfo& money = target->getMoneyInfo();
    const double balance = money.get(MoneyInfo::kPreBalance);
    // Frozen, current and new margin are summed against the pre-balance. With 10000 + 50000 +
    // 20000 over 100000 the rate is 80%, and at a limit of 80 the added epsilon makes it refuse:
    // reaching the limit is enough.
    const double used = money.get(MoneyInfo::kFrozenMargin) + money.get(MoneyInfo::kCurrMargin) + margin;
    // An unknown margin or balance refuses: the limit cannot be shown to hold.
    const bool refused = !isUsableBalance(balance) || !isValidNumber(used) || used * 100 / balance + kEpsilon > limit;
    if (!refused) return {};
    return fmt::format(L"{}、当日账户保证金占用率将超过您设定的 {}% 限制不能继续开仓", lineNumber, limit);
}

// Collects the reasons that forbid an opening order; an empty result means none applies. Other
// offset flags return at once, so closing is not held back here.
MsgColorLines forbidOrderStr(const InsertOrderInfoEx& order) {
    MsgColorLines lines;
    if (order.offsetFlag != '0') return lines;
    const std::shared_ptr<SelAccGroupBase>& target = order.target.get();
    if (!target) {
        VX_ASSERT_FAIL();
        return lines;
    }
    const MoneyInfo& money = target->getMoneyInfo();
    const double balance = money.get(MoneyInfo::kPreBalance);
    bool lossLimit = false;
    double limit = 0;
    {
        Configs& configs = Configs::getInstance();
        std::shared_lock lock(configs.tradeLock());
        // Both values are copied under the lock, so the flag and its limit match when they are
        // used after it.
        lossLimit = configs.isLimitOpenOnEquityLoss();
        limit = configs.getR14();
    }
    if (lossLimit && limit != 0) {
        const double profit = money.getPositionProfit();
        // Only a known loss can refuse; a profit, zero or an unknown figure passes. A loss of 5000
        // on a balance of 100000 is 5% and refuses at a limit of 5. With a loss but no usable
        // balance, it refuses as well.
        if (isValidNumber(profit) && profit < 0 &&
            (!isUsableBalance(balance) || -profit * 100 / balance + kEpsilon > limit))
            addNumbered(lines, fmt::format(L"{}、当日账户权益亏损幅度达到您设定的 {}% 限制不能继续开仓",
                                           lines.lines().size() + 1, limit));
    }
    // The number is taken before the push, so this reason is 2 after a loss refusal and 1 without
    // it.
    if (std::wstring margin = forbidMarginOccupiedRate(order, lines.lines().size() + 1); !margin.empty())
        lines.pushLine(std::move(margin));
    return lines;
}

// ---- warnings ----

namespace {

// A 0 in any of the number fields switches its check off, which is why the checks test for 0
// before comparing.
struct WarnSettings {
    bool volumeLimit = false;
    uint32_t maxVolume = 0;  // "r2"
    bool marketOverBook = false;
    uint32_t bookMultiple = 0;  // "r4"
    uint32_t spreadTicks = 0;   // "r8" while "r7" is on
    uint32_t deviationTicks = 0;  // "r10" while "r9" is on
};

// Copies everything under one shared lock, so the checks that follow work on one consistent set
// without holding it.
WarnSettings readWarnSettings() {
    Configs& configs = Configs::getInstance();
    std::shared_lock lock(configs.tradeLock());
    WarnSettings s;
    s.volumeLimit = configs.isLimitOrderVolume();
    s.maxVolume = configs.getTradeUIntUnsafe("r2");
    s.marketOverBook = configs.isWarnMarketVolumeOverBook();
    s.bookMultiple = configs.getR4();
    // When the switch is off the field keeps its 0, so the caller needs no separate flag.
    if (configs.isWarnSpreadTicks()) s.spreadTicks = configs.getR8();
    if (configs.isWarnPriceDeviation()) s.deviationTicks = configs.getR10();
    return s;
}

// A resting order trades with the new one of the opposite direction.
bool wouldTrade(const OrderInfo& resting, const InsertOrderInfoEx& order) {
    // A market order on either side has no price to compare, so it counts as trading. Otherwise a
    // resting '0' at 100 meets a new order at 99 but not one at 101.
    if (resting.priceType == PriceType::Market || order.priceType == PriceType::Market) return true;
    const double restingPrice = resting.getPrice();
    if (resting.direction == '0') return order.price <= restingPrice + kEpsilon;
    return restingPrice <= order.price + kEpsilon;
}

// Low volume or a missing best price is enough to count as cold; the spread is looked at only
// after both.
bool isCold(const QuoteData& quote) {
    if (quote.volume < 10000) return true;
    const double bid = quote.askBid[0].bidPrice, ask = quote.askBid[0].askPrice;
    if (!isUsablePrice(bid) || !isUsablePrice(ask)) return true;
    // A crossed or locked book is recorded but still judged, by the absolute difference.
    if (ask <= bid) VX_ASSERT_FAIL();
    // Keeps the division below from having a zero divisor.
    if (bid == 0) return true;
    // The spread is measured against the bid: 100 to 106 is 6% and cold, 100 to 104 is 4% and not.
    return std::fabs(ask - bid) / bid > 0.05;
}

}  // namespace

// Runs independent checks, each adding at most one line, and refuses nothing itself. `open`
// enables the opening checks; a non-zero `posDirection` names the position being closed and
// enables the pending-close check.
MsgColorLines warnOrderStr(const InsertOrderInfoEx& order, bool open, char posDirection) {
    MsgColorLines lines;
    // The first placeholder of each pattern takes the line number, the rest take `args` in order.
    // Numbers come from the current size, so skipped checks leave no gaps.
    const auto add = [&](const std::wstring& pattern, auto... args) {
        lines.pushLine(fmt::format(fmt::runtime(pattern), lines.lines().size() + 1, args...));
    };
    const QuoteDataPtr quote = order.code ? TradeQuotes::find(order.code) : nullptr;
    const CodeInfoPtr info = order.code ? order.code->getCodeInfo() : nullptr;
    const std::shared_ptr<SelAccGroupBase>& target = order.target.get();
    // Null for a group, so the fee, pending-close and self-trade checks run for a single account
    // only.
    const std::shared_ptr<Account> account = target ? target->toAccount() : nullptr;
    const WarnSettings s = readWarnSettings();
    // Compared unsigned: a negative volume is beyond every limit.
    const uint64_t volume = static_cast<uint32_t>(order.volume);
    const bool market = order.priceType == PriceType::Market;
    const bool usableTick = info && isValidValue(info->priceTick);

    if (s.volumeLimit && s.maxVolume != 0 && open && volume > s.maxVolume)
        add(L"{}、单笔下单已超过限制手数 {}手", s.maxVolume);
    if (quote && open && s.marketOverBook && s.bookMultiple != 0 && market) {
        // Clamped at 0 because a negative volume would turn into a huge unsigned one and hide the
        // warning. With a multiple of 3 and 10 on the book, 31 warns and 30 does not; an empty
        // book warns for any non-zero volume.
        const uint64_t book = static_cast<uint64_t>(std::max(quote->getOppVolume(order.direction), 0));
        if (volume > s.bookMultiple * book) add(L"{}、市价下单手数已超过对手盘盘口 {}倍", s.bookMultiple);
    }
    if (info && open && Configs::getInstance().isWarnOverExchangeMaxVolume()) {
        // Market and limit orders have separate maximums. A negative one skips the check.
        const int32_t max = market ? info->maxMarketOrderVolume : info->maxLimitOrderVolume;
        if (max >= 0 && volume > static_cast<uint64_t>(max))
            add(L"{}、下单手数超过交易所规定单笔最大手数 {}手，下单后会自动拆单", max);
    }
    if (account && open && Configs::getInstance().isWarnCloseFeeOverOpen()) {
        if (CommissionRatePtr rate = account->queryCommissionRate(order.code)) {
            // One dearer closing rate is enough, whether by money or by volume, today's or not.
            if (rate->closeByMoney > rate->openByMoney || rate->closeTodayByMoney > rate->openByMoney ||
                rate->closeByVolume > rate->openByVolume || rate->closeTodayByVolume > rate->openByVolume)
                add(L"{}、平仓或平今手续费超过开仓");
        }
    }
    if (quote && usableTick && s.spreadTicks != 0 && open) {
        const double bid = quote->askBid[0].bidPrice, ask = quote->askBid[0].askPrice;
        // An empty side counts as the largest double: a one-sided book always warns.
        const bool oneSided = !isUsablePrice(bid) || !isUsablePrice(ask);
        if (oneSided || roundTicks(ask - bid, info->priceTick) > s.spreadTicks)
            add(L"{}、当前买卖盘口价差超过 {}个价位", s.spreadTicks);
    }
    if (quote && s.deviationTicks != 0 && !market && usableTick && open) {
        // An unusable last or order price warns too. With a tick of 2, an order at 3512 against a
        // last of 3500 is 6 ticks away and warns at a limit of 5.
        const double last = quote->lastPrice;
        if (!isUsablePrice(last) || !isUsablePrice(order.price) ||
            roundTicks(order.price - last, info->priceTick) > s.deviationTicks)
            add(L"{}、下单价格偏离最新价超过 {}个价位", s.deviationTicks);
    }
    if (account && posDirection != 0 && Configs::getInstance().isCancelPendingBeforeClose() &&
        Configs::getInstance().isCancelPendingOnClose()) {
        const PosKey key = _closeKey(order.code, order.hedgeFlag, posDirection);
        if (LocalPosInfoPtr pos = account->getPosInfo(key)) {
            // A shortage alone is not enough: some volume must be frozen by pending closes, since
            // those are what would be cancelled. Available 2, frozen 3 and an order of 5 warn.
            if (static_cast<int64_t>(pos->getAvailable()) < static_cast<int64_t>(order.volume) &&
                pos->ydCloseFrozen + pos->tdCloseFrozen > 0)
                add(L"{}、当前下单集合同时存在报单、撤单操作");
        }
    }
    if (account && Configs::getInstance().isPreventSelfTrade()) {
        const char opposite = order.direction == '0' ? '1' : '0';
        // Only resting orders of the opposite direction can meet this one. The first match ends
        // the search, so one line names one order even when several would trade.
        for (const OrderInfoPtr& resting : account->positionSuit().orders().getRevocableOrderInfos(order.code, opposite)) {
            if (!resting || !wouldTrade(*resting, order)) continue;
            add(L"{}、存在自成交委托号：{}", resting->orderKey);
            break;
        }
    }
    // Without a snapshot nothing shows the instrument is inactive: skipped, as
    // the other book checks are.
    if (quote && open && Configs::getInstance().isWarnColdContract() && isCold(*quote)) add(L"{}、合约不活跃");
    // Inserted last, because a heading already in the list would make the numbering start at 2.
    if (!lines.empty()) lines.insertLine(0, L"下单风控提示：");
    return lines;
}
