// The grid header, menus and the price edit on a real X server, driven by xdotool:
// dragging a caption's edge resizes its column, dragging a caption past its neighbour
// moves it (the floating caption shows in its own background while dragged), a right
// click opens a menu at the cursor whose sub-menu opens on hover and whose item click
// closes the chain, the menu bar switches drop-downs by moving, and digits typed into a
// price edit enter from the right. Every wait is bounded.

#include <string>
#include <vector>

#include "tests/VXCtrl/gui/GuiFixture.h"
#include "tools/gallery/ListMenu.h"
#include "tools/gallery/QuoteGrid.h"
#include "VXCtrl/Controls/VXEditPrice.h"
#include "VXCtrl/Menu/VXMenuBarView.h"

namespace {

using namespace std::chrono_literals;

struct Picks : VXListView::INotify {
    std::vector<std::wstring> got;
    gallery::ListMenu* menu = nullptr;
    gallery::ListMenu* sub = nullptr;
    void onListViewRowClicked(VXListView* list, int32_t row, POINT) override {
        if (list == menu || list == sub) got.push_back(static_cast<gallery::ListMenu*>(list)->entries().at(row).text);
    }
};

// Opens the context menu on a right click.
class ContextArea : public VXUIBase {
public:
    ContextArea(VXUIBase* parent, gallery::ListMenu* menu) : VXUIBase(parent), m_menu(menu) {}
    void onMouse(uint32_t code, POINT, MouseInfo*) override {
        if (code == WndMsg::RButtonUp) m_menu->popupAtCursor(getWnd());
    }

private:
    gallery::ListMenu* m_menu;
};

struct BarMenus {
    static const std::vector<std::wstring>& titles() {
        static const std::vector<std::wstring> t{L"系统", L"行情", L"交易"};
        return t;
    }
    static const std::vector<std::wstring>& items(int32_t title) {
        static const std::vector<std::vector<std::wstring>> i{{L"锁定", L"退出"}, {L"自选", L"分时", L"K线"}, {L"下单"}};
        return i.at(title);
    }
};

class GridMenuScreenTest : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped()) return;
        board = std::make_unique<gallery::QuoteBoard>();
        sub = std::make_unique<gallery::ListMenu>(&picks, std::vector<gallery::ListMenu::Entry>{{L"按代码"}, {L"按涨幅"}},
                                                  false);
        menu = std::make_unique<gallery::ListMenu>(
            &picks,
            std::vector<gallery::ListMenu::Entry>{{L"显示网格线", 1, true}, {L"", 4}, {L"排序", 8}, {L"导出", 1}}, true);
        menu->setSubMenu(sub.get());
        picks.menu = menu.get();
        picks.sub = sub.get();
        wnd = std::make_unique<VXWnd>(L"grid owner", 0u, &root);
        bar = root.addNewChild<VXMenuBarViewConstT<BarMenus>>(nullptr, &picks);
        grid = root.addNewChild<gallery::QuoteGrid>(nullptr, board.get());
        area = root.addNewChild<ContextArea>(nullptr, menu.get());
        price = root.addNewChild<VXUIBaseFrame<VXEditPrice>>(nullptr, nullptr);
        wnd->show(nullptr, {200, 150, 1000, 650}, 0x10);
        root.setRect({0, 0, 800, 500});
        bar->setRect({0, 0, 400, 28});
        grid->setRect({0, 40, 600, 300});
        area->setRect({0, 320, 300, 480});
        price->setRect({400, 340, 560, 368});
        price->setStep(0.1);
        price->setText(L"3850.0");
        ASSERT_TRUE(pumpUntil([&] { return placed(h()); }, 10s)) << "the window never settled";
        pumpFor(200ms);
    }
    void TearDown() override {
        wnd.reset();
        menu.reset();
        sub.reset();
        GuiFixture::TearDown();
    }
    HWND h() const { return wnd ? wnd->getHWND() : nullptr; }
    POINT screenOf(HWND hwnd, POINT client) const {
        UIPlatform::get().clientToScreen(hwnd, &client);
        return client;
    }
    static std::string xy(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    static std::string moveTo(POINT p) { return "mousemove --sync " + xy(p) + " "; }
    bool run(const std::string& cmd, const std::function<bool()>& done) {
        return runWhilePumping("timeout 10 xdotool " + cmd, done) == 0 && done();
    }
    bool shown(VXWnd& w) { return w.getHWND() && UIPlatform::get().isWindowVisible(w.getHWND()); }
    // A caption's point at the header's middle height, in screen coordinates.
    POINT headAt(int32_t x) const { return screenOf(h(), {x, 40 + 15}); }

    VXUIBase root;
    std::unique_ptr<VXWnd> wnd;
    std::unique_ptr<gallery::QuoteBoard> board;
    std::unique_ptr<gallery::ListMenu> menu, sub;
    Picks picks;
    VXMenuBarView* bar = nullptr;
    gallery::QuoteGrid* grid = nullptr;
    VXUIBase* area = nullptr;
    VXEditPrice* price = nullptr;
};

TEST_F(GridMenuScreenTest, DraggingACaptionEdgeResizesTheColumn) {
    const int32_t before = grid->getColWidth(0);
    const int32_t edge = grid->getColWidthPx(0) - 1;
    const POINT from = headAt(edge), to = headAt(edge + 40);
    EXPECT_TRUE(run(moveTo(from) + "mousedown 1 " + moveTo(headAt(edge + 20)) + moveTo(to) + "mouseup 1",
                    [&] { return grid->getColWidth(0) != before && !grid->isDragging(); }))
        << "width " << grid->getColWidth(0);
    // The new right edge is where the button came up (96 DPI: pixels are units).
    EXPECT_EQ(grid->getColWidth(0), edge + 40);
}

TEST_F(GridMenuScreenTest, DraggingACaptionPastItsNeighbourMovesItAndFloatsIt) {
    const int32_t w0 = grid->getColWidthPx(0), w1 = grid->getColWidthPx(1);
    const POINT from = headAt(w0 / 2), past = headAt(w0 + w1 / 2 + 10);
    ASSERT_TRUE(run(moveTo(from) + "mousedown 1 " + moveTo(headAt(w0 / 2 + 20)) + moveTo(past),
                    [&] { return grid->moved() && grid->fieldOf(1) == 0; }))
        << "order " << grid->fieldOf(0) << "," << grid->fieldOf(1);
    // While the button is down the caption floats under the cursor in its own background.
    pumpFor(300ms);
    const HeaderStyle* s = grid->headerStyle();
    bool probed = false;
    if (GdkPixbuf* shot = screenshot(past.x - 30, past.y - 8, 4, 4)) {
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        EXPECT_EQ((int(p[0]) << 16) | (int(p[1]) << 8) | p[2], (s->c1.r << 16) | (s->c1.g << 8) | s->c1.b);
        probed = true;
        g_object_unref(shot);
    }
    EXPECT_TRUE(probed) << "no screenshot";
    EXPECT_TRUE(run("mouseup 1", [&] { return !grid->isDragging(); }));
    EXPECT_EQ(grid->fieldOf(0), 1);
    EXPECT_EQ(grid->fieldOf(1), 0);
}

TEST_F(GridMenuScreenTest, RightClickMenuOpensAtTheCursorHoverOpensTheSubMenuClickClosesTheChain) {
    const POINT at = screenOf(h(), {100, 400});
    ASSERT_TRUE(run(moveTo(at) + "click 3", [&] { return shown(menu->wnd()); })) << "no menu after a right click";
    std::optional<RECT> frame;
    ASSERT_TRUE(pumpUntil([&] { return (frame = gtk->nativeFrame(menu->wnd().getHWND())) && frame->left == at.x; }, 5s));
    EXPECT_EQ(frame->top, at.y);
    // Row 2 is the sub-menu item: one row, a separator, then it.
    RECT row{};
    menu->getRowRect(2, row);
    const POINT onSub = screenOf(menu->wnd().getHWND(), {20, (row.top + row.bottom) / 2});
    ASSERT_TRUE(run(moveTo(onSub), [&] { return shown(sub->wnd()); })) << "hovering did not open the sub-menu";
    ASSERT_TRUE(pumpUntil([&] { return gtk->nativeFrame(sub->wnd().getHWND()).has_value(); }, 5s));
    // What it looks like, for whoever reads the test's output.
    pumpFor(200ms);
    if (GdkPixbuf* shot = screenshot(at.x - 20, at.y - 20, 360, 200)) {
        const std::string out = std::string(VX_GOLDEN_OUT) + "/menu-screen.png";
        gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }
    sub->getRowRect(1, row);
    const POINT pick = screenOf(sub->wnd().getHWND(), {20, (row.top + row.bottom) / 2});
    EXPECT_TRUE(run(moveTo(pick) + "click 1", [&] { return !picks.got.empty() && !shown(menu->wnd()) && !shown(sub->wnd()); }))
        << "the click did not report or the chain stayed open";
    EXPECT_EQ(picks.got, (std::vector<std::wstring>{L"按涨幅"}));
}

TEST_F(GridMenuScreenTest, MovingAlongTheMenuBarSwitchesTheDropDown) {
    const int32_t w = bar->getTitleWidth(0);
    ASSERT_TRUE(run(moveTo(screenOf(h(), {w / 2, 14})) + "click 1", [&] { return shown(bar->dropDown().wnd()); }));
    EXPECT_EQ(bar->dropDown().getRowCount(), 2);
    EXPECT_TRUE(run(moveTo(screenOf(h(), {w + w / 2, 14})), [&] { return bar->current() == 1; }));
    EXPECT_TRUE(shown(bar->dropDown().wnd()));
    EXPECT_EQ(bar->dropDown().getRowCount(), 3);
    pumpFor(700ms);  // no double click with the next press
    EXPECT_TRUE(run("click 1", [&] { return !shown(bar->dropDown().wnd()); }));
}

TEST_F(GridMenuScreenTest, DigitsTypedIntoAPriceEditEnterFromTheRight) {
    const RECT r = price->getRect();
    ASSERT_TRUE(run(moveTo(screenOf(h(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2})) + "click 1",
                    [&] { return price->isFocus() && price->inputMode(); }));
    EXPECT_TRUE(run("type --delay 60 751", [&] { return price->getText() == L"3875.1"; }))
        << std::string(price->getText().begin(), price->getText().end());
}

}  // namespace
