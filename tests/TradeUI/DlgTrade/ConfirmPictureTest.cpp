// The boxes the gate and the reverse build, as the user sees them at 96 DPI: a
// close with two warnings and the pending order it cancels, and a reverse with its two legs (references under
// tests/TradeUI/DlgTrade/golden; VX_UPDATE_GOLDEN=1 rewrites them).

#include <cairo.h>

#include "ConfirmFixture.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "tests/VXCtrl/GoldenImage.h"

using namespace confirmtest;

class ConfirmPicture : public ConfirmFixture {
public:
    void SetUp() override {
        ConfirmFixture::SetUp();
        hp->setSystemDpi(96);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
    }
    // The next box's picture against the reference `name`-96.
    void expectPicture(const std::string& name) {
        m_boxes.onBox = [this, name](VXWnd& box) {
            const std::string file = (pictures / (name + ".png")).string();
            ASSERT_TRUE(hp->writePng(box.getHWND(), file));
            cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
            EXPECT_TRUE(vxtest::matchesGolden(s, name + "-96", 8));
            cairo_surface_destroy(s);
        };
    }

    vxtest::TempDir pictures;
};

TEST_F(ConfirmPicture, CloseWithTwoWarningsAndReverse) {
    settings(R"({"r11":true,"r12":true})");
    position('1', 5);
    resting(7, '0', '1', 3, 3600);  // a pending buy close holds 3 of the 5 short
    resting(8, '1', '0', 1, 3600);  // a resting sell the new buy would meet
    expectPicture("gate-close-two-warnings");
    answerBoxes({L"取消"});
    EXPECT_FALSE(confirmInsertOrder(L"下单确认：平仓", nullptr, order('0', '1', 3, 3600), false));
    ASSERT_EQ(seen.size(), 1u);
    // The close needs 1 lot of order 7's: the box names it last.
    EXPECT_EQ(seen[0].text,
              L"合约 ag2512 价格：3600 买 平仓 3手 可用 2手 投机|下单风控提示：\n1、当前下单集合同时存在报单、撤单操作\n"
              L"2、存在自成交委托号：8\n3、平仓将先撤销委托：7?请确认是否继续下单？");

    // The reverse's close of 5 needs 3 lots of order 7 too: its box names it.
    seen.clear();
    settings(R"({"t4":0})");
    expectPicture("reverse");
    answerBoxes({L"取消"});
    EXPECT_FALSE(confirmReverse(nullptr, nullptr, order('0', '0', 5, 3600), true));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].text.find(L"1、平仓将先撤销委托：7"), std::wstring::npos);
}
