// The order panel frame headless over a small order form of the test's own:
// its two layout keys, the narrow layout beside the quote box, following the
// window group (the same item again, the form's lock, a refused item), the
// tradable test, and its hub events only while visible.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/TradeDates.h"
#include "TradeUI/DlgTrade/DlgArbQuote.h"
#include "TradeUI/DlgTrade/DlgFiveQuote.h"
#include "TradeUI/DlgTrade/DlgTradeBaseT.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/JDoc.h"
#include "tests/Halvane/Controls/CatalogueEnv.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"
#include "tests/TradeUI/DlgTrade/RecordingSubPanel.h"
#include "tests/support/OrderBookFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using TestSub = ordertest::RecordingSubPanel;

using TestFrame = DlgTradeBaseT<DlgFiveQuote, TestSub, DlgRuleManagerBase>;

class DlgTradeFrameTest : public hubtest::HubTest {
protected:
    static void SetUpTestSuite() {
        // An instrument that expired a month before the catalogue's trading day.
        vxtest::CatalogueEnv::setUp({{"rb2503", "SHFE", "rb", L"螺纹钢2503", '1', "20250315"}});
        TradeDates::getInstance().startNewTradingDayUnsafe(vxtest::kCatalogueTradingDay);
    }
    static void TearDownTestSuite() { vxtest::CatalogueEnv::tearDown(); }
    DlgTradeFrameTest() { EXPECT_EQ(app->init(), 0); }
    void SetUp() override { MainThemes::load(theme, "/nonexistent/Themes.json"); }
    void TearDown() override { MainThemes::release(theme); }

    static SelItemKey item(const char* code) { return ordertest::codeItem(code); }
    bool registered(VXWndMsgHandler* h, uint32_t id) { return hub().wndMsgCenter().isRegistered(h, id); }

    std::unique_ptr<MainThemes> theme;
    HeadlessPlatform* hp = static_cast<HeadlessPlatform*>(&UIPlatform::get());
};

// Saved in the order "i", "dtb1", "dtb0"; only a boolean false hides the box,
// and the button shows the image of the box's state.
TEST_F(DlgTradeFrameTest, QuoteBoxShownUnlessTheLayoutSaysFalse) {
    struct Case {
        const char* layout;
        bool shown;
    } cases[] = {
        {R"({"i":0,"dtb1":{},"dtb0":false})", false},
        {R"({"i":0,"dtb1":{},"dtb0":true})", true},
        {R"({"i":0})", true},
        {R"({"i":0,"dtb0":0})", true},
        {R"({"i":0,"dtb1":5,"dtb0":"false"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        TestFrame frame;
        frame.showHideQuoteBox();  // start from the other state where it matters
        if (!frame.isQuoteBoxShown() && c.shown == false) frame.showHideQuoteBox();
        const std::string text = c.layout;
        JDoc doc(text.data(), text.size());
        frame.loadLayout(JObj(doc.root()));
        EXPECT_EQ(frame.isQuoteBoxShown(), c.shown);
        EXPECT_STREQ(frame.showHideButton().imageName(), c.shown ? L"BtnCollapse.png" : L"BtnExpand.png");

        JDocMut out;
        out.create();
        frame.saveLayout(out);
        EXPECT_EQ(JsonText(out).text(), std::string(R"({"i":0,"dtb1":{},"dtb0":)") + (c.shown ? "true}" : "false}"));
    }
}

// With the box hidden the frame turns wide exactly when its width reaches 528
// units at the window's scale or, when more, the form's width and the rule
// manager's strip side by side; the rule manager follows (compact while narrow)
// and, wide, keeps its buttons inside its own width.
TEST_F(DlgTradeFrameTest, WideExactlyWhereFormAndRulesFitBesideTheBox) {
    for (uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        VXUIBase root;
        VXWnd wnd(L"frame", 0u, &root);
        auto* frame = root.addNewChild<TestFrame>(&root);
        wnd.show(nullptr, RECT{0, 0, 1200, 500}, 0);
        ASSERT_NE(wnd.getHWND(), nullptr);
        const int32_t formW = static_cast<int32_t>(416 * dpi / 96);
        // The plain manager's strip: three 38-unit buttons 4 apart between two 8-unit gaps.
        const int32_t rulesW = static_cast<int32_t>(8 * dpi / 96) * 2 + static_cast<int32_t>(38 * dpi / 96) * 3 +
                               static_cast<int32_t>(4 * dpi / 96) * 2;
        const int32_t edge = std::max(static_cast<int32_t>(528 * dpi / 96), formW + 1 + rulesW);
        const int32_t h = static_cast<int32_t>(380 * dpi / 96);
        frame->setRect({0, 0, 400, h});
        frame->showHideQuoteBox();
        ASSERT_FALSE(frame->isQuoteBoxShown());
        int32_t firstWide = -1;
        for (int32_t w = 400; w <= 1000 && firstWide < 0; ++w) {
            frame->setRect({0, 0, w, h});
            EXPECT_EQ(frame->ruleManager().isCompact(), frame->isNarrow()) << w;
            if (!frame->isNarrow()) {
                firstWide = w;
                EXPECT_GE(frame->ruleManager().addButton()->getRect().left, frame->ruleManager().getRect().left) << w;
            }
        }
        EXPECT_EQ(firstWide, edge);
        EXPECT_EQ(frame->subPanel().modes, (std::vector<bool>{true, false})) << "told once each way";
        // Wide: side by side; then narrow: the form on top, the rule manager below.
        frame->setRect({0, 0, edge + 100, h});
        EXPECT_EQ(frame->subPanel().getRect(), (RECT{0, 0, formW, h}));
        EXPECT_EQ(frame->ruleManager().getRect(), (RECT{formW + 1, 0, edge + 100, h}));
        frame->setRect({0, 0, edge - 1, h});
        const int32_t formH = static_cast<int32_t>(200 * dpi / 96);
        EXPECT_EQ(frame->subPanel().getRect(), (RECT{0, 0, edge - 1, formH}));
        EXPECT_EQ(frame->ruleManager().getRect(), (RECT{0, formH, edge - 1, h}));
        // The box shown again takes its width from what is left.
        frame->showHideQuoteBox();
        const int32_t boxW = frame->quoteBox().getSize(0, 0).cx;
        frame->setRect({0, 0, boxW + edge, h});
        EXPECT_FALSE(frame->isNarrow());
        EXPECT_EQ(frame->subPanel().getRect().left, boxW + 1);
        frame->setRect({0, 0, boxW + edge - 1, h});
        EXPECT_TRUE(frame->isNarrow());
        wnd.destroyWnd();
        hp->dispatchPending();
    }
}

// Following the group: the same item again does not reset the form; a locked
// form ignores the group; a refused item clears what was shown.
TEST_F(DlgTradeFrameTest, FollowsTheGroupUnlessLocked) {
    hubtest::RecGroupWnd other;
    TestFrame frame;
    TestSub& sub = frame.subPanel();
    sub.items.clear();  // the group's empty item, offered when built
    ASSERT_TRUE(other.setGroupSelItem(item("rb2505")));
    run();
    ASSERT_EQ(sub.items.size(), 1u);
    EXPECT_EQ(frame.getSelItemKey(), item("rb2505"));
    EXPECT_EQ(frame.quoteBox().shownCode(), item("rb2505").code);
    EXPECT_EQ(frame.getRegKeys(), (CodeKeySet{item("rb2505").code})) << "watches its instrument";

    other.setGroupSelItem(item("rb2505"));  // the same again: 1046
    run();
    EXPECT_EQ(sub.items.size(), 1u) << "the form keeps what the user entered";

    sub.locked = true;
    other.setGroupSelItem(item("cu2505"));
    run();
    EXPECT_EQ(sub.items.size(), 1u);
    EXPECT_EQ(frame.getSelItemKey(), item("rb2505"));
    sub.locked = false;

    sub.combinationsOnly = true;
    other.setGroupSelItem(item("SP m2505&m2506"));
    run();
    EXPECT_EQ(frame.getSelItemKey(), item("SP m2505&m2506"));
    other.setGroupSelItem(item("m2505"));
    run();
    EXPECT_EQ(frame.getSelItemKey().kind, SelItemKey::KindNone) << "a plain contract clears the spread";
    EXPECT_EQ(sub.items.back().kind, SelItemKey::KindNone);
    EXPECT_FALSE(frame.quoteBox().shownCode());
    EXPECT_TRUE(frame.getRegKeys().empty()) << "a refused instrument is not watched";
    // Nothing stored and refused again: no change, no notice.
    const size_t before = sub.items.size();
    EXPECT_FALSE(frame.setSelItemKey(item("m2506")));
    EXPECT_EQ(sub.items.size(), before);
}

TEST_F(DlgTradeFrameTest, TradableOnlyUnexpiredWithALoggedInAccount) {
    auto a = hubtest::HubTest::account(1), b = hubtest::HubTest::account(2);
    auto group = std::make_shared<AccGroup>(L"G");
    ASSERT_TRUE(group->_addAcc(a) && group->_addAcc(b));
    hubtest::RecGroupWnd other;
    TestFrame frame;
    other.setGroupSelItem(item("rb2505"));
    run();
    EXPECT_FALSE(frame.isTradable()) << "no account selected";
    other.setGroupSelAccGroup(SelAccGroup(group));
    run();
    EXPECT_FALSE(frame.isTradable()) << "no member logged in";
    b->setLogined(true);
    EXPECT_TRUE(frame.isTradable()) << "one member is enough";
    other.setGroupSelItem(item("rb2503"));
    run();
    EXPECT_FALSE(frame.isTradable()) << "expired before the trading day";
    other.setGroupSelItem(item("rb2505"));
    run();
    b->setLogined(false);
    EXPECT_FALSE(frame.isTradable());
    other.setGroupSelAccGroup(SelAccGroup(a));
    a->setLogined(true);
    EXPECT_TRUE(frame.isTradable());
    a->setLogined(false);  // an account goes only after its logout
    group->_clearAccs();
}

// In a background tab (hidden) the frame is off the hub: it neither hears
// quotes nor passes them on; shown again it hears them.
TEST_F(DlgTradeFrameTest, HiddenFrameGetsNoQuoteEvents) {
    VXUIBase tab;
    auto* frame = tab.addNewChild<TestFrame>(&tab);
    EXPECT_TRUE(registered(frame, kMsgQuotesUpdated));
    tab.hide();
    EXPECT_FALSE(registered(frame, kMsgQuotesUpdated));
    hub().post(kMsgQuotesUpdated);
    run();
    EXPECT_TRUE(frame->subPanel().msgs.empty());
    tab.show();
    hub().post(kMsgQuotesUpdated);
    run();
    EXPECT_EQ(frame->subPanel().msgs, (std::vector<uint32_t>{kMsgQuotesUpdated}));
}

// A price clicked in the box reaches the form.
TEST_F(DlgTradeFrameTest, PriceClickReachesTheForm) {
    TestFrame frame;
    static_cast<DlgFiveQuoteBase::INotify&>(frame).onPriceClicked(6, 3501);
    EXPECT_EQ(frame.subPanel().prices, (std::vector<double>{3501}));
}

}  // namespace

namespace {

// The button toggles the box and tells the main window that the layout changed.
TEST_F(DlgTradeFrameTest, CollapseButtonTogglesTheBoxAndMarksTheLayout) {
    struct Notice : IMainWndNotify {
        void onLayoutChanged() override { ++changes; }
        int changes = 0;
    } notice;
    IMainWndNotify::set(&notice);
    TestFrame frame;
    frame.showHideButton().onClicked();
    EXPECT_FALSE(frame.isQuoteBoxShown());
    EXPECT_STREQ(frame.showHideButton().imageName(), L"BtnExpand.png");
    frame.showHideButton().onClicked();
    EXPECT_TRUE(frame.isQuoteBoxShown());
    EXPECT_EQ(notice.changes, 2);
    IMainWndNotify::set(nullptr);
}

// Events that arrive without a payload (1034, 1041) and a deleted spread
// (4103) pass through the frame to its parts; the spread box then takes the group's
// item again.
TEST_F(DlgTradeFrameTest, EventsWithoutPayloadReachTheParts) {
    using SpreadFrame = DlgTradeBaseT<DlgArbQuote, TestSub, DlgRuleManagerBase>;
    hubtest::RecGroupWnd other;
    SpreadFrame frame;
    other.setGroupSelItem(item("SP m2505&m2506"));
    run();
    EXPECT_EQ(frame.quoteBox().legKeys().size(), 2u);
    for (uint32_t id : {1034u, 1041u, 4103u}) frame.onUserWndMsg(id, nullptr);
    EXPECT_EQ(frame.subPanel().msgs, (std::vector<uint32_t>{kMsgSelItemChanged, kMsgMaxOrderVolume,
                                                            kMsgSpreadPositionsChanged, kMsgSpreadCodeChanged}));
    EXPECT_EQ(frame.quoteBox().legKeys().size(), 2u) << "the group still names the combination";
}

}  // namespace

namespace {

// Posted through the hub as the model posts them: a spread-position change
// (1041, a plain event), a maximum-volume answer of an account (1034, with its
// record) and a deleted spread (4103) each reach the form once.
TEST_F(DlgTradeFrameTest, ModelEventsReachThePartsThroughTheHub) {
    using SpreadFrame = DlgTradeBaseT<DlgArbQuote, TestSub, DlgRuleManagerBase>;
    SpreadFrame frame;
    run();
    frame.subPanel().msgs.clear();
    auto a = hubtest::HubTest::account(1);
    hub()._post(kMsgSpreadPositionsChanged);
    hub().postAccGroupEvent(SelAccGroup(a), kMsgMaxOrderVolume, std::make_shared<const int>(7));
    hub().post(kMsgSpreadCodeChanged);
    run();
    EXPECT_EQ(frame.subPanel().msgs,
              (std::vector<uint32_t>{kMsgSpreadPositionsChanged, kMsgMaxOrderVolume, kMsgSpreadCodeChanged}));
}

}  // namespace
