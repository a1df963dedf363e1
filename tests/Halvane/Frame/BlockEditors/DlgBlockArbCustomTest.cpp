// The spread-list editor and its grid headless: which instruments each
// command acts on, the questions and refusals, and what reaches the
// registry and the catalogue.

#include "Halvane/Frame/DlgBlockArbCustom.h"

#include <set>

#include "Halvane/MsgCenter/MsgIds.h"
#include "VXCtrl/WndMsg.h"
#include "support/SavedCatalogueServices.h"
#include "tests/Halvane/Frame/BlockEditors/BlockEditorFixture.h"

namespace {

using blockedit::BlockEditorFixture;

// The texts as the recorder reads them off the boxes: line by line, so a
// "\r\n" shows as "\r".
const std::string kInUseFailed = "错误提示|操作失败，无法删除或修改。\r该自定义套利合约存在持仓、委托或成交。";

class SpreadListEditor : public BlockEditorFixture {
protected:
    void SetUp() override {
        BlockEditorFixture::SetUp();
        CatalogueServices::update([inUse = m_used](CatalogueServices& s) {
            s.spreadInUse = [inUse](const CodeKey& k) { return inUse->count(k) > 0; };
        });
        list = blocks->createArbCustomBlock(L"跨期");
        a = registerSpread(L"甲", "rb2505", "rb2506");
        b = registerSpread(L"乙", "rb2506", "rb2507");
        c = registerSpread(L"丙", "cu2505", "cu2506");
        for (const auto& arb : {a, b, c}) list->addCode(arb->getCodeKey());
        dlg = std::make_unique<DlgBlockArbCustom>(*blocks);
        dlg->selectBlock(list);
        CompanyMsgCenter::getInstance().takePending();
    }
    void TearDown() override {
        dlg.reset();
        BlockEditorFixture::TearDown();
    }
    std::vector<std::string> click(VXButtonView& btn, std::vector<int> answers = {}, std::vector<std::wstring> n = {}) {
        return run([&] { btn.onClicked(); }, std::move(answers), std::move(n));
    }
    void use(const std::shared_ptr<ArbCodeInfo>& arb) { m_used->insert(arb->getCodeKey()); }
    void checkRows(std::initializer_list<int32_t> rows) {
        for (int32_t r : rows) dlg->grid().toggleRowCheck(r);
    }

    std::shared_ptr<std::set<CodeKey>> m_used = std::make_shared<std::set<CodeKey>>();
    vxtest::SavedCatalogueServices m_services{&CatalogueServices::spreadInUse};  // before SetUp replaces it
    std::shared_ptr<ArbCustomBlock> list;
    std::shared_ptr<ArbCodeInfo> a, b, c;
    std::unique_ptr<DlgBlockArbCustom> dlg;
};

// The default spread list is row 0: it refuses rename and delete but takes
// new instruments; a new list is selected and shows an empty grid.
TEST_F(SpreadListEditor, DefaultListAndNewLists) {
    dlg->lists().setSelectedRow(0);
    dlg->showSelectedBlock();
    EXPECT_EQ(dlg->currentBlock()->getType(), BT_SYSTEM_ARB);
    EXPECT_EQ(click(dlg->renameButton(), {}, {L"新名"}), std::vector<std::string>{"错误提示|非自定义板块不能重命名"});
    EXPECT_EQ(click(dlg->deleteButton(), {2}), std::vector<std::string>{"错误提示|非自定义板块不能删除"});
    EXPECT_TRUE(click(dlg->newSpreadButton()).empty());
    EXPECT_EQ(opened, std::vector<std::string>{"新建套利合约|我的套利"});

    EXPECT_EQ(click(dlg->newButton(), {}, {L"我的套利"}), std::vector<std::string>{"错误提示|\"我的套利\"已经存在"})
        << "the default spread list's name is taken";
    EXPECT_TRUE(click(dlg->newButton(), {}, {L"新表"}).empty());
    EXPECT_EQ(to_utf8String(dlg->currentBlock()->getName()), "新表");
    EXPECT_EQ(dlg->lists().getSelected(), static_cast<int32_t>(spreadListNames().size()) - 1);
    EXPECT_EQ(dlg->grid().getRowCount(), 0);
    EXPECT_EQ(posted(kMsgSpreadListsChanged), 1u);
}

// Which instrument "修改" takes: the selected row first, else the single
// checked one; an instrument in use is refused.
TEST_F(SpreadListEditor, ModifyTakesTheSelectedOrTheOnlyCheckedInstrument) {
    const struct {
        const char* what;
        int32_t selected;
        std::vector<int32_t> checked;
        bool inUse;
        std::vector<std::string> boxes;
        std::vector<std::string> opened;
    } cases[] = {
        {"two checked, none selected", -1, {0, 1}, false, {"错误提示|请选择套利合约"}, {}},
        {"nothing", -1, {}, false, {"错误提示|请选择套利合约"}, {}},
        {"one checked", -1, {1}, false, {}, {"修改套利合约|跨期"}},
        {"selected beats checked", 0, {1, 2}, false, {}, {"修改套利合约|跨期"}},
        {"in use", 0, {}, true, {"错误提示|正在使用的套利合约无法修改"}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        dlg->grid().setBlock(list);
        dlg->grid().setSelectedRow(k.selected);
        for (int32_t r : k.checked) dlg->grid().toggleRowCheck(r);
        if (k.inUse) use(a);
        EXPECT_EQ(click(dlg->modifyButton()), k.boxes);
        EXPECT_EQ(opened, k.opened);
    }
}

// Deleting instruments: the in-use ones are left out and counted in the
// question; only in-use ones give the failure text and no question.
TEST_F(SpreadListEditor, DeleteLeavesInstrumentsInUse) {
    use(b);
    checkRows({0, 1, 2});
    EXPECT_EQ(click(dlg->deleteSpreadButton(), {4}),
              std::vector<std::string>{"操作提示|是否要删除 2 个套利合约有 1 个存在持仓、委托或成交的套利合约无法删除\r"});
    EXPECT_EQ(names(*list), (std::vector<std::string>{"甲", "乙", "丙"})) << "no: nothing deleted";

    click(dlg->deleteSpreadButton(), {2});
    EXPECT_EQ(names(*list), std::vector<std::string>{"乙"});
    EXPECT_EQ(spreadNames(), std::vector<std::string>{"乙"}) << "the two left the catalogue";
    EXPECT_TRUE(dlg->grid().checked().empty());
    const auto ids = CompanyMsgCenter::getInstance().takePending();
    EXPECT_TRUE(
        std::any_of(ids.begin(), ids.end(), [](const MsgDelivery& d) { return d.id == kMsgSpreadCodeChanged; }));

    checkRows({0});
    EXPECT_EQ(click(dlg->deleteSpreadButton(), {2}),
              std::vector<std::string>{kInUseFailed});
    EXPECT_EQ(names(*list), std::vector<std::string>{"乙"});
}

TEST_F(SpreadListEditor, DeleteQuestionNamesOneAndIsCutAt255) {
    EXPECT_EQ(DlgBlockArbCustom::deleteQuestion({a}, 0), L"是否要删除套利合约 甲");
    auto longName = std::make_shared<ArbCodeInfo>();
    longName->name = std::wstring(300, L'长');
    EXPECT_EQ(DlgBlockArbCustom::deleteQuestion({longName}, 2).size(), DlgBlockArbCustom::kQuestionMax);
    dlg->grid().setSelectedRow(2);
    EXPECT_EQ(click(dlg->deleteSpreadButton(), {2}), std::vector<std::string>{"操作提示|是否要删除套利合约 丙"})
        << "nothing checked: the selected row";
    EXPECT_EQ(names(*list), (std::vector<std::string>{"甲", "乙"}));
}

// A list with an instrument in use cannot be deleted; deleting the last row
// selects the new last row.
TEST_F(SpreadListEditor, DeletingLists) {
    const auto other = blocks->createArbCustomBlock(L"末");
    dlg->selectBlock(list);
    use(c);
    EXPECT_EQ(click(dlg->deleteButton(), {2}),
              std::vector<std::string>{kInUseFailed});
    EXPECT_EQ(spreadListNames(), (std::vector<std::string>{"我的套利", "跨期", "末"}));

    dlg->selectBlock(other);
    EXPECT_EQ(click(dlg->deleteButton(), {2}), std::vector<std::string>{"操作提示|是否要删除 末 板块"});
    EXPECT_EQ(spreadListNames(), (std::vector<std::string>{"我的套利", "跨期"}));
    EXPECT_EQ(dlg->lists().getSelected(), 1);
    EXPECT_EQ(dlg->grid().block(), list);
    EXPECT_TRUE(other->isDeleted());
}

// Another window deletes the shown list: 4100 moves the editor to a list
// that exists, and "修改" finds nothing left of the old list's rows.
TEST_F(SpreadListEditor, ListDeletedElsewhere) {
    const auto other = blocks->createArbCustomBlock(L"末");
    dlg->selectBlock(other);
    blocks->deleteBlock(other);
    dlg->onUserWndMsg(kMsgSpreadListsChanged, nullptr);
    EXPECT_EQ(dlg->grid().block(), list);
    EXPECT_EQ(dlg->lists().getSelected(), 1);
    // Instruments deleted between their check and "删除": only those still
    // listed are asked about.
    checkRows({0, 1});
    blocks->deleteArbCode(list, {a});
    EXPECT_EQ(click(dlg->deleteSpreadButton(), {2}), std::vector<std::string>{"操作提示|是否要删除套利合约 乙"});
    EXPECT_EQ(names(*list), std::vector<std::string>{"丙"});
    checkRows({0});
    blocks->deleteArbCode(list, {c});
    EXPECT_EQ(click(dlg->deleteSpreadButton(), {2}), std::vector<std::string>{"错误提示|请选择套利合约"});
}

class SpreadGrid : public SpreadListEditor {};

// Cell texts: legs C and D of a two-leg spread are empty; an entry that is
// no spread is an empty row without a box that cannot be checked.
TEST_F(SpreadGrid, RowsAndCells) {
    list->addCode(key("rb2505"));
    ReportArbitrage& g = dlg->grid();
    ASSERT_EQ(g.getRowCount(), 4);
    VXCellValue v;
    auto cell = [&](int32_t row, int32_t field) {
        const wchar_t* t = g.getCellText(row, field, v);
        return t ? to_utf8String(t) : std::string();
    };
    EXPECT_EQ(cell(0, 8013), "甲");
    EXPECT_EQ(cell(0, 8014), "A-B");
    EXPECT_FALSE(cell(0, 8015).empty());
    EXPECT_FALSE(cell(0, 8016).empty());
    EXPECT_EQ(cell(0, 8017), "");
    EXPECT_EQ(cell(0, 8018), "");
    for (int32_t f : {8013, 8014, 8015}) EXPECT_EQ(cell(3, f), "") << f;
    EXPECT_FALSE(g.hasCheckBox(3));
    g.toggleRowCheck(3);
    EXPECT_TRUE(g.checked().empty());
    EXPECT_FALSE(g.isRowChecked(3));
}

// Switching lists clears the marks and the selected row: "修改" and "删除"
// must not fall back to a row of the new list the user never picked.
TEST_F(SpreadGrid, SwitchingListsClearsMarksAndSelection) {
    dlg->grid().setSelectedRow(1);
    checkRows({0});
    const auto other = blocks->createArbCustomBlock(L"另");
    other->addCode(registerSpread(L"丁", "rb2603", "rb2604")->getCodeKey());
    dlg->selectBlock(other);
    EXPECT_TRUE(dlg->grid().checked().empty());
    EXPECT_EQ(dlg->grid().getSelectedRow(), -1);
    EXPECT_EQ(click(dlg->modifyButton()), std::vector<std::string>{"错误提示|请选择套利合约"});
    EXPECT_EQ(click(dlg->deleteSpreadButton()), std::vector<std::string>{"错误提示|请选择套利合约"});
}

// On screen: a press on a row's box selects the row, the release toggles its
// mark; a click elsewhere on the row only selects it.
TEST_F(SpreadGrid, CheckBoxPressSelectsAndReleaseToggles) {
    WndBlockArbCustom wnd(nullptr, DlgBlockArbCustom::kTitle, DlgBlockArbCustom::kWndStyle, *blocks);
    ASSERT_TRUE(wnd.wnd.show(0));
    hp->dispatchPending();
    wnd.body.selectBlock(list);
    ReportArbitrage& g = wnd.body.grid();
    RECT row{};
    g.getRowRect(1, row);
    MouseInfo info;
    const POINT box{row.left + 15, (row.top + row.bottom) / 2};
    g.handleMouse(WndMsg::LButtonDown, box, &info);
    EXPECT_EQ(g.getSelectedRow(), 1);
    EXPECT_FALSE(g.isRowChecked(1));
    g.handleMouse(WndMsg::LButtonUp, box, &info);
    EXPECT_TRUE(g.isRowChecked(1));

    RECT row2{};
    g.getRowRect(2, row2);
    const POINT name{row2.left + 100, (row2.top + row2.bottom) / 2};
    g.handleMouse(WndMsg::LButtonDown, name, &info);
    g.handleMouse(WndMsg::LButtonUp, name, &info);
    EXPECT_EQ(g.getSelectedRow(), 2);
    EXPECT_FALSE(g.isRowChecked(2));
    EXPECT_TRUE(g.isRowChecked(1));
    wnd.wnd.closeWnd(4);
    wnd.wnd.destroyWnd();
}

}  // namespace
