#pragma once
// The safety schedule's condition orders: rules of u1 on rb2410 armed on a
// price, a time of day or by hand, and the user's pause, resume, "立即下单"
// and delete racing their triggers on another thread, as do a day switch
// and the time passing; a restart drops the registry and loads it back from
// what the store saved. What must hold, after every step:
//   1. a rule starts at most one root;
//   2. none after its pause, its deletion or the day switch that removed it
//      returned with nothing sent (a pause until the user resumes it or
//      sends it by hand);
//   3. a reloaded rule keeps what it was: live ones paused, finished ones
//      finished with their order's id and time, deleted ones gone.
// The roots the rules start join the schedule's own, for its checks.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Triggers/TimeTriggers.h"
#include "Include/VXFunctions.h"
#include "e2e/TestAccount.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "support/TestSupport.h"

namespace vxtest {

class ConditionSteps {
public:
    using Pick = std::function<int(int, int)>;
    using Adopt = std::function<void(const std::shared_ptr<AccSmartOrder>&, int volume)>;

    ConditionSteps(uint32_t accountId, Pick pick, Adopt adopt)
        : m_accountId(accountId), m_pick(std::move(pick)), m_adopt(std::move(adopt)) {
        vxtest::emptyConditionRules();
        m_store = std::make_unique<LocalData>(to_wideFromUtf8(m_folder.str()));
        AccountMgr::getInstance().attachStore(m_store.get());
        registry().setTimeTriggers(&m_timeTriggers);
        registry().setClock([this] { return m_clock.load(); });
    }
    ~ConditionSteps() {
        drainPool();
        vxtest::emptyConditionRules();
        registry().setTimeTriggers(nullptr);
        registry().setClock({});
        AccountMgr::getInstance().attachStore(nullptr);
    }
    ConditionSteps(const ConditionSteps&) = delete;
    ConditionSteps& operator=(const ConditionSteps&) = delete;

    static constexpr int kKinds = 7;
    // One step of kind 0 to kKinds - 1; returns what it did. Rules are armed
    // and quotes cross twice as often as the rest comes.
    std::string step(int kind) {
        switch (kind) {
        case 0:
        case 1: {
            std::string what = arm();
            for (int n = pick(0, 2); n > 0; --n) what += "; " + arm();
            return what;
        }
        case 2:
        case 3: return crossRacing();
        case 4: return timeRacing();
        case 5: return daySwitchRacing();
        default: return restart();
        }
    }

    // Files the roots the rules started since the last call; the schedule
    // calls it until it is quiet, as triggers fire on their own threads.
    // False once a rule started a second root: no quiet comes then.
    bool adoptRoots() {
        for (auto& [id, t] : m_tracks) {
            const ConditionRuleRef rule = t.rule.lock();
            if (!rule) continue;
            auto root = std::dynamic_pointer_cast<AccSmartOrder>(rule->getRootOrder());
            if (!root) continue;
            if (t.rootId == 0) {
                t.rootId = root->getID();
                m_adopt(root, static_cast<int>(rule->volume));
            } else if (t.rootId != root->getID()) {
                m_broken = fmt::format("rule {} started a second root", id);
            }
        }
        return m_broken.empty();
    }

    std::string check() const {
        if (!m_broken.empty()) return m_broken;
        for (const auto& [id, t] : m_tracks) {
            const ConditionRuleRef rule = t.rule.lock();
            if (!rule) continue;
            const bool sent = rule->getOrderLID() != 0 || rule->getRootOrder() != nullptr;
            if (t.mustNotSend && sent) return fmt::format("rule {} sent after {}", id, t.ended);
            if (rule->getOrderLID() != 0 && t.rootId != 0 && rule->getOrderLID() != static_cast<uint32_t>(t.rootId))
                return fmt::format("rule {} names another root than the one it started", id);
            if (sent && rule->getState() != ConditionRule::kStopped)
                return fmt::format("rule {} sent and is not finished", id);
        }
        return {};
    }

private:
    struct Track {
        std::weak_ptr<ConditionRule> rule;
        bool mustNotSend = false;
        std::string ended;  // what ended it unsent
        int32_t rootId = 0;
        // A removed rule is held, so that a root it might still start shows.
        ConditionRuleRef removed;
    };

    static ConditionRules& registry() { return ConditionRules::getInstance(); }
    int pick(int low, int high) { return m_pick(low, high); }
    static CodeKey rb() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }

    // A rule of 1 to 3 lots at a price near the book: on the last price
    // crossing a level (once or twice in a row), at a time of day, or sent
    // by hand only; valid today, for a day that already ended (what a rule
    // is between the day's change and the switch reaching the registry), or
    // always; most start at once.
    std::string arm() {
        auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, m_accountId));
        rule->codeKey = rb();
        rule->hedge = '1';
        rule->direction = pick(0, 1) ? '0' : '1';
        rule->offset = '0';
        rule->priceType = static_cast<uint8_t>(PriceType::Limit);
        rule->price = 3490 + pick(0, 20);
        rule->volume = static_cast<uint32_t>(pick(1, 3));
        const int type = pick(0, 9);
        std::string trigger;
        if (type < 6) {
            rule->triggerType = ConditionRule::kTriggerPrice;
            rule->compareType = pick(0, 1) ? ConditionRule::kGreaterEqual : ConditionRule::kLessEqual;
            rule->triggerPrice = 3490 + pick(0, 20);
            rule->triggerCount = static_cast<uint32_t>(pick(1, 2));
            trigger = fmt::format("last {} {} x{}", rule->compareType == ConditionRule::kGreaterEqual ? ">=" : "<=",
                                  rule->triggerPrice, rule->triggerCount);
        } else if (type < 9) {
            rule->triggerType = ConditionRule::kTriggerTime;
            const int64_t at = m_clock.load() + pick(1, 90) * 60;
            std::tm local{};
            const auto t = static_cast<std::time_t>(at);
            localtime_r(&t, &local);
            rule->triggerTime = static_cast<uint32_t>(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec);
            trigger = fmt::format("time {:06d}", rule->triggerTime);
        } else {
            rule->triggerType = ConditionRule::kTriggerPreOrder;
            trigger = "by hand";
        }
        const int valid = pick(0, 3);
        if (valid == 3) rule->validity = ConditionRule::kValidAlways;
        else if (valid == 2) rule->tradingDay -= 1;
        const bool start = pick(0, 3) != 0;
        const std::wstring failure = registry().addRule(rule, 3314, start);
        if (!failure.empty()) m_broken = "a rule on rb2410 did not start: " + to_utf8String(failure);
        m_tracks[rule->getID()].rule = rule;
        return fmt::format("arm rule {} {} {}@{} on {}{}{}", rule->getID(), rule->direction, rule->volume,
                           rule->price, trigger, valid == 3 ? " always" : valid == 2 ? " of an ended day" : "",
                           start ? "" : " paused");
    }

    // The quote service keeps the last volume across seeds of one process.
    static int64_t nextVolume() {
        static std::atomic<int64_t> volume{1000000};
        return ++volume;
    }

    // What the user does to a live rule, on this thread; records what must
    // hold after it returned (nothing, now and then).
    std::string userAction(const ConditionRuleRef& rule, int action) {
        Track& t = m_tracks[rule->getID()];
        switch (action) {
        case 0:
            rule->pause(3331);
            if (rule->getState() == ConditionRule::kPaused && rule->getOrderTime() == 0) end(t, "its pause");
            return fmt::format("pause {}", rule->getID());
        case 1:
            t.mustNotSend = false;  // armed again: it may fire
            rule->resume();
            return fmt::format("resume {}", rule->getID());
        case 2:
            t.mustNotSend = false;  // sent by hand, whatever the trigger does
            return fmt::format("order {} now: {}", rule->getID(), rule->orderNow());
        case 3:
            registry().delRules({rule});
            if (rule->isDeleted() && rule->getOrderLID() == 0) end(t, "its deletion", rule);
            return fmt::format("delete {}", rule->getID());
        default: return {};
        }
    }
    static void end(Track& t, const char* what, ConditionRuleRef removed = nullptr) {
        t.mustNotSend = true;
        t.ended = what;
        t.removed = std::move(removed);
    }

    // `racer` on another thread while the user acts on this one, on every
    // rule of the grids in turn: a live one may fire before the user's click
    // reaches it, and a finished one stays finished whatever the click.
    std::string racing(const std::function<void()>& racer, const std::string& what) {
        std::vector<ConditionRuleRef> rules = registry().getRules();
        {
            std::shared_lock lock(registry().lock());
            const auto& finished = registry().getRulesUnsafe(ConditionRules::kFinishedRules);
            rules.insert(rules.end(), finished.begin(), finished.end());
        }
        std::vector<int> actions;
        for (size_t i = 0; i < rules.size(); ++i) actions.push_back(pick(0, 4));
        std::atomic<bool> go{false};
        std::thread other([&] {
            while (!go.load()) std::this_thread::yield();
            racer();
        });
        go = true;
        std::string did;
        for (size_t i = 0; i < rules.size(); ++i)
            if (std::string one = userAction(rules[i], actions[i]); !one.empty()) did += (did.empty() ? "" : ", ") + one;
        other.join();
        return what + " racing " + (did.empty() ? "nothing" : did);
    }
    std::string crossRacing() {
        const int count = pick(1, 8);
        return racing([&, seed = static_cast<uint32_t>(pick(0, 1 << 30))] { pushQuotesFrom(seed, count); },
                      fmt::format("{} quotes", count));
    }
    // Pushed snapshots of rb2410 through the quote service, each with new
    // volume (a quote without it is no trade for the triggers), from a
    // generator of their own: the racing thread draws nothing from the schedule's.
    void pushQuotesFrom(uint32_t seed, int count) {
        std::mt19937 random(seed);
        for (int i = 0; i < count; ++i) {
            auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
            q->codeKey = rb();
            q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
            q->volume = static_cast<double>(nextVolume());
            q->lastPrice = 3488 + static_cast<double>(random() % 25);
            VXQuotation::getInstance().onPushedQuote(q);
        }
    }
    std::string timeRacing() {
        const int minutes = pick(0, 60);
        m_clock += minutes * 60;
        // The triggers' own timer ticks too; this tick races the user.
        return racing(
            [&] {
                if (m_timeTriggers.size() > 0) m_timeTriggers.tick();
            },
            fmt::format("{} minutes on", minutes));
    }
    // The switch removes the rules of the day that ended, racing the quotes
    // that fire them; a removed rule that had sent nothing sends nothing.
    std::string daySwitchRacing() {
        std::atomic<bool> go{false};
        std::thread quotes([&, seed = static_cast<uint32_t>(pick(0, 1 << 30))] {
            while (!go.load()) std::this_thread::yield();
            pushQuotesFrom(seed, 3);
        });
        go = true;
        registry().onNewTradingDay();
        for (auto& [id, t] : m_tracks) {
            const ConditionRuleRef rule = t.rule.lock();
            if (rule && rule->isDeleted() && rule->getOrderLID() == 0 && !t.mustNotSend)
                end(t, "the day switch", rule);
        }
        quotes.join();
        return "day switch racing 3 quotes";
    }

    // The process is killed once the store saved what the rules are, and
    // the registry comes back from it: live rules paused, finished ones
    // finished with their order, deleted and expired ones gone.
    std::string restart() {
        drainPool();
        m_store->saveAll();
        struct Was {
            uint8_t state;
            uint32_t lid;
            int64_t time;
        };
        std::map<int32_t, Was> live, finished;
        {
            std::shared_lock lock(registry().lock());
            for (const auto& r : registry().getRulesUnsafe(ConditionRules::kRules))
                if (!r->isExpired()) live[r->getID()] = {r->getState(), r->getOrderLID(), r->getOrderTime()};
            for (const auto& r : registry().getRulesUnsafe(ConditionRules::kFinishedRules))
                if (!r->isExpired()) finished[r->getID()] = {r->getState(), r->getOrderLID(), r->getOrderTime()};
        }
        vxtest::emptyConditionRules();
        // Nothing of the old process may fire into the new one: every old
        // live rule is gone once the lists let go of it (a finished one
        // lives on in its root's request, and fires no more).
        std::vector<std::weak_ptr<ConditionRule>> old;
        for (const auto& [id, t] : m_tracks)
            if (live.count(id)) old.push_back(t.rule);
        if (!eventually([&] { return std::all_of(old.begin(), old.end(), [](const auto& w) { return w.expired(); }); },
                        ms(5000)))
            m_broken = "a rule outlived the registry that dropped it";
        registry().load();
        std::shared_lock lock(registry().lock());
        const auto& rules = registry().getRulesUnsafe(ConditionRules::kRules);
        const auto& done = registry().getRulesUnsafe(ConditionRules::kFinishedRules);
        if (rules.size() != live.size() || done.size() != finished.size())
            m_broken = fmt::format("{} live and {} finished rules came back of {} and {}", rules.size(), done.size(),
                                   live.size(), finished.size());
        const auto same = [&](const std::map<int32_t, Was>& was, const ConditionRuleRef& r, uint8_t state) {
            const auto it = was.find(r->getID());
            if (it == was.end() || r->getState() != state || r->getOrderLID() != it->second.lid ||
                r->getOrderTime() != it->second.time)
                m_broken = fmt::format("rule {} came back as another", r->getID());
            m_tracks[r->getID()].rule = r;
        };
        for (const auto& r : rules) same(live, r, ConditionRule::kPaused);
        for (const auto& r : done) same(finished, r, ConditionRule::kStopped);
        return fmt::format("restart: {} live and {} finished rules back", rules.size(), done.size());
    }

    uint32_t m_accountId;
    Pick m_pick;
    Adopt m_adopt;
    TempDir m_folder;
    std::unique_ptr<LocalData> m_store;
    std::atomic<int64_t> m_clock{static_cast<int64_t>(std::time(nullptr))};
    TimeTriggers m_timeTriggers{[this] { return m_clock.load(); }};
    std::map<int32_t, Track> m_tracks;  // by rule id: ids survive a restart, objects do not
    std::string m_broken;
};

}  // namespace vxtest
