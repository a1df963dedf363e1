// The watch-list editor headless: what each command leaves in the registry
// and posts, which boxes it shows, and what a restart reads back.

#include <fmt/format.h>

#include "Halvane/Frame/DlgBlockCustom.h"

#include "Halvane/MsgCenter/MsgIds.h"
#include "tests/Halvane/Frame/BlockEditors/BlockEditorFixture.h"

namespace {

using blockedit::BlockEditorFixture;

class WatchListEditor : public BlockEditorFixture {
protected:
    void SetUp() override {
        BlockEditorFixture::SetUp();
        dlg = std::make_unique<DlgBlockCustom>(*blocks, *menu);
    }
    void TearDown() override {
        dlg.reset();
        BlockEditorFixture::TearDown();
    }
    std::vector<std::string> click(VXButtonView& b, std::vector<int> answers = {}, std::vector<std::wstring> n = {}) {
        return run([&] { b.onClicked(); }, std::move(answers), std::move(n));
    }
    static std::vector<std::string> rows(DlgBlockCustom::CodeListBase& list) {
        std::vector<std::string> out;
        for (int32_t r = 0; r < list.getRowCount(); ++r) out.push_back(text(list.rowKey(r)));
        return out;
    }
    static std::vector<std::string> listed(const BlockPtr& b) { return b ? names(*b) : std::vector<std::string>{}; }
    void check(DlgBlockCustom::CodeListBase& list, std::initializer_list<int32_t> rs) {
        for (int32_t r : rs) list.toggleRow(r);
    }
    // A user watch list made through the editor, selected.
    BlockPtr newList(const std::wstring& name) {
        EXPECT_TRUE(click(dlg->newButton(), {}, {name}).empty());
        return dlg->currentBlock();
    }

    std::unique_ptr<DlgBlockCustom> dlg;
};

TEST_F(WatchListEditor, StartsOnTheDefaultListTheFirstExchangeAndItsFirstVariety) {
    EXPECT_EQ(dlg->blockList().getSelected(), 0);
    EXPECT_EQ(dlg->currentBlock(), blocks->findBlock(L"U_0"));
    EXPECT_EQ(dlg->customList().block(), dlg->currentBlock());
    EXPECT_EQ(dlg->exchangeList().getSelectedRow(), 0);
    EXPECT_EQ(dlg->varietyList().getRowCount(), 2);
    EXPECT_EQ(rows(dlg->availableList()), (std::vector<std::string>{"rb2505", "rb2506", "rb2507"}));
}

// The default list may be filled but neither renamed nor deleted; a refusal
// changes nothing and posts nothing.
TEST_F(WatchListEditor, DefaultListRefusesRenameAndDelete) {
    const struct {
        VXButtonView& button;
        const char* box;
    } cases[] = {
        {dlg->renameButton(), "错误提示|非自定义板块不能重命名"},
        {dlg->deleteButton(), "错误提示|非自定义板块不能删除"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(click(c.button, {2}, {L"新名"}), std::vector<std::string>{c.box});
        EXPECT_EQ(blocks->findBlock(L"U_0")->getName(), L"我的自选");
        EXPECT_EQ(posted(kMsgWatchListsChanged), 0u);
    }
    check(dlg->availableList(), {0});
    EXPECT_TRUE(click(dlg->addButton()).empty());
    EXPECT_EQ(listed(blocks->findBlock(L"U_0")), std::vector<std::string>{"rb2505"});
}

// A new list is highlighted and is the one "添加 >>" fills; with nothing
// checked "添加 >>" does nothing at all; "全选 >>" takes the whole variety
// once; "全清 <<" empties it without a question.
TEST_F(WatchListEditor, NewListReceivesTheCommandsOfTheLowerPanel) {
    const BlockPtr a = newList(L"自选A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getType(), BT_NORMAL);
    EXPECT_EQ(dlg->blockList().getSelected(), 1);
    EXPECT_EQ(dlg->customList().block(), a);
    EXPECT_EQ(posted(kMsgWatchListsChanged), 1u);

    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> listed;
        size_t codesPosted;
    } steps[] = {
        {"添加 >> with nothing checked", [&] { click(dlg->addButton()); }, {}, 0},
        {"添加 >> two checked", [&] { check(dlg->availableList(), {0, 2}); click(dlg->addButton()); },
         {"rb2505", "rb2507"}, 1},
        {"全选 >> adds only the missing one", [&] { click(dlg->addAllButton()); }, {"rb2505", "rb2507", "rb2506"}, 1},
        {"全选 >> again adds nothing", [&] { click(dlg->addAllButton()); }, {"rb2505", "rb2507", "rb2506"}, 0},
        {"删除 << the checked", [&] { check(dlg->customList(), {1}); click(dlg->removeButton()); },
         {"rb2505", "rb2506"}, 1},
        {"全清 <<", [&] { EXPECT_TRUE(click(dlg->clearButton()).empty()); }, {}, 1},
        {"全清 << on an empty list", [&] { click(dlg->clearButton()); }, {}, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(listed(a), s.listed);
        EXPECT_EQ(rows(dlg->customList()), s.listed) << "the right list follows the block";
        EXPECT_TRUE(dlg->availableList().checked().empty());
        EXPECT_TRUE(dlg->customList().checked().empty());
        EXPECT_EQ(posted(kMsgBlockCodesChanged), s.codesPosted);
    }
    EXPECT_TRUE(blocks->findBlock(L"U_0")->getCodes()->empty()) << "the default list was not touched";
}

// "添加 >>" appends the ticked contracts in the order the left list shows
// them, however they were ticked and whatever order their keys were made in.
TEST_F(WatchListEditor, AddedContractsKeepTheOrderTheListShows) {
    std::vector<CodeKey> made;
    for (int month = 1; month <= 12; ++month) made.push_back(key(fmt::format("cu26{:02}", month).c_str()));
    const BlockCodes shown(made.rbegin(), made.rend());
    auto variety = std::make_shared<blockedit::FixedBlock>(L"T_CU_DESC", shown);
    blocks->_addBlock(variety);
    const BlockPtr a = newList(L"顺序");
    dlg->availableList().setBlock(variety);
    check(dlg->availableList(), {11, 0, 5, 3, 8});
    click(dlg->addButton());
    EXPECT_EQ(listed(a), (std::vector<std::string>{"cu2612", "cu2609", "cu2607", "cu2604", "cu2601"}));
}

TEST_F(WatchListEditor, MovesStopAtBothEnds) {
    const BlockPtr a = newList(L"排序");
    click(dlg->addAllButton());
    posted(kMsgBlockCodesChanged);
    const struct {
        int32_t selected;
        bool up;
        std::vector<std::string> listed;
        int32_t selectedAfter;
    } cases[] = {
        {0, true, {"rb2505", "rb2506", "rb2507"}, 0},
        {2, false, {"rb2505", "rb2506", "rb2507"}, 2},
        {1, true, {"rb2506", "rb2505", "rb2507"}, 0},
        {0, false, {"rb2505", "rb2506", "rb2507"}, 1},
        {1, false, {"rb2505", "rb2507", "rb2506"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + (c.up ? " up" : " down"));
        const std::vector<std::string> before = listed(a);
        dlg->customList().setSelectedRow(c.selected);
        click(c.up ? dlg->upButton() : dlg->downButton());
        EXPECT_EQ(listed(a), c.listed);
        EXPECT_EQ(dlg->customList().getSelectedRow(), c.selectedAfter);
        EXPECT_EQ(posted(kMsgBlockCodesChanged), before == c.listed ? 0u : 1u);
    }
}

// A double click moves the contract and drops its mark in the clicked list.
TEST_F(WatchListEditor, DoubleClickMovesTheContractAndDropsItsMark) {
    const BlockPtr a = newList(L"双击");
    check(dlg->availableList(), {1});
    posted(kMsgBlockCodesChanged);
    dlg->onCodeDblClicked(&dlg->availableList(), key("rb2506"));
    EXPECT_EQ(listed(a), std::vector<std::string>{"rb2506"});
    EXPECT_TRUE(dlg->availableList().checked().empty());
    EXPECT_EQ(posted(kMsgBlockCodesChanged), 1u);
    check(dlg->customList(), {0});
    dlg->onCodeDblClicked(&dlg->customList(), key("rb2506"));
    EXPECT_TRUE(listed(a).empty());
    EXPECT_TRUE(dlg->customList().checked().empty());
    EXPECT_EQ(posted(kMsgBlockCodesChanged), 1u);
}

// Deleting asks first; the last row's deletion selects the new last row, and
// the right list shows its block.
TEST_F(WatchListEditor, DeleteAsksAndSelectsTheRowThatTakesItsPlace) {
    const BlockPtr a = newList(L"甲");
    const BlockPtr b = newList(L"乙");
    const BlockPtr c = newList(L"丙");
    posted(kMsgWatchListsChanged);

    EXPECT_EQ(click(dlg->deleteButton(), {4}), std::vector<std::string>{"操作提示|是否要删除 丙 板块"});
    EXPECT_EQ(watchListNames(), (std::vector<std::string>{"甲", "乙", "丙"}));

    dlg->blockList().setSelectedRow(2);
    dlg->showSelectedBlock();
    click(dlg->deleteButton(), {2});
    EXPECT_EQ(posted(kMsgWatchListsChanged), 1u);
    EXPECT_EQ(watchListNames(), (std::vector<std::string>{"甲", "丙"}));
    EXPECT_EQ(dlg->currentBlock(), c) << "the list that took the row";
    EXPECT_EQ(dlg->customList().block(), c);

    click(dlg->deleteButton(), {2});
    EXPECT_EQ(dlg->blockList().getSelected(), 1) << "the new last row";
    EXPECT_EQ(dlg->customList().block(), a);
    EXPECT_TRUE(dynamic_cast<BlockCustomBase&>(*b).isDeleted());
    EXPECT_EQ(posted(kMsgWatchListsChanged), 1u);
}

// Names as typed, and what a restart reads back from the store: the lists,
// their order and contents; deleted ones are gone.
TEST_F(WatchListEditor, ARestartReadsBackWhatTheEditorLeft) {
    const std::wstring longName(200, L'长');
    const struct {
        std::wstring typed;
        std::vector<std::string> boxes;
    } cases[] = {
        {L"", {"错误提示|名称不能为空"}},
        // Blanks alone would make a list without a visible name.
        {L"  ", {"错误提示|名称不能为空"}},
        {L"\t\u3000", {"错误提示|名称不能为空"}},
        {L" 空 ", {}},
        {longName, {}},
        {L"留", {}},
        {L"去", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(click(dlg->newButton(), {}, {c.typed}), c.boxes);
    dlg->customList().setBlock(nullptr);
    check(dlg->availableList(), {0, 1});
    dlg->blockList().setSelectedRow(3);  // "留"
    dlg->showSelectedBlock();
    click(dlg->addButton());
    dlg->customList().setSelectedRow(1);
    click(dlg->upButton());
    click(dlg->renameButton(), {}, {L"留下"});
    dlg->blockList().setSelectedRow(4);
    dlg->showSelectedBlock();
    click(dlg->deleteButton(), {2});
    dlg.reset();
    store->saveAll();

    openRegistry();
    blocks->loadCustomBlocks();
    EXPECT_EQ(watchListNames(), (std::vector<std::string>{" 空 ", to_utf8String(longName), "留下"}));
    std::shared_lock lock(blocks->lock());
    EXPECT_EQ(names(*blocks->customsUnsafe().getAt(2)), (std::vector<std::string>{"rb2506", "rb2505"}));
}

// Bad menus: no file, or an exchange with no varieties, leave the available
// list empty with a record; the editor goes on.
TEST_F(WatchListEditor, MissingMenuNodesLeaveTheAvailableListEmpty) {
    const struct {
        const char* what;
        std::string xml;
        int32_t exchange;
    } cases[] = {
        {"no file", "", 0},
        {"empty branch", blockedit::kMenuXml, 2},
        {"exchange missing", blockedit::kMenuXml, 3},
        {"no nodes at all", "<Root/>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeMenu(c.xml);
        dlg = std::make_unique<DlgBlockCustom>(*blocks, *menu);
        if (c.exchange > 0) {
            dlg->exchangeList().setSelectedRow(c.exchange);
            dlg->onListViewRowSelectChanged(&dlg->exchangeList());
        }
        EXPECT_EQ(dlg->varietyList().getRowCount(), 0);
        EXPECT_EQ(dlg->availableList().getRowCount(), 0);
        EXPECT_TRUE(click(dlg->addAllButton()).empty());
        EXPECT_TRUE(blocks->findBlock(L"U_0")->getCodes()->empty());
    }
}

// Another window deletes the edited list: on its 4099 the editor falls back
// to the last row and shows that block; a contract that left the catalogue
// is still a row that can be removed.
TEST_F(WatchListEditor, ListDeletedElsewhereAndKeysThatLeftTheCatalogue) {
    const BlockPtr a = newList(L"甲");
    const BlockPtr b = newList(L"乙");
    blocks->deleteBlock(b);
    dlg->onUserWndMsg(kMsgWatchListsChanged, nullptr);
    EXPECT_EQ(dlg->blockList().getSelected(), 1);
    EXPECT_EQ(dlg->customList().block(), a);

    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(a);
    const CodeKey gone(std::make_shared<SingleTradeCodeKey>("zz9999"));
    ASSERT_TRUE(custom->addCode(gone));
    dlg->onUserWndMsg(kMsgBlockCodesChanged, nullptr);
    ASSERT_EQ(dlg->customList().getRowCount(), 1);
    check(dlg->customList(), {0});
    click(dlg->removeButton());
    EXPECT_TRUE(listed(a).empty());
}

}  // namespace
