// The futures position panel headless over one account's positions opened by
// hand: which grid it shows for the selection, the quick-action menu's
// enabling, the sort's column remapping, the cells of rows that answer little
// or nothing, the stop-cell double click, the market-price rule of the tool
// bar and the panel's stored layout.

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/MsgCenter/MsgGroup.h"
#include "ReportGridFixture.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "support/TestSupport.h"

namespace {

using books::Trade;
using reportgrid::kPosColumns;
using reportgrid::ReportGridTest;
using vxtest::AssertCounter;


class PositionPanelTest : public ReportGridTest {
protected:
    void SetUp() override {
        ReportGridTest::SetUp();
        suit().setGenerated(true);
        installPositionLookup();
    }
    // Long rb 2, short m2409 3, long m2501 4.
    void openDay() {
        openTrade({.id = "1", .volume = 2});
        openTrade({.id = "2", .code = "m2409", .direction = '1', .volume = 3, .price = 3000, .exchange = "DCE"});
        openTrade({.id = "3", .code = "m2501", .volume = 4, .price = 3100, .exchange = "DCE"});
    }
    std::shared_ptr<AccGroup> makeGroup() {
        group = std::make_shared<AccGroup>(L"一组");
        account->setGroup(group);
        group->_addAcc0(account);
        return group;
    }
    static bool radiosShown(DlgReportPosition& p) {
        return !p.summaryButton().isHidden() && !p.detailButton().isHidden();
    }
};

// The grid shown follows the kind of the selection: a group opens on the
// totals without radio buttons, an account on the summary with "持仓汇总"
// checked; the details chosen stay across a change of account.
TEST_F(PositionPanelTest, TheGridShownFollowsTheSelectionKind) {
    makeGroup();
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    DlgReportPosition panel;
    EXPECT_EQ(panel.shown(), DlgReportPosition::Shown::Group);
    EXPECT_FALSE(radiosShown(panel));
    EXPECT_FALSE(panel.groupGrid().isHidden());
    EXPECT_TRUE(panel.summaryGrid().isHidden());

    selector.setGroupSelAccGroup(SelAccGroup(account));
    run();
    EXPECT_EQ(panel.shown(), DlgReportPosition::Shown::Summary);
    EXPECT_TRUE(radiosShown(panel));
    EXPECT_EQ(panel.radios().selected(), &panel.summaryButton());
    EXPECT_TRUE(panel.groupGrid().isHidden());

    panel.onButtonClicked(&panel.detailButton());
    EXPECT_EQ(panel.shown(), DlgReportPosition::Shown::Detail);
    EXPECT_TRUE(panel.summaryGrid().isHidden());
    selector.setGroupSelAccGroup(SelAccGroup());
    run();
    selector.setGroupSelAccGroup(SelAccGroup(account));
    run();
    EXPECT_EQ(panel.shown(), DlgReportPosition::Shown::Detail) << "another account keeps the details";
    EXPECT_EQ(panel.radios().selected(), &panel.detailButton());
}

// Items 0-2 and 4 need a row under the mouse; the stop editor never opens
// from the details; the separator and the export always stay enabled.
TEST_F(PositionPanelTest, MenuItemsFollowTheRowUnderTheMouseAndTheGridKind) {
    struct Case {
        int variant;
        bool row;
        std::vector<int32_t> disabled;
    };
    const Case cases[] = {
        {1, true, {}},
        {1, false, {0, 1, 2, 4}},
        {0, true, {4}},
        {0, false, {0, 1, 2, 4}},
    };
    for (const Case& c : cases) {
        PositionMenu menu(nullptr, c.variant);
        menu.setRowUnderMouse(c.row);
        std::vector<int32_t> disabled;
        for (int32_t r = 0; r < menu.getRowCount(); ++r)
            if (menu.isItemDisabled(r)) disabled.push_back(r);
        EXPECT_EQ(disabled, c.disabled) << "variant " << c.variant << " row " << c.row;
    }
}

// The code sorts by the exchange code, the trend cells by the change, the
// margin share by the margin; the account's columns never order two rows.
TEST_F(PositionPanelTest, SortingComparesByTheRemappedColumn) {
    openDay();
    DlgReportPositionAcc grid;
    grid.loadHeaderT(kPosColumns);
    ASSERT_EQ(grid.getRowCount(), 3);
    struct Case {
        int32_t shown, compared;
    };
    const Case cases[] = {{63, 8120}, {8070, 8201}, {8072, 8201}, {8102, 152}};
    for (const Case& c : cases)
        for (int32_t a = 0; a < 3; ++a)
            for (int32_t b = 0; b < 3; ++b)
                EXPECT_EQ(grid.cmpItem(c.shown, a, b), grid.cmpItem(c.compared, a, b))
                    << c.shown << " rows " << a << "," << b;
    AssertCounter asserts;
    for (int32_t field : {8069, 8103}) EXPECT_EQ(grid.cmpItem(field, 0, 1), 0) << field;
    EXPECT_EQ(asserts.delta(), 0u);

    selector.setGroupSelAccGroup(SelAccGroup());
    EXPECT_EQ(grid.cmpItem(63, 0, 1), -128) << "no account: no rows to compare";
}

// The trend cells sort by the day's change, which only the quote snapshot
// holds (m2501 +30, rb +10; m2409 has none and goes last both ways), and a
// quote column shows the snapshot's value; neither writes a record.
TEST_F(PositionPanelTest, TrendCellsSortByTheQuotesChange) {
    openDay();
    auto quote = [&](const CodeKey& k, double last, double base) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = k;
        q->volume = 1;
        q->lastPrice = last;
        q->preSettlementPrice = base;
        quotes[k] = q;
    };
    quote(rb, 3510, 3500);
    quote(m01, 3130, 3100);
    DlgReportPositionAcc grid;
    grid.loadHeaderT("合约,63,90,1|走势,8070,90,0|最新价,138,80,2|");
    auto text = [&](int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid.getCellText(row, field, v);
        return std::wstring(t ? t : L"");
    };
    auto codes = [&] {
        std::vector<std::wstring> out;
        for (int32_t r = 0; r < grid.getRowCount(); ++r) out.push_back(text(r, 63));
        return out;
    };
    AssertCounter asserts;
    grid.setSort(1, kSortDesc);
    EXPECT_EQ(codes(), (std::vector<std::wstring>{L"m2501", L"rb2410", L"m2409"}));
    grid.setSort(1, kSortAsc);
    EXPECT_EQ(codes(), (std::vector<std::wstring>{L"rb2410", L"m2501", L"m2409"}));
    EXPECT_DOUBLE_EQ(std::wcstod(text(0, 138).c_str(), nullptr), 3510);
    EXPECT_EQ(asserts.delta(), 0u);
}

// The shipped detail layouts put each detail's own trade id under "成交编号"
// and its open date under "开仓日期" (not the close profits that share
// nothing but a "--" with them).
TEST_F(PositionPanelTest, ShippedDetailColumnsShowTheDetailsTradeAndDate) {
    openDay();
    std::ifstream in(VX_GOLDEN_DIR "/../../../../cfg/demo/Report.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JDoc doc(text.data(), text.size());
    ASSERT_TRUE(doc.isValid());
    const std::string layout = JObj(doc.root()).getStr("ReportPositionDetail");
    // The field id under a caption: "caption,id,width,..." items joined by '|'.
    auto idOf = [&](const std::string& caption) {
        const size_t at = layout.find(caption + ",");
        return at == std::string::npos ? 0 : std::atoi(layout.c_str() + at + caption.size() + 1);
    };
    const int32_t tradeId = idOf("成交编号"), openDate = idOf("开仓日期");
    DlgReportPositionDetail grid;
    grid.loadHeaderT(layout.c_str());
    ASSERT_EQ(grid.getRowCount(), 3);
    std::vector<std::wstring> trades;
    for (int32_t r = 0; r < grid.getRowCount(); ++r) {
        VXCellValue v;
        const wchar_t* trade = grid.getCellText(r, tradeId, v);
        trades.push_back(trade ? std::wstring(trade).substr(std::wstring(trade).find_first_not_of(L' ')) : L"");
        const wchar_t* date = grid.getCellText(r, openDate, v);
        const std::wstring shown = date ? date : L"";
        std::wstring digits;
        std::copy_if(shown.begin(), shown.end(), std::back_inserter(digits), [](wchar_t ch) { return iswdigit(ch); });
        EXPECT_EQ(digits, std::to_wstring(books::kDay)) << "row " << r << ": " << testing::PrintToString(shown);
    }
    std::sort(trades.begin(), trades.end());
    EXPECT_EQ(trades, (std::vector<std::wstring>{L"1", L"2", L"3"}));
}

// A combination answers few columns: empty cells, no record. A row beyond
// the list is none, with one record; the stop cells of a position without
// a watcher are empty texts; the account's own columns come from it.
TEST_F(PositionPanelTest, CellsOfCombinationsAndMissingRows) {
    openTrade({.id = "5", .code = "SP m2409&m2501", .volume = 1, .price = 10, .exchange = "DCE"});
    DlgReportPositionAcc grid(0);
    grid.loadHeaderT(kPosColumns);
    ASSERT_EQ(grid.getRowCount(), 1);
    AssertCounter asserts;
    VXCellValue v;
    EXPECT_EQ(grid.getCellText(0, 7777, v), nullptr);
    EXPECT_EQ(asserts.delta(), 0u) << "a combination stays empty quietly";
    const wchar_t* stop = grid.getCellText(0, 8031, v);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(std::wstring(stop), L"");
    const wchar_t* id = grid.getCellText(0, 8069, v);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(std::wstring(id), std::to_wstring(account->getID()));

    EXPECT_EQ(grid.getCellText(5, 135, v), nullptr);
    EXPECT_EQ(asserts.delta(), 1u) << "a row beyond the list";
}

// Up and Down step through the rows as shown and hand each row's position to
// the group: the summary in its sort order from the group's position, no
// step past either end; the details row by row, also across several rows of
// one position (rb's two opening trades).
TEST_F(PositionPanelTest, ArrowKeysStepThroughTheRowsShown) {
    openDay();
    openTrade({.id = "4", .volume = 3});  // rb: 2 + 3 lots, two details
    struct Step {
        uint32_t key;
        int32_t row;  // selected afterwards
    };
    auto walk = [&](auto& grid, const std::vector<Step>& steps, const char* name) {
        for (size_t i = 0; i < steps.size(); ++i) {
            grid.onKeyboard(WndMsg::KeyDown, steps[i].key, nullptr);
            run();
            EXPECT_EQ(grid.getSelectedRow(), steps[i].row) << name << " step " << i;
            const auto pos = grid.getRowData(steps[i].row);
            ASSERT_TRUE(pos) << name << " step " << i;
            EXPECT_EQ(selector.getGroupSelItemKey().getPosKey(), static_cast<const PosKey&>(*pos))
                << name << " step " << i;
        }
    };

    DlgReportPositionAcc summary;
    summary.loadHeaderT(kPosColumns);
    summary.setSort(2, kSortDesc);  // rb 5, m2501 4, m2409 3
    ASSERT_EQ(summary.getRowCount(), 3);
    VXListRowContext m2501;
    m2501.row = 1;
    ASSERT_TRUE(summary.onListViewRowSelectChanging(m2501, WndMsg::LButtonDown));
    walk(summary, {{VK_DOWN, 2}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_UP, 0}, {VK_UP, 0}}, "summary");

    DlgReportPositionDetail detail;
    detail.loadHeaderT(kPosColumns);
    ASSERT_EQ(detail.getRowCount(), 4);
    VXListRowContext first;
    first.row = 0;
    detail.onListViewRowSelectChanging(first, WndMsg::LButtonDown);
    walk(detail, {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 3}, {VK_DOWN, 3}, {VK_UP, 2}, {VK_UP, 1}, {VK_UP, 0}},
         "detail");
}

// A double click on a stop cell opens the stop editor for that row's
// position and tells the group nothing; on another cell it tells 1050.
TEST_F(PositionPanelTest, StopCellDoubleClickOpensTheEditorInsteadOf1050) {
    openDay();
    DlgReportPositionAcc grid;
    grid.loadHeaderT(kPosColumns);
    std::vector<LocalPosInfoPtr> opened;
    grid.stopEditor = [&](const LocalPosInfoPtr& pos, VXUIBase*) { opened.push_back(pos); };
    run();
    selector.got.clear();
    grid.onGridViewItemDblClicked(1, 3, RECT{}, POINT{});  // 8031
    grid.onGridViewItemDblClicked(2, 4, RECT{}, POINT{});  // 8032
    run();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], grid.getRowData(1));
    EXPECT_EQ(opened[1], grid.getRowData(2));
    auto count1050 = [&] {
        const auto ids = selector.ids();
        return std::count(ids.begin(), ids.end(), 1050u);
    };
    EXPECT_EQ(count1050(), 0);
    grid.onGridViewItemDblClicked(0, 2, RECT{}, POINT{});
    run();
    EXPECT_EQ(count1050(), 1);
    EXPECT_EQ(opened.size(), 2u);
}

// "rpo0"-"rpo2" hold each grid's columns; "rpo2" of another type is
// recorded once and applied all the same; without "rpo2" the group grid
// keeps its configured columns.
TEST_F(PositionPanelTest, LayoutKeepsEachGridsColumns) {
    auto columns = [](auto& grid) {
        std::vector<int32_t> ids;
        for (int32_t c = 0; c < grid.getColCount(); ++c) ids.push_back(grid.getColFieldID(c));
        return ids;
    };
    auto fresh = [](DlgReportPosition& p) {
        p.summaryGrid().loadHeaderT(kPosColumns);
        p.detailGrid().loadHeaderT(kPosColumns);
        p.groupGrid().loadHeaderT(kPosColumns);
    };
    DlgReportPosition saved;
    fresh(saved);
    ASSERT_TRUE(saved.summaryGrid().loadHeader("135,60|63,90|"));
    ASSERT_TRUE(saved.detailGrid().loadHeader("270,40|"));
    ASSERT_TRUE(saved.groupGrid().loadHeader("8031,60|135,60|"));
    JDocMut doc;
    doc.create();
    saved.saveLayout(doc);
    JDoc parsed;
    parsed = doc;
    const JObj obj(parsed.root());
    EXPECT_EQ(obj.get("i").toInt(), 2002);
    for (const char* key : {"rpo0", "rpo1", "rpo2"}) EXPECT_TRUE(obj.get(key).isObj()) << key;

    DlgReportPosition restored;
    fresh(restored);
    AssertCounter asserts;
    restored.loadLayout(obj);
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(columns(restored.summaryGrid()), (std::vector<int32_t>{135, 63}));
    EXPECT_EQ(columns(restored.detailGrid()), (std::vector<int32_t>{270}));
    EXPECT_EQ(columns(restored.groupGrid()), (std::vector<int32_t>{8031, 135}));

    // "rpo2" naming another type; then no "rpo2" at all.
    const std::string strangerText =
        R"({"i":2002,"rpo0":{"i":20021,"q":"63,90|"},"rpo2":{"i":2004,"q":"135,60|"}})";
    JDoc stranger(strangerText.data(), strangerText.size());
    ASSERT_TRUE(stranger.isValid());
    DlgReportPosition other;
    fresh(other);
    AssertCounter once;
    other.loadLayout(JObj(stranger.root()));
    EXPECT_EQ(once.delta(), 1u);
    EXPECT_EQ(columns(other.groupGrid()), (std::vector<int32_t>{135}));
    const std::string missingText = R"({"i":2002,"rpo0":{"i":20021,"q":"63,90|"}})";
    JDoc missing(missingText.data(), missingText.size());
    ASSERT_TRUE(missing.isValid());
    DlgReportPosition plain;
    fresh(plain);
    plain.loadLayout(JObj(missing.root()));
    EXPECT_EQ(columns(plain.summaryGrid()), (std::vector<int32_t>{63}));
    EXPECT_EQ(columns(plain.groupGrid()), (std::vector<int32_t>{63, 270, 135, 8031, 8032}));
}

// The market-price rule over a run of selected instruments: SHFE, INE, a
// combination and a DCE option refuse market price (the combo shows
// "对手价"); a DCE future and a CZCE option allow it and bring it back.
TEST_F(PositionPanelTest, MarketPriceRuleFollowsTheSelectedInstrument) {
    auto exchange = [](ExchangeType type) { return [type](CodeInfo& info) { info.exchangeType = type; }; };
    const CodeKey sc = addInstrument("sc2410", "INE", 1000, CT_FUTURE, 1, exchange(ET_INE));
    const CodeKey sr = addInstrument("SR409C5000", "CZCE", 10, CT_OPTION, 1, exchange(ET_CZCE));
    const CodeKey shfe = addInstrument("cu2410", "SHFE", 5, CT_FUTURE, 0, exchange(ET_SHFE));
    const CodeKey dceOption = addInstrument("m2409-P-2900", "DCE", 10, CT_OPTION, 1, exchange(ET_DCE));
    const CodeKey dceFuture = addInstrument("m2505", "DCE", 10, CT_FUTURE, 0, exchange(ET_DCE));
    const CodeKey spread = addInstrument("SP m2505&m2509", "DCE", 10, CT_COMBINATION, 0, exchange(ET_DCE));
    struct Step {
        CodeKey code;
        const char* name;
        bool refused;
        uint8_t type;
    };
    const Step steps[] = {
        {shfe, "SHFE", true, 2},       {sc, "INE", true, 2},          {spread, "combination", true, 2},
        {dceOption, "DCE option", true, 2}, {dceFuture, "DCE future", false, 1}, {sr, "CZCE option", false, 1},
    };
    DlgPosTools::_CmbPriceType combo;
    EXPECT_EQ(combo.getPriceType(), 1);
    for (const Step& s : steps) {
        combo.onSelCode(s.code);
        EXPECT_EQ(combo.isMarketRefused(), s.refused) << s.name;
        EXPECT_EQ(combo.getPriceType(), s.type) << s.name;
    }
    // 市价 cannot be chosen while refused; 对手价 chosen by hand gives way
    // to 市价 at the next instrument that allows it.
    combo.onSelCode(shfe);
    combo.selectRow(0);
    EXPECT_EQ(combo.getPriceType(), 2);
    combo.onSelCode(dceFuture);
    combo.selectRow(1);
    EXPECT_EQ(combo.getPriceType(), 2);
    combo.onSelCode(sr);
    EXPECT_EQ(combo.getPriceType(), 1);
}

// Half a lot and more rounds up; a share below one lot still closes one.
TEST(PositionQuickVolume, PercentagesRoundHalfUpAndCloseAtLeastOne) {
    struct Case {
        int32_t total, percent, volume;
    };
    const Case cases[] = {{3, 50, 2}, {1, 30, 1}, {1, 50, 1}, {5, 30, 2}, {10, 30, 3}, {7, 50, 4}, {4, 100, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(DlgReportPositionBase::percentVolume(c.total, c.percent), c.volume) << c.total << " " << c.percent;
}

}  // namespace

namespace {

class PositionGroupGridTest : public PositionPanelTest {
protected:
    void SetUp() override {
        PositionPanelTest::SetUp();
        openDay();
        makeGroup();
        group->updateTotalPositions();
        selector.setGroupSelAccGroup(SelAccGroup(group));
        run();
        grid.loadHeaderT(kPosColumns);
        grid.updateRows();
    }
    void TearDown() override {
        selector.setGroupSelAccGroup(SelAccGroup());
        run();
        PositionPanelTest::TearDown();
    }
    PosKey keyOf(int32_t row) {
        const auto r = grid.rowAt(row);
        return r.member ? static_cast<const PosKey&>(*r.member) : static_cast<const PosKey&>(*r.total);
    }

    DlgReportTotalPositionGroup grid;
};

// A total expands into its member rows right below it and collapses again;
// a new selection collapses all; a total that vanishes keeps its key and
// comes back expanded; a member row's double click selects that member's
// position while the group stays selected.
TEST_F(PositionGroupGridTest, TotalsExpandCollapseAndHandTheMemberOver) {
    ASSERT_EQ(grid.getRowCount(), 3);
    const PosKey first = keyOf(0);
    grid.toggle(first);
    ASSERT_EQ(grid.getRowCount(), 4);
    EXPECT_FALSE(grid.rowAt(0).member);
    ASSERT_TRUE(grid.rowAt(1).member);
    EXPECT_EQ(keyOf(1), first);
    EXPECT_EQ(grid.rowAt(1).member->getAccountID(), static_cast<int32_t>(account->getID()));

    run();
    selector.got.clear();
    VXListRowContext ctx;
    ctx.row = 1;
    grid.onListViewRowLDBDown(ctx, POINT{}, nullptr);
    run();
    EXPECT_EQ(selector.getGroupSelItemKey().getPosKey(), first);
    EXPECT_EQ(selector.getGroupSelAccGroup().get(), group) << "the group stays selected";
    const std::vector<uint32_t> ids = selector.ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1050u), 1);
    VXListRowContext totalRow;
    totalRow.row = 0;
    EXPECT_TRUE(grid.isRowSelected(totalRow)) << "the total and its member light together";
    EXPECT_TRUE(grid.isRowSelected(ctx));

    // The position closes: the total vanishes, its key stays; it returns expanded.
    std::shared_ptr<const GroupTotalPosInfos> before = group->getTotals();
    {
        AssertCounter asserts;
        grid.toggle(PosKey());
        EXPECT_EQ(asserts.delta(), 0u) << "an empty key does nothing";
    }
    grid.toggle(first);
    EXPECT_EQ(grid.getRowCount(), 3);
    grid.toggle(first);
    EXPECT_EQ(grid.getRowCount(), 4);
    account->setGroup(nullptr);
    group->updateTotalPositions();
    grid.updateRows();
    account->setGroup(group);
    group->updateTotalPositions();
    grid.updateRows();
    EXPECT_EQ(grid.getRowCount(), 4) << "still expanded";

    selector.setGroupSelAccGroup(SelAccGroup(account));
    run();
    selector.setGroupSelAccGroup(SelAccGroup(group));
    run();
    grid.onReportMsg(kMsgSelAccChanged, nullptr);
    EXPECT_TRUE(grid.expanded().empty());
    EXPECT_EQ(grid.getRowCount(), 3);
}

// Two totals expanded at once: each shows its member row right below it, and
// collapsing the first leaves the second expanded.
TEST_F(PositionGroupGridTest, TwoTotalsStayExpandedTogether) {
    ASSERT_EQ(grid.getRowCount(), 3);
    const PosKey first = keyOf(0), second = keyOf(1), third = keyOf(2);
    grid.toggle(first);
    ASSERT_EQ(grid.getRowCount(), 4);
    ASSERT_EQ(keyOf(2), second);
    grid.toggle(second);
    EXPECT_EQ(grid.expanded().size(), 2u) << "both totals expanded";
    ASSERT_EQ(grid.getRowCount(), 5);
    const struct {
        int32_t row;
        PosKey key;
        bool member;
    } rows[] = {{0, first, false}, {1, first, true}, {2, second, false}, {3, second, true}, {4, third, false}};
    for (const auto& r : rows) {
        EXPECT_EQ(keyOf(r.row), r.key) << "row " << r.row;
        EXPECT_EQ(static_cast<bool>(grid.rowAt(r.row).member), r.member) << "row " << r.row;
    }
    grid.toggle(first);
    EXPECT_EQ(grid.getRowCount(), 4);
    EXPECT_EQ(keyOf(1), second);
    ASSERT_TRUE(grid.rowAt(2).member) << "the second still expanded";
    EXPECT_EQ(keyOf(2), second);
}

// New totals (1055) bring their instruments into the grid's quote watch, and
// a total's quote column shows its instrument's snapshot.
TEST_F(PositionGroupGridTest, TotalsWatchTheirInstrumentsAndShowTheirQuotes) {
    grid.onReportMsg(kMsgPositionsQueried, nullptr);
    EXPECT_EQ(grid.getRegQuoteKeys(), (CodeKeySet{rb, m09, m01}));
    openTrade({.id = "9", .code = "m2409-C-3000", .volume = 1, .price = 50, .exchange = "DCE"});
    group->updateTotalPositions();
    grid.onReportMsg(kMsgPositionsQueried, nullptr);
    EXPECT_EQ(grid.getRegQuoteKeys().count(option), 1u) << "the option held since";

    setQuote(rb, 3520);
    AssertCounter asserts;
    for (int32_t r = 0; r < grid.getRowCount(); ++r) {
        if (keyOf(r).code != rb) continue;
        VXCellValue v;
        const wchar_t* last = grid.getCellText(r, 138, v);
        ASSERT_NE(last, nullptr);
        EXPECT_DOUBLE_EQ(std::wcstod(last, nullptr), 3520);
    }
    EXPECT_EQ(asserts.delta(), 0u);
}

// The totals replaced by a rebuild on another thread while the grid reloads
// and reads its rows: the grid reads its own snapshot only.
TEST_F(PositionGroupGridTest, TotalsRebuiltMeanwhileAreReadSafely) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) group->updateTotalPositions();
    });
    for (int i = 0; i < 200; ++i) {
        grid.updateRows();
        grid.toggle(keyOf(0));
        for (int32_t r = 0; r < grid.getRowCount(); ++r) {
            VXCellValue v;
            EXPECT_NE(grid.getCellText(r, 135, v), nullptr);
        }
    }
    stop = true;
    writer.join();
}

}  // namespace
