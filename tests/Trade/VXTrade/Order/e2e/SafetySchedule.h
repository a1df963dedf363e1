#pragma once
// The engine's safety schedule: one seeded generator drives account roots
// against the simulated broker through the faults a trading day brings
// (split, duplicated and early trades, lost first reports, late answers,
// rejected inserts, other traders crossing the book, quotes with absent
// prices, limit moves, dropped connections, pauses and resumes, split and
// iceberg orders, chased orders, closes that cancel pending closes first,
// and the loss of every tree with its reload from what was saved, as after
// a kill), and after every step, once the account agrees
// with the broker, checks what must always hold, across reloads too:
//   1. no insert for a root after its stop returned;
//   2. at most one exchange order of a final order in the book;
//   3. per root, traded <= requested and working + traded <= requested, and
//      the trees' traded volume is the broker's;
//   4. nothing in the book under a stopped or finished root;
//   5. the account's stop watchers hold one entry per lot that roots with
//      stop parameters opened: a fill is never fed twice, nor lost;
//   6. with strategies: a grid never has more lots working than the user's
//      order volume (one follow-up per trade, none twice), and a reverse
//      trades at most its two legs;
// and, as it starts them, that an order priced from a quote goes out only
// at a valid price of that quote.
// The seed is printed with every failure, so a run replays from it. Kinds of
// roots and faults are added here; runs stay as they are. A world that names
// an account for condition orders draws from more kinds (ConditionSteps.h):
// its runs are its own, those of a world without stay as they were; so do
// the worlds with stop watchers (WatcherSteps.h) and with month rolls
// (GroupRollSteps.h), whose kinds come from 50, and those with spread orders
// (SpreadSteps.h), whose kinds come from 40.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Account/e2e/OrdersSimFixture.h"
#include "Order/e2e/BrokerAgreement.h"
#include "Order/e2e/ConditionSteps.h"
#include "Order/e2e/GroupRollSteps.h"
#include "Order/e2e/WatcherSteps.h"
#include "e2e/TreeFinals.h"
#include "Order/e2e/SpreadSteps.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/Order/SmartOrdersBase.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleReverse.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXUtility/Json/Json.h"
#include "VXQuotation/QuoteData.h"

namespace vxtest {

class SafetySchedule {
public:
    // The test's fixture pieces the schedule uses.
    struct World {
        simctp::SimTradeFront& front;
        std::shared_ptr<Account> account;  // investor "u1"
        // Starts a limit order of u1 as order entry does; null when refused.
        std::function<std::shared_ptr<AccSmartOrder>(char direction, int volume, double price)> start;
        // Starts an order of u1 priced from the quote by its price type; null when refused.
        std::function<std::shared_ptr<AccSmartOrder>(char direction, int volume, PriceType type)> startPriced;
        // Starts a limit order of u1 carrying the given rules and, when set,
        // stop parameters of its own; null when refused.
        std::function<std::shared_ptr<AccSmartOrder>(char direction, int volume, double price, const RulePackage& rules,
                                                     std::shared_ptr<const OrderSPLInfo> stops)>
            startWithRules;
        // Starts a sell close of u1's m2409 position with the given rules
        // (close type, pending closes cancelled first); null when refused.
        std::function<std::shared_ptr<AccSmartOrder>(int volume, double price, const RulePackage& rules)> startClose;
        // Also reverse orders and grids (rb2410 held from yesterday both ways,
        // so that their closes find lots); runs without them stay as they were.
        bool strategies = false;
        // When set, condition orders of this account join the schedule.
        uint32_t conditionAccount = 0;
        // When set, the market moves through the quote service and the user
        // works the stop watchers: their closes join the broker's orders.
        bool watchers = false;
        // When set, u1's m2409 lots roll into m2501 among the other roots, and
        // this group of u1 and u4 (each of multiple 1) sends group orders.
        std::shared_ptr<AccGroup> rollsGroup;
        // When set, spread orders of this account (investor u3) join the schedule.
        std::shared_ptr<Account> spreadAccount;
    };

    // The schedule is the trade module's quote source while it lives.
    SafetySchedule(World world, uint32_t seed) : m_world(std::move(world)), m_seed(seed), m_random(seed) {
        TradeQuotes::setLookup([this](const CodeKey&) {
            std::lock_guard lock(m_quoteLock);
            return m_quote;
        });
        if (m_world.conditionAccount != 0)
            m_conditions = std::make_unique<ConditionSteps>(
                m_world.conditionAccount, [this](int low, int high) { return pick(low, high); },
                [this](const std::shared_ptr<AccSmartOrder>& r, int volume) { add(r, volume); });
        if (m_world.watchers)
            m_watchers = std::make_unique<WatcherSteps>(
                *m_world.account, m_world.front, [this](int low, int high) { return pick(low, high); },
                [this](const QuoteDataPtr& q) {
                    std::lock_guard lock(m_quoteLock);
                    m_quote = q;
                });
        if (m_world.rollsGroup) {
            // The months' legs price from the quote service; rb2410 as before.
            TradeQuotes::setLookup([this](const CodeKey& k) {
                if (k == CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410")) {
                    std::lock_guard lock(m_quoteLock);
                    return m_quote;
                }
                return VXQuotation::getInstance().getQuoteData(k);
            });
            m_rolls = std::make_unique<GroupRollSteps>(
                m_world.account, m_world.rollsGroup, m_world.front, [this](int low, int high) { return pick(low, high); },
                [this](const std::shared_ptr<AccSmartOrder>& r, int volume) { add(r, volume); },
                [](const SmartOrderBase& r) {
                    std::vector<int32_t> keys;
                    for (const Final& f : finalsOf(r))
                        for (int32_t key : orderKeys(*f)) keys.push_back(key);
                    return keys;
                },
                [](const SmartOrderBase& r) {
                    std::vector<std::pair<Final, std::vector<int32_t>>> out;
                    for (const Final& f : finalsOf(r)) out.emplace_back(f, orderKeys(*f));
                    return out;
                });
        }
        if (m_world.spreadAccount)
            m_spreads = std::make_unique<SpreadSteps>(m_world.front, m_world.spreadAccount, m_world.account,
                                                      [this](int low, int high) { return pick(low, high); });
    }
    ~SafetySchedule() { TradeQuotes::setLookup(nullptr); }
    SafetySchedule(const SafetySchedule&) = delete;
    SafetySchedule& operator=(const SafetySchedule&) = delete;

    // Runs `steps` steps; the first broken promise is returned as text (empty: all held).
    std::string run(int steps) {
        for (m_step = 0; m_step < steps; ++m_step) {
            if (std::string broken = settleAfter(step()); !broken.empty()) return broken;
            const std::string restart = m_watchers ? m_watchers->restartOnceListed() : std::string();
            if (restart.empty()) continue;
            if (std::string broken = settleAfter(restart); !broken.empty()) return broken;
        }
        return {};
    }
    const std::vector<std::shared_ptr<AccSmartOrder>>& roots() const { return m_roots; }

private:
    // Logs `what`, waits for quiescence and checks every promise; the
    // failure's text, empty when all held.
    std::string settleAfter(const std::string& what) {
        m_log.push_back(what);
        if (!quiescent()) return failure("no quiescence after " + what + ": " + unquiet());
        if (std::string broken = check(); !broken.empty()) return failure(broken + " after " + what);
        return {};
    }
    // What a final order had sent when its root's stop returned.
    struct StopMark {
        int32_t requestId;
        size_t resent;
    };
    using Final = std::shared_ptr<FinalOrderBase>;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    std::shared_ptr<AccSmartOrder> anyRoot() {
        if (m_roots.empty()) return nullptr;
        return m_roots[static_cast<size_t>(pick(0, static_cast<int>(m_roots.size()) - 1))];
    }
    // Every final order of a tree, in tree order (a split's parts each have one).
    static std::vector<Final> finalsOf(const SmartOrderBase& node) { return vxtest::finalsOf(node); }
    // A final order of the root that is linked to an exchange order; none when none is.
    Final anyLinked(const AccSmartOrder& r) {
        std::vector<Final> linked;
        for (const Final& f : finalsOf(r))
            if (f->getOrderKey() != 0) linked.push_back(f);
        if (linked.empty()) return nullptr;
        return linked[static_cast<size_t>(pick(0, static_cast<int>(linked.size()) - 1))];
    }

    // One step of the generator; returns what it did.
    std::string step() {
        static_assert(WatcherSteps::kKinds == 5, "a case below for each kind of watcher step");
        static_assert(GroupRollSteps::kKinds == 8, "a case below for each kind of group and roll step");
        auto& front = m_world.front;
        AccountBase& a = *m_world.account;
        static_assert(ConditionSteps::kKinds == 7, "a case below for each kind of condition step");
        static_assert(SpreadSteps::kKinds == 8, "a case below for each kind of spread step");
        // The kinds of the condition orders follow the strategies' whether or
        // not those run, so that each run draws as it did alone.
        const int strategyKinds = m_world.strategies ? 2 : 0;
        const int last = 21 + strategyKinds + (m_conditions ? ConditionSteps::kKinds : 0);
        const int watcherKinds = m_watchers ? WatcherSteps::kKinds : 0;
        const int rollKinds = m_rolls ? GroupRollSteps::kKinds : 0;
        int kind = pick(0, last + watcherKinds + rollKinds + (m_spreads ? SpreadSteps::kKinds : 0));
        // Kinds added later draw beyond the earlier ones and take numbers of their own.
        if (kind > last + watcherKinds + rollKinds) kind = 40 + kind - last - watcherKinds - rollKinds - 1;
        else if (kind > last + watcherKinds) kind = 60 + kind - last - watcherKinds - 1;
        else if (kind > last) kind = 50 + kind - last - 1;
        else if (kind > 21 + strategyKinds) kind += 2 - strategyKinds;
        switch (kind) {
        case 0:
        case 1:
        case 2: {
            const char direction = pick(0, 1) ? '0' : '1';
            const int volume = pick(1, 5);
            // Now and then beyond the day's limit: the exchange rejects it.
            const double price = pick(0, 7) == 0 ? 3900 : 3490 + pick(0, 20);
            if (auto r = m_world.start(direction, volume, price)) add(r, volume);
            return fmt::format("order {} {}@{}", direction, volume, price);
        }
        case 3: {
            // Another trader crosses the book: our resting orders trade, partly.
            const bool sells = pick(0, 1) != 0;
            const int volume = pick(1, 6);
            front.insertForeignOrder("9999", "u2", 5, foreignOrder("u2", sells ? '1' : '0', sells ? 3480 : 3520, volume,
                                                                   0, "rb2410"));
            return fmt::format("cross {} {}", sells ? "sell" : "buy", volume);
        }
        case 4: {
            auto r = anyRoot();
            if (!r) return "change price of nothing";
            const Final f = anyLinked(*r);
            const int32_t key = f ? f->getOrderKey() : 0;
            const double price = 3490 + pick(0, 20);
            if (key != 0) a.changeOrderPrice(OrderKey(key), price, 3306);
            return fmt::format("change price {} to {}", key, price);
        }
        case 5: {
            auto r = anyRoot();
            if (!r) return "stop of nothing";
            stop(*r);
            return fmt::format("stop {}", r->getID());
        }
        case 6: {
            auto r = anyRoot();
            const Final f = r ? anyLinked(*r) : nullptr;
            const int32_t key = f ? f->getOrderKey() : 0;
            if (key != 0) a.cancelOrderByOrderKey(key, 104);
            return fmt::format("cancel {}", key);
        }
        case 7: {
            simctp::SimReportScript script;
            script.tradesPerFill = pick(1, 3);
            script.tradeTwice = pick(0, 3) == 0;
            script.orderBeforeTrades = pick(0, 1) != 0;
            script.skipFirstReport = pick(0, 3) == 0;
            front.broker().setReportScript(script);
            return fmt::format("reports split {} twice {} early {} lost first {}", script.tradesPerFill,
                               script.tradeTwice, script.orderBeforeTrades, script.skipFirstReport);
        }
        case 10: {
            // Stopped while its first report is still on its way.
            front.delay("ReqOrderInsert", pick(50, 250));
            const int volume = pick(1, 5);
            auto r = m_world.start(pick(0, 1) ? '0' : '1', volume, 3490 + pick(0, 20));
            if (!r) return "order and stop refused";
            add(r, volume);
            stop(*r);
            return fmt::format("order {} and stop at once", volume);
        }
        case 11: {
            // Stopped while the cancel of a new price is on its way.
            auto r = anyRoot();
            const Final f = r ? anyLinked(*r) : nullptr;
            const int32_t key = f ? f->getOrderKey() : 0;
            if (key == 0) return "change price and stop of nothing";
            front.delay("ReqOrderAction", pick(50, 250));
            a.changeOrderPrice(OrderKey(key), 3490 + pick(0, 20), 3306);
            stop(*r);
            return fmt::format("change price {} and stop at once", key);
        }
        case 12: return pricedOrder();
        case 13: {
            // The day's limits move: orders beyond them are rejected at the exchange.
            const double upper = 3506 + pick(0, 400), lower = 3494 - pick(0, 400);
            front.broker().setBook("rb2410", {{3495, 3}}, {{3505, 3}}, upper, lower);
            return fmt::format("limits {}-{}", lower, upper);
        }
        case 14: {
            auto r = anyRoot(RootSmartOrderBase::kRunning);
            if (!r) return "pause of nothing";
            r->pause();
            return fmt::format("pause {}", r->getID());
        }
        case 15: {
            auto r = anyRoot(RootSmartOrderBase::kPaused);
            if (!r) return "resume of nothing";
            r->resume(3306);
            return fmt::format("resume {}", r->getID());
        }
        case 16: {
            // The front drops every connection; the account logs in again on
            // its own, in a new session (until the drop is heard it still reads
            // as logged in, and another account's login may come first).
            const int session = a.getSessionId();
            front.disconnectAll();
            if (!eventually([&] { return a.getSessionId() != session && a.isLogined(); }, ms(20000)))
                m_broken = "no login after the front dropped the connection";
            return "disconnect";
        }
        case 17: return ruledOrder();
        case 18: return splitOrder();
        case 19: return reload();
        case 20: return chasedOrder();
        case 21: return closeOrder();
        case 22: return reverseOrder();
        case 23: return gridOrder();
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30: return m_conditions->step(kind - 24);
        case 40:
        case 41:
        case 42:
        case 43:
        case 44:
        case 45:
        case 46:
        case 47: return m_spreads->step(kind - 40);
        case 50:
        case 51:
        case 52:
        case 53:
        case 54: return m_watchers->step(kind - 50);
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67: return m_rolls->step(kind - 60);
        case 8: front.delay("ReqOrderInsert", pick(50, 250)); return "late insert answer";
        default: front.delay("ReqOrderAction", pick(50, 250)); return "late cancel answer";
        }
    }

    // A price of the quote, now and then absent (the largest double or NaN).
    double absentOr(double price) {
        switch (pick(0, 3)) {
        case 0: return INVALID_VALUE;
        case 1: return std::numeric_limits<double>::quiet_NaN();
        default: return price;
        }
    }
    // An order priced from a quote whose prices may be absent: refused before
    // anything goes out when its price is absent, else sent at the quote's price.
    std::string pricedOrder() {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410");
        q->volume = 1;
        q->lastPrice = absentOr(3500);
        q->upperLimitPrice = absentOr(3800);
        q->lowerLimitPrice = absentOr(3200);
        q->askBid[0] = {5, 5, absentOr(3495), absentOr(3505)};
        {
            std::lock_guard lock(m_quoteLock);
            m_quote = q;
        }
        const PriceType types[] = {PriceType::Counter, PriceType::Last, PriceType::UpperLimit, PriceType::LowerLimit};
        const PriceType type = types[pick(0, 3)];
        const char direction = pick(0, 1) ? '0' : '1';
        const int volume = pick(1, 5);
        const double expected = q->getPrice(static_cast<int>(type), direction);
        const std::string what = fmt::format("order {} {} at price type {} of {}", direction, volume,
                                             static_cast<int>(type), expected);
        auto r = m_world.startPriced(direction, volume, type);
        if (!isValidNumber(expected)) {
            if (r) m_broken = "an order went out without a price";
        } else if (!r) {
            m_broken = "an order at a valid quote price was refused";
        } else if (r->getInsertOrderInfo().price != expected) {
            m_broken = "an order went out at another price than the quote's";
        }
        if (r) add(r, volume);
        return what;
    }
    // An order with stop parameters, its own or those of a stop rule, among
    // rules that build nothing of their own: its chain is its final order.
    std::string ruledOrder() {
        RulePackage rules;
        std::shared_ptr<const OrderSPLInfo> stops;
        // The condition steps push quotes through the quote service, where the
        // watchers' triggers hear them, and a watcher's close is no root of
        // this schedule: there the lines stand beyond every quote pushed.
        // The draws stay as they are.
        const int beyond = m_conditions ? 1000 : 0;
        const auto line = [beyond](int ticks) { return ticks == 0 ? 0 : ticks + beyond; };
        const bool own = pick(0, 1) != 0;
        if (own) {
            auto spl = std::make_shared<OrderSPLInfo>();
            spl->relative = true;
            spl->stopProfit = line(pick(1, 30));
            spl->stopLoss = line(pick(0, 30));
            stops = spl;
        } else {
            const int profit = line(pick(0, 30));
            const int loss = line(pick(1, 30));
            rules.addRule(
                std::make_shared<OrderRuleSPL>(L"止", profit, PriceType::Counter, loss, PriceType::Last, pick(0, 5)));
        }
        const char direction = pick(0, 1) ? '0' : '1';
        const int volume = pick(1, 5);
        const double price = 3490 + pick(0, 20);
        if (auto r = m_world.startWithRules(direction, volume, price, rules, stops)) {
            if (!r->getSPLInfo()) m_broken = "a root lost its stop parameters";
            add(r, volume);
        }
        return fmt::format("order {} {}@{} with {} stop parameters", direction, volume, price, own ? "own" : "rule's");
    }
    // An order cut into parts of 1 to 3 lots, in sequence with or without a
    // pause, or as an iceberg.
    std::string splitOrder() {
        auto rule = std::make_shared<OrderRuleSplit>(L"拆", OrderRuleSplit::kFixed, pick(1, 3));
        rule->iceberg = pick(0, 2) == 0;
        rule->interval = pick(0, 1) ? 0 : 20;
        RulePackage rules;
        rules.addRule(rule);
        const char direction = pick(0, 1) ? '0' : '1';
        const int volume = pick(2, 8);
        const double price = 3490 + pick(0, 20);
        if (auto r = m_world.startWithRules(direction, volume, price, rules, nullptr)) add(r, volume);
        return fmt::format("order {} {}@{} split by {}{}{}", direction, volume, price, rule->a,
                           rule->iceberg ? " iceberg" : "", rule->interval ? " with pauses" : "");
    }
    // An order chased 0 to 3 times, its timer short enough to meet stops,
    // cancels, fills and disconnects of the steps that follow.
    std::string chasedOrder() {
        {
            std::lock_guard lock(m_quoteLock);
            if (!m_quote) {
                auto q = std::make_shared<QuoteData>(QS_CTP_MD);
                q->codeKey = CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410");
                q->volume = 1;
                q->lastPrice = 3500;
                q->askBid[0] = {5, 5, 3495, 3505};
                m_quote = q;
            }
        }
        const auto over = static_cast<uint32_t>(pick(0, 2)), count = static_cast<uint32_t>(pick(0, 3));
        const auto interval = static_cast<uint32_t>(pick(0, 1) ? pick(5, 60) : 0);
        RulePackage rules;
        rules.addRule(std::make_shared<OrderRulePursue>(L"追", over, count, interval, PriceType::Counter,
                                                        static_cast<uint32_t>(pick(0, 1) ? 0 : 20)));
        const char direction = pick(0, 1) ? '0' : '1';
        const int volume = pick(1, 5);
        const double price = 3480 + pick(0, 40);
        if (auto r = m_world.startWithRules(direction, volume, price, rules, nullptr)) add(r, volume);
        return fmt::format("order {} {}@{} chased {} times every {} ms by {} ticks", direction, volume, price, count,
                           interval, over);
    }
    // A sell close of the m2409 position, cancelling pending closes first
    // when the free lots fall short; its cancel parts send on the reports of
    // their targets, which the other steps fill, cancel and disconnect.
    std::string closeOrder() {
        RulePackage rules;
        rules.setCloseType(static_cast<uint8_t>(pick(0, 1)));
        rules.setCancelBeforeClose(pick(0, 3) != 0);
        const int volume = pick(1, 6);
        const double price = 3090 + pick(0, 20);
        if (auto r = m_world.startClose(volume, price, rules)) add(r, volume);
        return fmt::format("close {}@{}{}", volume, price, rules.isCancelBeforeClose() ? " cancelling first" : "");
    }
    // A reverse, close or open first: its legs trade at most twice its volume.
    std::string reverseOrder() {
        const auto type = static_cast<uint8_t>(pick(0, 1));
        RulePackage rules;
        rules.addRule(std::make_shared<OrderRuleReverse>(type));
        const char direction = pick(0, 1) ? '0' : '1';
        const int volume = pick(1, 4);
        const double price = 3490 + pick(0, 20);
        if (auto r = m_world.startWithRules(direction, volume, price, rules, nullptr)) add(r, 2 * volume);
        return fmt::format("reverse {} {} {}@{}", type == 0 ? "close first" : "open first", direction, volume, price);
    }
    // A grid of 1 or 2 loops, either mode, one or two ways: a loop trades at
    // most four times the volume (two-way: open, close, open, close).
    std::string gridOrder() {
        const bool partFills = pick(0, 1) != 0, oneWay = pick(0, 1) != 0;
        const auto loops = static_cast<uint32_t>(pick(1, 2));
        RulePackage rules;
        rules.addRule(std::make_shared<GridStrategyRule>(L"网", partFills, static_cast<uint8_t>(pick(0, 1)),
                                                         static_cast<uint32_t>(pick(1, 5)),
                                                         static_cast<uint32_t>(pick(1, 5)), loops, oneWay));
        const char direction = pick(0, 1) ? '0' : '1';
        const int volume = pick(1, 3);
        const double price = 3490 + pick(0, 20);
        if (auto r = m_world.startWithRules(direction, volume, price, rules, nullptr)) {
            add(r, 4 * static_cast<int>(loops) * volume);
            m_gridVolume[r->getID()] = volume;
        }
        return fmt::format("grid {} {} loops {} {} {}@{}", partFills ? "part" : "full", oneWay ? "one way" : "two way",
                           loops, direction, volume, price);
    }
    // Every tree is lost as a killed process loses it and comes back from
    // what it saved: paused where it ran, its final orders filed again by
    // order key or request id, and what the account booked meanwhile routed.
    std::string reload() {
        AccountBase& a = *m_world.account;
        if (m_rolls) m_rolls->beforeReload();
        // The kill takes each tree as its last save left it: saved and
        // released under one hold of its lock, so that no part a timer sends
        // falls between the two (the program saves after every send; an
        // order sent after the last save before a kill is no tree's).
        std::vector<std::string> rows;
        for (const auto& r : m_roots) {
            JDocMut doc;
            doc.create();
            std::unique_lock lock(r->rootLock());
            r->save(doc);
            r->release();
            rows.push_back(JsonText(doc).text());
        }
        a.clearOrders();
        std::vector<std::shared_ptr<AccSmartOrder>> back;
        for (const std::string& row : rows) {
            JDoc doc(row.data(), row.size());
            const std::shared_ptr<RootSmartOrderBase> part = ::loadOrder(doc.root());
            if (!part) {
                m_broken = "a saved root did not come back";
                continue;
            }
            a.addOrder(part);
            back.push_back(std::static_pointer_cast<AccSmartOrder>(part->getOrder()->shared_from_this()));
        }
        a.catchUpRestored();
        m_roots = std::move(back);
        return fmt::format("reload {} roots", m_roots.size());
    }
    void add(const std::shared_ptr<AccSmartOrder>& r, int volume) {
        m_roots.push_back(r);
        m_requested[r->getID()] = volume;
    }

    // Lots the account's watchers protect, and lots that roots with stop
    // parameters opened (every root of the schedule opens).
    uint32_t watchedVolume() const {
        uint32_t lots = 0;
        for (const auto& spl : m_world.account->stopProfitLosses().getSPLs())
            for (const auto& entry : spl->getEntries()) lots += entry->volume;
        return lots;
    }
    uint32_t stoppedOpenedVolume() const {
        uint32_t lots = 0;
        for (const auto& r : m_roots)
            if (r->getSPLInfo()) lots += static_cast<uint32_t>(r->recorder().getTradedVolume());
        return lots;
    }

    std::shared_ptr<AccSmartOrder> anyRoot(uint8_t action) {
        std::vector<std::shared_ptr<AccSmartOrder>> in;
        for (const auto& r : m_roots)
            if (r->getRootAction() == action) in.push_back(r);
        if (in.empty()) return nullptr;
        return in[static_cast<size_t>(pick(0, static_cast<int>(in.size()) - 1))];
    }

    // Stops the root and notes what each of its final orders had sent when
    // the stop returned (a split's unsent parts included).
    void stop(AccSmartOrder& r) {
        r.stop();
        if (r.getRootAction() != RootSmartOrderBase::kStopped || m_stopped.count(r.getID())) return;
        auto& marks = m_stopped[r.getID()];
        for (const Final& f : finalsOf(r)) marks.emplace(f->getID(), StopMark{f->getRequestID(), f->getEarlierOrderIDs().size()});
    }

    // The account's order records of every exchange order our roots sent, by the exchange's id.
    std::map<std::string, std::shared_ptr<OrderInfo>> ourRecords() const {
        std::map<std::string, std::shared_ptr<OrderInfo>> out;
        for (const auto& r : m_roots)
            for (const Final& f : finalsOf(*r))
                for (int32_t key : orderKeys(*f))
                    if (auto rec = record(key)) out[rec->orderSysID.c_str()] = rec;
        // Grids release the grid orders that finished, and their final
        // orders with them: the account's records stand for those.
        if (m_world.strategies || m_watchers || m_rolls)
            for (const auto& rec : m_world.account->positionSuit().orders().getOrderInfos())
                if (rec) out.emplace(rec->orderSysID.c_str(), rec);
        return out;
    }
    static std::vector<int32_t> orderKeys(const FinalOrderBase& f) { return orderKeysOf(f); }
    std::shared_ptr<OrderInfo> record(int32_t key) const {
        return m_world.account->positionSuit().orders().getOrderInfo(key);
    }
    int brokerTraded() const {
        int traded = 0;
        for (const auto& t : m_world.front.broker().trades())
            if (std::string(t.InvestorID) == "u1" &&
                !(m_watchers && WatcherSteps::isWatcherClose(t.InstrumentID, t.OffsetFlag)) &&
                !(m_rolls && GroupRollSteps::isGroupTrade(t.InstrumentID)))
                traded += t.Volume;
        return traded;
    }
    int treeTraded() const {
        int traded = 0;
        for (const auto& r : m_roots) traded += r->recorder().getTradedVolume();
        return traded;
    }

    // The account agrees with the broker: every order of ours linked, every
    // broker order of u1 known with its traded volume and book state, every
    // trade booked once. Empty when it agrees, else the first difference.
    std::string disagreement() const {
        for (const auto& r : m_roots)
            if (std::string d = unlinkedFinal(finalsOf(*r), r->getID()); !d.empty()) return d;
        if (std::string d = bookDisagreement(m_world.front.broker().orders(), "u1", ourRecords()); !d.empty()) return d;
        if (brokerTraded() != treeTraded())
            return fmt::format("broker traded {}, trees traded {}", brokerTraded(), treeTraded());
        return {};
    }
    bool quiescent() {
        return eventually(
            [&] {
                // Rules fire on the quote, timer and front threads: their roots join as they come.
                if (m_conditions && !m_conditions->adoptRoots()) return true;
                return m_world.front.quiesce() && disagreement().empty() && (!m_spreads || m_spreads->disagreement().empty());
            },
            ms(20000));
    }
    // What still differs when quiescence never came.
    std::string unquiet() const {
        if (std::string d = disagreement(); !d.empty()) return d;
        if (m_spreads)
            if (std::string d = m_spreads->disagreement(); !d.empty()) return d;
        return "the front never quiesced";
    }

    std::string check() const {
        if (!m_broken.empty()) return m_broken;
        for (const auto& r : m_roots) {
            const std::string id = std::to_string(r->getID());
            const auto marks = m_stopped.find(r->getID());
            int inBook = 0, working = 0;
            for (const Final& f : finalsOf(*r)) {
                // 1. nothing sent after the stop returned.
                if (marks != m_stopped.end()) {
                    const auto mark = marks->second.find(f->getID());
                    if (mark == marks->second.end()) return "a final order of root " + id + " made after its stop";
                    if (f->getEarlierOrderIDs().size() != mark->second.resent ||
                        f->getRequestID() != mark->second.requestId)
                        return "an insert after the stop of root " + id;
                }
                // 2. one exchange order at a time.
                int own = 0;
                for (int32_t key : orderKeys(*f)) {
                    const auto rec = record(key);
                    if (rec && isOrderInBook(rec->status)) {
                        ++own;
                        working += rec->volume - rec->tradedVolume;
                    }
                }
                if (own > 1) return "two working exchange orders of a final order of root " + id;
                inBook += own;
            }
            // 3. never more than asked for.
            const int asked = m_requested.at(r->getID());
            if (r->recorder().getTradedVolume() > asked) return "root " + id + " traded more than asked";
            if (working + r->recorder().getTradedVolume() > asked)
                return "root " + id + " works and traded more than asked";
            // 6. a grid's lots are in one place at a time.
            if (const auto grid = m_gridVolume.find(r->getID()); grid != m_gridVolume.end() && working > grid->second)
                return "grid " + id + " works more lots than the user's order";
            // 4. nothing working under a stopped or finished root.
            const uint8_t action = r->getRootAction();
            if ((action == RootSmartOrderBase::kStopped || action == RootSmartOrderBase::kCompleted) && inBook > 0)
                return "root " + id + " still works after it ended";
        }
        // A split's next part may go out and trade after its pause, between the
        // quiescence and this count: the trees catch up with the broker, or a fill was lost.
        if (!eventually([&] { return brokerTraded() == treeTraded(); }, ms(5000)))
            return "the trees' traded volume is not the broker's";
        if (m_rolls)
            if (std::string broken = m_rolls->check(m_roots); !broken.empty()) return broken;
        // 5. with the market moving, lines fire and the user clears watchers.
        if (m_watchers) return m_watchers->check(stoppedOpenedVolume());
        // 5. a trade is counted before its entry is added, on the same thread.
        if (watchedVolume() > stoppedOpenedVolume()) return "a fill fed the stop watchers twice";
        if (!eventually([&] { return watchedVolume() == stoppedOpenedVolume(); }, ms(5000)))
            return "a fill of a root with stop parameters fed no stop watcher";
        if (m_spreads)
            if (std::string broken = m_spreads->check(); !broken.empty()) return broken;
        if (m_conditions) return m_conditions->check();
        return {};
    }

    std::string failure(const std::string& what) const {
        std::ostringstream out;
        out << "seed " << m_seed << ", step " << m_step << ": " << what << "\nsteps:";
        for (const auto& s : m_log) out << "\n  " << s;
        return out.str();
    }

    World m_world;
    uint32_t m_seed;
    std::mt19937 m_random;
    int m_step = 0;
    std::vector<std::shared_ptr<AccSmartOrder>> m_roots;
    // By root id, then final order id: ids survive a reload, objects do not.
    std::map<int32_t, std::map<int32_t, StopMark>> m_stopped;
    std::map<int32_t, int> m_requested;  // what each root asked for
    std::map<int32_t, int> m_gridVolume;  // the user's volume of each grid root
    std::vector<std::string> m_log;
    std::string m_broken;  // a promise a step saw broken itself
    std::mutex m_quoteLock;
    QuoteDataPtr m_quote;  // what the trade module sees of rb2410's quote
    // Cancels and releases its spread orders while the accounts still live.
    std::unique_ptr<SpreadSteps> m_spreads;
    // Last: it empties the registry while the schedule and its roots still live.
    std::unique_ptr<ConditionSteps> m_conditions;
    std::unique_ptr<WatcherSteps> m_watchers;
    std::unique_ptr<GroupRollSteps> m_rolls;
};

}  // namespace vxtest
