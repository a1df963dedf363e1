// The stop-profit/loss dialog and its line grid over positions opened by
// fills: the batch lines of both directions, the grid's edits on the edited
// watcher, the opening and closing of the dialog against the account's list
// and the store, and the refusals.

#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "StopPLFixture.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "TradeUI/DlgReport/DlgStopProfitLoss.h"
#include "TradeUI/DlgReport/GridStopPL.h"
#include "tests/VXCtrl/TypingSupport.h"

namespace {

using splfix::Line;

class StopProfitLossDialogTest : public splfix::StopPLTest {
protected:
    static bool same(double a, double b) {
        if (!isValidSPLPrice(a) || !isValidSPLPrice(b)) return isValidSPLPrice(a) == isValidSPLPrice(b);
        return std::fabs(a - b) < 1e-9;
    }
    static void expectLines(const StopProfitLoss& spl, const std::vector<Line>& want) {
        const std::vector<Line> got = linesOf(spl);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].volume, want[i].volume);
            EXPECT_TRUE(same(got[i].loss, want[i].loss)) << got[i].loss;
            EXPECT_TRUE(same(got[i].profit, want[i].profit)) << got[i].profit;
        }
    }
    static void setSpin(VXSpinEdit& spin, const wchar_t* text) { spin.edit().setText(text); }
};

// The Part's example: 10 available at 3500, tick 1, 3 a line, steps 2 and
// 5; a short position swaps the labels and both signs.
TEST_F(StopProfitLossDialogTest, BatchLinesFollowThePositionsDirection) {
    struct Case {
        char direction;
        const wchar_t* a;
        const wchar_t* b;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {'0', L"手/笔,止损递减", L"个价位,止盈递增", {{3, 3498, 3505}, {3, 3496, 3510}, {3, 3494, 3515}, {1, 3492, 3520}}},
        {'1', L"手/笔,止损递增", L"个价位,止盈递减", {{3, 3502, 3495}, {3, 3504, 3490}, {3, 3506, 3485}, {1, 3508, 3480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        const LocalPosInfoPtr pos = openPosition(c.direction, 10);
        ASSERT_TRUE(pos);
        ASSERT_EQ(pos->getAvailable(), 10);
        DlgStopProfitLoss dlg;
        ASSERT_EQ(dlg.prepare(pos), 0);
        EXPECT_EQ(dlg.labelA(), c.a);
        EXPECT_EQ(dlg.labelB(), c.b);
        setSpin(dlg.batchVolume(), L"3");
        setSpin(dlg.batchLoss(), L"2");
        setSpin(dlg.batchProfit(), L"5");
        dlg.createLines();
        expectLines(*dlg.editedWatcher(), c.lines);
        EXPECT_EQ(dlg.grid().getRowCount(), 4);
        EXPECT_EQ(dlg.grid().getItemText(3, GridStopPL::kFieldVolume), L"1");
        dlg.onWndClosed(4);
    }
    EXPECT_TRUE(boxes.empty());
}

// A step of 0 leaves that price unset on every line; the grid shows "--".
TEST_F(StopProfitLossDialogTest, AZeroStepLeavesItsPriceUnset) {
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(openPosition('0', 4)), 0);
    setSpin(dlg.batchVolume(), L"2");
    setSpin(dlg.batchLoss(), L"0");
    setSpin(dlg.batchProfit(), L"1");
    dlg.createLines();
    expectLines(*dlg.editedWatcher(), {{2, INVALID_VALUE, 3501}, {2, INVALID_VALUE, 3502}});
    EXPECT_EQ(dlg.grid().getItemText(0, GridStopPL::kFieldLoss), L"--");
    EXPECT_EQ(dlg.grid().getItemText(0, GridStopPL::kFieldProfit), L"3501");
}

// A count of 0 is refused as the Part says; a negative one would never use
// the volume up, so it is refused the same way.
TEST_F(StopProfitLossDialogTest, BatchRefusesCountsBelowOneAndMissingRecordsOrQuotes) {
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(openPosition('0', 10)), 0);
    for (const wchar_t* n : {L"0", L"-3"}) {
        setSpin(dlg.batchVolume(), n);
        answerBox(4);
        dlg.createLines();
    }
    quotes.erase(code);
    setSpin(dlg.batchVolume(), L"3");
    answerBox(4);
    dlg.createLines();
    EXPECT_EQ(boxes, (std::vector<std::string>{"手/笔不能为0", "手/笔不能为0", "没有行情数据"}));
    expectLines(*dlg.editedWatcher(), {{10}});

    // A position whose instrument has no record.
    auto orphan = std::make_shared<LocalPosInfo>(
        PosKey(CodeInfos::getInstance().getTradeCodeKey(std::string_view("zz9999")), DirectionType::Buy, HedgeType::Speculation),
        static_cast<int32_t>(account->getID()));
    orphan->tdVolume = 5;
    DlgStopProfitLoss other;
    ASSERT_EQ(other.prepare(orphan), 0);
    setSpin(other.batchVolume(), L"3");
    answerBox(4);
    other.createLines();
    EXPECT_EQ(boxes.back(), "没有找到合约信息");
}

// The dialog's whole-number fields and the grid's volume and trailing cells
// typed into through the key path: a fraction, beyond the field's range or a
// sign is refused naming the field, with the text kept as typed and nothing
// stored or made (never 27 for "2.7", never cut to 32 bits).
TEST_F(StopProfitLossDialogTest, TypedCountsAreTakenWholeOrRefusedNamingTheField) {
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(openPosition('0', 10)), 0);
    VXWnd wnd(L"spl", 0u, &dlg);
    wnd.show(nullptr, RECT{0, 0, DlgStopProfitLoss::kWidth, DlgStopProfitLoss::kHeight}, 0);
    ASSERT_NE(wnd.getHWND(), nullptr);
    dlg.setRect({0, 0, DlgStopProfitLoss::kWidth, DlgStopProfitLoss::kHeight});
    vxtest::BoxTexts texts(hp());
    const auto typeInto = [&](VXEditNumeric& edit, const wchar_t* typed) {
        if (!edit.isFocus()) ASSERT_TRUE(edit.setFocus());
        edit.selAll();
        vxtest::typeKeys(hp(), wnd.getHWND(), typed);
        EXPECT_EQ(edit.getText(), typed);
    };
    struct Case {
        const char* what;
        VXSpinEdit& spin;
        bool create;  // read by "创建", else by "确定"
        const wchar_t* typed;
        const wchar_t* refusal;
    } cases[] = {
        {"batch volume", dlg.batchVolume(), true, L"2.7", L"手/笔：须为整数，“2.7”不是整数"},
        {"batch volume", dlg.batchVolume(), true, L"3000000000", L"手/笔：不能大于2147483647"},
        {"batch loss", dlg.batchLoss(), true, L"1.5", L"止损价位：须为整数，“1.5”不是整数"},
        {"batch profit", dlg.batchProfit(), true, L"-3000000000", L"止盈价位：不能小于-2147483647"},
        {"loss count", dlg.lossCount(), false, L"2.7", L"止损连续笔数：须为整数，“2.7”不是整数"},
        {"loss count", dlg.lossCount(), false, L"0", L"止损连续笔数：不能小于1"},
        {"profit count", dlg.profitCount(), false, L"4294967296", L"止盈连续笔数：不能大于4294967295"},
        {"buy adjust", dlg.buyAdjust(), false, L"-1", L"买入调整：不能为负数"},
        {"sell adjust", dlg.sellAdjust(), false, L"0.5", L"卖出调整：须为整数，“0.5”不是整数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << testing::PrintToString(std::wstring(c.typed)));
        // The other fields hold values they take.
        for (VXSpinEdit* spin : {&dlg.batchVolume(), &dlg.lossCount(), &dlg.profitCount()}) spin->edit().setText(L"1");
        for (VXSpinEdit* spin : {&dlg.batchLoss(), &dlg.batchProfit(), &dlg.buyAdjust(), &dlg.sellAdjust()})
            spin->edit().setText(L"0");
        typeInto(c.spin.edit(), c.typed);
        const std::vector<Line> before = linesOf(*dlg.editedWatcher());
        if (c.create) dlg.createLines();
        else dlg.onButtonClicked(&dlg.okButton());
        app->uiThread().processEvents();
        EXPECT_EQ(texts.take(), std::vector<std::wstring>{c.refusal});
        EXPECT_EQ(c.spin.edit().getText(), c.typed);
        EXPECT_EQ(linesOf(*dlg.editedWatcher()).size(), before.size());
        EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), nullptr) << "nothing confirmed";
    }
    // Typed whole, the batch goes as typed: 3 lots a line over 10.
    typeInto(dlg.batchVolume().edit(), L"3");
    dlg.createLines();
    expectLines(*dlg.editedWatcher(), {{3}, {3}, {3}, {1}});

    // The grid's cells through their editor: Enter takes the text or refuses it.
    GridStopPL& grid = dlg.grid();
    struct Cell {
        int32_t field;
        const wchar_t* typed;
        const wchar_t* refusal;
    } cells[] = {
        {GridStopPL::kFieldVolume, L"2.7", L"数量：须为整数，“2.7”不是整数"},
        {GridStopPL::kFieldVolume, L"4", L"数量：不能大于3"},
        {GridStopPL::kFieldVolume, L"-1", L"数量：不能为负数"},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
        grid.onCellClicked(0, c.field, RECT{0, 0, 60, 20});
        ASSERT_FALSE(grid.spinEditor().isHidden());
        grid.spinEditor().selAll();
        vxtest::typeKeys(hp(), wnd.getHWND(), c.typed);
        vxtest::typeKey(hp(), wnd.getHWND(), vxtest::kKeysymReturn);
        app->uiThread().processEvents();
        EXPECT_EQ(texts.take(), std::vector<std::wstring>{c.refusal});
        EXPECT_EQ(grid.spinEditor().getEditText(), c.typed);
        expectLines(*dlg.editedWatcher(), {{3}, {3}, {3}, {1}});
        grid.spinEditor().cancel();
    }
    wnd.destroyWnd();
}

TEST_F(StopProfitLossDialogTest, GridEditsGoToTheEditedWatcher) {
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(openPosition('0', 10)), 0);
    GridStopPL& grid = dlg.grid();
    auto typeVolume = [&](int32_t row, const wchar_t* text) {
        grid.setEditCell(row, GridStopPL::kFieldVolume);
        grid.spinEditor().setText(text);
        return grid.onSpnModifing(&grid.spinEditor());
    };
    auto typePrice = [&](int32_t row, int32_t field, const wchar_t* text) {
        grid.setEditCell(row, field);
        grid.priceEditor().setText(text);
        return grid.onPriceMoifing(&grid.priceEditor());
    };

    // An unset price shows "--".
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldLoss), L"--");
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldProfit), L"--");
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldValidity), L"永久有效");
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldLossPriceType), L"对手价");

    // More than the position leaves a line is refused naming the column, never
    // cut to what is left: the lines stay as they were.
    EXPECT_TRUE(typeVolume(0, L"4"));
    dlg.newLine();
    expectLines(*dlg.editedWatcher(), {{4}, {6}});
    answerBox(4);
    EXPECT_FALSE(typeVolume(0, L"9"));
    expectLines(*dlg.editedWatcher(), {{4}, {6}});
    EXPECT_TRUE(typeVolume(1, L"5"));
    answerBox(4);
    EXPECT_FALSE(typeVolume(0, L"99999999999"));
    expectLines(*dlg.editedWatcher(), {{4}, {5}});
    EXPECT_EQ(boxes, (std::vector<std::string>{"数量：不能大于4", "数量：不能大于5"}));
    boxes.clear();
    // 0 removes the line.
    EXPECT_TRUE(typeVolume(1, L"0"));
    expectLines(*dlg.editedWatcher(), {{4}});
    EXPECT_EQ(grid.getRowCount(), 1);

    // A long stop-loss at the last price is refused; the cell keeps its value.
    EXPECT_TRUE(typePrice(0, GridStopPL::kFieldLoss, L"3490"));
    answerBox(4);
    EXPECT_FALSE(typePrice(0, GridStopPL::kFieldLoss, L"3500"));
    EXPECT_EQ(boxes, std::vector<std::string>{"止损价不能大于等于最新价"});
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldLoss), L"3490");
    answerBox(4);
    EXPECT_FALSE(typePrice(0, GridStopPL::kFieldProfit, L"3499"));
    EXPECT_EQ(boxes.back(), "止盈价不能小于等于最新价");

    // The trailing step opens only while a stop-loss is set; emptying the
    // stop-loss resets it.
    grid.onCellClicked(0, GridStopPL::kFieldFloat, RECT{0, 0, 60, 20});
    EXPECT_FALSE(grid.spinEditor().isHidden());
    grid.spinEditor().setText(L"3");
    EXPECT_TRUE(grid.onSpnModifing(&grid.spinEditor()));
    grid.spinEditor().close();
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldFloat), L"3");
    EXPECT_TRUE(typePrice(0, GridStopPL::kFieldLoss, L""));
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldLoss), L"--");
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldFloat), L"0");
    grid.onCellClicked(0, GridStopPL::kFieldFloat, RECT{0, 0, 60, 20});
    EXPECT_TRUE(grid.spinEditor().isHidden());

    // The lists: price types 2, 5, 4, 9 by row, validity 0 or 1.
    grid.setEditCell(0, GridStopPL::kFieldProfitPriceType);
    grid.onPriceTypeChanged(3);
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldProfitPriceType), L"停板价");
    grid.setEditCell(0, GridStopPL::kFieldValidity);
    grid.onValidDateTypeChanged(0);
    EXPECT_EQ(grid.getItemText(0, GridStopPL::kFieldValidity), L"当日有效");
    EXPECT_EQ(boxes.size(), 2u);
}

// Stepping an empty price edit starts from the last price (3500, tick 1).
TEST_F(StopProfitLossDialogTest, SteppingAnEmptyPriceStartsAtTheLastPrice) {
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(openPosition('0', 2)), 0);
    GridStopPL& grid = dlg.grid();
    grid.onCellClicked(0, GridStopPL::kFieldProfit, RECT{0, 0, 60, 20});
    EXPECT_TRUE(grid.priceEditor().getText().empty());
    grid.priceEditor().inc(1);
    EXPECT_EQ(grid.priceEditor().getValue(), 3501);
    grid.priceEditor().close();
}

// Opening: a new watcher has one line of the whole volume and the defaults;
// one covering 7 of 10 gets a line of 3; the old watcher is out of the list
// and stopped while the store still holds it.
TEST_F(StopProfitLossDialogTest, OpeningFillsTheEditedWatcher) {
    const LocalPosInfoPtr pos = openPosition('0', 10);
    {
        DlgStopProfitLoss dlg;
        ASSERT_EQ(dlg.prepare(pos), 0);
        expectLines(*dlg.editedWatcher(), {{10}});
        EXPECT_EQ(dlg.previousWatcher(), nullptr);
        EXPECT_EQ(dlg.lossCount().edit().getValue(), 1);
        EXPECT_EQ(dlg.profitCount().edit().getValue(), 1);
        EXPECT_EQ(dlg.lossPriceType().getPriceType(), 5);
        EXPECT_EQ(dlg.profitPriceType().getPriceType(), 5);
        EXPECT_EQ(dlg.buyAdjust().edit().getValue(), 0);
        EXPECT_EQ(dlg.title(), L"止损止盈设置 - rb2501（买，投机）");
    }
    const StopProfitLossRef old = listWatcher('0', {{7, 3490, INVALID_VALUE}});
    {
        std::unique_lock lock(old->lock());
        old->settings.lossTimes = 3;
        old->settings.overTicksShort = 2;
    }
    old->getEntries().at(0)->validity = 0;
    old->start(0);
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(pos), 0);
    EXPECT_EQ(dlg.previousWatcher(), old);
    EXPECT_NE(dlg.editedWatcher(), old);
    expectLines(*dlg.editedWatcher(), {{7, 3490}, {3}});
    // The copy keeps every field of a line, its validity too.
    EXPECT_EQ(dlg.grid().getItemText(0, GridStopPL::kFieldValidity), L"当日有效");
    EXPECT_EQ(dlg.grid().getItemText(1, GridStopPL::kFieldValidity), L"永久有效");
    expectLines(*old, {{7, 3490}});
    EXPECT_EQ(dlg.lossCount().edit().getValue(), 3);
    EXPECT_EQ(dlg.buyAdjust().edit().getValue(), 2);
    EXPECT_FALSE(old->isRunning());
    EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), nullptr);
    const auto kept = stored();
    ASSERT_EQ(kept.size(), 1u) << "a crash now still finds the protection";
    expectLines(*kept[0], {{7, 3490}});
    dlg.onWndClosed(4);
}

// "关闭" and the close box put the old watcher back as it was: lines,
// parameters, rules, running, and its stored row.
TEST_F(StopProfitLossDialogTest, ClosingPutsTheOldWatcherBack) {
    const LocalPosInfoPtr pos = openPosition('0', 10);
    const StopProfitLossRef old = listWatcher('0', {{4, 3480, 3600}, {6, INVALID_VALUE, 3650}});
    {
        std::unique_lock lock(old->lock());
        old->settings.profitTimes = 2;
        old->settings.profitPriceType = 2;
        old->rules.addRule(std::make_shared<OrderRuleSplit>(L"拆", OrderRuleSplit::kFixed, 3));
    }
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "关闭");
        app->uiThread().post([closeBox] {
            VXWnd* top = vxtest::topWnd(hp());
            auto* body = top ? dynamic_cast<DlgStopProfitLoss*>(top->getRoot()) : nullptr;
            ASSERT_NE(body, nullptr);
            // The edits the user then throws away.
            body->deleteAllLines();
            body->profitCount().edit().setText(L"9");
            if (closeBox) top->onClose();
            else body->onButtonClicked(&body->closeButton());
        });
        EXPECT_EQ(openStopProfitLoss(pos, nullptr), 4);
        EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), old);
        EXPECT_TRUE(old->isRunning());
        EXPECT_FALSE(old->isDeleted());
        expectLines(*old, {{4, 3480, 3600}, {6, INVALID_VALUE, 3650}});
        {
            std::shared_lock lock(old->lock());
            EXPECT_EQ(old->settings.profitTimes, 2u);
            EXPECT_EQ(old->settings.profitPriceType, 2);
            ASSERT_EQ(old->rules.getRules().size(), 1u);
        }
        const auto kept = stored();
        ASSERT_EQ(kept.size(), 1u);
        expectLines(*kept[0], {{4, 3480, 3600}, {6, INVALID_VALUE, 3650}});
    }
    EXPECT_TRUE(boxes.empty());
}

// "确定": the edited watcher replaces the old one in the list and the
// store; lines without prices go, and without any line the watcher goes.
TEST_F(StopProfitLossDialogTest, ConfirmReplacesOrRemovesTheWatcher) {
    const LocalPosInfoPtr pos = openPosition('0', 10);
    listWatcher('0', {{10, 3480}});
    {
        DlgStopProfitLoss dlg;
        ASSERT_EQ(dlg.prepare(pos), 0);
        answerBox(4);
        dlg.newLine();  // nothing left to add
        dlg.grid().setEditCell(0, GridStopPL::kFieldVolume);
        dlg.grid().spinEditor().setText(L"6");
        dlg.grid().onSpnModifing(&dlg.grid().spinEditor());
        dlg.newLine();  // a line of 4 without prices: dropped at "确定"
        dlg.lossPriceType().setPriceType(2);
        dlg.commit();
        const StopProfitLossRef now = account->stopProfitLosses().getSPL(posKey('0'));
        ASSERT_EQ(now, dlg.editedWatcher());
        EXPECT_TRUE(now->isRunning());
        expectLines(*now, {{6, 3480}});
        EXPECT_EQ(now->settings.lossPriceType, 2);
        const auto kept = stored();
        ASSERT_EQ(kept.size(), 1u);
        expectLines(*kept[0], {{6, 3480}});
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"数量已达上限 10，无法新建"});
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(pos), 0);
    dlg.grid().setEditCell(0, GridStopPL::kFieldLoss);
    dlg.grid().priceEditor().setText(L"");
    dlg.grid().onPriceMoifing(&dlg.grid().priceEditor());
    dlg.commit();
    EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), nullptr);
    EXPECT_TRUE(stored().empty());
}

// Lines over the available volume ask first; "是" stores the lines cut to
// the 10 lots, "否" keeps the dialog and changes nothing.
TEST_F(StopProfitLossDialogTest, TooMuchVolumeAsksAndIsCutOnYes) {
    const LocalPosInfoPtr pos = openPosition('0', 10);
    listWatcher('0', {{5, 3480}, {7, 3470}});
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(pos), 0);
    answerBox(3);
    dlg.commit();
    EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), nullptr);
    answerBox(2);
    dlg.commit();
    const std::string question = "设置数量 12 超过可设置数量 10，超出部分将自动清除";
    EXPECT_EQ(boxes, (std::vector<std::string>{question, question}));
    const StopProfitLossRef now = account->stopProfitLosses().getSPL(posKey('0'));
    ASSERT_TRUE(now);
    {
        std::shared_lock lock(now->lock());
        EXPECT_EQ(now->getVolumeUnsafe(), 10u);
    }
    const auto kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    std::shared_lock lock(kept[0]->lock());
    EXPECT_EQ(kept[0]->getVolumeUnsafe(), 10u);
}

// Nothing available, or no position: an error box and 4; an account gone: 1.
TEST_F(StopProfitLossDialogTest, OpeningRefusals) {
    answerBox(4);
    EXPECT_EQ(openStopProfitLoss(nullptr, nullptr), 4);
    auto flat = std::make_shared<LocalPosInfo>(posKey('0'), static_cast<int32_t>(account->getID()));
    answerBox(4);
    EXPECT_EQ(openStopProfitLoss(flat, nullptr), 4);
    EXPECT_EQ(boxes, (std::vector<std::string>{"可用为0无法开启止损止盈设置", "可用为0无法开启止损止盈设置"}));
    auto stranger = std::make_shared<LocalPosInfo>(posKey('0'), 4242);
    stranger->tdVolume = 3;
    EXPECT_EQ(openStopProfitLoss(stranger, nullptr), 1);
    EXPECT_EQ(boxes.size(), 2u);
}

// The account deleted while the dialog is open: "确定" or "关闭" finds no
// account, writes one assert record and ends the dialog. Nothing is listed,
// started or stored for the deleted account: neither the edit nor the old
// watcher, which the deletion retires with the listed ones though the dialog
// had it out of the list.
TEST_F(StopProfitLossDialogTest, AnAccountGoneWhileOpenLeavesNoWatcher) {
    const LocalPosInfoPtr pos = openPosition('0', 10);
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "确定" : "关闭");
        const StopProfitLossRef old = listWatcher('0', {{10, 3480}});
        old->start(0);
        DlgStopProfitLoss dlg;
        ASSERT_EQ(dlg.prepare(pos), 0);
        dlg.grid().setEditCell(0, GridStopPL::kFieldLoss);
        dlg.grid().priceEditor().setText(L"3470");
        ASSERT_TRUE(dlg.grid().onPriceMoifing(&dlg.grid().priceEditor()));
        ASSERT_EQ(AccountMgr::getInstance().delAcc(account), L"");
        {
            vxtest::LogCapture log;
            if (confirm) dlg.commit();
            else dlg.onWndClosed(DlgResult::Dismiss);
            EXPECT_EQ(log.count("assert"), 1u) << log.text();
        }
        EXPECT_FALSE(dlg.editedWatcher()->isRunning());
        EXPECT_FALSE(old->isRunning());
        EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), nullptr);
        EXPECT_TRUE(stored().empty()) << "a watcher stored for the deleted account";
        AccountMgr::getInstance().addAcc(account, nullptr);
    }
    EXPECT_TRUE(boxes.empty());
}

// An instrument the account would refuse a watcher for (its trading status
// gone): "确定" shows why, lists and stores nothing and keeps the dialog;
// "关闭", once the instrument trades again, brings the old watcher back.
TEST_F(StopProfitLossDialogTest, AWatcherTheAccountWouldRefuseKeepsTheDialogOpen) {
    const LocalPosInfoPtr pos = openPosition('0', 10);
    const StopProfitLossRef old = listWatcher('0', {{10, 3480}});
    old->start(0);
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(pos), 0);
    tradable.tearDown();
    answerBox(4);
    dlg.commit();
    EXPECT_EQ(boxes, std::vector<std::string>{"没有找到品种状态信息"});
    EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), nullptr);
    EXPECT_FALSE(dlg.editedWatcher()->isRunning());
    const auto kept = stored();
    ASSERT_EQ(kept.size(), 1u);
    expectLines(*kept[0], {{10, 3480}});
    tradable.status("09:00:00");
    dlg.onWndClosed(DlgResult::Dismiss);
    EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), old);
    EXPECT_TRUE(old->isRunning());
}

// The position closed while the dialog is open: "确定" asks about the lines
// over the now empty position and, on "是", leaves no watcher.
TEST_F(StopProfitLossDialogTest, APositionClosedMeanwhileLeavesNoWatcher) {
    const LocalPosInfoPtr pos = openPosition('0', 3);
    DlgStopProfitLoss dlg;
    ASSERT_EQ(dlg.prepare(pos), 0);
    dlg.grid().setEditCell(0, GridStopPL::kFieldLoss);
    dlg.grid().priceEditor().setText(L"3490");
    ASSERT_TRUE(dlg.grid().onPriceMoifing(&dlg.grid().priceEditor()));
    pos->tdCloseFrozen = 3;  // a close order holds the whole position
    answerBox(2);
    dlg.commit();
    EXPECT_EQ(boxes, std::vector<std::string>{"设置数量 3 超过可设置数量 0，超出部分将自动清除"});
    EXPECT_EQ(account->stopProfitLosses().getSPL(posKey('0')), nullptr);
    EXPECT_TRUE(stored().empty());
}

}  // namespace
