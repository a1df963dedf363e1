// The order grids' actions without a broker: which menu items the selection
// disables, the menu's rows and check marks, the price editor's rule, and a
// change typed into an editor whose grid is gone before its task runs.

#include <memory>
#include <set>
#include <vector>

#include "ReportGridFixture.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "TradeUI/DlgReport/OrderGridBase.h"
#include "tests/support/TestSupport.h"

namespace {

using books::Order;
using reportgrid::ReportGridTest;
using Key = AccountBase::OrderListKey;

// The menu logic over a selection given as keys.
class MenuProbe : public OrderGridBase {
public:
    SelAccGroup selection;
    std::vector<Key> keys;

protected:
    SelAccGroup orderSelection() override { return selection; }
    std::vector<Key> selectedOrderKeys() override { return keys; }
    VXUIBase* orderView() override { return nullptr; }
};

class OrderGridActionsTest : public ReportGridTest {
protected:
    // 1 queued, 2 cancelled, 3 rejected, 4 a queued combination.
    void bookOrders() {
        book({.seq = 1, .status = '3', .sysId = "      1001"});
        book({.seq = 2, .status = '5', .sysId = "      1002"});
        book({.seq = 3, .submit = '4', .status = '5', .sysId = ""});
        book({.seq = 4, .code = "SP m2409&m2501", .status = '3', .exchange = "DCE", .sysId = "      1004"});
    }
    static Key exchange(int32_t id) { return {Key::kExchange, id, 0}; }
};

// Each selection disables its items; items 1, 8, 9 and 10 never are.
TEST_F(OrderGridActionsTest, TheSelectionDisablesItsMenuItems) {
    bookOrders();
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::set<int32_t> disabled;
        size_t asserts;
    } cases[] = {
        {"nothing selected", {}, {0, 2, 4, 5, 6}, 0},
        {"a queued order", {exchange(1)}, {}, 0},
        {"only finished orders", {exchange(2), exchange(3)}, {0, 2}, 0},
        {"a finished and a queued order", {exchange(2), exchange(1)}, {}, 0},
        // A combination has no call auction of its own; continuous trading it has.
        {"a combination", {exchange(4)}, {5}, 0},
        // The local order is looked up as id 0 (a record for the kind, one for the
        // missing order), and the exchange order keeps 0 and 2 enabled.
        {"a local order among exchange orders", {exchange(1), Key{Key::kMonthRoll, 7, 0}}, {4, 5, 6}, 2},
        {"an order that is not there", {exchange(99)}, {0, 2}, 1},
    };
    for (const Case& c : cases) {
        MenuProbe probe;
        probe.selection = SelAccGroup(account);
        probe.keys = c.keys;
        vxtest::LogCapture log;
        EXPECT_EQ(probe.getDisableMenuIDs(), c.disabled) << c.name;
        EXPECT_EQ(log.count("assert"), c.asserts) << c.name << "\n" << log.text();
    }
    // Without an account: one record and nothing disabled.
    MenuProbe none;
    none.keys = {exchange(1)};
    vxtest::LogCapture log;
    EXPECT_TRUE(none.getDisableMenuIDs().empty());
    EXPECT_EQ(log.count("assert"), 1u);
}

// A local order converts to nothing; a combination has no call auction.
TEST_F(OrderGridActionsTest, ConversionReasons) {
    bookOrders();
    struct Case {
        int32_t item;
        Key key;
        const wchar_t* reason;  // none: it may be converted
    } cases[] = {
        {4, Key{Key::kMonthRoll, 7, 0}, L"不支持该操作"}, {6, Key{Key::kMonthRoll, 7, 0}, L"不支持该操作"},
        {5, exchange(4), L"套利不支持集合竞价"},          {6, exchange(4), nullptr},
        {4, exchange(4), nullptr},                        {5, exchange(1), nullptr},
    };
    for (const Case& c : cases) {
        const wchar_t* got = OrderGridBase::checkToCondition(c.item, account, c.key);
        EXPECT_EQ(std::wstring(got ? got : L"-"), std::wstring(c.reason ? c.reason : L"-")) << c.item;
    }
}

// Eleven rows with separators at 3 and 7; 8 checked for the futures lists, 9
// for the options lists; a disabled row stays disabled until the next opening.
TEST_F(OrderGridActionsTest, MenuRowsAndCheckMarks) {
    MenuProbe probe;
    OrderGridBase::Menu& menu = probe.orderMenu();
    ASSERT_EQ(menu.getRowCount(), 11);
    wchar_t buf[8];
    EXPECT_EQ(std::wstring(menu.getItemText(0, buf, 8)), L"撤单");
    EXPECT_EQ(std::wstring(menu.getItemText(2, buf, 8)), L"按对手价格改单");
    EXPECT_EQ(std::wstring(menu.getItemText(6, buf, 8)), L"转为交易所连续交易条件单");
    EXPECT_EQ(std::wstring(menu.getItemText(10, buf, 8)), L"导出列表");
    for (int32_t r = 0; r < 11; ++r)
        EXPECT_EQ(menu.getItemType(r), r == 3 || r == 7 ? VXMenuView::Separator : VXMenuView::Item) << r;
    struct Case {
        int32_t kind;
        bool futures, options;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {6, false, false}, {7, true, false}, {8, false, true}};
    for (const Case& c : cases) {
        menu.setState(c.kind, {0, 2});
        EXPECT_EQ(menu.isItemChecked(8), c.futures) << c.kind;
        EXPECT_EQ(menu.isItemChecked(9), c.options) << c.kind;
        EXPECT_TRUE(menu.isItemDisabled(0));
        EXPECT_FALSE(menu.isItemDisabled(1));
    }
}

// A price must lie within the limits and on a tick; an instrument without a
// tick takes any price within the limits.
TEST_F(OrderGridActionsTest, EditorPriceRule) {
    struct Case {
        double price, tick;
        bool valid;
    } cases[] = {
        {3500, 1, true},      {3500.5, 1, false},   {3000, 1, true},      {4000, 1, true},
        {2999, 1, false},     {4001, 1, false},     {3500.2, 0.2, true},  {3500.3, 0.2, false},
        {3500.37, 0, true},   {3500.37, -1, true},  {4000.5, 0, false},   {2999.9, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccOrderGridBase::isValidEditorPrice(c.price, c.tick, 3000, 4000), c.valid)
            << c.price << " tick " << c.tick;
}

// The change runs after the editor closed; a grid destroyed meanwhile drops
// it without a box (and without touching the grid: ASan watches).
TEST_F(OrderGridActionsTest, AChangeWhoseGridIsGoneIsDropped) {
    bookOrders();
    auto grid = std::make_unique<AccOrderGrid>();
    grid->loadHeaderT("委托号,65,70,2|价格,129,80,2|未成交,684,60,2|");
    grid->reloadOrders();
    ASSERT_EQ(grid->getRowCount(), 4);
    int32_t row = -1;
    for (int32_t r = 0; r < grid->getRowCount(); ++r)
        if (grid->getRowKey(r).id == 1) row = r;
    ASSERT_GE(row, 0);
    auto& hp = static_cast<HeadlessPlatform&>(UIPlatform::get());
    // A commit without an exchange order's key (no editor opened): one record
    // each, and nothing is posted.
    {
        vxtest::LogCapture log;
        EXPECT_TRUE(grid->onPopModifiedPrice(3400));
        EXPECT_TRUE(grid->onPopModifiedVolume(2));
        run();
        EXPECT_EQ(log.count("assert"), 2u) << log.text();
        EXPECT_TRUE(hp.zOrder().empty());
    }
    ASSERT_TRUE(grid->openEditor(row, AccOrderGridBase::kColPrice, RECT{0, 0, 80, 20}));
    EXPECT_TRUE(grid->onPopModifiedPrice(3400));
    ASSERT_TRUE(grid->openEditor(row, AccOrderGridBase::kColVolume, RECT{0, 0, 80, 20}));
    EXPECT_TRUE(grid->onPopModifiedVolume(2));
    // A finished order opens no editor.
    for (int32_t r = 0; r < grid->getRowCount(); ++r)
        if (grid->getRowKey(r).id == 2) EXPECT_FALSE(grid->openEditor(r, AccOrderGridBase::kColPrice, RECT{}));
    grid.reset();
    run();
    EXPECT_TRUE(hp.zOrder().empty()) << "no box opened";
}

}  // namespace
