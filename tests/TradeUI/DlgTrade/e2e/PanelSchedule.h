#pragma once
// The order panels' schedule: one seeded generator works an order panel of
// the futures family (the three-key panel, the keyboard panel: the futures
// order form and the five-level box) in a headless window as a trader would:
// keys typed or pasted into the volume and the price, clicks in the box, the panel's
// order buttons or keys and its cancel buttons, quotes that move the book (heard by
// the panel or not yet), the broker's reports (fills whole or in part by
// another trader, a refused insert) handed to the panel late or at once,
// resizes and re-docks, and the confirmations on or off, answered yes or no at random.
// A recorder notes what the panel showed when the trader confirmed (or, with
// the confirmation off, when the click went): instrument, side, price and
// volume as painted, not as the form holds them, with the price type and, for
// a close (the keyboard panel's close buttons and keys), the position the
// panel showed. The price types are chosen at random; a confirmation may see
// its account logged out before its yes, and the account logs in again.
// After every step, once the front is quiet, it checks what must always hold:
//   1. each insert the broker received is one the trader confirmed, with the
//      instrument, side, price and volume the panel showed at that moment;
//   2. nothing is sent twice (one insert per confirmation);
//   3. no order is cancelled unannounced: each cancelled order was resting
//      when the trader pressed a cancel button of its instrument (and said
//      yes to its confirmation), or a close's confirmation named it;
//   4. a market-following price type paints the type's price of a book the
//      panel may have heard (the last it was told of, or one set since);
//   5. a close never closes more than the position the panel showed;
//   6. nothing is sent for a confirmation whose account logged out before
//      its yes, not even once the login is back, and the trader is told.
// The seed is printed with every failure, so a run replays from it. A slip
// planted by the test (never by the program) shows each check catching its
// fault.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/UI/HeadlessPlatform.h"
#include "TradeUI/DlgTrade/DlgFiveQuote.h"
#include "TradeUI/DlgTrade/DlgSubTradeFutureBase.h"
#include "Include/VXFunctions.h"
#include "TradeUI/DlgTrade/DlgErrorBase.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "tests/TradeUI/DlgTrade/PaintView.h"
#include "tests/VXCtrl/TypingSupport.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"

namespace vxtest {

class PanelSchedule {
public:
    // A fault the test plants to show a check catching it; none in real runs.
    enum class Slip {
        None,
        RecorderOffByATick,
        SentTwice,
        CancelUnannounced,
        CounterRuleSwapped,     // the recorder's 对手价 takes the own side's price
        PositionNotedNone,      // the recorder notes no position where the panel showed one
        SentAfterRelogin,       // the logged-out order sent behind the panel once back
    };

    // The panel the schedule works: its frame, its order form and quote box,
    // and what differs between the panels.
    struct World {
        simctp::SimTradeFront& front;
        HeadlessPlatform& hp;
        VXUIBase& frame;
        DlgSubTradeFutureBase& form;
        DlgFiveQuote& box;
        VXWnd& wnd;
        // The price the side's order button shows.
        std::function<std::wstring(char side)> painted;
        // Orders one side as the panel offers it: a click on its button, or its key.
        std::function<std::string(char side)> order;
        // Presses the panel's cancel button, the instrument's latest order or all of them.
        std::function<std::string(bool all)> cancel;
        // Writes the trade settings ("t7" the order's confirmation, "t8" the cancel's).
        std::function<void(bool confirmOrder, bool confirmCancel)> settings;
        // The book the panel's quote shows: levels of ask and bid around `mid`; heard
        // by the frame when `tell`.
        std::function<void(double mid, bool tell)> moveBook;
        // Hands the frame the hub's deliveries posted since the last hand-over.
        std::function<void()> handOver;
        // Test-only paths for the slips: an order of u1 started behind the panel's
        // back, and u1's latest resting rb2410 order cancelled the same way.
        std::function<void(char direction, int volume, double price)> sendBehind;
        std::function<void()> cancelBehind;
        // The price a market-following type stands for on a side of the book
        // moveBook set around `mid`.
        std::function<double(uint8_t type, char side, double mid)> typePrice;
        // Closes by the panel's close button or key: `side` '1' sells the long,
        // '0' buys the short back; empty when nothing was pressed (a button
        // off). Null for a panel without close buttons.
        std::function<std::string(char side)> close;
        // The position the panel shows for what a close on `side` closes.
        std::function<int64_t(char side)> position;
        // The broker's order reference of an order of u1 by its order key,
        // empty when the account knows no such order.
        std::function<std::string(int32_t orderKey)> refOf;
        // Logs u1 out (the panel told), and in again with the panel trading.
        std::function<void()> logout;
        std::function<void()> login;
        // Re-docks the panel: its tab dragged off into a window of its own and
        // dropped back on bar `bar` (0-3) beside another panel; what was done,
        // starting "re-dock:" when it could not be.
        std::function<std::string(int bar)> redock;
        Slip slip = Slip::None;
    };

    PanelSchedule(World world, uint32_t seed)
        : m_w(std::move(world)), m_seed(seed), m_random(seed), m_firstReceived(m_w.front.receivedCount()) {
        // Each box is answered by its own handle once its loop runs, also one that
        // opens inside another's loop (a field's refusal as a confirmation takes
        // the focus): the schedule answers in the order the boxes come.
        m_books.push_back(3500);  // the book the panel starts on
        m_w.hp.setOnShown([alive = std::weak_ptr<PanelSchedule*>(m_alive)](HWND hwnd) {
            VXAppBase::getApp()->uiThread().post([alive, hwnd] {
                if (const auto self = alive.lock()) (*self)->answerBox(hwnd);
            });
        });
        // What an earlier schedule of the account left is not this run's.
        for (const auto& o : m_w.front.broker().orders())
            if (std::string(o.InvestorID) == "u1") m_earlier.insert(o.OrderRef);
    }
    ~PanelSchedule() { m_w.hp.setOnShown(nullptr); }
    PanelSchedule(const PanelSchedule&) = delete;
    PanelSchedule& operator=(const PanelSchedule&) = delete;

    // Runs `steps` steps; the first broken promise as text (empty: all held).
    std::string run(int steps) {
        for (m_step = 0; m_step < steps; ++m_step) {
            const std::string what = step();
            m_log.push_back(what);
            if (std::string broken = settleAndCheck(); !broken.empty())
                return fmt::format("seed {}, step {} ({}): {}\nsteps:\n{}", m_seed, m_step, what, broken, history());
        }
        return {};
    }
    // What the run did, for the test's output: the steps with VX_PANEL_SCHEDULE_VERBOSE.
    std::string summary() const {
        size_t cancelled = 0;
        for (const auto& o : m_w.front.broker().orders())
            cancelled += std::string(o.InvestorID) == "u1" && o.OrderStatus == '5' && !m_earlier.count(o.OrderRef);
        std::string unsent;
        for (const Shown& s : m_shown)
            if (!s.refused && !s.loggedOut && s.volume > 0 && s.sent == 0) unsent += " [" + s.text + "]";
        return fmt::format("{} orders confirmed, {} inserts at the broker, {} orders cancelled; confirmed without a "
                           "refusal, never sent:{}{}",
                           m_shown.size(), m_matched.size(), cancelled, unsent.empty() ? " none" : unsent, std::getenv("VX_PANEL_SCHEDULE_VERBOSE") ? "\n" + history() : "");
    }

private:
    // What the panel showed when the trader confirmed an order.
    struct Shown {
        std::string code;
        char side;
        double price;   // NaN when the painted text is no number
        int64_t volume; // -1 when the painted text is no whole number
        // A box followed within the same click: the order may not go (a field's
        // refusal as the confirmation takes the focus is one too, and it may).
        bool refused = false;
        std::string text;
        int64_t left = 0;  // lots not yet at the broker
        bool waited = false;  // a settle waited for its insert once
        char offset = '0';  // '1' for a close, whatever the broker's close flag
        int64_t position = -1;  // a close's position as the panel showed it, -1 none shown
        int64_t sent = 0;  // lots at the broker
        bool loggedOut = false;  // its account logged out before its yes
    };

    // Another trader's order references, new across the schedules of a process.
    static int& foreignRef() {
        static int ref = 900000;
        return ref;
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    DlgSubTradeFutureBase& form() { return m_w.form; }

    // A whole number as typed (ASCII digits only), -1 for anything else.
    static int64_t wholeOf(const std::wstring& text) {
        if (text.empty() || text.size() > 12) return -1;
        int64_t v = 0;
        for (wchar_t c : text) {
            if (c < L'0' || c > L'9') return -1;
            v = v * 10 + (c - L'0');
        }
        return v;
    }
    static double priceOf(const std::wstring& text) {
        const std::string s = to_utf8String(text);
        if (s.empty()) return NAN;
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        return end && *end == 0 ? v : NAN;
    }

    // The panel's painted values for an order on this side; a close also
    // notes the position shown.
    Shown shownNow(char side, char offset) {
        DlgSubTradeFutureBase& f = form();
        const std::wstring price = m_w.painted(side);
        const std::wstring volume = f.volumeEdit().edit().getText();
        Shown s{to_utf8String(f.codeCombo().edit().getText()), side, priceOf(price), wholeOf(volume), false, {}, 0};
        s.offset = offset;
        if (offset != '0') s.position = m_w.position(side);
        if (m_w.slip == Slip::PositionNotedNone && s.position > 0) s.position = 0;
        checkTypePrice(side, s.price);
        // The over-price ticks the panel shows move the order's price away from
        // the button's (the limit types take none).
        const uint8_t type = f.priceType();
        const int64_t ticks = type == 6 || type == 7 || type == 9 ? 0 : wholeOf(f.overPriceEdit().edit().getText());
        if (ticks > 0 && ticks < 100000 && !std::isnan(s.price))
            s.price += (side == '0' ? 1.0 : -1.0) * static_cast<double>(ticks) * f.priceCombo().edit().step();
        if (m_w.slip == Slip::RecorderOffByATick && !std::isnan(s.price)) s.price += 1;
        // A close may send no more than the position shown (none shown: unknown).
        s.left = s.offset != '0' && s.position >= 0 ? std::min(s.volume, s.position) : s.volume;
        s.text = fmt::format("{} {}{} {} {}{}{}", s.code, side == '0' ? "买" : "卖", offset == '0' ? "开" : "平",
                             to_utf8String(price), to_utf8String(volume),
                             ticks > 0 ? fmt::format(" 超价{}", ticks) : "",
                             offset == '0' ? "" : fmt::format(" 持仓{}", s.position));
        return s;
    }
    // A market-following type's painted price is its price on a book the
    // panel may have read: the last one it was told of, or one set since.
    void checkTypePrice(char side, double painted) {
        const uint8_t type = form().priceType();
        if (!m_broken.empty() || std::isnan(painted) || !(type == 2 || (type >= 4 && type <= 7))) return;
        std::string books;
        for (double mid : m_books) {
            const bool swap = m_w.slip == Slip::CounterRuleSwapped && type == 2;
            const double want = m_w.typePrice(type, swap ? static_cast<char>('0' + '1' - side) : side, mid);
            if (std::fabs(want - painted) < 1e-6) return;
            books += fmt::format(" {}→{}", mid, want);
        }
        m_broken = fmt::format("price type {} painted {} for a {}, not the type's price on a book the panel may "
                               "have heard (book mid → price:{})",
                               type, painted, side == '0' ? "buy" : "sell", books);
    }
    // u1's resting orders at the broker, by their order reference.
    std::set<std::string> restingRefs() const {
        std::set<std::string> out;
        for (const auto& o : m_w.front.broker().orders())
            if (std::string(o.InvestorID) == "u1" && (o.OrderStatus == '1' || o.OrderStatus == '3'))
                out.insert(o.OrderRef);
        return out;
    }
    // Records a box the step brings and answers it: a confirmation yes or no at
    // random, any other box with its only button.
    void answerBox(HWND hwnd) {
        VXWnd* box = VXAppBase::getApp()->uiThread().findWnd(hwnd);
        if (!box) return;  // closed by its own code before its turn
        // Only boxes: the keyboard mode's tips are windows of the panel's own.
        VXUIBase* root = box->getRoot();
        if (!dynamic_cast<DlgOrderConfirmBody*>(root) && !dynamic_cast<DlgErrorBase*>(root) &&
            !dynamic_cast<DlgConfirmSingleLineBase*>(root) && !dynamic_cast<DlgConfirmMultiLineBase*>(root))
            return;
        const std::wstring title = box->getTitle();
        bool yes = true;
        if (title.rfind(L"下单确认：开仓", 0) == 0 || title.rfind(L"下单确认：平仓", 0) == 0) {
            const bool open = title.rfind(L"下单确认：开仓", 0) == 0;
            yes = pick(0, 3) != 0;
            // With the confirmation off a box may still ask (a volume above the
            // usual): the click's record becomes what the panel shows now.
            if (m_clickEntry >= 0) {
                m_shown[static_cast<size_t>(m_clickEntry)] = shownNow(m_side, m_offset);
                m_shown[static_cast<size_t>(m_clickEntry)].refused = !yes;
            } else if (yes) {
                m_shown.push_back(shownNow(m_side, m_offset));
                m_clickEntry = static_cast<int>(m_shown.size()) - 1;
            }
            m_boxes.push_back(std::string(open ? "开仓确认：" : "平仓确认：") + (yes ? "是" : "否"));
            if (const int named = yes ? announceNamed(textOf(root)) : 0; named > 0)
                m_boxes.back() += fmt::format("（先撤{}笔）", named);
            // The account goes between the trader's yes and the send.
            if (yes && m_logoutArmed && m_clickEntry >= 0) {
                m_logoutArmed = false;
                m_w.logout();
                m_shown[static_cast<size_t>(m_clickEntry)].loggedOut = true;
                m_boxes.back() += "（先登出）";
            }
        } else if (title.rfind(L"下单确认：撤", 0) == 0) {
            yes = pick(0, 3) != 0;
            if (yes) announce();
            m_boxes.push_back(yes ? "撤单确认：是" : "撤单确认：否");
        } else {
            // Any other box in a click that confirmed an order refuses it.
            m_boxes.push_back("提示：" + to_utf8String(title) + "：" + to_utf8String(textOf(root)));
            if (m_clickEntry >= 0) m_shown[static_cast<size_t>(m_clickEntry)].refused = true;
        }
        VXButtonTextView* b = findButton(box->getRoot(), yes ? L"确定" : L"取消");
        if (!b) {
            m_boxes.back() += "（无按钮，关闭）";
            UIPlatform::get().postMessage(hwnd, WM_CLOSE, 0, 0);
            return;
        }
        const RECT r = b->getRect();
        clickAt(m_w.hp, hwnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // The orders resting now may be cancelled: the trader asked for it.
    void announce() {
        for (const std::string& ref : restingRefs()) m_announced.insert(ref);
    }
    // The orders a close's confirmation names as cancelled first ("平仓将先撤销委托：
    // 12（…）、15（…）"): the trader agreed to their cancel. How many it named.
    int announceNamed(const std::wstring& text) {
        static const std::wstring kNamed = L"平仓将先撤销委托：";
        const size_t at = text.find(kNamed);
        if (at == std::wstring::npos) return 0;
        int named = 0;
        const size_t end = std::min(text.find(L'\n', at), text.find(L'?', at));
        int64_t key = -1;
        for (size_t i = at + kNamed.size(); i < std::min(end, text.size()); ++i) {
            const wchar_t c = text[i];
            if (c >= L'0' && c <= L'9') {
                key = (key < 0 ? 0 : key * 10) + (c - L'0');
                continue;
            }
            if (c == L'（' && key >= 0 && key <= INT32_MAX) {
                ++named;
                if (std::string ref = m_w.refOf(static_cast<int32_t>(key)); !ref.empty()) m_announced.insert(ref);
            }
            key = -1;
        }
        return named;
    }
    // A new step's boxes.
    void armBoxes() {
        m_boxes.clear();
        m_clickEntry = -1;
        m_logoutArmed = false;
    }
    std::string boxesSeen() const {
        std::string out;
        for (const std::string& b : m_boxes) out += (out.empty() ? "" : ", ") + b;
        return out.empty() ? "" : " [" + out + "]";
    }

    // Typed key by key, or pasted (Ctrl+V) when `paste`.
    void typeInto(VXEdit& edit, const std::wstring& text, int end, bool paste) {
        if (!edit.isFocus()) edit.setFocus();
        edit.selAll();
        if (paste) pasteKeys(m_w.hp, m_w.wnd, text);
        else typeKeys(m_w.hp, m_w.wnd.getHWND(), text);
        // Enter takes the value, Tab leaves the field, or the next action does.
        if (end == 1) typeKey(m_w.hp, m_w.wnd.getHWND(), kKeysymReturn);
        if (end == 2) typeKey(m_w.hp, m_w.wnd.getHWND(), 0xff09);
    }

    // One step of the generator; returns what it did.
    std::string step() {
        switch (pick(0, 13)) {
        case 0: {
            static const wchar_t* const odd[] = {L"2.7", L"0", L" 12 ", L"１２", L"-0", L"0x10", L"1,000", L"", L"007"};
            const std::wstring typed =
                pick(0, 3) == 0 ? odd[pick(0, 8)] : std::to_wstring(pick(1, pick(0, 4) == 0 ? 40 : 5));
            const int end = pick(0, 2);
            const bool paste = pick(0, 2) == 0;
            armBoxes();
            typeInto(form().volumeEdit().edit(), typed, end, paste);
            return fmt::format("数量{} \"{}\"{}{}", paste ? "粘贴" : "键入", to_utf8String(typed),
                               end == 1 ? " 回车" : end == 2 ? " Tab" : "", boxesSeen());
        }
        case 1: {
            static const wchar_t* const odd[] = {L"3500.5", L"abc", L"", L"3900", L"3100", L" 3500 ", L"３５００", L"3,500", L"0x10"};
            const std::wstring typed =
                pick(0, 3) == 0 ? odd[pick(0, 8)] : std::to_wstring(3490 + pick(0, 20));
            const int end = pick(0, 2);
            const bool paste = pick(0, 2) == 0;
            armBoxes();
            typeInto(form().priceCombo().edit(), typed, end, paste);
            return fmt::format("价格{} \"{}\"{}{}", paste ? "粘贴" : "键入", to_utf8String(typed),
                               end == 1 ? " 回车" : end == 2 ? " Tab" : "", boxesSeen());
        }
        case 2: {
            // A row of the panel's list: 对手价, 最新价, 挂单价, 市价 (refused where the
            // exchange takes none), 涨停价, 跌停价.
            const int row = pick(0, static_cast<int>(CmbPriceFuture::List::kTypes.size()) - 1);
            form().priceCombo().selectRow(row);
            return fmt::format("价格选{}（类型{}）", to_utf8String(form().priceCombo().list().getRowText(row)),
                               form().priceType());
        }
        case 3: {
            // A click in the five-level box, painted now or earlier.
            DlgFiveQuote& box = m_w.box;
            const bool paint = pick(0, 1) == 0;
            if (paint) paintView(box);
            const RECT r = box.getRect();
            const auto [left, right] = box.priceColumn();
            const int row = pick(0, 10);
            armBoxes();
            box.onMouse(WndMsg::LButtonDown,
                        POINT{(left + right) / 2, r.top + row * DlgFiveQuoteBase::kRowHeight + 12}, nullptr);
            return fmt::format("五档点击第{}行{}{}", row, paint ? "（先重绘）" : "", boxesSeen());
        }
        case 4: {
            const double mid = 3490 + pick(0, 20);
            const bool tell = pick(0, 2) != 0;
            m_w.moveBook(mid, tell);
            if (tell) m_books.clear();
            m_books.push_back(mid);
            // The slip: a resting order cancelled as the market moves, with no button pressed.
            if (m_w.slip == Slip::CancelUnannounced) m_w.cancelBehind();
            return fmt::format("行情 {}{}", mid, tell ? "" : "（面板未闻）");
        }
        case 5:
        case 6:
        case 12:
        case 13: {
            // An open, a close when the panel has close buttons, or either with
            // the account logged out between the confirmation's yes and the send.
            const int kind = pick(0, 9);
            const bool close = m_w.close && kind >= 4;
            const bool logout = kind == 9 || kind == 3;
            const bool buy = pick(0, 1) == 0;
            const bool confirm = logout || pick(0, 1) == 0;
            // Half the closes come once the panel shows the fills so far.
            const bool heard = close && pick(0, 1) == 0;
            if (heard) m_w.handOver();
            m_w.settings(confirm, pick(0, 1) == 0);
            m_side = buy ? '0' : '1';
            m_offset = close ? '1' : '0';
            armBoxes();
            m_logoutArmed = logout;
            // With the confirmation off the click itself is the trader's yes.
            if (!confirm) {
                m_shown.push_back(shownNow(m_side, m_offset));
                m_clickEntry = static_cast<int>(m_shown.size()) - 1;
            }
            const int entry = m_clickEntry;
            std::string how = close ? m_w.close(m_side) : m_w.order(m_side);
            if (how.empty()) {
                // A button that is off takes no click: nothing is due.
                how = fmt::format("{}{}（按钮不可用）", close ? "平" : "开", m_side == '0' ? "买" : "卖");
                if (entry >= 0) m_shown[static_cast<size_t>(entry)].refused = true;
            }
            std::string what =
                fmt::format("{}{}{}{}", heard ? "回报交给面板后" : "", how, confirm ? "（确认）" : "（免确认）", boxesSeen());
            const int confirmed = m_clickEntry >= 0 ? m_clickEntry : entry;
            if (confirmed >= 0) {
                const Shown& s = m_shown[static_cast<size_t>(confirmed)];
                what += " 显示 " + s.text + (s.refused ? " 被拒" : "");
                if (m_w.slip == Slip::SentTwice && s.offset == '0' && !s.refused && !std::isnan(s.price) &&
                    s.volume > 0 && s.volume <= 100)
                    m_w.sendBehind(s.side, static_cast<int>(s.volume), s.price);
                if (s.loggedOut) {
                    // The trader hears of it in this click.
                    bool told = false;
                    for (const std::string& b : m_boxes) told = told || b.find("未登录") != std::string::npos;
                    if (!told && m_broken.empty())
                        m_broken = "the account logged out between the confirmation of " + s.text +
                                   " and its send, and the trader was not told";
                    m_w.login();
                    what += " 重新登录";
                    if (m_w.slip == Slip::SentAfterRelogin && s.offset == '0' && !std::isnan(s.price) &&
                        s.volume > 0 && s.volume <= 100)
                        m_w.sendBehind(s.side, static_cast<int>(s.volume), s.price);
                }
            }
            m_logoutArmed = false;
            return what;
        }
        case 7: {
            const bool confirm = pick(0, 1) == 0;
            m_w.settings(pick(0, 1) == 0, confirm);
            armBoxes();
            // Without a confirmation the press is the announcement.
            if (!confirm) announce();
            const bool all = pick(0, 2) == 0;
            const std::string how = m_w.cancel(all);
            return fmt::format("{}{}{}", how, confirm ? "（确认）" : "（免确认）", boxesSeen());
        }
        case 8: {
            // Another trader crosses u1's orders, in part or whole.
            const bool sells = pick(0, 1) == 0;
            const int volume = pick(1, 4);
            const double price = sells ? 3480 + pick(0, 20) : 3500 + pick(0, 20);
            CTP_677::CThostFtdcInputOrderField o{};
            fmt::format_to_n(o.BrokerID, sizeof o.BrokerID - 1, "9999");
            fmt::format_to_n(o.InvestorID, sizeof o.InvestorID - 1, "u2");
            fmt::format_to_n(o.InstrumentID, sizeof o.InstrumentID - 1, "rb2410");
            fmt::format_to_n(o.OrderRef, sizeof o.OrderRef - 1, "{}", ++foreignRef());
            o.Direction = sells ? '1' : '0';
            o.CombOffsetFlag[0] = '0';
            o.CombHedgeFlag[0] = '1';
            o.OrderPriceType = '2';
            o.LimitPrice = price;
            o.VolumeTotalOriginal = volume;
            o.TimeCondition = '1';  // IOC: what does not trade at once is gone
            o.VolumeCondition = '1';
            o.ContingentCondition = '1';
            o.ForceCloseReason = '0';
            m_w.front.insertForeignOrder("9999", "u2", 5, o);
            return fmt::format("他人{} {}手 @{}", sells ? "卖" : "买", volume, price);
        }
        case 9:
            m_w.front.failWith("ReqOrderInsert", 31, "CTP:资金不足");
            return "柜台将拒下一笔报单";
        case 10: {
            // A resize, or a re-dock, between a click and its reports.
            if (pick(0, 2) == 0) {
                const std::string what = m_w.redock(pick(0, 3));
                if (what.rfind("re-dock:", 0) == 0 && m_broken.empty()) m_broken = what;
                return what;
            }
            // The window's size: the dock lays the panel out in its part.
            const int width = 1000 + pick(0, 600), height = 300 + pick(0, 300);
            UIPlatform::get().setWindowPos(m_w.wnd.getHWND(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
            m_w.hp.dispatchPending();
            const RECT r = m_w.frame.getRect();
            return fmt::format("窗口改尺寸 {}x{}，面板 {}x{}", width, height, r.right - r.left, r.bottom - r.top);
        }
        default:
            m_w.handOver();
            return "回报交给面板";
        }
    }

    // Waits until the inserts the front received are matched (or stop coming) and
    // the front is quiet, then checks the promises.
    std::string settleAndCheck() {
        eventually([&] { return m_w.front.quiesce() && inserts().size() >= expectedInserts(); }, ms(3000));
        if (!m_w.front.quiesce()) return "the front never quiesced";
        for (Shown& s : m_shown) s.waited = true;
        if (!m_broken.empty()) return m_broken;
        const std::vector<CTP_677::CThostFtdcInputOrderField> sent = inserts();
        for (size_t i = m_matched.size(); i < sent.size(); ++i) {
            const auto& o = sent[i];
            const std::string got = fmt::format("{} {} {} {} (offset {})", o.InstrumentID, o.Direction == '0' ? "买" : "卖",
                                                o.LimitPrice, o.VolumeTotalOriginal, o.CombOffsetFlag[0]);
            // A close goes as the broker's close, close today or close yesterday.
            const auto same = [&](const Shown& s) {
                return s.code == o.InstrumentID && s.side == o.Direction && !s.loggedOut &&
                       (o.CombOffsetFlag[0] == '0') == (s.offset == '0') && std::fabs(s.price - o.LimitPrice) < 1e-6;
            };
            // The earliest confirmation that shows this order and has lots left
            // to send (an order above the exchange's limit goes in parts): one
            // that asks for just these lots first, then a larger one, those no
            // box refused before those one did.
            size_t j = m_shown.size();
            for (int pass = 0; pass < 4 && j == m_shown.size(); ++pass)
                for (size_t k = 0; k < m_shown.size(); ++k) {
                    const Shown& s = m_shown[k];
                    if (!same(s) || s.refused != (pass >= 2)) continue;
                    if (pass % 2 == 0 ? o.VolumeTotalOriginal == s.left : o.VolumeTotalOriginal < s.left) {
                        j = k;
                        break;
                    }
                }
            if (j == m_shown.size()) {
                for (const Shown& s : m_shown)
                    if (same(s) && s.offset != '0' && !s.refused && s.position >= 0 &&
                        s.sent + o.VolumeTotalOriginal <= s.volume)
                        return fmt::format("insert {} {}: the close {} sent {} lots, over the position of {} the "
                                           "panel showed",
                                           i, got, s.text, s.sent + o.VolumeTotalOriginal, s.position);
                for (const Shown& s : m_shown)
                    if (s.loggedOut && s.code == o.InstrumentID && s.side == o.Direction &&
                        std::fabs(s.price - o.LimitPrice) < 1e-6 && s.volume == o.VolumeTotalOriginal)
                        return "insert " + std::to_string(i) + " " + got + " went for " + s.text +
                               ", whose account logged out between its confirmation and its send";
                for (size_t k = 0; k < m_shown.size(); ++k)
                    if (same(m_shown[k]) && m_shown[k].volume == o.VolumeTotalOriginal)
                        return "sent twice: insert " + std::to_string(i) + " " + got + " repeats confirmation " +
                               std::to_string(k) + " (" + m_shown[k].text + "), already sent whole";
                std::string open;
                for (const Shown& s : m_shown)
                    if (s.left > 0) open += " [" + s.text + (s.refused ? " 被拒" : "") + "]";
                return "insert " + std::to_string(i) + " " + got +
                       " is no order the trader confirmed as the panel showed it; confirmations with lots to send:" +
                       (open.empty() ? " none" : open);
            }
            m_shown[j].left -= o.VolumeTotalOriginal;
            m_shown[j].sent += o.VolumeTotalOriginal;
            m_matched.push_back(j);
        }
        for (const auto& o : m_w.front.broker().orders()) {
            if (std::string(o.InvestorID) != "u1" || o.OrderStatus != '5' || o.OrderSubmitStatus == '4' ||
                m_earlier.count(o.OrderRef))
                continue;
            if (!m_announced.count(o.OrderRef))
                return fmt::format("order {} ({} {} @{}) cancelled unannounced", o.OrderRef,
                                   o.Direction == '0' ? "买" : "卖", o.VolumeTotalOriginal, o.LimitPrice);
        }
        return {};
    }
    // The inserts matched, and one more for each confirmation no error box
    // refused that has sent nothing yet.
    size_t expectedInserts() const {
        size_t n = m_matched.size();
        for (const Shown& s : m_shown)
            n += !s.refused && !s.loggedOut && !s.waited && s.volume > 0 && s.sent == 0 && s.left > 0;
        return n;
    }
    std::vector<CTP_677::CThostFtdcInputOrderField> inserts() const {
        std::vector<CTP_677::CThostFtdcInputOrderField> out;
        const size_t n = m_w.front.receivedCount();
        for (size_t i = m_firstReceived; i < n; ++i) {
            const auto r = m_w.front.receivedAt(i);
            if (r.name != "ReqOrderInsert") continue;
            const auto o = r.as<CTP_677::CThostFtdcInputOrderField>();
            if (std::string(o.InvestorID) == "u1") out.push_back(o);
        }
        return out;
    }
    std::string history() const {
        std::string out = "inserts:";
        for (const auto& o : inserts())
            out += fmt::format(" [{} {} {} {}]", o.InstrumentID, o.Direction == '0' ? "买" : "卖", o.LimitPrice,
                               o.VolumeTotalOriginal);
        out += "\n";
        for (size_t i = 0; i < m_log.size(); ++i) out += fmt::format("  {:3} {}\n", i, m_log[i]);
        return out;
    }

    World m_w;
    // The platform's posted answers reach the schedule only while it lives.
    std::shared_ptr<PanelSchedule*> m_alive = std::make_shared<PanelSchedule*>(this);
    uint32_t m_seed;
    std::mt19937 m_random;
    int m_step = 0;
    std::vector<std::string> m_log;
    std::vector<std::string> m_boxes;  // the boxes of the current step
    std::vector<Shown> m_shown;        // in the order the trader confirmed them
    std::vector<size_t> m_matched;     // per insert, the confirmation it matched
    std::set<std::string> m_announced;  // order references the trader asked to cancel
    char m_side = '0';
    char m_offset = '0';  // of the current click: '0' opens, '1' closes
    int m_clickEntry = -1;  // the confirmation of the current click, -1 none
    bool m_logoutArmed = false;  // the click's confirmation logs its account out before its yes
    std::vector<double> m_books;  // the book's mids since the last one the panel was told of
    std::string m_broken;  // a broken promise seen within a step
    size_t m_firstReceived;
    std::set<std::string> m_earlier;
};

}  // namespace vxtest
