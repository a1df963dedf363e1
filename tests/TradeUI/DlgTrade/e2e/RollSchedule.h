#pragma once
// The order panels' schedule over the month-roll panel: one seeded generator
// works the panel in a headless window as a trader would: the position row
// chosen (its next month with it), keys typed into the volume, "下单" with
// its confirmation answered at random, the broker refusing the next insert,
// another trader taking the new month's book, reports handed to the panel
// late or at once, resizes. A recorder notes what the panel showed when the
// trader confirmed: the position, the volume and "可移≤". After every step,
// once the front is quiet, it checks what must always hold:
//   1. each roll the form started is one the trader confirmed, of the
//      position and volume the panel showed then (never above "可移≤"), and
//      none twice;
//   4. a roll's opening leg never exceeds its accepted close: the lots a
//      new month opened at the broker (traded or resting) stay within the
//      lots the months rolled into it closed there (traded or resting: a
//      refused close counts nothing).
// A slip planted by the test (never by the program) shows each check
// catching its fault.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ScheduleBase.h"
#include "tests/TradeUI/DlgTrade/e2e/TransMonthSimFixture.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace vxtest {

class RollSchedule : public ScheduleBase {
public:
    enum class Slip { None, RecorderOffByALot, OpenBehind };

    struct World {
        simctp::SimTradeFront& front;
        HeadlessPlatform& hp;
        VXUIBase& frame;
        KeepingForm& form;
        VXWnd& wnd;
        std::function<bool(const char* code)> choose;  // the position row and its first destination
        std::function<void()> handOver;                 // the hub's deliveries since the last hand-over
        std::function<void(const char* code, int volume)> takeAsks;  // another trader buys the book's asks
        std::function<void(const char* code, int volume)> openBehind;  // the slip's open of u1
        std::function<void(int move)> quote;  // the four months' books pushed, moved by `move` points
        Slip slip = Slip::None;
    };

    explicit RollSchedule(World world) : ScheduleBase(world.hp, world.wnd), m_w(std::move(world)) {
        for (const auto& o : m_w.front.broker().orders()) m_earlier.insert(refOf(o));
        m_firstStarted = m_w.form.started.size();
        m_firstReceived = m_w.front.receivedCount();
    }

private:
    struct Shown {
        std::string code;  // the position's instrument
        std::string dest;  // the month it rolls into
        int64_t volume;    // -1 when the painted text is no whole number
        int64_t available; // "可移≤", -1 when no figure
        bool refused = false;
        bool used = false;
        std::string text;
    };

    KeepingForm& form() { return m_w.form; }
    static std::string refOf(const CTP_677::CThostFtdcOrderField& o) {
        return fmt::format("{}/{}/{}", o.InvestorID, o.SessionID, o.OrderRef);
    }
    static std::string codeOf(const CodeKey& k) {
        return k && k.asTradeCodeKey() ? k.asTradeCodeKey()->getTradeCode() : "";
    }
    Shown shownNow() {
        const std::wstring volume = form().volumeEdit().edit().getText();
        const std::wstring label = form().transAvailableLabel().getText();
        const std::wstring prefix = L"可移≤";
        Shown s{codeOf(form().getSelPosCode()), codeOf(form().getDestCode()), wholeOf(volume),
                label.rfind(prefix, 0) == 0 ? wholeOf(label.substr(prefix.size())) : -1};
        if (m_w.slip == Slip::RecorderOffByALot && s.volume > 0) s.volume += 1;
        s.text = fmt::format("{}→{} {}手 {}", s.code, s.dest, to_utf8String(volume), to_utf8String(label));
        return s;
    }

    std::string figures() const override {
        std::string legs;
        for (const auto& [code, lots] : opened()) legs += fmt::format(" [{} 开{}手，可 {}手]", code, lots, closedInto(code));
        std::string orders;
        for (const auto& o : m_w.front.broker().orders())
            if (std::string(o.InvestorID) == "u1" && !m_earlier.count(refOf(o)))
                orders += fmt::format(" [{} {}{} {} 成{}/{} 状态{}]", o.InstrumentID, o.Direction == '0' ? "买" : "卖",
                                      o.CombOffsetFlag[0] == '0' ? "开" : "平", o.LimitPrice, o.VolumeTraded,
                                      o.VolumeTotalOriginal, o.OrderStatus);
        return fmt::format("{} rolls confirmed, {} started; new months at the broker:{}; u1's orders:{}",
                           m_shown.size(), m_w.form.started.size() - m_firstStarted, legs.empty() ? " none" : legs,
                           orders.empty() ? " none" : orders);
    }
    bool onBox(const std::wstring& title, VXUIBase* root) override {
        if (title.rfind(L"下单确认：", 0) == 0 && m_clicking) {
            const bool yes = pick(0, 3) != 0;
            if (yes) {
                m_shown.push_back(shownNow());
                m_clickEntry = static_cast<int>(m_shown.size()) - 1;
            }
            m_boxes.push_back(yes ? "确认：是" : "确认：否");
            return yes;
        }
        m_boxes.push_back("提示：" + to_utf8String(textOf(root)));
        if (m_clickEntry >= 0) m_shown[static_cast<size_t>(m_clickEntry)].refused = true;
        return true;
    }

    std::string step() override {
        m_clickEntry = -1;
        switch (pick(0, 11)) {
        case 9: {
            const int move = pick(-3, 3);
            m_w.quote(move);
            return fmt::format("行情 {:+}", move);
        }
        case 10:
        case 0: {
            static const char* const codes[] = {"m2409", "rb2410", "m2501", "rb2411"};
            const char* code = codes[pick(0, 3)];
            const bool chosen = m_w.choose(code);
            return fmt::format("选持仓 {}{}{}", code, chosen ? "" : "（无此持仓）", boxesSeen());
        }
        case 1:
        case 2: {
            static const wchar_t* const odd[] = {L"2.7", L"0", L" 12 ", L"１２", L"-0", L"0x10", L"1,000", L"", L"007"};
            return typed("数量", form().volumeEdit().edit(),
                         pick(0, 3) == 0 ? odd[pick(0, 8)] : std::to_wstring(pick(1, 12)));
        }
        case 3:
        case 4:
        case 11: {
            m_clicking = true;
            form().onButtonClicked(&form().orderButton());
            m_clicking = false;
            std::string what = "点下单" + boxesSeen();
            if (m_clickEntry >= 0) {
                const Shown& s = m_shown[static_cast<size_t>(m_clickEntry)];
                what += " 显示 " + s.text + (s.refused ? " 被拒" : "");
                if (m_w.slip == Slip::OpenBehind && !s.refused && s.volume > 0 && !s.dest.empty())
                    m_w.openBehind(s.dest.c_str(), 1);
            }
            return what;
        }
        case 5:
            // One refusal armed at a time: it waits for the next insert.
            if (m_refusalAt >= 0 && inserts() <= static_cast<size_t>(m_refusalAt)) return "柜台已待拒下一笔报单";
            m_refusalAt = static_cast<int64_t>(inserts());
            m_w.front.failWith("ReqOrderInsert", 31, "CTP:资金不足");
            return "柜台将拒下一笔报单";
        case 6: {
            static const char* const codes[] = {"m2501", "rb2411"};
            const char* code = codes[pick(0, 1)];
            const int volume = pick(1, 25);
            m_w.takeAsks(code, volume);
            return fmt::format("他人买走 {} {}手", code, volume);
        }
        case 7: {
            const RECT r{0, 0, 500 + pick(0, 600), 300 + pick(0, 300)};
            m_w.frame.setRect(r);
            return fmt::format("改尺寸 {}x{}", r.right, r.bottom);
        }
        default:
            m_w.handOver();
            return "回报交给面板";
        }
    }

    // u1's lots of this run at the broker by instrument: opened (traded or
    // resting) or closed (the same).
    std::map<std::string, int64_t> lots(bool opens) const {
        std::map<std::string, int64_t> out;
        for (const auto& o : m_w.front.broker().orders()) {
            if (std::string(o.InvestorID) != "u1" || m_earlier.count(refOf(o)) || (o.CombOffsetFlag[0] == '0') != opens)
                continue;
            const bool resting = o.OrderStatus == '1' || o.OrderStatus == '3';
            out[o.InstrumentID] += o.VolumeTraded + (resting ? o.VolumeTotal : 0);
        }
        return out;
    }
    std::map<std::string, int64_t> opened() const { return lots(true); }
    // The lots closed at the broker of the months the confirmed rolls took into `dest`.
    int64_t closedInto(const std::string& dest) const {
        std::set<std::string> olds;
        for (const Shown& s : m_shown)
            if (s.dest == dest) olds.insert(s.code);
        const auto closed = lots(false);
        int64_t n = 0;
        for (const std::string& old : olds)
            if (const auto it = closed.find(old); it != closed.end()) n += it->second;
        return n;
    }

    // u1's inserts the front received since the schedule began.
    size_t inserts() const {
        size_t n = 0;
        for (size_t i = m_firstReceived; i < m_w.front.receivedCount(); ++i) {
            const auto r = m_w.front.receivedAt(i);
            n += r.name == "ReqOrderInsert" && std::string(r.as<CTP_677::CThostFtdcInputOrderField>().InvestorID) == "u1";
        }
        return n;
    }

    std::string settleAndCheck() override {
        // A started roll sends its close first, or both legs at once: wait
        // for one insert a roll (its open, if later, is checked at the next step).
        const size_t rolls = form().started.size() - m_firstStarted;
        eventually([&] { return m_w.front.quiesce() && inserts() >= rolls; }, ms(3000));
        if (!m_w.front.quiesce()) return "the front never quiesced";
        const auto& started = form().started;
        for (size_t i = m_firstStarted + m_matched; i < started.size(); ++i, ++m_matched) {
            const std::string code = codeOf(started[i].second);
            const int32_t volume = started[i].first;
            Shown* found = nullptr;
            for (Shown& s : m_shown)
                if (!s.used && s.code == code && s.volume == volume) {
                    found = &s;
                    if (!s.refused) break;
                }
            if (!found) {
                std::string open;
                for (const Shown& s : m_shown)
                    if (!s.used) open += " [" + s.text + (s.refused ? " 被拒" : "") + "]";
                return fmt::format("roll of {} {} lots is no roll the trader confirmed as the panel showed it, or one "
                                   "sent twice; confirmations not yet sent:{}",
                                   code, volume, open.empty() ? " none" : open);
            }
            if (found->available >= 0 && volume > found->available)
                return fmt::format("roll of {} {} lots went above what the panel showed rollable ({})", code, volume,
                                   found->text);
            found->used = true;
        }
        for (const auto& [dest, lots] : opened()) {
            const int64_t closed = closedInto(dest);
            if (lots > closed)
                return fmt::format("{} opened {} lots at the broker, more than the rolled months' accepted closes ({})",
                                   dest, lots, closed);
        }
        return {};
    }

    World m_w;
    std::vector<Shown> m_shown;
    std::set<std::string> m_earlier;
    size_t m_firstStarted = 0;
    size_t m_firstReceived = 0;
    size_t m_matched = 0;
    bool m_clicking = false;
    int m_clickEntry = -1;
    int64_t m_refusalAt = -1;  // u1's inserts when the broker's refusal was armed
};

}  // namespace vxtest
