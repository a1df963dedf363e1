#pragma once
// The safety schedule's spread orders: spreads m2501 − SR409 (ratios 1:2) of
// investor u3, legs sent together or the priority leg first, while the leg
// quotes move on another thread, other traders fill the legs, the user
// cancels (also while a quote reaches the price and while a priority fill is
// on its way), the legs' limits move so that the exchange rejects them, and
// the front drops the connections as legs go out. What must hold, after
// every step:
//   1. a spread's trigger fires at most once: legs sent together have one
//      final order each;
//   2. nothing is sent for a spread order after its cancel returned (no
//      follow-up of a priority fill either);
//   3. per leg, traded <= ratio x volume and working + traded <= ratio x volume;
//   4. nothing works at the broker under a spread order that ended;
//   5. every leg trade is counted once: the legs' traded volumes are the
//      broker's trades of u3.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Account/e2e/ArbOrderSupport.h"
#include "Order/e2e/BrokerAgreement.h"
#include "Halvane/Logs/LogTypes.h"
#include "e2e/TreeFinals.h"
#include "Position/ArbTestSpreads.h"
#include "e2e/SimOrderSupport.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/TradeType.h"
#include "support/TestSupport.h"

namespace vxtest {

class SpreadSteps {
public:
    using Pick = std::function<int(int, int)>;
    static constexpr int kKinds = 8;

    // `account` trades the legs; `other` is the schedule's own account, which
    // the front's disconnects take down too.
    SpreadSteps(simctp::SimTradeFront& front, std::shared_ptr<Account> account, std::shared_ptr<Account> other,
                Pick pick)
        : m_front(front), m_account(std::move(account)), m_other(std::move(other)), m_pick(std::move(pick)) {
        (void)VXQuotation::getInstance();
        ArbPositions::getInstance().details().loadDetails(0, {});
        const int32_t id = m_account->getAccountID();
        m_spread = arbtest::registerSpread(L"安全价差", {{code("m2501"), id, 1}, {code("SR409"), id, 2}}, L"A-B");
        m_front.broker().setBook("m2501", {{2945, 3}}, {{2955, 3}}, 3300, 2700);
        m_front.broker().setBook("SR409", {{2985, 3}}, {{2995, 3}}, 3300, 2700);
        m_quotes = {{2945, 2955}, {2985, 2995}};
        pushQuotes();
    }
    ~SpreadSteps() {
        for (const auto& r : m_roots) r->cancel(kLogUserSpreadOrder);
        ArbPositions::getInstance().clearOrders();
        ArbPositions::getInstance().details().loadDetails(0, {});
    }
    SpreadSteps(const SpreadSteps&) = delete;
    SpreadSteps& operator=(const SpreadSteps&) = delete;

    // One step of kind 0 to kKinds - 1; returns what it did.
    std::string step(int kind) {
        switch (kind) {
        case 0:
        case 1: return order();
        case 2: return moveQuotes();
        case 3: {
            // The quote that reaches a waiting order's price races its cancel.
            auto r = anyRoot();
            std::thread quotes([this] { moveQuotes(); });
            const std::string what = r ? cancel(*r) : "cancel of nothing";
            quotes.join();
            return what + " racing a quote";
        }
        case 4: return cross(pick(0, 1));
        case 5: {
            // A fill of the priority leg on its way while the order is cancelled.
            auto r = anyRoot();
            const uint32_t leg = r && r->getPriorityLeg() ? *r->getPriorityLeg() : static_cast<uint32_t>(pick(0, 1));
            const std::string what = cross(leg);
            return what + "; " + (r ? cancel(*r) : "cancel of nothing");
        }
        case 6: {
            // The day's limits of a leg move: its orders beyond them are rejected.
            const bool a = pick(0, 1) != 0;
            const double mid = a ? 2950 : 2990;
            const double upper = mid + 6 + pick(0, 30), lower = mid - 6 - pick(0, 30);
            if (a) m_front.broker().setBook("m2501", {{2945, 3}}, {{2955, 3}}, upper, lower);
            else m_front.broker().setBook("SR409", {{2985, 3}}, {{2995, 3}}, upper, lower);
            return fmt::format("limits of {} {}-{}", a ? "m2501" : "SR409", lower, upper);
        }
        default: {
            // The legs go out while the front drops every connection.
            const std::string what = order();
            // Both accounts log in anew, each in a new session: until the drop
            // is heard they still read as logged in, and the next step's
            // orders would meet it.
            const int session = m_account->getSessionId(), other = m_other->getSessionId();
            m_front.disconnectAll();
            if (!eventually(
                    [&] {
                        return m_account->getSessionId() != session && m_other->getSessionId() != other &&
                               m_account->isLogined() && m_other->isLogined();
                    },
                    ms(20000)))
                m_broken = "no login after the front dropped the connection";
            return what + " and disconnect";
        }
        }
    }

    // The spread account agrees with the broker: every leg order linked,
    // every broker order of u3 known with its traded volume and book state,
    // every trade counted once. Empty when it agrees, else the first difference.
    std::string disagreement() const {
        std::map<std::string, std::shared_ptr<OrderInfo>> ours;
        for (const auto& r : m_roots) {
            const auto finals = finalsOf(*r);
            if (std::string d = unlinkedFinal(finals, r->getID()); !d.empty()) return "spread " + d;
            for (const auto& f : finals)
                for (int32_t key : keysOf(*f))
                    if (auto rec = record(key)) ours[rec->orderSysID.c_str()] = rec;
        }
        if (std::string d = bookDisagreement(m_front.broker().orders(), "u3", ours); !d.empty()) return "spread " + d;
        if (brokerTraded() != legsTraded())
            return fmt::format("the spread legs traded {}, the broker {}", legsTraded(), brokerTraded());
        return {};
    }

    std::string check() const {
        if (!m_broken.empty()) return m_broken;
        for (const auto& r : m_roots) {
            const std::string id = "spread order " + std::to_string(r->getID());
            const auto finals = finalsOf(*r);
            // 1. one firing: legs sent together have one final order each.
            if (!r->getPriorityLeg() && finals.size() > m_spread->getLegCount()) return id + " sent its legs twice";
            // 2. nothing after the cancel returned.
            if (const auto marks = m_cancelled.find(r->getID()); marks != m_cancelled.end()) {
                for (const auto& f : finals) {
                    const auto mark = marks->second.find(f->getID());
                    if (mark == marks->second.end()) return id + " made an order after its cancel";
                    if (f->getRequestID() != mark->second.first || f->getEarlierOrderIDs().size() != mark->second.second)
                        return id + " sent after its cancel";
                }
            }
            std::map<uint32_t, int> working;  // by leg
            for (const auto& f : finals)
                for (int32_t key : keysOf(*f))
                    if (const auto rec = record(key); rec && isOrderInBook(rec->status))
                        working[legOf(*f)] += rec->volume - rec->tradedVolume;
            // 3. never more than the spread volume asks of a leg.
            for (uint32_t leg = 0; leg < m_spread->getLegCount(); ++leg) {
                const int asked = r->getVolume() * static_cast<int>(m_spread->getLegScale(leg));
                const int traded = r->getLegTradedVolume(leg);
                if (traded > asked) return fmt::format("{} traded {} of leg {}, more than {}", id, traded, leg, asked);
                const auto w = working.find(leg);
                if (w != working.end() && w->second + traded > asked)
                    return fmt::format("{} works and traded more than {} of leg {}", id, asked, leg);
            }
            // 4. nothing working once ended.
            if (r->isEnd() && !working.empty()) {
                std::string legs;
                for (const auto& f : finals)
                    for (int32_t key : keysOf(*f))
                        if (const auto rec = record(key))
                            legs += fmt::format("; leg {} final {} flags {:#x} request {} key {} status {} {}/{}",
                                                legOf(*f), f->getID(), f->getFlags(), f->getRequestID(), key,
                                                static_cast<int>(rec->status), rec->tradedVolume, rec->volume);
                return fmt::format("{} still works after it ended (flags {:#x}){}", id, r->getFlags(), legs);
            }
        }
        // 5. each leg trade counted once.
        if (!eventually([&] { return brokerTraded() == legsTraded(); }, ms(5000)))
            return fmt::format("the spread legs traded {}, the broker {}", legsTraded(), brokerTraded());
        return {};
    }

private:
    using Final = std::shared_ptr<FinalOrderBase>;

    static CodeKey code(const char* c) { return CodeInfos::getInstance().getOrNewTradeCodeKey(c); }
    int pick(int low, int high) { return m_pick(low, high); }
    std::shared_ptr<ArbSmartOrder> anyRoot() {
        if (m_roots.empty()) return nullptr;
        return m_roots[static_cast<size_t>(pick(0, static_cast<int>(m_roots.size()) - 1))];
    }

    // A spread order at a price near the spread's: some fire at once, some
    // wait for the quotes to come to them.
    std::string order() {
        const char direction = pick(0, 1) ? '0' : '1';
        const int volume = pick(1, 3);
        const auto priority = static_cast<uint32_t>(pick(0, 2));
        // The spread's ask is near −30, its bid near −50: most fire at once.
        const double price = direction == '0' ? -36 + pick(0, 16) : -64 + pick(0, 16);
        auto r = startSpreadOrder(*m_spread, direction, volume, price, priority);
        if (r) m_roots.push_back(r);
        return fmt::format("spread {} {}@{} priority {}{}", direction, volume, price, priority, r ? "" : " refused");
    }
    // The legs' quotes move; now and then a side is absent (locked at a limit).
    std::string moveQuotes() {
        const auto side = [&](double base) { return pick(0, 7) == 0 ? INVALID_VALUE : base + pick(-8, 8); };
        m_quotes = {{side(2945), side(2955)}, {side(2985), side(2995)}};
        pushQuotes();
        return fmt::format("leg quotes {}/{} {}/{}", m_quotes[0].first, m_quotes[0].second, m_quotes[1].first,
                           m_quotes[1].second);
    }
    void pushQuotes() {
        pushLegQuote("m2501", m_quotes[0].first, m_quotes[0].second);
        pushLegQuote("SR409", m_quotes[1].first, m_quotes[1].second);
    }
    // Another trader crosses a leg's book: resting legs trade, partly.
    std::string cross(uint32_t leg) {
        const bool sells = pick(0, 1) != 0;
        const int volume = pick(1, 6);
        const char* instrument = leg == 0 ? "m2501" : "SR409";
        const double mid = leg == 0 ? 2950 : 2990;
        m_front.insertForeignOrder("9999", "u2", 6,
                                   foreignOrder("u2", sells ? '1' : '0', sells ? mid - 20 : mid + 20, volume, 0, instrument));
        return fmt::format("cross {} {} {}", instrument, sells ? "sell" : "buy", volume);
    }
    // Cancels the order and notes what each of its final orders had sent when
    // the cancel returned.
    std::string cancel(ArbSmartOrder& r) {
        const bool done = r.cancel(kLogUserSpreadOrder);
        if (!m_cancelled.count(r.getID())) {
            auto& marks = m_cancelled[r.getID()];
            std::shared_lock lock(r.rootLock());
            for (const auto& f : finalsOf(r))
                marks.emplace(f->getID(), std::make_pair(f->getRequestID(), f->getEarlierOrderIDs().size()));
        }
        return fmt::format("cancel spread {}{}", r.getID(), done ? "" : " refused");
    }

    // Every final order below a spread order: its part's legs, and the
    // follow-ups of a priority spread's other legs.
    static std::vector<Final> finalsOf(const SmartOrderBase& node) { return vxtest::finalsOf(node); }
    // The leg a final order belongs to.
    static uint32_t legOf(const SmartOrderBase& f) {
        for (const SmartOrderBase* n = &f; n; n = n->getParent().get())
            if (const auto* leg = dynamic_cast<const ArbLegSmartOrder*>(n)) return leg->getLegIndex();
        return ~0u;
    }
    static std::vector<int32_t> keysOf(const FinalOrderBase& f) { return orderKeysOf(f); }
    std::shared_ptr<OrderInfo> record(int32_t key) const { return m_account->positionSuit().orders().getOrderInfo(key); }
    int brokerTraded() const {
        int traded = 0;
        for (const auto& t : m_front.broker().trades())
            if (std::string(t.InvestorID) == "u3") traded += t.Volume;
        return traded;
    }
    int legsTraded() const {
        int traded = 0;
        for (const auto& r : m_roots)
            for (uint32_t leg = 0; leg < m_spread->getLegCount(); ++leg) traded += r->getLegTradedVolume(leg);
        return traded;
    }

    simctp::SimTradeFront& m_front;
    std::shared_ptr<Account> m_account, m_other;
    Pick m_pick;
    std::shared_ptr<ArbCodeInfo> m_spread;
    std::vector<std::pair<double, double>> m_quotes;  // bid, ask of each leg
    std::vector<std::shared_ptr<ArbSmartOrder>> m_roots;
    // By order id, then final order id: its request id and earlier orders when the cancel returned.
    std::map<int32_t, std::map<int32_t, std::pair<int32_t, size_t>>> m_cancelled;
    std::string m_broken;
};

}  // namespace vxtest
