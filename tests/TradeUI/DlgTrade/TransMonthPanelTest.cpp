// The month-roll panel headless over one account and the realistic
// trade-front list (twelve months, calendar combinations, option ladders):
// which destinations each position and way lists, and pictures of the panel
// per way at 96 and 144 DPI against tests/TradeUI/DlgTrade/golden
// (VX_UPDATE_GOLDEN=1 rewrites them).

#include <string>
#include <tuple>
#include <vector>

#include "ConfirmFixture.h"
#include "Halvane/Controls/Themes.h"
#include "TradeUI/DlgTrade/DlgTransMonth.h"
#include "VXCtrl/VXWnd.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/support/TradeCatalogue.h"

namespace transmonth {
namespace {

using namespace confirmtest;

class TransMonthPanel : public ConfirmFixture {
public:
    void SetUp() override {
        ConfirmFixture::SetUp();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        // The front's list, of the books' trading day, then yesterday's m2509
        // and one m2509 call.
        const auto codes = vxtest::buildTradeCatalogue();
        vxtest::installTradeCatalogue(codes);
        infos().setTradeCodeInfos(kDay, codes);
        int n = 0;
        for (const char* code : {"m2509", "m2509-C-2500"}) {
            const std::string id = "       " + std::to_string(++n);
            const auto r = detailReport({.code = code, .direction = '0', .volume = 5, .id = id.c_str()});
            suit().onRspQryDetailPosition(&r, false);
        }
        suit().onRspQryDetailPosition(nullptr, true);
        {
            std::lock_guard lock(suit().mutex());
            suit().setQueriesDoneUnsafe(true);
            suit().doGenerateUnsafe();
        }
        account->setLogined(true);
    }
    void TearDown() override {
        frame.reset();
        vxtest::installTradeCatalogue(nullptr);
        MainThemes::release(theme);
        ConfirmFixture::TearDown();
    }
    DlgSubTradeTransMonth& open() {
        frame = std::make_unique<DlgTransMonth>();
        frame->setRect({0, 0, 900, 380});
        frame->setGroupSelAccGroup(SelAccGroup(account));
        frame->onUserWndMsg(kMsgSelAccChanged, nullptr);
        return frame->subPanel();
    }
    // Chooses the position row of `code` as the user would.
    static void choose(DlgSubTradeTransMonth& sub, const std::wstring& code) {
        auto& list = sub.positionGroup().code.dropList();
        for (int32_t row = 0; row < list.getRowCount(); ++row)
            if (list.getRowText(row) == code) sub.positionGroup().code.selectRow(row);
        ASSERT_EQ(tradeOf(sub.getSelPosCode()), code);
    }
    static std::wstring tradeOf(const CodeKey& key) {
        const TradeCodeKey* tk = key ? key.getTradeCodeKey().asTradeCodeKey() : nullptr;
        return tk ? tk->getTradeCodeW() : L"";
    }
    static std::vector<std::wstring> rows(DlgSubTradeTransMonth& sub) {
        std::vector<std::wstring> out;
        auto& list = sub.destGroup().code.dropList();
        for (int32_t row = 0; row < list.getRowCount(); ++row) out.push_back(list.getRowText(row));
        return out;
    }

    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<DlgTransMonth> frame;
};

// A future lists the other months of its variety in code order; an option
// the same kind and strike on the other underlyings; the exchange way the
// combinations whose second leg is not the position itself, shown as that leg.
TEST_F(TransMonthPanel, DestinationsFollowThePositionAndTheWay) {
    DlgSubTradeTransMonth& sub = open();
    const std::vector<std::wstring> months = {L"2505", L"2506", L"2507", L"2508", L"2510", L"2511",
                                              L"2512", L"2601", L"2602", L"2603", L"2604"};
    const struct {
        const wchar_t* position;
        uint8_t way;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"m2509", TransMonthRule::kDirect, {}},
        {L"m2509-C-2500", TransMonthRule::kDirect, {}},
        {L"m2509", TransMonthRule::kExchange, {L"m2510"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << to_utf8String(c.position) << " way " << int(c.way));
        choose(sub, c.position);
        sub.setWay(c.way);
        ASSERT_EQ(sub.getWay(), c.way);
        std::vector<std::wstring> expected = c.expected;
        if (expected.empty())
            for (const std::wstring& m : months)
                expected.push_back(std::wstring(c.position) == L"m2509" ? L"m" + m : L"m" + m + L"-C-2500");
        EXPECT_EQ(rows(sub), expected);
        sub.setWay(TransMonthRule::kDirect);
    }
    // The option has no combinations: 交易所移仓 is off for it.
    choose(sub, L"m2509-C-2500");
    EXPECT_TRUE(sub.hasNoCombination());
    EXPECT_FALSE(sub.wayCombo().isRowEnabled(TransMonthRule::kExchange));
}

// Way 交易所移仓 closes through the combination when the position is its
// first leg, and the destination hedge is the position's.
TEST_F(TransMonthPanel, AnExchangeRollOrderIsTheCombination) {
    DlgSubTradeTransMonth& sub = open();
    choose(sub, L"m2509");
    sub.setWay(TransMonthRule::kExchange);
    sub.destGroup().code.selectRow(0);
    sub.spreadEdit().edit().setText(L"-3");
    sub.volumeEdit().edit().setText(L"2");
    InsertOrderInfoEx order;
    ASSERT_EQ(sub.validate(order), nullptr);
    EXPECT_EQ(tradeOf(order.code), L"SP m2509&m2510");
    EXPECT_EQ(order.offsetFlag, '1');
    EXPECT_EQ(order.direction, '1');
    EXPECT_EQ(order.volume, 2);
    EXPECT_EQ(order.price, -3);
    EXPECT_TRUE(order.swapOrder);
    const auto rule = order.rules.getTransMonthRule();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->moveMode, TransMonthRule::kExchange);
    EXPECT_EQ(rule->account, account->getID());
}

class TransMonthPicture : public TransMonthPanel, public ::testing::WithParamInterface<std::tuple<uint32_t, uint8_t>> {};

TEST_P(TransMonthPicture, MatchesTheReference) {
    const auto [dpi, way] = GetParam();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    MainThemes::release(theme);
    MainThemes::load(theme, "/nonexistent/Themes.json");
    const auto key = [](const char* code) { return infos().getTradeCodeKey(std::string_view(code)); };
    book(key("m2509"), 3000, 3002);
    book(key("m2510"), 2990, 2993);
    frame = std::make_unique<DlgTransMonth>();
    VXWnd wnd(L"roll", 0u, frame.get());
    const int w = 900, h = 380;
    wnd.show(nullptr, RECT{100, 100, 100 + w * static_cast<int>(dpi) / 96, 100 + h * static_cast<int>(dpi) / 96}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const float s = wnd.getScaleX();
    frame->setGroupSelAccGroup(SelAccGroup(account));
    frame->onUserWndMsg(kMsgSelAccChanged, nullptr);
    DlgSubTradeTransMonth& sub = frame->subPanel();
    choose(sub, L"m2509");
    sub.setWay(way);
    // m2510 is the first destination of every way here.
    auto& list = sub.destGroup().code.dropList();
    for (int32_t row = 0; row < list.getRowCount(); ++row)
        if (list.getRowText(row) == L"m2510") sub.destGroup().code.selectRow(row);
    if (way != TransMonthRule::kDirect) sub.spreadEdit().edit().setText(L"8");
    frame->setRect({0, 0, static_cast<int>(w * s), static_cast<int>(h * s)});
    frame->repaint();
    hp->dispatchPending();
    const std::string name = "month-roll-way" + std::to_string(way) + "-" + std::to_string(dpi);
    EXPECT_TRUE(vxtest::matchesGolden(hp->surface(wnd.getHWND()), name, 8));
    wnd.destroyWnd();
    hp->dispatchPending();
}

// One instantiation a picture, each in a process of its own, as the
// three-key panel's pictures are.
INSTANTIATE_TEST_SUITE_P(Direct96, TransMonthPicture, ::testing::Values(std::make_tuple(96u, uint8_t{0})));
INSTANTIATE_TEST_SUITE_P(Spread96, TransMonthPicture, ::testing::Values(std::make_tuple(96u, uint8_t{1})));
INSTANTIATE_TEST_SUITE_P(Exchange96, TransMonthPicture, ::testing::Values(std::make_tuple(96u, uint8_t{2})));
INSTANTIATE_TEST_SUITE_P(Direct144, TransMonthPicture, ::testing::Values(std::make_tuple(144u, uint8_t{0})));
INSTANTIATE_TEST_SUITE_P(Spread144, TransMonthPicture, ::testing::Values(std::make_tuple(144u, uint8_t{1})));
INSTANTIATE_TEST_SUITE_P(Exchange144, TransMonthPicture, ::testing::Values(std::make_tuple(144u, uint8_t{2})));

}  // namespace
}  // namespace transmonth
