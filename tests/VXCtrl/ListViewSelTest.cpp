// Single selection over a list, headless: where the arrow keys move it at both ends,
// which presses select, that the listener may refuse, and the selection background.

#include <string>
#include <vector>

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

struct SelEvents : VXListView::INotify {
    bool allow = true;
    std::vector<std::string> got;
    bool onListViewRowSelectChanging(VXListView*, int32_t from, int32_t to) override {
        got.push_back(std::to_string(from) + ">" + std::to_string(to));
        return allow;
    }
    void onListViewRowSelectChanged(VXListView*) override { got.push_back("changed"); }
};

class SelRows : public VXListViewSelImpl<VXListViewHover<VXListViewVert>> {
public:
    using VXListViewSelImpl::VXListViewSelImpl;
    int32_t count = 5;
    int32_t getRowCount() override { return count; }
    void drawRow1(VXDC&, VXListRowContext&) override {}
};

class ListViewSelTest : public vxtest::UIFixture {
protected:
    ListViewSelTest() : wnd(L"sel", 0u, &root) {
        style = getCurrentTheme()->list;
        style.rowHeight = 20;
        style.rowBackground = VXColor{};
        style.spare1 = VXColor(255, 255, 255);
        style.rowHot = VXColor(0, 200, 0);
        style.selBackground = VXColor(0, 0, 200);
        list = root.addNewChild<SelRows>(&root, &events);
        list->setListStyle(&style);
        wnd.show(nullptr, RECT{0, 0, 300, 200}, 0);
        root.setRect({0, 0, 300, 200});
        list->setRect({0, 0, 200, 150});
        hp->dispatchPending();
    }
    void TearDown() override {
        wnd.destroyWnd();
        UIFixture::TearDown();
    }
    void mouse(NativeButtonKind kind, int button, POINT pt) {
        hp->injectMotion(wnd.getHWND(), pt);
        hp->injectButton(wnd.getHWND(), kind, button, pt);
        hp->dispatchPending();
    }
    void key(uint32_t vk) { list->onKeyboard(WndMsg::KeyDown, vk, nullptr); }

    ListViewStyle style;
    SelEvents events;
    VXUIBase root;
    VXWnd wnd;
    SelRows* list = nullptr;
};

// Every end of the arrow-key walk, on both sides: none selected, first, last, a
// selection left beyond the rows, an empty list, steps larger than one.
TEST_F(ListViewSelTest, ArrowStepsStopAtBothEnds) {
    struct Case {
        int32_t rows, selected, step, want;
    } cases[] = {
        {5, -1, 1, 0},  {5, -1, -1, 4}, {5, 0, 1, 1},  {5, 0, -1, -1}, {5, 4, 1, -1}, {5, 4, -1, 3},
        {5, 3, 1, 4},   {5, 1, -1, 0},  {5, 2, 5, 4},  {5, 2, -5, 0},  {5, 3, -2, 1}, {5, 2, -2, 0},
        {5, 7, 1, 0},   {5, 7, -1, 4},  {1, 0, 1, -1}, {1, 0, -1, -1}, {0, -1, 1, -1}, {0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        list->count = c.rows;
        list->setSelectedRow(c.selected);
        EXPECT_EQ(list->tryMoveRowSelected(c.step), c.want)
            << c.rows << " rows, selected " << c.selected << ", step " << c.step;
    }
    // An empty list that still records a selection: no move, one record.
    vxtest::AssertCounter asserts;
    list->count = 0;
    list->setSelectedRow(2);
    EXPECT_EQ(list->tryMoveRowSelected(1), -1);
    EXPECT_EQ(asserts.delta(), 1u);
}

// Left press, right press and double click select; the listener hears the change;
// a press below the rows or on the selected row changes nothing.
TEST_F(ListViewSelTest, PressesSelectAndTellTheListener) {
    mouse(NativeButtonKind::Press, 1, {50, 30});
    mouse(NativeButtonKind::Release, 1, {50, 30});
    EXPECT_EQ(list->getSelectedRow(), 1);
    mouse(NativeButtonKind::Press, 3, {50, 70});
    mouse(NativeButtonKind::Release, 3, {50, 70});
    EXPECT_EQ(list->getSelectedRow(), 3);
    mouse(NativeButtonKind::Press, 1, {50, 70});  // the selected row again
    mouse(NativeButtonKind::Release, 1, {50, 70});
    mouse(NativeButtonKind::Press, 1, {50, 130});  // below the five rows
    mouse(NativeButtonKind::Release, 1, {50, 130});
    EXPECT_EQ(list->getSelectedRow(), 3);
    EXPECT_EQ(events.got, (std::vector<std::string>{"-1>1", "changed", "1>3", "changed"}));
}

// A refusing listener keeps the selection, for presses and for keys alike.
TEST_F(ListViewSelTest, ListenerMayRefuse) {
    events.allow = false;
    mouse(NativeButtonKind::Press, 1, {50, 30});
    key(VK_DOWN);
    EXPECT_EQ(list->getSelectedRow(), -1);
    EXPECT_EQ(events.got, (std::vector<std::string>{"-1>1", "-1>0"}));
}

// Down from none takes the first row, Up from the first stays; the selected row is
// painted in the selection colour over the hover colour.
TEST_F(ListViewSelTest, KeysMoveAndTheSelectionIsPainted) {
    key(VK_DOWN);
    EXPECT_EQ(list->getSelectedRow(), 0);
    key(VK_UP);
    EXPECT_EQ(list->getSelectedRow(), 0);
    key(VK_DOWN);
    key(VK_DOWN);
    EXPECT_EQ(list->getSelectedRow(), 2);
    hp->injectMotion(wnd.getHWND(), {50, 50});  // hover on the selected row
    hp->dispatchPending();
    EXPECT_EQ(vxtest::pixel(hp->surface(wnd.getHWND()), 50, 50), 0xFF0000C8u);
    EXPECT_EQ(vxtest::pixel(hp->surface(wnd.getHWND()), 50, 10), 0xFFFFFFFFu);
    hp->injectMotion(wnd.getHWND(), {50, 10});
    hp->dispatchPending();
    EXPECT_EQ(vxtest::pixel(hp->surface(wnd.getHWND()), 50, 10), 0xFF00C800u);
}

}  // namespace
