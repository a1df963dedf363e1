// The order grid's export as a spreadsheet program reads it: Python's csv
// module over the UTF-16 text with tabs finds the titles and one record per
// row in display order, and a status message holding a line break stays one
// cell of one record (the writer turns tabs and line breaks into spaces).

#include <string>

#include "ReportGridFixture.h"
#include "TradeUI/DlgReport/AccOrderGrid.h"

namespace {

using reportgrid::readBack;
using reportgrid::ReportGridTest;

class OrderGridExportTest : public ReportGridTest {};

TEST_F(OrderGridExportTest, PythonReadsOneRecordPerRowInDisplayOrder) {
    book({.seq = 1, .status = '3', .price = 3502, .time = "09:30:01", .sysId = "      1001"});
    book({.seq = 2, .status = '5', .price = 3501, .time = "09:30:02", .sysId = "      1002"}, "canceled\r\nby test\tend");
    book({.seq = 3, .status = '3', .price = 3503, .time = "09:30:03", .sysId = "      1003"});
    AccOrderGrid grid;
    grid.loadHeaderT("委托号,65,70,2|价格,129,80,2|状态信息,163,200,1|");
    grid.reloadOrders();
    grid.setSort(1, kSortAsc);  // by price: 2, 1, 3
    const std::string path = dir.str() + "/orders.csv";
    ASSERT_TRUE(grid.exportToFile(path));
    EXPECT_EQ(readBack(dir.str(), path),
              "委托号|价格|状态信息|\n"
              "2|3501|canceled  by test end|\n"
              "1|3502||\n"
              "3|3503||\n");
}

}  // namespace
