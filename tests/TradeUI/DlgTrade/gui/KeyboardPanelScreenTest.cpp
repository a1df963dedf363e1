// The keyboard panel on a real X server (Xvfb with openbox) against the
// in-process simulated broker: the "启动" switch clicked on with xdotool, then
// `xdotool key KP_1` puts one order at the broker and `KP_0` cancels it. The
// screen, with the tip saying what ran last, is saved as
// $VX_SCREEN_OUT/keyboard-panel.png (default: keyboard-screens beside the
// test program).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "AccountSim/OrdersSimFixture.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Platform/UI/GtkPlatform.h"
#include "TradeUI/DlgTrade/DlgTradeKeyboard.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tests/TradeUI/DlgTrade/gui/SimScreen.h"

namespace vxtest {
namespace {

using namespace std::chrono_literals;

using X = SimScreen;

class KeyboardPanelScreen : public OrdersSimTest {
protected:
    void SetUp() override {
        VX_NEED_DISPLAY();
        OrdersSimTest::SetUp();
        ASSERT_TRUE(X::openScreen(ui, theme));
        const std::string path = (settingsDir / "Global.json").string();
        std::ofstream(path) << R"({"Trade":{"t10":false,"t8":false}})";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
        front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 5}}, 3800, 3200);
        quote = std::make_shared<QuoteData>(QS_CTP_MD);
        quote->codeKey = key("rb2410");
        quote->lastPrice = 3499;
        quote->askBid[0] = {4, 5, 3498, 3500};
        TradeQuotes::setLookup([this](const CodeKey& k) -> QuoteDataPtr { return k == key("rb2410") ? quote : nullptr; });
        const char* out = std::getenv("VX_SCREEN_OUT");
        shots = out ? std::filesystem::path(out) : std::filesystem::current_path() / "keyboard-screens";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        TradeKeyboard::getInstance().reset();
        Configs::getInstance().setTradeShortKeys({});
        TradeQuotes::setLookup(nullptr);
        X::closeScreen(ui, theme);
        OrdersSimTest::TearDown();
    }
    static bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        return X::pumpUntil(done, limit);
    }
    bool saveScreen(const std::string& name) { return X::saveScreen(shots, name); }
    size_t brokerOrders() { return front.broker().orders().size(); }

    std::unique_ptr<VXAppBase> ui;
    std::unique_ptr<MainThemes> theme;
    std::shared_ptr<QuoteData> quote;
    TempDir settingsDir;
    std::filesystem::path shots;
};

TEST_F(KeyboardPanelScreen, NumpadKeysOrderAndCancelAtTheBroker) {
    auto a = ready(2, "u1");
    makeTradable();
    DlgTradeKeyboard frame;
    VXWnd wnd(L"键盘下单", 0u, &frame);
    wnd.show(nullptr, RECT{100, 200, 1000, 580}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    const float s = wnd.getScaleX();
    frame.setRect({0, 0, static_cast<int>(900 * s), static_cast<int>(380 * s)});
    frame.setGroupSelAccGroup(SelAccGroup(a));
    SelItemKey item;
    item.kind = SelItemKey::KindCode;
    item.code = key("rb2410");
    frame.setSelItemKey(item);
    ASSERT_TRUE(frame.isTradable());
    DlgSubTradeKeyboard& form = frame.subPanel();
    form.priceCombo().setTypedPrice(3300);  // below the bid: the order rests
    TradeKeyboard& kb = TradeKeyboard::getInstance();

    // The switch, clicked where the window shows it.
    const RECT r = form.keyboardSwitch().getRect();
    const std::string click = "xdotool search --sync --onlyvisible --name '^键盘下单$' mousemove --window %1 " +
                              std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
                              " click 1";
    X::runWhilePumping("timeout 30 " + click, [&] { return kb.owner() != nullptr; }, 30s);
    ASSERT_TRUE(pumpUntil([&] { return kb.owner() == &form; })) << "the click never turned the switch on";
    ASSERT_FALSE(kb.tips().empty());
    const HWND tip = kb.tips()[0]->getHWND();
    ASSERT_TRUE(pumpUntil([&] { return X::keyboardIsOn(tip); })) << "the tip never got the keyboard";

    const size_t before = brokerOrders();
    X::runWhilePumping("xdotool key KP_1", [&] { return brokerOrders() > before; });
    ASSERT_TRUE(pumpUntil([&] {
        return brokerOrders() == before + 1 &&
               selLastRevocableOrder(SelAccGroup(a), key("rb2410")).getKind() != OrderKeyEx::None;
    })) << "Numpad 1 put no order at the broker";
    EXPECT_EQ(front.broker().orders().back().Direction, '0');
    EXPECT_EQ(front.broker().orders().back().LimitPrice, 3300);

    ASSERT_TRUE(pumpUntil([&] { return X::keyboardIsOn(tip); })) << "the tip did not take the keyboard back";
    X::runWhilePumping("xdotool key KP_0", [&] { return front.broker().orders().back().OrderStatus == '5'; });
    ASSERT_TRUE(pumpUntil([&] { return front.broker().orders().back().OrderStatus == '5'; }))
        << "Numpad 0 cancelled nothing";
    EXPECT_EQ(brokerOrders(), before + 1);
    EXPECT_STREQ(kb.tipText(), L"键盘下单：(已启动) 撤全部");
    EXPECT_TRUE(saveScreen("keyboard-panel"));

    frame.setGroupSelAccGroup(SelAccGroup());
    a->stop();
    EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
    a->clearOrders();
    wnd.destroyWnd();
}

}  // namespace
}  // namespace vxtest
