#pragma once
// The kill-and-reload schedule, the child's side: one seeded generator takes
// the trader's steps in a process the parent kills with SIGKILL at a step of
// its choosing (no save is forced before: the periodic write is an hour away).
// Steps: condition orders added (on a price or by hand, running or paused),
// modified, paused, resumed, deleted and fired (a quote crossing their price,
// or "立即下单"); rule templates saved and deleted; a trade setting changed
// at "确定"; orders sent while the parent has the front drop the link on
// receipt, drop it after the broker acted, or delay the answer.
//
// Every step is reported to the parent as lines on the child's pipe:
//   begin <k> <what>      before the step acts (a send then waits for the
//                         parent's "<data>/go-<k>", once its fault is armed);
//   maybe <item> <state>  what the step may leave of an item if it is killed
//                         before it returns;
//   <item> <state>        what the trader was shown, the moment it is shown;
//   stored <root id>      a sent root's row is on disk;
//   done <k>.
// An item is "rule <id>", "template <name>", "setting <key>" or "root <id>";
// the restarted process lists what it loaded in the same words (itemLine), so
// the parent compares text with text.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <shared_mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Account/e2e/ChildTradeWorld.h"
#include "Account/e2e/KillReloadLedger.h"
#include "Halvane/Configure/Configs.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace vxtest {
namespace killreload {

// Price rules fire on a last price at or below their trigger, drawn from
// [kTriggerLow, kTriggerLow + 60]; a quote above that arms none.
constexpr double kTriggerLow = 3400;
constexpr double kQuietPrice = 3499;
// The trade setting the steps change ("r4", a whole number).
constexpr const char* kSetting = "r4";

inline CodeKey rb() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }

// "rule <id> running|paused|fired|deleted <volume>": what the trader left,
// whatever a shutdown or an editor suspended.
inline std::string ruleLine(const ConditionRule& r) {
    const char* state = r.isDeleted()                                 ? "deleted"
                        : r.getState() == ConditionRule::kStopped     ? "fired"
                        : r.getLeftState() == ConditionRule::kRunning ? "running"
                                                                      : "paused";
    return fmt::format("rule {} {} {}", r.getID(), state, r.volume);
}
// "root <id> <price>": a root shown in the order list, with its order's price.
inline std::string rootLine(const RootSmartOrderBase& root) {
    return fmt::format("root {} {}", root.getID(), root.getOrder()->getInsertOrderInfo().price);
}
inline std::string settingLine() {
    std::shared_lock lock(Configs::getInstance().tradeLock());
    return fmt::format("setting {} {}", kSetting, Configs::getInstance().getTradeUIntUnsafe(kSetting));
}
inline std::string userGlobalPath() { return std::string(PathConfig::getInstance().dirUserA()) + "/Global.json"; }

// Pushes one snapshot of rb2410 with new volume (a quote without it is no
// trade for the triggers).
inline void pushQuote(double lastPrice) {
    static int64_t volume = 1000000;
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = rb();
    q->tradingDay = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
    q->volume = static_cast<double>(++volume);
    q->lastPrice = lastPrice;
    VXQuotation::getInstance().onPushedQuote(q);
}

class KillReloadSchedule {
public:
    KillReloadSchedule(AccountRef account, OrderRules& templates, uint32_t seed)
        : m_account(std::move(account)), m_templates(templates), m_random(seed) {}

    void run(int steps) {
        for (int k = 0; k < steps; ++k) {
            step(k);
            child::report(fmt::format("done {}", k));
        }
    }

private:
    static ConditionRules& rules() { return ConditionRules::getInstance(); }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    void begin(int k, const std::string& what) { child::report(fmt::format("begin {} {}", k, what)); }
    static void maybe(const std::string& line) { child::report("maybe " + line); }
    static void shown(const std::string& line) { child::report(line); }

    // Live rules, in the registry's order, optionally only those of a state.
    std::vector<ConditionRuleRef> live(uint8_t state = ConditionRule::kNone) const {
        std::vector<ConditionRuleRef> out;
        for (const ConditionRuleRef& r : rules().getRules())
            if (state == ConditionRule::kNone || r->getState() == state) out.push_back(r);
        return out;
    }
    template <class T>
    T anyOf(const std::vector<T>& list) {
        return list[static_cast<size_t>(pick(0, static_cast<int>(list.size()) - 1))];
    }
    bool loggedIn() const {
        return eventually([&] { return m_account->isLogined() && m_account->waitingCount() == 0; }, ms(20000));
    }
    // The root is shown in the order list; its row is on disk soon after.
    void rootShown(const std::shared_ptr<RootSmartOrderBase>& root) {
        shown(rootLine(*root));
        if (eventually([&] { return rootRowStored(root->getID()); }, ms(20000)))
            child::report(fmt::format("stored {}", root->getID()));
    }

    void step(int k) {
        switch (pick(0, 11)) {
        case 0:
        case 1: return add(k);
        case 2: return modify(k);
        case 3: return pause(k);
        case 4: return resume(k);
        case 5: return remove(k);
        case 6: return fire(k);
        case 7: return saveTemplate(k);
        case 8: return deleteTemplate(k);
        case 9: return changeSetting(k);
        default: return send(k);
        }
    }

    // A rule of 1 to 3 lots, on a price or by hand, running or paused.
    void add(int k) {
        auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, m_account->getID()));
        const int32_t id = ConditionRules::getLastID() + 1;
        rule->codeKey = rb();
        rule->hedge = '1';
        rule->direction = '0';
        rule->offset = '0';
        rule->priceType = static_cast<uint8_t>(PriceType::Limit);
        rule->price = kRulePrice + id;
        rule->volume = static_cast<uint32_t>(pick(1, 3));
        std::string trigger = "by hand";
        if (pick(0, 2) != 0) {
            rule->triggerType = ConditionRule::kTriggerPrice;
            rule->compareType = ConditionRule::kLessEqual;
            rule->triggerPrice = kTriggerLow + pick(0, 60);
            rule->triggerCount = 1;
            trigger = fmt::format("last <= {}", rule->triggerPrice);
        } else {
            rule->triggerType = ConditionRule::kTriggerPreOrder;
        }
        const bool start = pick(0, 3) != 0;
        begin(k, fmt::format("add rule {} {} {}", id, trigger, start ? "running" : "paused"));
        maybe(fmt::format("rule {} {} {}", id, start ? "running" : "paused", rule->volume));
        if (!rules().addRule(rule, 3314, start).empty()) return;
        if (rule->getID() != id) child::report(fmt::format("broken rule {} took id {}", id, rule->getID()));
        shown(ruleLine(*rule));
    }
    // What the editor does: a running rule is suspended while edited, the
    // new volume written, then it runs again.
    void modify(int k) {
        const auto all = live();
        if (all.empty()) return begin(k, "modify nothing");
        const ConditionRuleRef rule = anyOf(all);
        const auto volume = static_cast<uint32_t>(pick(1, 9));
        begin(k, fmt::format("modify rule {} volume {}", rule->getID(), volume));
        const bool running = rule->getState() == ConditionRule::kRunning;
        if (running) rule->suspend(3333);
        uint32_t before = 0;
        {
            std::unique_lock lock(rule->ruleLock());
            before = rule->volume;
            rule->volume = volume;
        }
        maybe(ruleLine(*rule));
        if (!ConditionRules::writeNow({rule})) {
            std::unique_lock lock(rule->ruleLock());
            rule->volume = before;
        } else {
            shown(ruleLine(*rule));
        }
        if (running) rule->start(3333);
    }
    void pause(int k) {
        const auto running = live(ConditionRule::kRunning);
        if (running.empty()) return begin(k, "pause nothing");
        const ConditionRuleRef rule = anyOf(running);
        begin(k, fmt::format("pause rule {}", rule->getID()));
        maybe(fmt::format("rule {} paused {}", rule->getID(), rule->volume));
        if (rules().pauseRules({rule}, 3331).empty()) shown(ruleLine(*rule));
    }
    void resume(int k) {
        const auto paused = live(ConditionRule::kPaused);
        if (paused.empty()) return begin(k, "resume nothing");
        const ConditionRuleRef rule = anyOf(paused);
        begin(k, fmt::format("resume rule {}", rule->getID()));
        maybe(fmt::format("rule {} running {}", rule->getID(), rule->volume));
        if (rules().resumeRules({rule}).empty()) shown(ruleLine(*rule));
    }
    void remove(int k) {
        const auto all = live();
        if (all.empty()) return begin(k, "delete nothing");
        const ConditionRuleRef rule = anyOf(all);
        begin(k, fmt::format("delete rule {}", rule->getID()));
        maybe(fmt::format("rule {} deleted {}", rule->getID(), rule->volume));
        if (rules().delRule(rule)) shown(ruleLine(*rule));
    }
    // A quote crossing the triggers of some running price rules, or one rule
    // sent by hand; each fired rule is shown fired, then its root.
    void fire(int k) {
        loggedIn();
        std::vector<ConditionRuleRef> fired;
        std::vector<ConditionRuleRef> armed;
        for (const ConditionRuleRef& r : live(ConditionRule::kRunning))
            if (r->triggerType == ConditionRule::kTriggerPrice) armed.push_back(r);
        if (!armed.empty() && pick(0, 1) != 0) {
            const double last = kTriggerLow + pick(0, 60);
            for (const ConditionRuleRef& r : armed)
                if (r->triggerPrice >= last) fired.push_back(r);
            begin(k, fmt::format("quote {} firing {}", last, fired.size()));
            for (const ConditionRuleRef& r : fired) maybe(fmt::format("rule {} fired {}", r->getID(), r->volume));
            pushQuote(last);
            // Back above every trigger: a rule added or resumed later does not fire on this one.
            pushQuote(kQuietPrice);
            for (const ConditionRuleRef& r : fired)
                eventually([&] { return r->getState() == ConditionRule::kStopped; }, ms(10000));
        } else {
            const auto all = live();
            if (all.empty()) return begin(k, "fire nothing");
            const ConditionRuleRef rule = anyOf(all);
            begin(k, fmt::format("fire rule {} by hand", rule->getID()));
            maybe(fmt::format("rule {} fired {}", rule->getID(), rule->volume));
            if (!rule->orderNow()) return;
            fired.push_back(rule);
        }
        for (const ConditionRuleRef& r : fired) {
            if (r->getState() != ConditionRule::kStopped) continue;
            shown(ruleLine(*r));
            std::shared_ptr<RootSmartOrderBase> root;
            if (eventually([&] { return (root = r->getRootOrder()) != nullptr; }, ms(10000))) rootShown(root);
        }
    }
    void saveTemplate(int k) {
        const std::string name = fmt::format("T{}", k);
        begin(k, "save template " + name);
        maybe("template " + name + " 1");
        if (m_templates.addRule(std::make_shared<OrderRuleSplit>(to_wideFromUtf8(name), OrderRuleSplit::kFixed,
                                                                 static_cast<uint32_t>(pick(1, 3)))))
            shown("template " + name + " 1");
    }
    void deleteTemplate(int k) {
        const auto all = m_templates.getRules();
        if (all.empty()) return begin(k, "delete no template");
        const OrderRuleRef rule = anyOf(all);
        const std::string name = to_utf8String(rule->getName());
        begin(k, "delete template " + name);
        maybe("template " + name + " 0");
        if (m_templates.delRule(rule)) shown("template " + name + " 0");
    }
    // What "确定" of the trade settings does: the page writes the value, the
    // dialog writes the file.
    void changeSetting(int k) {
        const auto value = static_cast<uint32_t>(pick(1, 999));
        begin(k, fmt::format("setting {} {}", kSetting, value));
        maybe(fmt::format("setting {} {}", kSetting, value));
        {
            std::unique_lock lock(Configs::getInstance().tradeLock());
            Configs::getInstance().setTradeUIntUnsafe(kSetting, value);
        }
        if (Configs::getInstance().saveGlobal()) shown(settingLine());
    }
    // A buy of 1 to 3 lots resting below the ask; the parent arms the fault
    // the begin line names before the order goes.
    void send(int k) {
        loggedIn();
        std::string fault = "none";
        switch (pick(0, 3)) {
        case 1: fault = fmt::format("delay {}", pick(100, 2500)); break;
        case 2: fault = "drop"; break;
        case 3: fault = "drop-after"; break;
        default: break;
        }
        const int volume = pick(1, 3);
        begin(k, fmt::format("send {} {}", volume, fault));
        const std::string go = fmt::format("{}/go-{}", child::arg("VX_DATA"), k);
        if (!eventually([&] { return std::filesystem::exists(go); }, ms(20000))) return;
        InsertOrderInfoEx r;
        r.code = rb();
        r.target = SelAccGroup(m_account);
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = kOrderPrice + k;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        if (auto root = TradeOrders::startOrder(r, 3306)) rootShown(root);
    }

    AccountRef m_account;
    OrderRules& m_templates;
    std::mt19937 m_random;
};

}  // namespace killreload
}  // namespace vxtest
