#pragma once
// The order panels' schedule over the spread panel: one seeded generator works
// the spread form and the legs' quote box in a headless window as a trader
// would: keys typed into the volume, the range and the spread price, the
// counter price chosen, leg quotes that move (heard by the panel or not
// yet), "买多" and "卖空" with the confirmation on or off and answered at
// random, another trader filling the resting legs in part, the broker
// refusing the next insert, reports handed to the panel late or at once,
// resizes, the spread position chosen (its close buttons and the leg buttons
// "缺腿补仓"/"多腿平仓" then work) and the spread chosen again. A recorder
// notes what the panel showed when the trader confirmed (or clicked with the
// confirmation off): side, offset, spread price and volume as painted. After
// every step, once the front is quiet, it checks what must always hold:
//   1. each spread order the form started is one the trader confirmed, with
//      the side, offset, spread price and volume the panel showed then, and
//      none twice;
//   4. no leg over-fills: the lots of each leg opened at the broker (traded
//      or still resting, less what closes traded away again) stay within the
//      spread lots the trader confirmed to open on that side times the leg's
//      ratio.
// A schedule runs seed after seed on the same accounts: the bound counts all
// its seeds' confirmations. The seed comes with every failure. A slip planted by the test (never by the
// program) shows each check catching its fault.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "ScheduleBase.h"
#include "TradeUI/DlgTrade/DlgArbQuote.h"
#include "tests/TradeUI/DlgTrade/RecordingArbForm.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace vxtest {

class SpreadSchedule : public ScheduleBase {
public:
    // A fault the test plants to show a check catching it; none in real runs.
    enum class Slip { None, RecorderOffByALot, LegSentBehind };

    // A leg of the spread: its instrument, the investor it trades in and its ratio.
    struct Leg {
        std::string code;
        std::string investor;
        int64_t ratio;
    };
    struct World {
        simctp::SimTradeFront& front;
        HeadlessPlatform& hp;
        VXUIBase& frame;
        ordertest::RecordingArbForm& form;
        DlgArbQuote& box;
        VXWnd& wnd;
        std::vector<Leg> legs;  // A first; a long spread buys A and sells the others
        std::function<void(bool confirm)> settings;       // "t16"
        std::function<void(double a, double b)> quote;    // the legs' best prices, told to the quote service
        std::function<void()> tell;                       // the frame hears the quote (4104)
        std::function<void()> handOver;                   // the hub's deliveries since the last hand-over
        std::function<void(size_t leg, char direction, double price, int volume)> counterparty;
        std::function<void(bool position)> choose;        // the spread position (its first detail) or the spread
        std::function<void(char direction, int volume)> sendBehind;  // the slip's extra lots of leg B
        Slip slip = Slip::None;
    };

    explicit SpreadSchedule(World world) : ScheduleBase(world.hp, world.wnd), m_w(std::move(world)) {
        // What an earlier schedule of the accounts left is not this run's.
        for (const auto& o : m_w.front.broker().orders()) m_earlier.insert(refOf(o));
        m_firstStarted = m_w.form.started.size();
    }

private:
    struct Shown {
        char side;
        char offset;
        double price;    // NaN when the painted text is no number
        int64_t volume;  // -1 when the painted text is no whole number
        bool refused = false;  // another box followed within the same click
        bool used = false;     // a started order matched it
        std::string text;
    };

    ordertest::RecordingArbForm& form() { return m_w.form; }
    static std::string refOf(const CTP_677::CThostFtdcOrderField& o) {
        return fmt::format("{}/{}/{}", o.InvestorID, o.SessionID, o.OrderRef);
    }
    static double priceOf(const std::wstring& text) {
        const std::string s = to_utf8String(text);
        if (s.empty()) return NAN;
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        return end && *end == 0 ? v : NAN;
    }
    ButtonTextNumericLR& button(char side, char offset) {
        if (offset == '0') return side == '0' ? form().buyOpenButton() : form().sellOpenButton();
        return side == '1' ? form().sellCloseButton() : form().buyCloseButton();
    }
    Shown shownNow(char side, char offset) {
        const std::wstring price = button(side, offset).priceText();
        const std::wstring volume = form().volumeEdit().edit().getText();
        Shown s{side, offset, priceOf(price), wholeOf(volume)};
        if (m_w.slip == Slip::RecorderOffByALot && s.volume > 0) s.volume += 1;
        s.text = fmt::format("{}{} {} {}", side == '0' ? "买" : "卖", offset == '0' ? "开" : "平", to_utf8String(price),
                             to_utf8String(volume));
        return s;
    }

    std::string figures() const override {
        return fmt::format("{} spread orders confirmed, {} started; legs opened at the broker:{}", m_shown.size(),
                           m_w.form.started.size() - m_firstStarted, legFigures());
    }
    bool onBox(const std::wstring& title, VXUIBase* root) override {
        if (title.rfind(L"下单确认：", 0) == 0 && m_clicking) {
            const bool yes = pick(0, 3) != 0;
            if (m_clickEntry >= 0) {
                m_shown[static_cast<size_t>(m_clickEntry)] = shownNow(m_side, m_offset);
                m_shown[static_cast<size_t>(m_clickEntry)].refused = !yes;
            } else if (yes) {
                m_shown.push_back(shownNow(m_side, m_offset));
                m_clickEntry = static_cast<int>(m_shown.size()) - 1;
            }
            m_boxes.push_back(yes ? "确认：是" : "确认：否");
            return yes;
        }
        // Any other box in a click that confirmed an order refuses it.
        m_boxes.push_back("提示：" + to_utf8String(textOf(root)));
        if (m_clickEntry >= 0) m_shown[static_cast<size_t>(m_clickEntry)].refused = true;
        return true;
    }

    std::string step() override {
        m_clickEntry = -1;
        switch (pick(0, 12)) {
        case 0: {
            static const wchar_t* const odd[] = {L"2.7", L"0", L" 12 ", L"１２", L"-0", L"0x10", L"1,000", L""};
            return typed("数量", form().volumeEdit().edit(),
                         pick(0, 3) == 0 ? odd[pick(0, 7)] : std::to_wstring(pick(1, 3)));
        }
        case 1: {
            static const wchar_t* const range[] = {L"", L"0", L"1", L"3", L"2.5", L"-1"};
            return typed("价差范围", form().rangeEdit().edit(), range[pick(0, 5)]);
        }
        case 2:
            if (pick(0, 1) == 0) {
                form().priceCombo().selectRow(0);
                return "价差选对手价";
            }
            return typed("价差", form().priceCombo().edit(),
                         pick(0, 4) == 0 ? std::wstring(L"1e1") : std::to_wstring(pick(5, 15)));
        case 3: {
            const double a = 3005 + pick(0, 10), b = 2995 + pick(0, 10);
            m_w.quote(a, b);
            const bool tell = pick(0, 2) != 0;
            if (tell) m_w.tell();
            return fmt::format("腿行情 A {} B {}{}", a, b, tell ? "" : "（面板未闻）");
        }
        case 4:
        case 5:
        case 6: {
            const bool confirm = pick(0, 1) == 0;
            m_w.settings(confirm);
            m_side = pick(0, 1) == 0 ? '0' : '1';
            m_offset = pick(0, 2) == 0 ? '1' : '0';
            ButtonTextNumericLR& b = button(m_side, m_offset);
            // With the confirmation off the click itself is the trader's yes.
            if (!confirm && !b.isDisabled()) {
                m_shown.push_back(shownNow(m_side, m_offset));
                m_clickEntry = static_cast<int>(m_shown.size()) - 1;
            }
            const bool disabled = b.isDisabled();
            // A disabled button takes no click.
            m_clicking = true;
            if (!disabled) form().onButtonClicked(&b);
            m_clicking = false;
            std::string what = fmt::format("点{}{}{}{}{}", m_side == '0' ? "买" : "卖", m_offset == '0' ? "开" : "平",
                                           disabled ? "（按钮禁用）" : "", confirm ? "（确认）" : "（免确认）",
                                           boxesSeen());
            if (m_clickEntry >= 0) {
                const Shown& s = m_shown[static_cast<size_t>(m_clickEntry)];
                what += " 显示 " + s.text + (s.refused ? " 被拒" : "");
                if (m_w.slip == Slip::LegSentBehind && !s.refused && s.offset == '0' && s.volume > 0 && s.volume < 100)
                    m_w.sendBehind(s.side == '0' ? '1' : '0', 1);
            }
            return what;
        }
        case 7: {
            const size_t leg = static_cast<size_t>(pick(0, 1));
            const char direction = pick(0, 1) == 0 ? '0' : '1';
            const double price = (leg == 0 ? 3000 : 2990) + pick(0, 30);
            const int volume = pick(1, 3);
            m_w.counterparty(leg, direction, price, volume);
            return fmt::format("他人{} {} {}手 @{}", direction == '0' ? "买" : "卖", m_w.legs[leg].code, volume, price);
        }
        case 8:
            m_w.front.failWith("ReqOrderInsert", 31, "CTP:资金不足");
            return "柜台将拒下一笔报单";
        case 9: {
            const RECT r{0, 0, 500 + pick(0, 600), 300 + pick(0, 300)};
            m_w.frame.setRect(r);
            return fmt::format("改尺寸 {}x{}", r.right, r.bottom);
        }
        case 10: {
            const bool position = pick(0, 1) == 0;
            m_w.choose(position);
            return position ? "选价差持仓" : "选价差";
        }
        case 11: {
            // A leg button of the quote box, shown and enabled or not.
            DlgArbQuote::Button& b = m_w.box.button(pick(0, 2 * DlgArbQuote::kMaxLegs - 1));
            const std::string state = b.isHidden() ? "（隐藏）" : b.isDisabled() ? "（禁用）" : "";
            const std::string what = fmt::format("点腿按钮 {} {} {}手{}", b.kind ? "缺腿补仓" : "多腿平仓",
                                                 b.code && b.code.asTradeCodeKey() ? b.code.asTradeCodeKey()->getTradeCode() : "-", b.volume, state);
            if (!b.isHidden()) m_w.box.onButtonClicked(&b);
            return what + boxesSeen();
        }
        default:
            m_w.handOver();
            return "回报交给面板";
        }
    }

    // The lots of each leg and side the schedule holds or may still get at
    // the broker: opened (traded or still resting) less what a close traded
    // away again ("多腿平仓" closes a leg that ran ahead; its lots may be
    // opened once more when the other legs catch up).
    std::map<std::tuple<size_t, char>, int64_t> legsOpened() const {
        std::map<std::tuple<size_t, char>, int64_t> out;
        for (const auto& o : m_w.front.broker().orders()) {
            if (m_earlier.count(refOf(o))) continue;
            for (size_t i = 0; i < m_w.legs.size(); ++i) {
                if (m_w.legs[i].code != o.InstrumentID || m_w.legs[i].investor != o.InvestorID) continue;
                const bool resting = o.OrderStatus == '1' || o.OrderStatus == '3';
                if (o.CombOffsetFlag[0] == '0') out[{i, o.Direction}] += o.VolumeTraded + (resting ? o.VolumeTotal : 0);
                else out[{i, o.Direction == '0' ? '1' : '0'}] -= o.VolumeTraded;
            }
        }
        return out;
    }
    // What the confirmed spread opens allow a leg and side: volume x ratio.
    int64_t allowed(size_t leg, char direction) const {
        int64_t lots = 0;
        for (const Shown& s : m_shown) {
            if (s.offset != '0' || s.refused || s.volume <= 0) continue;
            // A long spread buys leg A and sells the others.
            const char legSide = (leg == 0) == (s.side == '0') ? '0' : '1';
            if (legSide == direction) lots += s.volume * m_w.legs[leg].ratio;
        }
        return lots;
    }
    std::string legFigures() const {
        std::string out;
        for (const auto& [k, lots] : legsOpened())
            out += fmt::format(" [{} {} {}手，可 {}手]", m_w.legs[std::get<0>(k)].code, std::get<1>(k) == '0' ? "买" : "卖",
                               lots, allowed(std::get<0>(k), std::get<1>(k)));
        return out.empty() ? " none" : out;
    }

    std::string settleAndCheck() override {
        eventually([&] { return m_w.front.quiesce(); }, ms(3000));
        if (!m_w.front.quiesce()) return "the front never quiesced";
        const auto& started = form().started;
        for (size_t i = m_firstStarted + m_matched; i < started.size(); ++i, ++m_matched) {
            const ArbInsertOrderInfoEx& o = started[i];
            const std::string got = fmt::format("{}{} {} {}", o.direction == '0' ? "买" : "卖",
                                                o.offsetFlag == '0' ? "开" : "平", o.refSpreadPrice, o.volume);
            Shown* found = nullptr;
            for (Shown& s : m_shown)
                if (!s.used && s.side == o.direction && (s.offset == '0') == (o.offsetFlag == '0') &&
                    s.volume == o.volume && std::fabs(s.price - o.refSpreadPrice) < 1e-6) {
                    found = &s;
                    if (!s.refused) break;
                }
            if (!found) {
                std::string open;
                for (const Shown& s : m_shown)
                    if (!s.used) open += " [" + s.text + (s.refused ? " 被拒" : "") + "]";
                return "spread order " + got + " is no order the trader confirmed as the panel showed it, or one "
                       "sent twice; confirmations not yet sent:" + (open.empty() ? " none" : open);
            }
            found->used = true;
        }
        for (const auto& [k, lots] : legsOpened()) {
            const auto [leg, direction] = k;
            if (lots > allowed(leg, direction)) {
                std::string orders;
                for (const auto& o : m_w.front.broker().orders())
                    if (m_w.legs[leg].code == o.InstrumentID && o.Direction == direction && !m_earlier.count(refOf(o)))
                        orders += fmt::format(" [{} {}{} {} 成{}/{} 状态{}]", refOf(o), o.Direction == '0' ? "买" : "卖",
                                              o.CombOffsetFlag[0] == '0' ? "开" : "平", o.LimitPrice, o.VolumeTraded,
                                              o.VolumeTotalOriginal, o.OrderStatus);
                return fmt::format("leg {} over-fills: {} {} lots opened at the broker, the confirmed spreads allow "
                                   "{}; its orders:{}",
                                   m_w.legs[leg].code, direction == '0' ? "buy" : "sell", lots, allowed(leg, direction),
                                   orders);
            }
        }
        return {};
    }
    World m_w;
    std::vector<Shown> m_shown;
    size_t m_firstStarted = 0;
    size_t m_matched = 0;
    std::set<std::string> m_earlier;
    char m_side = '0', m_offset = '0';
    bool m_clicking = false;
    int m_clickEntry = -1;
};

}  // namespace vxtest
