/*
 * Splits a closing order into parts that the position can take: lots already free go out as they
 * are, and further lots are won by cancelling pending closes of the same position. genOrder_rw
 * first picks the orders to cancel, using a subset search that cancels as little surplus as it can
 * find, then builds the container of parts. A cancel part sends nothing until its target's
 * cancellation is reported, and then at most the lots that were freed. cancelTargets previews the
 * same choice, and consentToCancels leaves the approved order keys in a thread-local list, so
 * approval and genOrder_rw must run on one thread.
 */
#include "Trade/VXTrade/Order/CloseSmartOrders.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <fmt/xchar.h>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

// ---- the subset search ----

namespace {

// Depth-first search for the subset with the smallest total that still reaches `needed`. It starts
// from a subset that is already sufficient, so stopping early still leaves a usable answer. With
// remaining {5, 3, 4}, needed 7 and start {0, 1} (total 8), 5+3 and 5+4 are pruned, then 3+4 = 7
// is exact and {1, 2} wins.
struct SubsetSearch {
    SubsetSearch(const std::vector<int32_t>& remaining_, int64_t needed_, size_t budget_, std::vector<size_t> best_)
        : remaining(remaining_), needed(needed_), budget(budget_), best(std::move(best_)) {}

    // Held by reference: the caller's vector has to outlive the search.
    const std::vector<int32_t>& remaining;
    int64_t needed;
    size_t budget;
    std::vector<size_t> best;
    // Total of `best`; every accepted subset must be strictly below it.
    int64_t bestTotal = 0;
    size_t steps = 0;
    bool done = false;
    std::vector<size_t> current;

    // From the subset `current` (total `total`), each later order in turn,
    // the nearer first: taken before left out.
    void walk(size_t from, int64_t total) {
        for (size_t j = from; j < remaining.size() && !done; ++j) {
            // The budget bounds the exponential walk. Setting `done` also ends the loops of the
            // outer recursion levels, and `best` keeps the best subset found so far.
            if (++steps > budget) {
                done = true;
                return;
            }
            const int64_t with = total + remaining[j];
            // Remainders are not negative, so adding orders can't bring the total back down and
            // the whole branch can be skipped. Equal totals are skipped too, which keeps the
            // earlier find.
            if (with >= bestTotal) continue;
            current.push_back(j);
            if (with >= needed) {
                // Sufficient already, so there is no descent from here: more orders would only
                // raise the total. An exact hit can't be beaten and ends the search.
                best = current;
                bestTotal = with;
                done = with == needed;
            } else {
                walk(j + 1, with);
            }
            current.pop_back();
        }
    }
};

}  // namespace

// `best` must be a sufficient starting subset, given as positions in `remaining`. The result is
// that subset or one with a smaller total that still covers `needed`.
std::vector<size_t> searchCloseSubset(const std::vector<int32_t>& remaining, int64_t needed, std::vector<size_t> best,
                                      size_t budget) {
    SubsetSearch search(remaining, needed, budget, std::move(best));
    // The walk prunes against this total, so it has to be set before walk() runs. A position
    // outside the list counts as zero lots.
    for (size_t at : search.best) search.bestTotal += at < remaining.size() ? remaining[at] : 0;
    if (search.bestTotal < needed) VX_ASSERT_FAIL();
    if (search.bestTotal == needed) return std::move(search.best);
    search.walk(0, 0);
    return std::move(search.best);
}

// ---- the fitting ----

namespace {

// Lots still open on the order. The clamp to zero also upholds the search's rule that no remainder
// is negative.
int32_t remainingOf(const OrderInfo& o) { return std::max(0, o.volume - o.tradedVolume); }

// What the fitting is building: the container, made with its first part.
class PartsBuilder {
public:
    PartsBuilder(SmartOrderBase& node, const InsertOrderInfo& info) : m_node(node), m_info(info) {}

    void addFree(char offset, int32_t volume) { add(offset, volume, 0); }
    void addCancel(char offset, int32_t volume, int32_t target) { add(offset, volume, target); }
    std::shared_ptr<CloseSmartOrders> take() { return std::move(m_orders); }

private:
    void add(char offset, int32_t volume, int32_t target) {
        // The container is created only when a first part exists, so take() gives null when
        // nothing was added.
        if (!m_orders) m_orders = std::make_shared<CloseSmartOrders>(m_node.shared_from_this());
        // Each part is a copy of the whole order with only its offset and volume replaced.
        InsertOrderInfo part = m_info;
        part.offsetFlag = offset;
        part.volume = volume;
        // Target 0 marks a part that closes free lots; any other value is the key of the order to
        // cancel first.
        if (target != 0)
            m_orders->addOrder(std::make_shared<AutoCancelSubCloseSmartOrderEx>(part, m_orders, target, volume));
        else
            m_orders->addOrder(std::make_shared<SubCloseSmartOrderEx>(part, m_orders));
    }

    SmartOrderBase& m_node;
    const InsertOrderInfo& m_info;
    std::shared_ptr<CloseSmartOrders> m_orders;
};

// The subset search's answer as orders, from the positions of `list`.
std::vector<OrderInfoPtr> pick(const std::vector<OrderInfoPtr>& list, const std::vector<size_t>& at) {
    std::vector<OrderInfoPtr> out;
    out.reserve(at.size());
    for (size_t i : at) out.push_back(list[i]);
    return out;
}

std::vector<int32_t> remainders(const std::vector<OrderInfoPtr>& list) {
    std::vector<int32_t> out;
    out.reserve(list.size());
    for (const OrderInfoPtr& o : list) out.push_back(remainingOf(*o));
    return out;
}

// First pass over the pending closes: orders of the preferred offset, taken
// in list order; past the need, the smallest sufficient subset of them.
// Orders of other offsets go to `rest`.
std::vector<OrderInfoPtr> firstPass(const std::vector<OrderInfoPtr>& candidates, char preferred, int64_t needed,
                                    std::vector<OrderInfoPtr>& rest) {
    std::vector<OrderInfoPtr> kept;
    size_t taken = 0;
    int64_t total = 0;
    // `exact` means the need was met to the lot, `over` that the last order taken went past it.
    bool exact = false, over = false;
    for (const OrderInfoPtr& o : candidates) {
        if (o->offsetFlag != preferred) {
            rest.push_back(o);
            continue;
        }
        // After `over`, later preferred orders are still collected, because one of them may give a
        // tighter fit. With need 5 and remainders 2, 4, 3 the running total stops at 6, yet the
        // search finds 2+3 = 5 by using the third.
        kept.push_back(o);
        if (exact || over) continue;
        ++taken;
        total += remainingOf(*o);
        exact = total == needed;
        over = total > needed;
        if (exact) break;
    }
    // Nothing is left for a second pass, and `rest` is incomplete anyway since the loop broke off
    // early.
    if (exact) {
        rest.clear();
        return kept;
    }
    // The preferred orders don't reach the need, so all of them are used and the caller covers the
    // remainder from `rest`.
    if (!over) return std::vector<OrderInfoPtr>(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(taken));
    // The first `taken` orders already exceed the need, which makes them a valid start for the
    // search.
    std::vector<size_t> start(taken);
    for (size_t i = 0; i < taken; ++i) start[i] = i;
    return pick(kept, searchCloseSubset(remainders(kept), needed, std::move(start), CloseSmartOrders::kSearchBudget));
}

// Second pass: orders of any offset in list order until the need is met;
// past it, the smallest sufficient subset.
std::vector<OrderInfoPtr> secondPass(const std::vector<OrderInfoPtr>& list, int64_t needed) {
    int64_t total = 0;
    size_t taken = 0;
    while (taken < list.size() && total < needed) total += remainingOf(*list[taken++]);
    // Either an exact fit or the whole list is still too small; there is no surplus to trim in
    // both cases.
    if (total <= needed) return std::vector<OrderInfoPtr>(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(taken));
    std::vector<size_t> start(taken);
    for (size_t i = 0; i < taken; ++i) start[i] = i;
    return pick(list, searchCloseSubset(remainders(list), needed, std::move(start), CloseSmartOrders::kSearchBudget));
}

// The account's cancellable closes on the position, in list order, without
// those of the tree `ownRoot` and, given `allowed`, without those it does
// not name.
std::vector<OrderInfoPtr> closeCandidates(AccountBase& acc, const PosKey& posKey, int32_t ownRoot,
                                          const std::vector<int32_t>* allowed) {
    std::vector<OrderInfoPtr> candidates = acc.positionSuit().orders().getCloseOrderInfos(posKey);
    std::erase_if(candidates, [&](const OrderInfoPtr& o) {
        if (!o) return true;
        // An empty `allowed` list excludes every order, whereas a null pointer applies no such
        // filter.
        if (allowed && std::find(allowed->begin(), allowed->end(), o->orderKey) == allowed->end()) return true;
        // Root id 0 turns the own-tree filter off.
        if (ownRoot == 0) return false;
        const std::shared_ptr<FinalOrderBase> final = acc.getFinalOrder(o->orderKey);
        // An order for which the account has no final order can't be tied to this tree and stays a
        // candidate.
        return final && final->getRootID() == ownRoot;
    });
    return candidates;
}

// The orders cancelled to free `needed` lots: first those of the preferred
// offset on a dated position, then any.
std::vector<CloseSmartOrders::CancelTarget> chooseTargets(const std::vector<OrderInfoPtr>& candidates, bool dated,
                                                          uint8_t closeType, int64_t needed) {
    std::vector<CloseSmartOrders::CancelTarget> out;
    int64_t rest = needed;
    const auto take = [&](const OrderInfoPtr& o, char offset) {
        // The last order may free more than is wanted; its part is cut to what is missing. An
        // order with 4 open lots against a rest of 3 gives a part of 3, although the whole order
        // gets cancelled.
        const auto part = static_cast<int32_t>(std::min<int64_t>(remainingOf(*o), rest));
        if (part <= 0) return;
        out.push_back({o, offset, part});
        rest -= part;
    };
    std::vector<OrderInfoPtr> others;
    const std::vector<OrderInfoPtr>* second = &candidates;
    if (dated) {
        // Offset '3' closes today's lots and '4' yesterday's, matching the offsets genOrder_rw
        // gives to free lots.
        const char preferred = closeType == RulePackage::kCloseYesterdayFirst ? '4' : '3';
        for (const OrderInfoPtr& o : firstPass(candidates, preferred, rest, others)) take(o, preferred);
        // The preferred orders have been dealt with by the first pass, so the second one sees only
        // the other offsets.
        second = &others;
    }
    // Here a part takes over the offset of the order it replaces, since the lots that come free
    // are of that kind.
    if (rest > 0 && !second->empty())
        for (const OrderInfoPtr& o : secondPass(*second, rest)) take(o, o->offsetFlag);
    return out;
}

// Sums the planned parts, not the full remainders, so the result never exceeds the need passed to
// chooseTargets.
int64_t freedBy(const std::vector<CloseSmartOrders::CancelTarget>& targets) {
    int64_t total = 0;
    for (const CloseSmartOrders::CancelTarget& t : targets) total += t.volume;
    return total;
}

// Free lots of a position: today's and yesterday's available volume.
std::pair<int32_t, int32_t> availableOf(const AccountBase& acc, const PosKey& posKey) {
    // Negative availability counts as none, so it can't inflate the shortage. An account without
    // the position has zero of both.
    if (const LocalPosInfoPtr pos = acc.getPosInfo(posKey))
        return {std::max(0, pos->getTdAvailable()), std::max(0, pos->getYdAvailable())};
    return {0, 0};
}

// The order gate's last word, on the thread that asked: the gate and the
// start of the order it let through run one after the other on it.
struct CancelConsent {
    // Weak, so that a waiting consent doesn't keep the account alive.
    std::weak_ptr<const SelAccGroupBase> account;
    PosKey posKey;
    char direction = 0;
    int32_t volume = 0;
    std::vector<int32_t> orderKeys;
    std::chrono::steady_clock::time_point until;
};

// Long enough for the start that follows the gate on a loaded machine, far
// too short for a later order of the same position to find it.
constexpr std::chrono::seconds kConsentLife{5};

// One a member account for a group's close, one for any other close.
thread_local std::vector<CancelConsent> t_consents;

bool sameAccount(const std::weak_ptr<const SelAccGroupBase>& a, const AccountBase& b) {
    const std::weak_ptr<const SelAccGroupBase> other = b.weak_from_this();
    // Compares ownership rather than locked pointers. This works for an expired account too, and
    // the weak reference keeps its control block, so a new account can't be mistaken for it.
    return !a.owner_before(other) && !other.owner_before(a);
}

// The consent for this fitting, taken: a stale one or one for another order
// stays for nobody but the next gate decision, which replaces it.
std::optional<std::vector<int32_t>> takeConsent(const AccountBase& acc, const PosKey& posKey, char direction,
                                                int32_t volume) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(t_consents, [&](const CancelConsent& c) { return now > c.until; });
    for (auto it = t_consents.begin(); it != t_consents.end(); ++it) {
        // Volume has to match as well: approval for closing 5 lots says nothing about closing 8,
        // which may need other cancellations.
        if (!sameAccount(it->account, acc) || !(it->posKey == posKey) || it->direction != direction ||
            it->volume != volume)
            continue;
        std::vector<int32_t> keys = std::move(it->orderKeys);
        t_consents.erase(it);
        return keys;
    }
    // No consent at all differs from a consent with no keys: the first leaves the choice of
    // cancels unrestricted, the second permits none.
    return std::nullopt;
}

}  // namespace

// Preview of what genOrder_rw would cancel for this close. It changes nothing and shares
// chooseTargets with the fitting, so both agree as long as the positions and pending orders stay
// the same.
std::vector<CloseSmartOrders::CancelTarget> CloseSmartOrders::cancelTargets(AccountBase& account, const PosKey& posKey,
                                                                           bool dated, uint8_t closeType,
                                                                           int32_t volume, int32_t ownRoot) {
    const auto [today, yesterday] = availableOf(account, posKey);
    // Lots missing after the free ones are used, in 64 bits to avoid overflow: volume 10 with 3
    // today and 2 yesterday leaves 5 to be freed.
    const int64_t needed = static_cast<int64_t>(volume) - today - yesterday;
    if (needed <= 0) return {};
    return chooseTargets(closeCandidates(account, posKey, ownRoot, nullptr), dated, closeType, needed);
}

void CloseSmartOrders::consentToCancels(const AccountBase& account, const PosKey& posKey, char direction,
                                        int32_t volume, std::vector<int32_t> orderKeys) {
    // A second word for the same close replaces the first.
    std::erase_if(t_consents, [&](const CancelConsent& c) {
        // Volume is left out of the match on purpose here: a changed volume must replace the old
        // consent, not sit beside it.
        return sameAccount(c.account, account) && c.posKey == posKey && c.direction == direction;
    });
    t_consents.push_back(CancelConsent{account.weak_from_this(), posKey, direction, volume, std::move(orderKeys),
                                       std::chrono::steady_clock::now() + kConsentLife});
}

// Reaches only the calling thread's consents, for all accounts.
void CloseSmartOrders::withdrawCancelConsent() { t_consents.clear(); }

// Either adjusts the node's own order and returns an empty Fitting, when one offset covers the
// volume, or returns a container of parts. A refusal returns no container and false, after logging
// the reason. All refusals come before the first part is made.
CloseSmartOrders::Fitting CloseSmartOrders::genOrder_rw(const RulePackage& package, SmartOrderBase& node) {
    InsertOrderInfo& info = node.getInsertOrderInfo();
    // A plain opening order needs no fitting; an opening swap does, because one of its legs
    // closes.
    if (info.offsetFlag <= '0' && !info.swapOrder) return {};
    const auto refuse = [&node](const wchar_t* text) {
        node.logErrorText(kLogGenClose, text);
        return Fitting{nullptr, false};
    };
    const std::shared_ptr<AccountBase> acc = node.getAccRef();
    if (!acc) {
        VX_ASSERT_FAIL();
        return refuse(L"账号未找到");
    }
    CodeKey code = node.getTradeCodeKey();
    if (!code) {
        VX_ASSERT_FAIL();
        return refuse(L"代码为空");
    }
    if (info.swapOrder) {
        const TradeCodeKey* trade = code.asTradeCodeKey();
        // A swap's code must name several legs joined by '&'.
        if (!trade || trade->text().find('&') == std::string_view::npos) return refuse(L"换仓只支持多腿合约");
        // Picks the leg that closes: index 1 for an opening swap, index 0 for a closing one. The
        // log text counts from 1.
        const int leg = info.offsetFlag == '0' ? 1 : 0;
        code = trade->getLegTradeCodeKey(leg);
        if (!code) {
            node.logErrorText(kLogGenClose, fmt::format(L"获取{}腿代码失败", leg + 1));
            return {nullptr, false};
        }
    }
    const CodeInfoPtr record = code.getCodeInfo();
    if (!record) return refuse(L"获取合约信息失败");

    // A close closes the other side; an opening swap's leg closes its own side.
    const bool closing = info.offsetFlag > '0';
    // Buying ('0') to close reduces the position on side '1', and selling the one on side '0'.
    const char side = closing ? (info.direction == '0' ? '1' : '0') : info.direction;
    const PosKey posKey(code, static_cast<DirectionType>(side), static_cast<HedgeType>(info.hedgeFlag));
    const auto [today, yesterday] = availableOf(*acc, posKey);
    const int32_t volume = info.volume;
    int64_t rest = volume;
    PartsBuilder parts(node, info);
    const bool dated = record->useHistory;
    const uint8_t closeType = package.getCloseType();
    // Taken whatever follows: it was given for this order alone.
    const std::optional<std::vector<int32_t>> consent = takeConsent(*acc, posKey, info.direction, volume);
    // Only dated positions tell today's lots from yesterday's, so the close order matters, and is
    // checked, for them alone.
    if (dated && closeType != RulePackage::kCloseTodayFirst && closeType != RulePackage::kCloseYesterdayFirst)
        return refuse(L"错误的closeType");
    // What is cancelled is chosen before any part is made: an order that
    // would cancel what the trader was not shown goes nowhere.
    std::vector<CancelTarget> cancels;
    if (const int64_t needed = static_cast<int64_t>(volume) - today - yesterday;
        needed > 0 && package.isCancelBeforeClose()) {
        // Closes of this same tree are never cancelled to make room for it.
        const int32_t rootId = node.getRootID();
        cancels = chooseTargets(closeCandidates(*acc, posKey, rootId, nullptr), dated, closeType, needed);
        if (consent) {
            // The choice is repeated with only the approved orders. If they free as much as the
            // free choice would, they are used, even when the two sets differ.
            std::vector<CancelTarget> shown =
                chooseTargets(closeCandidates(*acc, posKey, rootId, &*consent), dated, closeType, needed);
            // New or vanished orders can make the approved ones fall short. If 5 lots could be
            // freed but the approved orders give only 3, the whole close is refused and the log
            // names the chosen orders that were not approved.
            if (freedBy(shown) < freedBy(cancels)) {
                std::wstring keys;
                for (const CancelTarget& t : cancels) {
                    if (std::find(consent->begin(), consent->end(), t.order->orderKey) != consent->end()) continue;
                    keys += (keys.empty() ? L"" : L"、") + std::to_wstring(t.order->orderKey);
                }
                node.logErrorText(kLogGenClose, fmt::format(fmt::runtime(kUnconsentedCancel), keys));
                return {nullptr, false};
            }
            cancels = std::move(shown);
        }
    }
    if (today + yesterday > 0) {
        if (dated) {
            const bool todayFirst = closeType == RulePackage::kCloseTodayFirst;
            const int32_t first = todayFirst ? today : yesterday, second = todayFirst ? yesterday : today;
            const char firstOffset = todayFirst ? '3' : '4', secondOffset = todayFirst ? '4' : '3';
            // One kind of lot covers everything: the order stays single and only its offset
            // changes. No cancels can be pending here, since nothing is missing.
            if (first >= volume) {
                info.offsetFlag = firstOffset;
                return {};
            }
            if (first == 0 && second >= volume) {
                info.offsetFlag = secondOffset;
                return {};
            }
            // Volume 5 closing today first, with 4 today and 3 yesterday, becomes a part of 4 with
            // '3' and a part of 1 with '4'.
            if (first > 0) {
                parts.addFree(firstOffset, first);
                rest -= first;
            }
            if (second > 0) {
                const auto part = static_cast<int32_t>(std::min<int64_t>(second, rest));
                parts.addFree(secondOffset, part);
                rest -= part;
            }
        } else {
            // Without dated lots the order's own offset is kept, and enough free lots leave the
            // order untouched.
            if (today + yesterday >= volume) return {};
            parts.addFree(info.offsetFlag, today + yesterday);
            rest -= today + yesterday;
        }
    }

    for (const CancelTarget& t : cancels) {
        parts.addCancel(t.offset, t.volume, t.order->orderKey);
        rest -= t.volume;
    }

    // The uncovered lots are only reported; the parts made so far are still returned. With volume
    // 10, 4 free and 3 to be freed by cancels, the log names 3 lots.
    if (rest > 0) {
        const TradeCodeKey* trade = code.asTradeCodeKey();
        node.logErrorText(kLogGenClose,
                          fmt::format(L"{}{}平仓{}手，可用{}手，平仓数量不合法，{}手无法平仓",
                                      trade ? trade->getTradeCodeW() : L"", info.direction == '0' ? L"买" : L"卖",
                                      volume, today + yesterday, rest));
    }
    return {parts.take(), true};
}

// ---- the cancel part ----

AutoCancelSubCloseSmartOrderEx::AutoCancelSubCloseSmartOrderEx(const InsertOrderInfo& info,
                                                               const std::shared_ptr<SmartOrderBase>& parent,
                                                               int32_t cancelTarget, int32_t plannedVolume)
    : SubCloseSmartOrderEx(info, parent), m_cancelTarget(cancelTarget), m_plannedVolume(plannedVolume) {}

// Reads "aco0" in the order save_rr writes it: cancel target, then planned volume. A planned
// volume beyond the int32 range is read as 0.
AutoCancelSubCloseSmartOrderEx::AutoCancelSubCloseSmartOrderEx(const std::shared_ptr<SmartOrderBase>& parent,
                                                               const JValue& obj)
    : SubCloseSmartOrderEx(parent, obj) {
    const JValue aco0 = obj.get("aco0");
    const JArr arr = aco0.isArr() ? JArr(aco0) : JArr();
    if (!aco0.isArr()) VX_ASSERT_FAIL();
    m_cancelTarget = arr.get(0).toInt(0);
    const uint64_t planned = arr.get(1).toUInt(0);
    m_plannedVolume = planned <= static_cast<uint64_t>(INT32_MAX) ? static_cast<int32_t>(planned) : 0;
}

AutoCancelSubCloseSmartOrderEx::~AutoCancelSubCloseSmartOrderEx() {
    if (m_notifyId != 0) unregOrderNotify();
}

void AutoCancelSubCloseSmartOrderEx::save_rr(JObjMut& obj) const {
    JArrMut aco0 = obj.addArr("aco0");
    aco0.addInt(m_cancelTarget);
    aco0.addUInt(static_cast<uint32_t>(std::max(0, m_plannedVolume)));
    SubCloseSmartOrderEx::save_rr(obj);
}

// Unsubscribes before the base lets go of the node, so that no new report is directed at a
// released part.
void AutoCancelSubCloseSmartOrderEx::release() {
    unregOrderNotify();
    SubCloseSmartOrderEx::release();
}

void AutoCancelSubCloseSmartOrderEx::stop_rw() {
    // Nothing the cancellation frees goes out under a stopped tree.
    unregOrderNotify();
    SubCloseSmartOrderEx::stop_rw();
}

bool AutoCancelSubCloseSmartOrderEx::doOrder_rw(uint32_t logType) { return cancelPart_rw(logType); }

// Returning true means the cancel was requested or its outcome handled, not that this part's own
// order went out.
bool AutoCancelSubCloseSmartOrderEx::cancelPart_rw(uint32_t logType) {
    const std::shared_ptr<AccountBase> acc = getAccRef();
    if (!acc) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Registered before the request, otherwise a report arriving right after the cancel would be
    // missed.
    regOrderNotify(logType);
    acc->cancelOrderByOrderKey(m_cancelTarget, kLogCloseAutoCancel);
    // Cancelled or filled before the request: no report will come for it.
    if (const OrderInfoPtr target = acc->positionSuit().orders().getOrderInfo(m_cancelTarget);
        target && !target->isRevocable())
        sendFreed_rw(*target, logType);
    return true;
}

// Once the child has sent an order this is an ordinary resume. Before that, the target's current
// record decides, which covers reports that came in while the tree was paused.
bool AutoCancelSubCloseSmartOrderEx::resume_rw(uint32_t logType) {
    if (getChild() && getChild()->hasSentOrder_s()) return SubCloseSmartOrderEx::resume_rw(logType);
    if (isEnd_s()) return true;
    const std::shared_ptr<AccountBase> acc = getAccRef();
    if (!acc) {
        VX_ASSERT_FAIL();
        return false;
    }
    // A target missing from the records is handled like one still pending: the cancel is asked for
    // again.
    const OrderInfoPtr target = acc->positionSuit().orders().getOrderInfo(m_cancelTarget);
    // Still pending: the cancel may have been lost with the process that asked.
    if (!target || target->isRevocable()) return cancelPart_rw(logType);
    sendFreed_rw(*target, logType);
    return true;
}

bool AutoCancelSubCloseSmartOrderEx::loadOrder(AccSmartOrderBase& accNode, const JValue& obj) {
    // The base restores the child first, because the check below depends on whether it had already
    // sent.
    const bool loaded = SubCloseSmartOrderEx::loadOrder(accNode, obj);
    // Reports of a target still pending must reach the rebuilt part.
    if (!isEnd_s() && !(getChild() && getChild()->hasSentOrder_s())) regOrderNotify(getLogType());
    return loaded;
}

void AutoCancelSubCloseSmartOrderEx::regOrderNotify(uint32_t logType) {
    // An id of 0 means not registered; repeated calls, as from doOrder_rw and a later resume, keep
    // the one registration.
    if (m_notifyId != 0) return;
    const std::shared_ptr<AccountBase> acc = getAccRef();
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    // The callback holds only a weak reference, so the registration doesn't keep the part alive
    // and a late report to a destroyed part does nothing.
    std::weak_ptr<SmartOrderBase> weak = weak_from_this();
    m_notifyId = acc->orderNotifys().regOrderNotify(m_cancelTarget, [weak, logType](const OrderInfoPtr& order) {
        auto self = std::static_pointer_cast<AutoCancelSubCloseSmartOrderEx>(weak.lock());
        if (self && order) self->onTargetReport(order, logType);
    });
}

void AutoCancelSubCloseSmartOrderEx::unregOrderNotify() {
    if (m_notifyId == 0) return;
    const std::shared_ptr<AccountBase> acc = getAccRef();
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    acc->orderNotifys().unregOrderNotify(m_notifyId);
    m_notifyId = 0;
}

// Entry point for the target's reports. It comes from outside the tree, so it takes the root lock
// itself, unlike the _rw methods it calls.
void AutoCancelSubCloseSmartOrderEx::onTargetReport(const OrderInfoPtr& order, uint32_t logType) {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(root->rootLock());
    // The tree may have been released while this thread waited for the lock.
    if (isReleased()) return;
    const OrderStatus status = order->status;
    // A paused tree sends on its resume, from the target's record then.
    if (root->getRootAction() == RootSmartOrderBase::kRunning) sendFreed_rw(*order, logType);
    // These states are final, so no further report matters. This holds for a paused tree too, as
    // resume_rw reads the record instead of waiting for a report.
    if (status == OrderStatus::AllTraded || status == OrderStatus::Canceled || status == OrderStatus::Rejected)
        unregOrderNotify();
}

// Needs the root lock held. Sends the part once its target is cancelled, ends it unsent if the
// target was filled or rejected, and does nothing for other states, leaving it to a later report.
void AutoCancelSubCloseSmartOrderEx::sendFreed_rw(const OrderInfo& target, uint32_t logType) {
    // The direct check in cancelPart_rw and the report may both get here for one cancellation;
    // this keeps the part from being sent twice.
    if (isEnd_s() || (getChild() && getChild()->hasSentOrder_s())) return;
    const auto endUnsent = [this] {
        // The flags are set before the parent hears of the end, so it sees a finished part when it
        // reacts.
        setFlags(kFinished | kCancelled);
        onFinished_rw();
        if (const SmartOrderRef& parent = getParent()) parent->onSubOrderFinishedRoute_rw(*this, 0, {});
    };
    if (target.isCanceled()) {
        // The target may have traded while the cancel was under way, so the freed lots are taken
        // from its final record. An order of 10 with 3 traded frees 7; a part planned at 8 then
        // sends 7 and logs the shortfall.
        const int32_t freed = target.volume - target.tradedVolume;
        if (freed <= 0) {
            VX_ASSERT_FAIL();
            endUnsent();
            return;
        }
        InsertOrderInfo& info = insertOrderInfo();
        // Never more than planned either: surplus lots from a larger target are not closed.
        info.volume = std::min(info.volume, freed);
        if (info.volume < m_plannedVolume)
            logErrorText(kLogCloseAutoCancel, fmt::format(L"撤单手数不足，预撤{}，实撤{}", m_plannedVolume, freed));
        // Calls the base version explicitly, because this class's own doOrder_rw would request the
        // cancellation again.
        SubCloseSmartOrderEx::doOrder_rw(logType);
        return;
    }
    // Filled (or refused) instead of cancelled: nothing was freed for this part.
    if (target.status == OrderStatus::AllTraded || target.status == OrderStatus::Rejected) endUnsent();
}
