// The keyboard panel against the simulated broker, with the default shortcuts
// typed into keyboard mode's main tip: Numpad 1 sends one order (held down,
// still one) that the broker receives with every field as the form shows it,
// a click on "买多" the same under its own log type; Numpad 5 without a short
// position sends nothing; Numpad 0 cancels every order of the instrument at
// the broker; "t10" asks first and "取消" sends nothing; logging the account
// out ends the mode. What a key meets after the switch went on: a volume of
// 0 or beyond 32 bits, a one-sided book or one locked at a limit, an
// instrument expired or gone from the catalogue, an account deleted while
// the confirmation shows. The hub's deliveries (kMsgAccLoggedOut, kMsgQuotesUpdated) are handed to the
// frame by the test.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Logs/LogTypes.h"
#include "OrderPanelSimFixture.h"
#include "RelinkedRecord.h"
#include "TradeUI/DlgTrade/DlgTradeKeyboard.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"

namespace vxtest {
namespace {

constexpr uint32_t kKp0 = 0xffb0, kKp1 = 0xffb1, kKp2 = 0xffb2, kKp5 = 0xffb5;

class KeyboardSimTest : public OrderPanelSimFixture {
protected:
    void SetUp() override {
        OrderPanelSimFixture::SetUp();
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
    }
    void TearDown() override {
        TradeKeyboard::getInstance().reset();
        Configs::getInstance().setTradeShortKeys({});
        OrderPanelSimFixture::TearDown();
    }
    // The settings, then the default shortcuts (a test's settings carry none).
    void keyboardSettings(const char* trade) {
        settings(trade);
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
    }
    // Account u1 ready and tradable, these settings, and the panel on it with
    // rb2410 selected and its switch turned on as a click turns it: flipped,
    // then the form told.
    std::shared_ptr<Account> openPanel(DlgTradeKeyboard& frame, const char* trade) {
        auto a = ready(2, "u1");
        makeTradable();
        keyboardSettings(trade);
        start(frame, a);
        return a;
    }
    void start(DlgTradeKeyboard& frame, const std::shared_ptr<Account>& a) {
        frame.setRect({0, 0, 900, 380});
        frame.setGroupSelAccGroup(SelAccGroup(a));
        frame.setSelItemKey(rbItem());
        switchOn(frame);
    }
    void switchOn(DlgTradeKeyboard& frame) {
        ASSERT_TRUE(frame.isTradable());
        CheckSwitch& on = frame.subPanel().keyboardSwitch();
        ASSERT_FALSE(on.isDisabled());
        on.setChecked(true);
        frame.subPanel().onButtonClicked(&on);
        ASSERT_EQ(TradeKeyboard::getInstance().owner(), &frame.subPanel());
    }
    void keyEvent(uint32_t keyval, bool press) {
        const auto& tips = TradeKeyboard::getInstance().tips();
        ASSERT_FALSE(tips.empty());
        NativeKeyEvent e;
        e.keyval = keyval;
        e.press = press;
        hp->injectKey(tips[0]->getHWND(), e);
        hp->dispatchPending();
    }
    void tap(uint32_t keyval) {
        keyEvent(keyval, true);
        keyEvent(keyval, false);
    }
    size_t brokerOrders() { return front.broker().orders().size(); }
};

TEST_F(KeyboardSimTest, NumpadOneAndAClickOnBuyOpenReachTheBroker) {
    DlgTradeKeyboard frame;
    auto a = openPanel(frame, R"({"t10":false})");
    DlgSubTradeKeyboard& form = frame.subPanel();
    form.volumeEdit().setInt(2);
    EXPECT_EQ(form.buyOpenButton().priceText(), L"3500.00");
    EXPECT_EQ(form.sellOpenButton().priceText(), L"3498.00");
    const size_t before = brokerOrders();

    // Held down: the key repeats, one order goes.
    for (int i = 0; i < 3; ++i) keyEvent(kKp1, true);
    keyEvent(kKp1, false);
    ASSERT_TRUE(eventually([&] { return brokerOrders() == before + 1; }, ms(20000)));
    EXPECT_TRUE(boxes->seen.empty()) << "t10 off: no box";
    expectLatestBuyOpen(2, 3500);
    EXPECT_FALSE(recordsOfType(*a, kLogUserKeyboardOrderKey).empty());

    form.volumeEdit().setInt(2);
    form.onButtonClicked(&form.buyOpenButton());
    ASSERT_TRUE(eventually([&] { return brokerOrders() == before + 2; }, ms(20000)));
    expectLatestBuyOpen(2, 3500);
    EXPECT_FALSE(recordsOfType(*a, kLogUserKeyboardOrderClick).empty());

    logOut(frame, a);
    frame.onUserWndMsg(kMsgAccLoggedOut, nullptr);  // as the hub delivers it
    EXPECT_FALSE(form.keyboardSwitch().isChecked()) << "trading off ends the mode";
    EXPECT_EQ(TradeKeyboard::getInstance().owner(), nullptr);
    EXPECT_FALSE(UIPlatform::get().isWindowVisible(TradeKeyboard::getInstance().tips()[0]->getHWND()));
}

TEST_F(KeyboardSimTest, NumpadFiveWithoutAShortSendsNothing) {
    DlgTradeKeyboard frame;
    auto a = openPanel(frame, R"({"t10":false})");
    const size_t before = brokerOrders();
    boxes->answer({L"确定"});
    tap(kKp5);
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"该合约卖持仓为空");
    EXPECT_EQ(brokerOrders(), before);
    EXPECT_TRUE(recordsOfType(*a, kLogUserKeyboardOrderKey).empty());
    logOut(frame, a);
}

// A fill the panel has not shown yet: the long is 2 at the broker, the panel
// shows 1. A close of 2, by Numpad 2 or by "平多", is refused naming both
// figures and nothing goes; a close of the 1 shown goes.
TEST_F(KeyboardSimTest, AClosePastThePositionShownSendsNothing) {
    DlgTradeKeyboard frame;
    auto a = openPanel(frame, R"({"t10":false})");
    DlgSubTradeKeyboard& form = frame.subPanel();
    ASSERT_TRUE(OrderPanelSimFixture::start(a, '0', 1));
    ASSERT_TRUE(eventually([&] { return longVolume(a) == 1; }));
    form.refreshPositions();
    form.updateTradeButtons();
    ASSERT_EQ(form.posVolInfo().longVolume(), 1);
    ASSERT_TRUE(OrderPanelSimFixture::start(a, '0', 1));
    ASSERT_TRUE(eventually([&] { return longVolume(a) == 2; }));
    ASSERT_TRUE(front.quiesce());

    const std::function<void()> closes[] = {[&] { tap(kKp2); },
                                            [&] { form.onButtonClicked(&form.closeLongButton()); }};
    for (const auto& close : closes) {
        boxes->seen.clear();
        boxes->answer({L"确定"});
        const size_t before = brokerOrders();
        form.volumeEdit().setInt(2);
        close();
        ASSERT_EQ(boxes->seen.size(), 1u);
        EXPECT_EQ(boxes->seen[0].text, L"平仓数量2手大于持仓1手");
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(brokerOrders(), before);
    }
    boxes->seen.clear();
    const size_t before = brokerOrders();
    form.volumeEdit().setInt(1);
    tap(kKp2);
    ASSERT_TRUE(eventually([&] { return brokerOrders() == before + 1; }));
    const CTP_677::CThostFtdcOrderField sent = front.broker().orders().back();
    EXPECT_EQ(sent.Direction, '1');
    EXPECT_NE(sent.CombOffsetFlag[0], '0');
    EXPECT_EQ(sent.VolumeTotalOriginal, 1);
    EXPECT_TRUE(boxes->seen.empty());
    logOut(frame, a);
}

TEST_F(KeyboardSimTest, NumpadZeroCancelsEveryOrderOfTheInstrument) {
    DlgTradeKeyboard frame;
    auto a = openPanel(frame, R"({"t10":false,"t8":false})");
    DlgSubTradeKeyboard& form = frame.subPanel();
    const size_t before = brokerOrders();
    // Below the bid: both rest. Each is the account's latest revocable order
    // before the next goes, so the cancel finds both.
    OrderKeyEx previous;
    for (double price : {3300.0, 3310.0}) {
        form.priceCombo().setTypedPrice(price);
        form.onButtonClicked(&form.buyOpenButton());
        ASSERT_TRUE(eventually([&] {
            const OrderKeyEx latest = selLastRevocableOrder(SelAccGroup(a), key("rb2410"));
            return latest.getKind() != OrderKeyEx::None && !(latest == previous);
        }, ms(20000)));
        previous = selLastRevocableOrder(SelAccGroup(a), key("rb2410"));
    }
    ASSERT_EQ(brokerOrders(), before + 2);

    tap(kKp0);
    ASSERT_TRUE(eventually([&] {
        const auto orders = front.broker().orders();
        for (size_t i = before; i < orders.size(); ++i)
            if (orders[i].OrderStatus != '5') return false;
        return true;
    }, ms(20000)));
    EXPECT_TRUE(boxes->seen.empty()) << "t8 off: no question";
    EXPECT_FALSE(recordsOfType(*a, kLogUserKeyboardCancelAllKey).empty());
    logOut(frame, a);
}

// "t10" true: the confirmation comes, "取消" sends nothing; the next key,
// confirmed, sends exactly one order.
TEST_F(KeyboardSimTest, WithT10TheCancelledConfirmationSendsNothing) {
    DlgTradeKeyboard frame;
    auto a = openPanel(frame, R"({"t10":true})");
    const size_t before = brokerOrders();
    boxes->answer({L"取消"});
    tap(kKp1);
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].title, L"下单确认：开仓");
    EXPECT_TRUE(recordsOfType(*a, kLogUserKeyboardOrderKey).empty());

    boxes->seen.clear();
    boxes->answer({L"确定"});
    tap(kKp1);
    ASSERT_EQ(boxes->seen.size(), 1u);
    ASSERT_TRUE(eventually([&] { return brokerOrders() == before + 1; }, ms(20000)));
    EXPECT_FALSE(recordsOfType(*a, kLogUserKeyboardOrderKey).empty());
    logOut(frame, a);
}

// Numpad 1 after one thing changed under the running mode: each refusal is
// one box and nothing reaches the broker; a book locked at its lower limit
// still sells to a buy, at that limit. An instrument that can no longer be
// traded also ends the mode, which the switch turns on again.
TEST_F(KeyboardSimTest, KeysThatCannotOrderSendNothing) {
    DlgTradeKeyboard frame;
    auto a = openPanel(frame, R"({"t10":false})");
    DlgSubTradeKeyboard& form = frame.subPanel();
    std::unique_ptr<RelinkedRecord> relinked;
    const CodeKey rb = key("rb2410");

    struct Case {
        const char* name;
        std::function<void()> change;
        const char* trade;  // other settings, or null
        std::vector<std::wstring> answers;
        std::vector<std::wstring> texts;  // the boxes' texts; none: the order goes
        double price;                     // of the order that goes
        bool modeEnds;
    };
    const Case cases[] = {
        {"volume beyond 32 bits", [&] { form.volumeEdit().edit().setText(L"2147483648"); }, nullptr, {L"确定"},
         {L"数量：不能大于2147483647"}, 0, false},
        {"volume 0", [&] { form.volumeEdit().edit().setText(L"0"); }, nullptr, {L"确定"}, {L"数量：不能小于1"}, 0,
         false},
        {"no ask", [&] { setBook(frame, {4, 0, 3498, kNoPrice}, 3499); }, nullptr, {L"确定"}, {L"获取价格失败"}, 0,
         false},
        {"locked at the upper limit", [&] { setBook(frame, {900, 0, 3800, kNoPrice}, 3800); }, nullptr, {L"确定"},
         {L"获取价格失败"}, 0, false},
        {"locked at the lower limit", [&] { setBook(frame, {0, 900, kNoPrice, 3200}, 3200); }, nullptr, {}, {},
         3200, false},
        {"expired", [&] { relinked = std::make_unique<RelinkedRecord>(rb, RelinkedRecord::expiredOn(rb, 20000101)); },
         nullptr, {L"确定"}, {L"请选择可交易合约"}, 0, true},
        {"gone from the catalogue", [&] { relinked = std::make_unique<RelinkedRecord>(rb, RelinkedRecord::gone()); },
         nullptr, {L"确定"}, {L"请选择可交易合约"}, 0, true},
        {"account deleted while the confirmation shows",
         [&] {
             boxes->onBox = [&](VXWnd& box) {
                 if (box.getTitle() == L"下单确认：开仓") AccountMgr::getInstance().delAcc(a);
             };
         },
         R"({"t10":true})", {L"确定", L"确定"}, {L"?", L"该用户不存在"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trade) keyboardSettings(c.trade);
        c.change();
        const size_t before = brokerOrders();
        boxes->seen.clear();
        boxes->answer(c.answers);
        tap(kKp1);
        std::vector<std::wstring> texts;
        for (const SeenBox& box : boxes->seen)
            texts.push_back(box.title == L"下单确认：开仓" ? L"?" : box.text);
        EXPECT_EQ(texts, c.texts);
        if (c.texts.empty()) {
            ASSERT_TRUE(eventually([&] { return brokerOrders() == before + 1; }, ms(20000)));
            EXPECT_EQ(front.broker().orders().back().LimitPrice, c.price);
        } else {
            EXPECT_EQ(brokerOrders(), before);
        }
        EXPECT_EQ(TradeKeyboard::getInstance().owner() == nullptr, c.modeEnds);
        // Back as it was.
        boxes->onBox = nullptr;
        relinked.reset();
        restoreBook(frame);
        form.volumeEdit().setInt(1);
        if (c.modeEnds) {
            frame.onUserWndMsg(kMsgSelAccChanged, nullptr);  // as a change of the group's account tells it
            switchOn(frame);
        }
    }
    frame.setGroupSelAccGroup(SelAccGroup());
    a->stop();
    EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
    a->clearOrders();
}

}  // namespace
}  // namespace vxtest
