#pragma once
// The safety schedule's group orders and month rolls. u1's m2409 lots (the
// ones the closes of the schedule work on too) roll into m2501 at once,
// close first, on the spread between the months, or as one swap order,
// while the spread moves through the quote service and the other steps
// stop, pause, reload and disconnect them; the rolls join the schedule's
// roots, so that its promises hold for them. Group orders of u1 and u4 work
// cu2409 (the schedule's own roots keep to rb2410), now and then while the
// front drops the link of the member whose insert comes first, before or
// after the broker took it, or while the broker refuses u4's share for want
// of money; u3 crosses them. On top
// of the schedule's promises, after every step:
//   1. a spread roll fires at most once: its closes and its openings never
//      exceed its volume, whatever quotes came;
//   2. no spread roll still waits once it ended, and a waiting one has sent
//      nothing;
//   3. a group order never orders nor trades more than its total, its member
//      final orders have at most one exchange order in the book, none after
//      its stop returned nor once it ended, and the groups' traded lots are
//      the broker's.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Account/e2e/RollRequest.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace vxtest {

class GroupRollSteps {
public:
    using Pick = std::function<int(int, int)>;
    using Adopt = std::function<void(const std::shared_ptr<AccSmartOrder>&, int volume)>;
    // The exchange orders (by the account's order keys) a node's final orders sent.
    using Keys = std::function<std::vector<int32_t>(const SmartOrderBase&)>;
    // The final orders of a node, each with its exchange orders' keys.
    using Finals = std::function<std::vector<std::pair<std::shared_ptr<FinalOrderBase>, std::vector<int32_t>>>(
        const SmartOrderBase&)>;
    static constexpr const char* kRoll = "SP m2409&m2501";

    // `group`: u1 (`account`) and u4, each of multiple 1.
    GroupRollSteps(std::shared_ptr<Account> account, std::shared_ptr<AccGroup> group, simctp::SimTradeFront& front,
                   Pick pick, Adopt adopt, Keys keys, Finals finals)
        : m_account(std::move(account)),
          m_group(std::move(group)),
          m_front(front),
          m_pick(std::move(pick)),
          m_adopt(std::move(adopt)),
          m_keys(std::move(keys)),
          m_finals(std::move(finals)) {
        m_front.broker().setBook("m2501", {{3040, 20}}, {{3050, 20}}, 3400, 2800);
        m_front.broker().setBook("cu2409", {{69950, 3}}, {{70050, 3}}, 77000, 63000);
        m_front.broker().setBook(kRoll, {{40, 20}}, {{60, 20}}, 500, -500);
        pushBooks();
    }
    GroupRollSteps(const GroupRollSteps&) = delete;
    GroupRollSteps& operator=(const GroupRollSteps&) = delete;

    ~GroupRollSteps() {
        for (const auto& g : m_groups) {
            std::unique_lock lock(g->rootLock());
            if (!g->isReleased()) g->release();
        }
    }

    static constexpr int kKinds = 8;
    std::string step(int kind) {
        switch (kind) {
        case 0: return directRoll();
        case 1: return spreadRoll();
        case 2: return exchangeRoll();
        case 3: return moveSpread();
        case 4: return groupOrder();
        case 5: return crossGroups();
        case 6: return stopGroup();
        default: return moveSpread();
        }
    }

    // The schedule is about to lose u1's trees as a kill loses them. The
    // group orders are stopped first and left once nothing of them works:
    // the reload files u1's own roots again, not the group's members.
    void beforeReload() {
        for (const auto& g : m_groups) stop(*g);
        if (!eventually([&] {
                return m_front.quiesce() && std::none_of(m_groups.begin(), m_groups.end(),
                                                         [](const GroupSmartOrderRef& g) { return g->hasFinalOrder(); });
            }, ms(20000)))
            m_broken = "a stopped group order still works";
    }

    // Whether a trade at the broker is one of the groups' (cu2409 is theirs alone).
    static bool isGroupTrade(const std::string& instrument) { return instrument == "cu2409"; }

    // Over the schedule's roots of the moment: a reload replaces the objects.
    std::string check(const std::vector<std::shared_ptr<AccSmartOrder>>& roots) const {
        for (const auto& root : roots) {
            const auto r = std::dynamic_pointer_cast<TransMonthAccSmartOrder>(root);
            if (!r || !r->getRule() || r->getRule()->moveMode != TransMonthRule::kSpread) continue;
            const auto& info = r->getInsertOrderInfo();
            // A re-priced leg's earlier exchange orders count with what they
            // traded, the working one with its whole volume: the lots the
            // roll committed, each once.
            int closed = 0, opened = 0, sent = 0;
            for (const int32_t key : m_keys(*r)) {
                const auto rec = m_account->positionSuit().orders().getOrderInfo(key);
                if (!rec) continue;
                ++sent;
                (rec->offsetFlag == '0' ? opened : closed) += isOrderInBook(rec->status) ? rec->volume : rec->tradedVolume;
            }
            if (closed > info.volume || opened > info.volume)
                return fmt::format("spread roll {} of {} lots closed {} and opened {}", r->getID(), info.volume,
                                   closed, opened);
            const bool waits = (r->getFlags() & SmartOrderBase::kWaitTrigger) != 0;
            if (waits && r->isEnd_s()) return fmt::format("spread roll {} ended and still waits", r->getID());
            if (waits && sent > 0) return fmt::format("spread roll {} sent and still waits", r->getID());
        }
        return checkGroups();
    }

private:
    // What a member final order had sent when its group's stop returned.
    struct StopMark {
        int32_t requestId;
        size_t resent;
    };

    int pick(int low, int high) { return m_pick(low, high); }
    static CodeKey key(const char* code) { return CodeInfos::getInstance().getOrNewTradeCodeKey(code); }

    // The quote service keeps the last volume across runs of one process.
    static int64_t nextVolume() {
        static std::atomic<int64_t> volume{9000000};
        return ++volume;
    }
    void push(const char* code, double bid, double ask) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key(code);
        q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
        q->volume = static_cast<double>(nextVolume());
        q->lastPrice = bid;
        q->upperLimitPrice = 3400;
        q->lowerLimitPrice = 2800;
        q->askBid[0] = {20, 20, bid, ask};
        // Stored, then delivered, as the push decoder does.
        VXQuotation::getInstance().onQuoteDataPush(q);
        VXQuotation::getInstance().onPushedQuote(q);
    }
    void pushBooks() {
        push("m2409", m_oldBid, m_oldBid + 10);
        push("m2501", m_newAsk - 10, m_newAsk);
    }

    // A sell roll of 1 to 3 lots priced at the counterparty, with the rule given.
    std::shared_ptr<AccSmartOrder> roll(uint8_t move, uint8_t order, int volume, double limit) {
        InsertOrderInfoEx r = rollRequest(key(kRoll), SelAccGroup(m_account), move, order, volume, limit);
        auto root = TradeOrders::startOrder(r, 3306);
        if (!root) return nullptr;
        auto node = std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this());
        // Both legs trade: the root may trade twice its volume.
        m_adopt(node, 2 * volume);
        return node;
    }
    std::string directRoll() {
        const auto order = static_cast<uint8_t>(pick(0, 1));
        const int volume = pick(1, 3);
        const bool started = roll(TransMonthRule::kDirect, order, volume, 0) != nullptr;
        return fmt::format("roll {} {}{}", order == TransMonthRule::kSameTime ? "same time" : "close first", volume,
                           started ? "" : " refused");
    }
    // A limit near the spread of the moment: some fire at once, some wait.
    std::string spreadRoll() {
        const auto order = static_cast<uint8_t>(pick(0, 1));
        const int volume = pick(1, 3);
        const double limit = m_oldBid - m_newAsk + pick(-6, 6);
        const bool started = roll(TransMonthRule::kSpread, order, volume, limit) != nullptr;
        return fmt::format("spread roll {} {} at {}{}", order == TransMonthRule::kSameTime ? "same time" : "close first",
                           volume, limit, started ? "" : " refused");
    }
    std::string exchangeRoll() {
        const int volume = pick(1, 3);
        const double limit = 40 + pick(0, 20);
        const bool started = roll(TransMonthRule::kExchange, TransMonthRule::kSameTime, volume, limit) != nullptr;
        return fmt::format("exchange roll {}@{}{}", volume, limit, started ? "" : " refused");
    }
    // The months move; now and then a side of the new month is empty.
    std::string moveSpread() {
        m_oldBid = std::clamp(m_oldBid + pick(-4, 4), 3080.0, 3110.0);
        m_newAsk = std::clamp(m_newAsk + pick(-4, 4), 3030.0, 3060.0);
        if (pick(0, 5) == 0) {
            push("m2501", m_newAsk - 10, INVALID_VALUE);
            return fmt::format("spread {} with no ask of m2501", m_oldBid - m_newAsk);
        }
        pushBooks();
        return fmt::format("spread {}", m_oldBid - m_newAsk);
    }

    // ---- group orders ----

    static AccountRef accountOf(int32_t id) { return AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(id)); }
    AccountRef partner() const {
        for (const auto& a : m_group->getAccs())
            if (a && a != m_account) return a;
        return nullptr;
    }
    bool bothLogined() const {
        for (const auto& a : m_group->getAccs())
            if (!a || !a->isLogined()) return false;
        return true;
    }
    // A group buy or sell of 1 to 3 lots a member; now and then the member
    // whose insert comes first loses its link or is refused.
    std::string groupOrder() {
        const int fault = pick(0, 5);
        const char* what = "";
        size_t logins = 0;
        for (const auto& r : m_front.received()) logins += r.name == "ReqUserLogin";
        // Late answers other steps scripted would meet the group's inserts
        // first and leave the drop to some later insert of another root.
        if (fault <= 1) m_front.dropScripts("ReqOrderInsert");
        if (fault == 0) {
            m_front.disconnectOn("ReqOrderInsert");
            what = ", the first insert lost with the link";
        } else if (fault == 1) {
            m_front.disconnectAfter("ReqOrderInsert");
            what = ", the first insert's answer lost with the link";
        }
        // The partner's share outgrows its money: the broker refuses it.
        const AccountRef partner = this->partner();
        if (fault == 2) {
            partner->setMultiple(2000);
            what = ", the partner's share refused";
        }
        InsertOrderInfoEx r(key("cu2409"), SelAccGroup(m_group));
        r.direction = pick(0, 1) ? '0' : '1';
        r.offsetFlag = '0';
        r.volume = pick(1, 3);
        r.price = 69900 + 10 * pick(0, 20);
        r.priceType = PriceType::Limit;
        auto root = TradeOrders::startOrder(r, 3326);
        partner->setMultiple(1);
        if (root) m_groups.push_back(std::static_pointer_cast<GroupSmartOrder>(root->getOrder()->shared_from_this()));
        if (root && fault <= 1) {
            // The member logs in again on its own.
            const auto again = [&] {
                size_t n = 0;
                for (const auto& x : m_front.received()) n += x.name == "ReqUserLogin";
                return n > logins && bothLogined();
            };
            if (!eventually(again, ms(20000))) m_broken = "a member did not log in again after its link dropped";
        }
        // A drop no insert of the group met is not left to another root's.
        if (fault <= 1) m_front.dropScripts("ReqOrderInsert");
        return fmt::format("group {} {}@{}{}{}", r.direction, r.volume, r.price, what, root ? "" : " refused");
    }
    // Another trader crosses the groups' orders, partly.
    std::string crossGroups() {
        const bool sells = pick(0, 1) != 0;
        const int volume = pick(1, 6);
        m_front.insertForeignOrder("9999", "u3", 5,
                                   foreignOrder("u3", sells ? '1' : '0', sells ? 69800 : 70200, volume, 0, "cu2409"));
        return fmt::format("cross the groups {} {}", sells ? "sell" : "buy", volume);
    }
    std::string stopGroup() {
        if (m_groups.empty()) return "stop of no group order";
        const auto g = m_groups[static_cast<size_t>(pick(0, static_cast<int>(m_groups.size()) - 1))];
        stop(*g);
        return fmt::format("stop group order {}", g->getID());
    }
    // Stops the group order and notes what each member final order had sent
    // when the stop returned.
    void stop(GroupSmartOrder& g) {
        g.stop();
        if (g.getRootAction() != RootSmartOrderBase::kStopped || m_stopped.count(g.getID())) return;
        auto& marks = m_stopped[g.getID()];
        for (const auto& member : g.getMembers())
            for (const auto& [f, keys] : m_finals(*member))
                marks.emplace(f->getID(), StopMark{f->getRequestID(), f->getEarlierOrderIDs().size()});
    }
    int brokerGroupTraded() const {
        int traded = 0;
        for (const auto& t : m_front.broker().trades())
            if (isGroupTrade(t.InstrumentID) && std::string(t.InvestorID) != "u3") traded += t.Volume;
        return traded;
    }
    std::string checkGroups() const {
        if (!m_broken.empty()) return m_broken;
        for (const auto& g : m_groups) {
            const std::string id = std::to_string(g->getID());
            const auto total = static_cast<int>(g->getTotalVolume());
            if (g->getOrderedVolume() > total || g->getTradedVolume() > total)
                return fmt::format("group order {} ordered {} and traded {} of {}", id, g->getOrderedVolume(),
                                   g->getTradedVolume(), total);
            const auto marks = m_stopped.find(g->getID());
            const uint8_t action = g->getRootAction();
            const bool ended = action == RootSmartOrderBase::kStopped || action == RootSmartOrderBase::kCompleted;
            for (const auto& member : g->getMembers()) {
                const AccountRef owner = accountOf(member->getAccountID());
                for (const auto& [f, keys] : m_finals(*member)) {
                    if (marks != m_stopped.end()) {
                        const auto mark = marks->second.find(f->getID());
                        if (mark == marks->second.end()) return "a final order of group order " + id + " after its stop";
                        // A lost insert ended after the stop lets its request go (0): no insert.
                        const int32_t request = f->getRequestID();
                        if (f->getEarlierOrderIDs().size() != mark->second.resent ||
                            (request != 0 && request != mark->second.requestId))
                            return fmt::format("an insert after the stop of group order {}: request {} then {}, {} "
                                               "exchange orders then {}, flags {:#x}",
                                               id, mark->second.requestId, f->getRequestID(), mark->second.resent,
                                               f->getEarlierOrderIDs().size(), f->getFlags());
                    }
                    int inBook = 0;
                    for (const int32_t k : keys)
                        if (const auto rec = owner ? owner->positionSuit().orders().getOrderInfo(k) : nullptr;
                            rec && isOrderInBook(rec->status))
                            ++inBook;
                    if (inBook > 1) return "two working exchange orders of a member of group order " + id;
                    if (ended && inBook > 0) return "group order " + id + " still works after it ended";
                }
            }
        }
        int traded = 0;
        const bool same = eventually(
            [&] {
                traded = 0;
                for (const auto& g : m_groups) traded += g->getTradedVolume();
                return traded == brokerGroupTraded();
            },
            ms(5000));
        if (!same) return fmt::format("the groups traded {}, the broker {}{}", traded, brokerGroupTraded(), groupDump());
        return {};
    }
    // The groups' member final orders and the broker's group orders, for a
    // failure's text.
    std::string groupDump() const {
        std::string out;
        for (const auto& g : m_groups) {
            out += fmt::format("\n  group order {} traded {} ordered {} flags {:#x}", g->getID(), g->getTradedVolume(),
                               g->getOrderedVolume(), g->getFlags());
            for (const auto& member : g->getMembers())
                for (const auto& [f, keys] : m_finals(*member))
                    out += fmt::format("\n    account {} final {} request {} session {},{} key {} earlier {} flags {:#x}",
                                       member->getAccountID(), f->getID(), f->getRequestID(), f->getSession().first,
                                       f->getSession().second, f->getOrderKey(), f->getEarlierOrderIDs().size(),
                                       f->getFlags());
        }
        for (const auto& o : m_front.broker().orders())
            if (isGroupTrade(o.InstrumentID) && std::string(o.InvestorID) != "u3")
                out += fmt::format("\n  broker {} {} request {} session {},{} seq {} status {} traded {}/{}",
                                   o.InvestorID, o.OrderSysID, o.RequestID, o.FrontID, o.SessionID, o.BrokerOrderSeq,
                                   o.OrderStatus, o.VolumeTraded, o.VolumeTotalOriginal);
        return out;
    }

    std::shared_ptr<Account> m_account;
    std::shared_ptr<AccGroup> m_group;
    simctp::SimTradeFront& m_front;
    Pick m_pick;
    Adopt m_adopt;
    Keys m_keys;
    Finals m_finals;
    std::vector<GroupSmartOrderRef> m_groups;
    std::map<int32_t, std::map<int32_t, StopMark>> m_stopped;  // by group order id, then final order id
    std::string m_broken;
    double m_oldBid = 3095, m_newAsk = 3050;
};

}  // namespace vxtest
