// The order boxes headless: which answers confirm, the focus and tab ring, the height
// the lines ask for, a box over a window that is gone, and their pictures at 96 and
// 144 DPI against tests/TradeUI/DlgTrade/golden (VX_UPDATE_GOLDEN=1 rewrites them).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "TradeUI/DlgTrade/DlgOrderError.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/support/TestSupport.h"

namespace {

// The colours are 0x00BBGGRR, red in the lowest byte: kRed has red E6 over 22 and 22, and kBlue
// has C0 in the top colour byte and no red.
constexpr uint32_t kRed = 0x002222E6, kGreen = 0x0000A000, kBlue = 0x00C06000;

// Two lines. The first addColorText finds no line and starts one, and the next appends to it;
// pushLine then starts the price line, whose own text has no span and takes the default colour.
// The price span therefore starts at 3, after the three characters of 价格：, and is 4 long.
MsgColorLines orderLines(bool buy) {
    MsgColorLines lines;
    lines.addColorText(L"账户：u1  合约：rb2410  ", 0x00363636);
    lines.addColorText(buy ? L"买入开仓" : L"卖出平仓", buy ? kRed : kGreen);
    lines.pushLine(L"价格：");
    lines.addColorText(L"3521", kBlue);
    lines.addColorText(L"  数量：2手", 0x00363636);
    return lines;
}

// The third warning is longer than the box is wide, so it wraps and the three lines give four
// pieces; the height test counts on that.
MsgColorLines threeWarnings() {
    MsgColorLines w;
    w.pushLine(L"委托价格偏离最新价超过 1%");
    w.pushLine(L"单笔委托数量超过 10 手");
    w.pushLine(L"当日撤单次数已达 400 次，接近交易所上限，请注意撤单频率");
    return w;
}

class OrderBoxTest : public vxtest::BoxFixture {
protected:
    // Call it before the box is run: run() does not return until the box is closed, so the task
    // has to be waiting in the queue and is carried out by the box's own message loop, when the
    // box is the top window. WM_CLOSE is posted, so it is handled after the task has returned.
    void closeNextBoxWithTheCloseBox() {
        app->uiThread().post([this] {
            VXWnd* box = vxtest::topWnd(*hp);
            ASSERT_NE(box, nullptr);
            UIPlatform::get().postMessage(box->getHWND(), WM_CLOSE, 0, 0);
        });
    }
};

TEST_F(OrderBoxTest, OnlyOkConfirms) {
    struct Case {
        const char* how;
        std::wstring button;   // empty: keys, or the close box without keys
        std::vector<uint32_t> keys;
        // 2 is the answer of 确定 and 4 that of 取消; Escape answers 4 too, while the close box has a
        // code of its own.
        int code;
    } cases[] = {
        {"确定", L"确定", {}, 2},
        {"取消", L"取消", {}, 4},
        {"Enter: 确定 has the focus", L"", {vxtest::kKeyReturn}, 2},
        {"Tab, Enter", L"", {vxtest::kKeyTab, vxtest::kKeyReturn}, 4},
        {"Tab, Tab, Enter: the ring", L"", {vxtest::kKeyTab, vxtest::kKeyTab, vxtest::kKeyReturn}, 2},
        {"Escape", L"", {vxtest::kKeyEscape}, 4},
        {"the close box", L"", {}, OrderBoxResult::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The answer is queued first, because run() below blocks until something closes the box.
        if (!c.button.empty()) vxtest::answerNextBox(*hp, c.button);
        else if (!c.keys.empty()) vxtest::keysToNextBox(*hp, c.keys);
        else closeNextBoxWithTheCloseBox();
        DlgOrderConfirm box(L"下单确认", nullptr, orderLines(true), MsgColorLines(), L"确认下单吗？");
        EXPECT_EQ(box.run(), c.code);
    }
    // Closing the box must stay distinguishable from both buttons, so its code may equal neither.
    EXPECT_NE(OrderBoxResult::Closed, 2);
    EXPECT_NE(OrderBoxResult::Closed, 4);
    // The functions the other panels use say yes for 确定 alone.
    vxtest::answerNextBox(*hp, L"确定");
    EXPECT_TRUE(showOrderConfirmLines(L"撤单确认", nullptr, L"撤销委托 rb2410", L"确认撤单吗？"));
    closeNextBoxWithTheCloseBox();
    EXPECT_FALSE(showOrderConfirmLines(L"撤单确认", nullptr, L"撤销委托 rb2410", L"确认撤单吗？"));
    vxtest::answerNextBox(*hp, L"取消");
    EXPECT_FALSE(showOrderConfirmLinesEx(L"撤单确认", nullptr, L"撤销全部挂单吗？"));
}

TEST_F(OrderBoxTest, HeightFollowsTheWrappedLinesAndTheQuestion) {
    for (uint32_t dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        // At 144 DPI s is 1.5, and the even sizes used here scale to whole pixels: 8 becomes 12,
        // 26 becomes 39, 150 becomes 225.
        const float s = dpi / 96.0f;
        // Shows the box, compares its size with n rows of text, the question counted as one, and
        // closes it again; a box passed in must not be open yet.
        const auto expectHeight = [&](DlgOrderConfirm& box, int n) {
            ASSERT_TRUE(box.wnd.show(0));
            const int lh = box.body.lineHeight();
            // n rows have n - 1 gaps of 8 between them, so one gap is taken off again. No rows is
            // a case of its own, since the formula would give -8.
            const int content = n == 0 ? 0 : (lh + int(8 * s)) * n - int(8 * s);
            const SIZE size = box.body.getSize(0, 0);
            EXPECT_EQ(size.cx, int(440 * s));
            // The button row of 26 and three margins of 10 make 56 at 96 DPI, so the minimum of
            // 150 holds until the text is higher than 94.
            EXPECT_EQ(size.cy, std::max(int(150 * s), int(26 * s) + 3 * int(10 * s) + content)) << n << " lines";
            RECT client{};
            UIPlatform::get().getClientRect(box.wnd.getHWND(), &client);
            // The modelled frame is the toolkit's: the client holds at least the box.
            if (dpi == 96) EXPECT_EQ(rectHeight(client), size.cy);
            else EXPECT_GE(rectHeight(client), size.cy);
            // 取消 at 10 from the right and bottom edges, 确定 90 left of it.
            const int right = client.right - int(10 * s), bottom = client.bottom - int(10 * s);
            EXPECT_EQ(box.body.cancelButton().getRect(), (RECT{right - int(80 * s), bottom - int(26 * s), right, bottom}));
            // The 确定 button ends 90 left of the right edge of 取消, which is 80 wide: a gap of 10 at
            // 96 DPI, 15 at 144.
            EXPECT_EQ(box.body.okButton().getRect(),
                      (RECT{right - int(90 * s) - int(80 * s), bottom - int(26 * s), right - int(90 * s), bottom}));
            // The closing is worked off here, while the box object still exists.
            box.wnd.closeWnd(4);
            hp->dispatchPending();
        };
        {
            DlgOrderConfirm empty(L"下单确认", nullptr, MsgColorLines(), MsgColorLines(), L"");
            expectHeight(empty, 0);
        }
        {
            DlgOrderConfirm question(L"下单确认", nullptr, MsgColorLines(), MsgColorLines(), L"确认吗？");
            expectHeight(question, 1);
            // The question adds to the height but is not among the pieces of the lines.
            EXPECT_TRUE(question.body.lines().pieces().empty());
        }
        {
            // Two lines, three warnings (the last one wraps) and the question.
            DlgOrderConfirm full(L"下单确认", nullptr, orderLines(true), threeWarnings(), L"确认下单吗？");
            ASSERT_TRUE(full.wnd.show(0));
            // Pieces are counted once the box has been shown and its lines are wrapped: 2 for the
            // order, 4 for the warnings and 1 for the question make 7 rows.
            const size_t n = full.body.lines().pieces().size() + full.body.warnings().pieces().size() + 1;
            EXPECT_EQ(full.body.warnings().pieces().size(), 4u);
            full.wnd.closeWnd(4);
            hp->dispatchPending();
            // A second box with the same content, because expectHeight does the showing itself and
            // the first one has been closed.
            DlgOrderConfirm again(L"下单确认", nullptr, orderLines(true), threeWarnings(), L"确认下单吗？");
            expectHeight(again, static_cast<int>(n));
        }
    }
}

TEST_F(OrderBoxTest, ABoxOverAWindowThatIsGoneOpensOnTheDesktop) {
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
    vxtest::RecView panel(&log, "panel");
    auto owner = std::make_unique<VXWnd>(L"owner", &panel);
    ASSERT_TRUE(owner->show(0));
    // The view outlives its window, so the panel given to the box below is a valid object whose
    // window no longer exists.
    owner->destroyWnd();
    hp->dispatchPending();
    RECT at{};
    // Runs inside the box's loop. Capturing by reference is fine because showOrderConfirmLines
    // returns only after the box is closed, and closing with 2 counts as 确定.
    app->uiThread().post([&] {
        VXWnd* box = vxtest::topWnd(*hp);
        ASSERT_NE(box, nullptr);
        UIPlatform::get().getWindowRect(box->getHWND(), &at);
        box->closeWnd(2);
    });
    EXPECT_TRUE(showOrderConfirmLines(L"下单确认", &panel, L"一行", L"确认吗？"));
    // 960 is the middle of the 1920 wide monitor, so the box is centred across it.
    EXPECT_EQ((at.left + at.right) / 2, 960);

    // The risk box without any view, and with lines that are empty.
    vxtest::answerNextBox(*hp, L"确定");
    MsgColorLines none;
    // Null text adds no line, so the risk box is given an empty list and must still open and take
    // its answer.
    none.addColorText(nullptr, kRed);
    DlgOrderError(nullptr, std::move(none)).run();
    EXPECT_EQ(vxtest::topWnd(*hp), nullptr);
}

class OrderBoxPicture : public vxtest::BoxFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(OrderBoxPicture, BoxesMatchTheReferences) {
    const uint32_t dpi = GetParam();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    vxtest::TempDir dir;
    // Pending messages are dispatched before the picture is written, so that it shows the finished
    // box. The PNG goes to a temporary directory and is read back for the comparison.
    auto check = [&](VXWnd& wnd, const std::string& name) {
        ASSERT_TRUE(wnd.show(0));
        hp->dispatchPending();
        const std::string file = (dir / (name + ".png")).string();
        ASSERT_TRUE(hp->writePng(wnd.getHWND(), file));
        cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
        // The DPI is part of the reference's name, as in order-error-144. A mismatch does not end
        // the check, so the surface is still freed and the window closed before the next box.
        EXPECT_TRUE(vxtest::matchesGolden(s, name + "-" + std::to_string(dpi), 8));
        cairo_surface_destroy(s);
        wnd.closeWnd(4);
        hp->dispatchPending();
    };
    {
        DlgOrderConfirm buy(L"下单确认", nullptr, orderLines(true), MsgColorLines(), L"确认下单吗？");
        check(buy.wnd, "order-confirm-buy");
    }
    {
        // The sell box covers what the buy box leaves out: the green text and the warnings with
        // their wrapped line.
        DlgOrderConfirm sell(L"下单确认", nullptr, orderLines(false), threeWarnings(), L"确认下单吗？");
        check(sell.wnd, "order-confirm-sell-warnings");
    }
    {
        MsgColorLines reasons;
        reasons.pushLine(L"账户 u1 可用资金不足：");
        // Appends to the line just pushed, giving one line with a head in the default colour and a
        // red tail.
        reasons.addColorText(L"需要 35,210.00，可用 12,000.00", kRed);
        reasons.pushLine(L"风控设置禁止在涨跌停价附近开仓");
        DlgOrderError error(nullptr, std::move(reasons));
        check(error.wnd, "order-error");
    }
}

// Each DPI becomes a test of its own, with a name ending in 96dpi or 144dpi instead of an index.
INSTANTIATE_TEST_SUITE_P(Dpi, OrderBoxPicture, ::testing::Values(96u, 144u),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
