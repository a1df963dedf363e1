// A steady repaint of the order grid allocates nothing: the row data and the
// cell value are reused, keys are read in place. A counting operator new for
// this test program proves it (the text layout's own mallocs are not ours).

#include <cairo.h>

#include "ReportGridFixture.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"
#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "tests/support/CountingNew.h"


namespace {

using reportgrid::ReportGridTest;

class OrderGridAllocationTest : public ReportGridTest {
protected:
    // The allocations of the second paint of a 1000 × 600 view into a back
    // buffer (the first makes the fonts and caches).
    static size_t allocationsOfARepaint(VXUIBase& view) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 600);
        cairo_t* cr = cairo_create(surface);
        size_t allocations = 0;
        {
            VXDC dc(cr);
            view.paint(dc, RECT{0, 0, 1000, 600});
            vxtest::AllocationCount count;
            view.paint(dc, RECT{0, 0, 1000, 600});
            allocations = count.count();
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return allocations;
    }
};

TEST_F(OrderGridAllocationTest, ASteadyRepaintAllocatesNothing) {
    for (int seq = 1; seq <= 30; ++seq)
        book({.seq = seq, .direction = seq % 2 ? '0' : '1', .status = seq % 3 ? '3' : '5', .price = 3500.0 + seq});
    VXUIBase root;
    VXWnd wnd(L"orders", 0u, &root);
    auto* grid = root.addNewChild<AccOrderGrid>();
    grid->loadHeaderT("选,8071,30,0|委托号,65,70,2|合约,63,90,1|买卖,270,40,0|开平,118,40,0|价格,129,80,2|"
                      "委托量,130,60,2|成交量,113,60,2|未成交,684,60,2|状态,157,90,1|委托时间,159,80,2|投保,348,50,0|");
    wnd.show(nullptr, RECT{0, 0, 1000, 600}, 0);
    root.setRect({0, 0, 1000, 600});
    grid->setRect({0, 0, 1000, 600});
    grid->reloadOrders();
    grid->setSort(5, kSortDesc);
    ASSERT_EQ(grid->getRowCount(), 30);
    EXPECT_EQ(allocationsOfARepaint(*grid), 0u);
    wnd.destroyWnd();
}

// The same for the position summary grid as a quote update repaints it: the
// rows are read from the account's list in place.
TEST_F(OrderGridAllocationTest, ASteadyPositionRepaintAllocatesNothing) {
    suit().setGenerated(true);
    openTrade({.id = "1", .volume = 2});
    openTrade({.id = "2", .code = "m2409", .direction = '1', .volume = 3, .price = 3000, .exchange = "DCE"});
    openTrade({.id = "3", .code = "m2501", .volume = 4, .price = 3100, .exchange = "DCE"});
    VXUIBase root;
    VXWnd wnd(L"positions", 0u, &root);
    auto* grid = root.addNewChild<DlgReportPositionSummaryGrid>(1);
    grid->loadHeaderT("合约,63,80,1|买卖,270,40,0|持仓,135,60,2|开仓均价,136,80,2|可用,137,60,2|浮动盈亏,101,80,2|"
                      "投保,348,50,0|止盈,8031,60,2|止损,8032,60,2|");
    wnd.show(nullptr, RECT{0, 0, 1000, 600}, 0);
    root.setRect({0, 0, 1000, 600});
    grid->setRect({0, 0, 1000, 600});
    grid->updateRows();
    ASSERT_EQ(grid->getRowCount(), 3);
    EXPECT_EQ(allocationsOfARepaint(*grid), 0u);
    wnd.destroyWnd();
}

}  // namespace
