// The order grid's header menu on a real X server, driven by xdotool: a right
// click on the captions opens the menu at the cursor, "调整表头" opens the field
// list beside the item (as the X server places the windows), and a click on a
// shown field there hides its column. Every wait is bounded.

#include <optional>
#include <string>

#include "tests/VXCtrl/gui/GuiFixture.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"

namespace {

using namespace std::chrono_literals;

class OrderGridHeaderScreenTest : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped()) return;
        wnd = std::make_unique<VXWnd>(L"orders", 0u, &root);
        grid = root.addNewChild<AccOrderGrid>();
        grid->loadHeaderT("委托号,65,80,2|合约,63,90,1|买卖,270,50,0|价格,129,80,2|状态,157,90,1|");
        wnd->show(nullptr, {200, 150, 900, 550}, 0x10);
        root.setRect({0, 0, 700, 400});
        grid->setRect({0, 0, 700, 400});
        ASSERT_TRUE(pumpUntil([&] { return placed(h()); }, 10s)) << "the window never settled";
        pumpFor(200ms);
    }
    void TearDown() override {
        wnd.reset();
        GuiFixture::TearDown();
    }
    HWND h() const { return wnd ? wnd->getHWND() : nullptr; }
    static POINT screenOf(HWND hwnd, POINT client) {
        UIPlatform::get().clientToScreen(hwnd, &client);
        return client;
    }
    static std::string moveTo(POINT p) { return "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " "; }
    bool run(const std::string& cmd, const std::function<bool()>& done) {
        return runWhilePumping("timeout 10 xdotool " + cmd, done) == 0 && done();
    }
    static bool shown(VXWnd& w) { return w.getHWND() && UIPlatform::get().isWindowVisible(w.getHWND()); }

    VXUIBase root;
    std::unique_ptr<VXWnd> wnd;
    AccOrderGrid* grid = nullptr;
};

TEST_F(OrderGridHeaderScreenTest, HeaderMenuOpensTheFieldListBesideItsItemAndAClickHidesAColumn) {
    auto& menu = grid->headerMenu();
    auto& fields = grid->menuFieldsList();
    const POINT at = screenOf(h(), {120, 15});
    ASSERT_TRUE(run(moveTo(at) + "click 3", [&] { return shown(menu.wnd()); })) << "no menu after a right click";
    std::optional<RECT> menuFrame;
    ASSERT_TRUE(pumpUntil([&] { return (menuFrame = gtk->nativeFrame(menu.wnd().getHWND())) && menuFrame->left == at.x; }, 5s));
    EXPECT_EQ(menuFrame->top, at.y);

    RECT item{};
    menu.getRowRect(0, item);  // "调整表头"
    const POINT onItem = screenOf(menu.wnd().getHWND(), {20, (item.top + item.bottom) / 2});
    ASSERT_TRUE(run(moveTo(onItem) + "click 1", [&] { return shown(fields.wnd()); })) << "no field list";
    std::optional<RECT> listFrame;
    ASSERT_TRUE(pumpUntil([&] { return (listFrame = gtk->nativeFrame(fields.wnd().getHWND())).has_value(); }, 5s));
    // To the right of the menu, level with the item's top.
    EXPECT_GE(listFrame->left, menuFrame->right - 2);
    EXPECT_LE(listFrame->left, menuFrame->right + 2);
    EXPECT_NEAR(listFrame->top, screenOf(menu.wnd().getHWND(), {0, item.top}).y, 2);
    EXPECT_EQ(fields.getRowCount(), 5);

    pumpFor(200ms);
    if (GdkPixbuf* shot = screenshot(menuFrame->left - 140, menuFrame->top - 30, 520, 260)) {
        const std::string out = std::string(VX_SCREEN_OUT) + "/order-grid-fields.png";
        gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }
    // The second field (合约) is shown: a click hides it.
    RECT row{};
    fields.getRowRect(1, row);
    const POINT onField = screenOf(fields.wnd().getHWND(), {20, (row.top + row.bottom) / 2});
    EXPECT_TRUE(run(moveTo(onField) + "click 1", [&] { return grid->getColCount() == 4; }))
        << "columns " << grid->getColCount();
    EXPECT_NE(grid->getColFieldID(1), 63);
}

}  // namespace
