#pragma once
// The order panels' schedule over the condition-order editor: one seeded
// generator works the editor in a headless window as a trader would: keys
// typed or pasted into the instrument, the order price, the volume, the
// trigger price and its count, the side, the offset, the comparison and the
// price rule chosen, "确定" clicked, rb2410's last price pushed so that the
// triggers hold or not, resizes, the order confirmation setting on and off
// (a condition order is sent by its trigger, asked or not). A recorder notes
// what the editor showed when the trader clicked "确定". After every step,
// once the triggers and the front are quiet, it checks what must always hold:
//   1. each rule the editor registered is one click of "确定" with exactly the
//      instrument, side, offset, price rule, volume, trigger price, comparison
//      and count the editor showed then, and none twice; a click that
//      registered nothing said why (a typed value is refused with a message,
//      never taken capped or bent);
//   2. a rule fires only once its trigger held on a last price pushed since it
//      was registered, and a one-count rule whose trigger holds has fired;
//   3. the broker holds no more than the fired rules sent: by instrument,
//      side and offset the lots at the broker stay within the fired rules'
//      lots, and a limit order carries a fired rule's limit price.
// A slip planted by the test (never by the program) shows each check
// catching its fault.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Halvane/MsgCenter/MsgIds.h"
#include "ScheduleBase.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgTrade/DlgCondition.h"
#include "VXQuotation/VXQuotation.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace vxtest {

// The editor's window: the modal window's close is taken as the end of the
// editor, which the schedule replaces by a new one.
class EditorWnd : public VXWnd {
public:
    using VXWnd::VXWnd;
    void closeWnd(int result) override { closed = result; }
    int closed = 0;
};

class ConditionSchedule : public ScheduleBase {
public:
    enum class Slip { None, RecorderOffByALot, BoxLost, LastOffByTen, SentBehind };

    struct World {
        simctp::SimTradeFront& front;
        HeadlessPlatform& hp;
        EditorWnd& wnd;
        std::function<std::unique_ptr<DlgCondition>()> newEditor;  // rb2410, 2 lots, 对手价
        std::function<void(double last)> push;                      // rb2410's last price, pushed
        std::function<void(bool confirm)> settings;                 // the order confirmation ("t7")
        std::function<void(double price)> sendBehind;               // the slip's order of u1
        Slip slip = Slip::None;
    };

    explicit ConditionSchedule(World world) : ScheduleBase(world.hp, world.wnd), m_w(std::move(world)) {
        for (const auto& o : m_w.front.broker().orders()) m_earlier.insert(refOf(o));
        for (const ConditionRuleRef& r : allRules()) m_known.insert(r.get());
        pushLast(3500);
        openEditor();
    }
    ~ConditionSchedule() override {
        m_w.wnd.setRoot(nullptr);
        m_dlg.reset();
    }

private:
    // What the editor showed at the click; the numbers -1 (NaN for prices)
    // when the text is no value of its field.
    struct Shown {
        std::wstring code;
        bool buy = true, open = true;
        uint8_t priceType = 0;
        double price = NAN;
        int64_t volume = -1;
        double trigger = NAN;
        uint8_t compare = 0;
        int64_t count = -1;
        std::string text;
        const ConditionRule* rule = nullptr;  // what the click registered
    };
    struct Armed {
        ConditionRuleRef rule;
        size_t firstLast;  // the index of the last price it first saw
    };

    // The live rules and the fired ones (a rule that fires leaves the live list).
    static std::vector<ConditionRuleRef> allRules() {
        ConditionRules& rules = ConditionRules::getInstance();
        std::vector<ConditionRuleRef> out = rules.getRules();
        std::shared_lock lock(rules.lock());
        for (const ConditionRuleRef& r : rules.getRulesUnsafe(ConditionRules::kFinishedRules))
            if (r) out.push_back(r);
        return out;
    }
    static std::string refOf(const CTP_677::CThostFtdcOrderField& o) {
        return fmt::format("{}/{}/{}", o.InvestorID, o.SessionID, o.OrderRef);
    }
    static std::string codeOf(const CodeKey& k) {
        const CodeKey trade = k ? k.getTradeCodeKey() : CodeKey();
        return trade && trade.asTradeCodeKey() ? trade.asTradeCodeKey()->getTradeCode() : "";
    }
    static std::wstring upper(std::wstring s) {
        for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        return s;
    }
    // A price as typed: ASCII digits with at most one '.', NaN for anything else.
    static double priceOf(const std::wstring& text) {
        if (text.empty() || text.size() > 15) return NAN;
        double v = 0, scale = 0;
        for (wchar_t c : text) {
            if (c == L'.' && scale == 0) scale = 1;
            else if (c >= L'0' && c <= L'9') {
                if (scale > 0) v += (c - L'0') * (scale /= 10);
                else v = v * 10 + (c - L'0');
            } else return NAN;
        }
        return v;
    }
    static bool holds(uint8_t compare, double last, double trigger) {
        return compare == ConditionRule::kGreaterEqual ? last >= trigger : last <= trigger;
    }

    void openEditor() {
        m_w.wnd.setRoot(nullptr);
        m_dlg = m_w.newEditor();
        m_w.wnd.closed = 0;
        m_w.wnd.setRoot(m_dlg.get());
    }
    void pushLast(double last) {
        m_w.push(last);
        m_lasts.push_back(m_w.slip == Slip::LastOffByTen ? last + 10 : last);
    }

    Shown shownNow() {
        DlgCondition& d = *m_dlg;
        Shown s;
        s.code = d.codeCombo().edit().getText();
        s.buy = d.buyRadio().isChecked();
        s.open = d.openRadio().isChecked();
        s.priceType = d.priceCombo().getPriceType();
        const std::wstring price = d.priceCombo().edit().getText();
        if (s.priceType == CmbPriceBase::kLimit) s.price = priceOf(price);
        const std::wstring volume = d.volumeEdit().edit().getText();
        s.volume = wholeOf(volume);
        if (m_w.slip == Slip::RecorderOffByALot && s.volume > 0) s.volume += 1;
        const std::wstring trigger = d.triggerPriceEdit().edit().getText();
        s.trigger = priceOf(trigger);
        const std::wstring compare = d.compareCombo().getSelText();
        s.compare = compare == L">=" ? ConditionRule::kGreaterEqual : compare == L"<=" ? ConditionRule::kLessEqual : 0;
        const std::wstring count = d.countEdit().edit().getText();
        s.count = wholeOf(count);
        s.text = fmt::format("{} {}{} {} {}手 {}{} 连续{}笔", to_utf8String(s.code), s.buy ? "买" : "卖",
                             s.open ? "开" : "平", to_utf8String(price), to_utf8String(volume),
                             to_utf8String(compare), to_utf8String(trigger), to_utf8String(count));
        return s;
    }
    // Whether the rule carries what the editor showed.
    static bool carries(const ConditionRule& r, const Shown& s) {
        if (upper(to_wideFromUtf8(codeOf(r.codeKey))) != upper(s.code) || s.code.empty()) return false;
        if (r.direction != (s.buy ? '0' : '1') || r.offset != (s.open ? '0' : '1')) return false;
        if (r.priceType != s.priceType) return false;
        if (s.priceType == CmbPriceBase::kLimit && !(std::fabs(r.price - s.price) < 1e-9)) return false;
        if (s.volume < 0 || static_cast<int64_t>(r.volume) != s.volume) return false;
        if (r.triggerType != ConditionRule::kTriggerPrice || r.triggerPriceType != 5) return false;
        if (!(std::fabs(r.triggerPrice - s.trigger) < 1e-9) || r.compareType != s.compare) return false;
        return s.count >= 0 && static_cast<int64_t>(r.triggerCount) == s.count;
    }
    static std::string ruleText(const ConditionRule& r) {
        return fmt::format("{} {}{} 价格类型{} {} {}手 {}{} 连续{}笔", codeOf(r.codeKey), r.direction == '0' ? "买" : "卖",
                           r.offset == '0' ? "开" : "平", r.priceType,
                           r.priceType == CmbPriceBase::kLimit ? fmt::format("{}", r.price) : "", r.volume,
                           to_utf8String(ConditionRule::compareText(r.compareType)), r.triggerPrice, r.triggerCount);
    }

    std::string figures() const override {
        size_t fired = 0;
        for (const Armed& a : m_armed) fired += a.rule->getState() == ConditionRule::kStopped;
        size_t sent = 0;
        for (const auto& o : m_w.front.broker().orders())
            sent += std::string(o.InvestorID) == "u1" && !m_earlier.count(refOf(o));
        const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"));
        return fmt::format("{} clicks on 确定, {} rules registered, {} fired, {} orders of u1 at the broker; last "
                           "pushed {}, the quote's last {}",
                           m_shown.size(), m_armed.size(), fired, sent, m_lasts.empty() ? NAN : m_lasts.back(),
                           quote ? quote->lastPrice : NAN);
    }
    bool onBox(const std::wstring&, VXUIBase* root) override {
        m_boxes.push_back("提示：" + to_utf8String(textOf(root)));
        if (m_w.slip == Slip::BoxLost) m_boxes.pop_back();
        return true;
    }

    // Keys into one of the editor's fields.
    std::string typeInto() {
        DlgCondition& d = *m_dlg;
        switch (pick(0, 4)) {
        case 0: {
            static const wchar_t* const codes[] = {L"rb2410", L"RB2410", L"rb24", L"", L"IF2406", L"rb2410 "};
            return typed("合约", d.codeCombo().edit(), codes[pick(0, 5)]);
        }
        case 1: {
            static const wchar_t* const odd[] = {L"2.7",  L"0",    L" 12 ",        L"１２",        L"-0", L"0x10",
                                                 L"1,000", L"",    L"99999999999", L"2147483648", L"007"};
            return typed("数量", d.volumeEdit().edit(), pick(0, 2) == 0 ? odd[pick(0, 10)] : std::to_wstring(pick(1, 9)));
        }
        case 2: {
            static const wchar_t* const odd[] = {L"3500.5", L"", L"abc", L"-3500", L"3,500"};
            return typed("触发价", d.triggerPriceEdit().edit(),
                         pick(0, 3) == 0 ? odd[pick(0, 4)] : std::to_wstring(3500 + pick(-4, 4)));
        }
        case 3: {
            static const wchar_t* const odd[] = {L"3500.5", L"", L"1e4", L"3500abc"};
            return typed("价格", d.priceCombo().edit(),
                         pick(0, 3) == 0 ? odd[pick(0, 3)] : std::to_wstring(3500 + pick(-5, 5)));
        }
        default: {
            static const wchar_t* const odd[] = {L"0", L"2.5", L""};
            return typed("连续", d.countEdit().edit(), pick(0, 3) == 0 ? odd[pick(0, 2)] : std::to_wstring(pick(1, 2)));
        }
        }
    }

    std::string step() override {
        if (m_w.wnd.closed) {
            openEditor();
            return "编辑器关闭，新开编辑器";
        }
        DlgCondition& d = *m_dlg;
        switch (pick(0, 13)) {
        case 0:
        case 1:
        case 2:
        case 3: return typeInto();
        case 4: {
            const bool buy = pick(0, 1) == 0;
            (buy ? d.buyRadio() : d.sellRadio()).onClicked();
            return buy ? "点买入" : "点卖出";
        }
        case 5: {
            const bool open = pick(0, 2) != 0;
            (open ? d.openRadio() : d.closeRadio()).onClicked();
            return open ? "点开仓" : "点平仓";
        }
        case 6: {
            const int row = pick(0, 1);
            d.compareCombo().selectRow(row);
            return row == 0 ? "选 >=" : "选 <=";
        }
        case 7: {
            const int row = pick(0, static_cast<int>(CmbPrice2549::List::kTypes.size()) - 1);
            d.priceCombo().selectRow(row);
            return fmt::format("选价格类型 {}", CmbPrice2549::List::kTypes[static_cast<size_t>(row)]);
        }
        case 8:
        case 9: {
            const double last = 3500 + pick(-6, 6);
            pushLast(last);
            d.onUserWndMsg(kMsgQuotesUpdated, nullptr);
            return fmt::format("最新价 {}", last);
        }
        case 10: {
            const bool on = pick(0, 1) == 0;
            m_w.settings(on);
            return on ? "下单确认开" : "下单确认关";
        }
        case 11: {
            const RECT r{0, 0, 480 + pick(0, 300), 560 + pick(0, 300)};
            d.setRect(r);
            return fmt::format("改尺寸 {}x{}", r.right, r.bottom);
        }
        default: return clickOk();
        }
    }

    std::string clickOk() {
        DlgCondition& d = *m_dlg;
        m_shown.push_back(shownNow());
        const RECT r = d.okButton().getRect();
        // Each event handled before the next, as a trader's press and release are.
        const POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        m_hp.injectMotion(m_w.wnd.getHWND(), pt);
        m_hp.dispatchPending();
        m_hp.injectButton(m_w.wnd.getHWND(), NativeButtonKind::Press, 1, pt);
        m_hp.dispatchPending();
        m_hp.injectButton(m_w.wnd.getHWND(), NativeButtonKind::Release, 1, pt);
        m_hp.dispatchPending();
        Shown& s = m_shown.back();
        std::string what = "点确定 显示 " + s.text;
        if (m_w.wnd.closed) {
            s.rule = d.addedRule().get();
            what += s.rule ? " 已登记" : " 关闭而未登记";
            if (!s.rule) m_closedEmpty.push_back(m_shown.size() - 1);
            if (m_w.slip == Slip::SentBehind && s.rule) m_w.sendBehind(3500);
        } else {
            m_refusals.push_back({m_shown.size() - 1, !m_boxes.empty()});
        }
        return what + boxesSeen();
    }

    // The fired rules have their outcome, the one-count rules whose trigger
    // holds on the last price have fired, and the front is quiet.
    bool settled() {
        const double last = m_lasts.back();
        for (const Armed& a : m_armed) {
            const ConditionRule& r = *a.rule;
            const uint8_t state = r.getState();
            if (state == ConditionRule::kStopped && r.getOrderResult() == ConditionRule::kResultNone) return false;
            if (state == ConditionRule::kRunning && r.triggerCount == 1 && holds(r.compareType, last, r.triggerPrice))
                return false;
        }
        return m_w.front.quiesce();
    }

    std::string settleAndCheck() override {
        // 1. The rules registered since the last check against the clicks
        // (registered by the click itself: the wait below watches them too).
        for (const ConditionRuleRef& r : allRules()) {
            if (!m_known.insert(r.get()).second) continue;
            Shown* found = nullptr;
            for (Shown& s : m_shown)
                if (s.rule == r.get()) found = &s;
            if (!found || !carries(*r, *found))
                return fmt::format("rule {} is no rule the trader confirmed as the panel showed it, or one armed "
                                   "twice; the click: {}",
                                   ruleText(*r), found ? found->text : "none");
            m_armed.push_back({r, m_lasts.size() - 1});
        }
        eventually([&] { return settled(); }, ms(5000));
        if (!m_w.front.quiesce()) return "the front never quiesced";
        for (const Shown& s : m_shown)
            if (s.rule && !m_known.count(s.rule))
                return fmt::format("the click on 确定 ({}) closed the editor but registered no rule", s.text);
        if (!m_closedEmpty.empty())
            return fmt::format("the editor closed on 确定 without registering a rule ({})",
                               m_shown[m_closedEmpty.front()].text);
        for (const auto& [index, told] : m_refusals)
            if (!told) return fmt::format("确定 refused without a message ({})", m_shown[index].text);
        m_refusals.clear();

        // 2. Fired only once the trigger held; fired once it held.
        for (const Armed& a : m_armed) {
            const ConditionRule& r = *a.rule;
            if (r.triggerPriceType != 5) continue;
            bool held = false;
            for (size_t i = a.firstLast; i < m_lasts.size(); ++i) held = held || holds(r.compareType, m_lasts[i], r.triggerPrice);
            const uint8_t state = r.getState();
            if (state == ConditionRule::kStopped && !held)
                return fmt::format("rule {} fired though its trigger never held on the last prices since it was armed",
                                   ruleText(r));
            if (state == ConditionRule::kRunning && r.triggerCount == 1 &&
                holds(r.compareType, m_lasts.back(), r.triggerPrice))
                return fmt::format("rule {}: its trigger holds on the last price {} and it did not fire", ruleText(r), m_lasts.back());
        }

        // 3. The broker against the fired rules.
        using Group = std::tuple<std::string, char, bool>;  // instrument, side, opening
        std::map<Group, int64_t> ruleLots, brokerLots;
        std::map<Group, std::set<double>> limitPrices;
        std::set<Group> anyPrice;
        for (const Armed& a : m_armed) {
            const ConditionRule& r = *a.rule;
            if (r.getState() != ConditionRule::kStopped) continue;
            const Group g{codeOf(r.codeKey), r.direction, r.offset == '0'};
            ruleLots[g] += r.volume;
            if (r.priceType == CmbPriceBase::kLimit) limitPrices[g].insert(r.price);
            else anyPrice.insert(g);
        }
        for (const auto& o : m_w.front.broker().orders()) {
            if (std::string(o.InvestorID) != "u1" || m_earlier.count(refOf(o))) continue;
            const Group g{o.InstrumentID, o.Direction, o.CombOffsetFlag[0] == '0'};
            brokerLots[g] += o.VolumeTotalOriginal;
            if (!anyPrice.count(g) && !limitPrices[g].count(o.LimitPrice))
                return fmt::format("{} {} at {} ({} lots) is at the broker, at no price the fired rules sent",
                                   o.InstrumentID, o.Direction == '0' ? "买" : "卖", o.LimitPrice,
                                   o.VolumeTotalOriginal);
        }
        for (const auto& [g, lots] : brokerLots)
            if (lots > ruleLots[g])
                return fmt::format("{} {}{}: {} lots at the broker, more than the fired rules sent ({})",
                                   std::get<0>(g), std::get<1>(g) == '0' ? "买" : "卖", std::get<2>(g) ? "开" : "平",
                                   lots, ruleLots[g]);
        return {};
    }

    World m_w;
    std::unique_ptr<DlgCondition> m_dlg;
    std::vector<Shown> m_shown;
    std::vector<std::pair<size_t, bool>> m_refusals;  // a refused click, and whether a box said why
    std::vector<size_t> m_closedEmpty;                // a click that closed the editor and registered nothing
    std::vector<Armed> m_armed;
    std::set<const ConditionRule*> m_known;
    std::set<std::string> m_earlier;
    std::vector<double> m_lasts;  // every last price pushed, in order
};

}  // namespace vxtest
