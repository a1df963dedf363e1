// The keyboard page headless: keys typed into the key editor through the
// platform's input (modifiers, Escape, Backspace and Enter, the conflict
// check), the rows' actions and their lists, "添加" and "删除", "恢复默认", and
// what "确定" and the store's save leave in "c2"; stored entries no program
// writes and key events that are no keys.

#include <string>
#include <vector>

#include "SettingsFixture.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureKeyboard.h"
#include "VXUtility/Json/Json.h"

using namespace settingstest;

namespace {

constexpr uint32_t kF1 = 0xffbe, kEscape = 0xff1b, kBackSpace = 0xff08, kReturn = 0xff0d,
                   kControl = 0xffe3, kAudioPlay = 0x1008ff14;
constexpr uint16_t VK_F1_ = 112, VK_F3_ = 114;

}  // namespace

class KeyboardPage : public SettingsFixture {
protected:
    // The dialog shown with the keyboard page over `keys`.
    DlgTradeConfigureKeyboard& openWith(std::vector<TradeShortKey> keys) {
        withGlobal("{}");
        configs->setTradeShortKeys(std::move(keys));
        open();
        EXPECT_TRUE(dialog->wnd().show(0));
        hp().setForegroundWindow(dialog->wnd().getHWND());
        hp().dispatchPending();
        kb = &page<DlgTradeConfigureKeyboard>(2);
        return *kb;
    }
    GridKeyboard& grid() { return kb->grid(); }
    // A key typed with Ctrl held or not, each event handled at once.
    void type(uint32_t keyval, bool ctrl = false) {
        const HWND h = dialog->wnd().getHWND();
        NativeKeyEvent e;
        auto send = [&](uint32_t kv, bool press, uint32_t mods) {
            e.keyval = kv;
            e.press = press;
            e.modifiers = mods;
            hp().injectKey(h, e);
            hp().dispatchPending();
        };
        if (ctrl) send(kControl, true, 0);
        const uint32_t mods = ctrl ? NativeMod::Control : 0;
        send(keyval, true, mods);
        send(keyval, false, mods);
        if (ctrl) send(kControl, false, NativeMod::Control);
    }
    std::wstring cell(int32_t row, int32_t field) {
        VXCellValue v;
        const wchar_t* t = grid().getCellText(row, field, v);
        return t ? t : L"";
    }
    bool editorOpen() { return !grid().editor().isHidden(); }
    bool imeOn() { return hp().isImeEnabled(dialog->wnd().getHWND()); }

    DlgTradeConfigureKeyboard* kb = nullptr;
};

// The conflict check compares the key with its modifiers; a conflict clears
// the row and keeps the editor open until the row is left keyless.
TEST_F(KeyboardPage, KeysAreTypedAndCheckedForConflicts) {
    openWith({TradeShortKey{{VK_F3_, 0}, 2}, TradeShortKey{{0, 0}, 3}, TradeShortKey{{0, 0}, 4}});
    ASSERT_TRUE(imeOn());
    BoxCloser boxes(hp());

    grid().dblClickCell(0, GridKeyboard::kKey);
    ASSERT_TRUE(editorOpen());
    EXPECT_FALSE(imeOn());  // keys reach the editor raw
    type(kF1, true);
    EXPECT_EQ(grid().editor().key(), (_tagKeyShortcut{VK_F1_, _tagKeyShortcut::kCtrl}));
    type(kReturn);
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(imeOn());
    EXPECT_EQ(cell(0, GridKeyboard::kKey), L"Ctrl+F1");

    grid().dblClickCell(1, GridKeyboard::kKey);
    type(kF1);
    type(kReturn);
    EXPECT_FALSE(editorOpen()) << "Ctrl+F1 and F1 are different keys";
    EXPECT_EQ(cell(1, GridKeyboard::kKey), L"F1");
    EXPECT_TRUE(boxes.boxes().empty());

    grid().dblClickCell(2, GridKeyboard::kKey);
    type(kF1);
    type(kReturn);
    EXPECT_EQ(boxes.boxes(), (std::vector<std::string>{"错误提示|快捷键已被占用"}));
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(grid().rowAt(2)->keyCode, 0);
    EXPECT_EQ(cell(1, GridKeyboard::kKey), L"F1") << "the other row keeps its key";

    // Escape is a key here; media keys and an input method's text are none.
    type(kEscape);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(grid().editor().key(), (_tagKeyShortcut{VK_ESCAPE, 0}));
    type(kAudioPlay);
    hp().injectCommit(dialog->wnd().getHWND(), L"中");
    hp().dispatchPending();
    EXPECT_EQ(grid().editor().key(), (_tagKeyShortcut{VK_ESCAPE, 0}));
    EXPECT_TRUE(editorOpen());

    type(kBackSpace);
    type(kReturn);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(grid().rowAt(2)->keyCode, 0);
    EXPECT_EQ(boxes.boxes().size(), 1u);

    // A second keyless row is no conflict; "确定" stores the list as shown.
    grid().dblClickCell(0, GridKeyboard::kKey);
    type(kBackSpace);
    type(kReturn);
    EXPECT_FALSE(editorOpen());
    dialog->confirm();
    EXPECT_EQ(configs->getTradeShortKeys(),
              (std::vector<TradeShortKey>{TradeShortKey{{0, 0}, 2}, TradeShortKey{{VK_F1_, 0}, 3}, TradeShortKey{{0, 0}, 4}}));
}

TEST_F(KeyboardPage, EscapeIsRecordedAsTheKey) {
    openWith({TradeShortKey{{VK_F3_, 0}, 2}});
    grid().dblClickCell(0, GridKeyboard::kKey);
    // The caret blinks every half second while the editor has the focus.
    ASSERT_TRUE(grid().editor().caretShown());
    hp().advanceClock(EditKeyShortcut::kCaretBlinkMs);
    hp().dispatchPending();
    EXPECT_FALSE(grid().editor().caretShown());
    hp().advanceClock(EditKeyShortcut::kCaretBlinkMs);
    hp().dispatchPending();
    EXPECT_TRUE(grid().editor().caretShown());
    type(kEscape);
    EXPECT_TRUE(editorOpen());
    type(kReturn);
    EXPECT_EQ(cell(0, GridKeyboard::kKey), L"Esc");
    hp().advanceClock(EditKeyShortcut::kCaretBlinkMs);
    hp().dispatchPending();
    EXPECT_FALSE(grid().editor().caretShown()) << "the caret's timer stops with the editor";
    // Outside the editor Escape still dismisses the dialog.
    type(kEscape);
    EXPECT_EQ(dialog->wnd().getResult(), 4);
}

// A new row has no key and no action; only the order action offers a
// direction and an open/close flag.
TEST_F(KeyboardPage, AddedRowsTakeActionsFromTheLists) {
    auto& kb = openWith({TradeShortKey{{VK_F3_, 0}, 2}});
    kb.addRow();
    ASSERT_EQ(grid().getRowCount(), 2);
    struct Cells {
        const wchar_t *key, *action, *dir, *oc;
    };
    auto expectRow = [&](const Cells& c) {
        EXPECT_EQ(cell(1, GridKeyboard::kKey), c.key);
        EXPECT_EQ(cell(1, GridKeyboard::kAction), c.action);
        EXPECT_EQ(cell(1, GridKeyboard::kDirection), c.dir);
        EXPECT_EQ(cell(1, GridKeyboard::kOffset), c.oc);
    };
    expectRow({L"", L"无", L"", L""});
    grid().pressCell(1, GridKeyboard::kDirection);
    EXPECT_FALSE(grid().dirList().isShown());
    grid().pressCell(1, GridKeyboard::kOffset);
    EXPECT_FALSE(grid().ocList().isShown());

    auto choose = [&](auto& list, int32_t fieldId, int32_t listRow) {
        grid().pressCell(1, fieldId);
        ASSERT_TRUE(list.isShown());
        grid().onListViewRowClicked(&list.list(), listRow, {});
        hp().dispatchPending();
        EXPECT_FALSE(list.isShown());
    };
    choose(grid().actionList(), GridKeyboard::kAction, 0);  // "发出报单"
    expectRow({L"", L"发出报单", L"买", L"开仓"});
    choose(grid().dirList(), GridKeyboard::kDirection, 1);
    choose(grid().ocList(), GridKeyboard::kOffset, 1);
    expectRow({L"", L"发出报单", L"卖", L"平仓"});
    choose(grid().actionList(), GridKeyboard::kAction, 0);  // its own action: nothing changes
    expectRow({L"", L"发出报单", L"卖", L"平仓"});
    choose(grid().actionList(), GridKeyboard::kAction, 1);  // "撤全部"
    expectRow({L"", L"撤全部", L"", L""});
    grid().pressCell(1, GridKeyboard::kDirection);
    EXPECT_FALSE(grid().dirList().isShown());
}

TEST_F(KeyboardPage, DeleteNeedsASelectedRowAndKeylessRowsAreSaved) {
    auto& kb = openWith({TradeShortKey{{VK_F3_, 0}, 2}, TradeShortKey{{VK_F1_, 0}, 5}});
    {
        BoxCloser boxes(hp());
        kb.deleteRow();
        EXPECT_EQ(boxes.boxes(), (std::vector<std::string>{"错误提示|请选择要删除的快捷键"}));
    }
    EXPECT_EQ(grid().getRowCount(), 2);
    grid().setSelectedRow(0);
    kb.deleteRow();
    kb.addRow();
    kb.addRow();
    dialog->confirm();
    const std::vector<TradeShortKey> stored{TradeShortKey{{VK_F1_, 0}, 5}, {}, {}};
    EXPECT_EQ(configs->getTradeShortKeys(), stored);

    // "c2": [key, ctrl, shift, alt, action, direction, open/close] per row.
    const std::string text = saved();
    JDoc doc(text.c_str(), text.size());
    const JArr c2(doc["Trade"]["c1"]["c2"].node());
    ASSERT_EQ(c2.size(), 3u);
    auto item = [&](size_t row, size_t i) { return JArr(c2.get(row).node()).get(i); };
    EXPECT_EQ(item(0, 0).toInt(0), VK_F1_);
    EXPECT_EQ(item(0, 4).toInt(0), 5);
    EXPECT_EQ(item(2, 0).toInt(-1), 0);
    EXPECT_EQ(item(2, 4).toInt(-1), 0);
}

TEST_F(KeyboardPage, RestoreThenConfirmStoresTheDefaultList) {
    auto& kb = openWith({TradeShortKey{{VK_F3_, 0}, 2}});
    kb.addRow();
    dialog->restore();
    EXPECT_EQ(grid().getRowCount(), 13);
    dialog->confirm();
    std::vector<TradeShortKey> defaults;
    buildDefaultTradeShortKeys(defaults);
    EXPECT_EQ(configs->getTradeShortKeys(), defaults);

    // Read back as the next start does.
    saved();
    withGlobal("");
    EXPECT_EQ(configs->getTradeShortKeys(), defaults);
}

// Entries a hand-edited file may hold: the page shows them as no action or
// no key, with a record, and stores what it shows.
TEST_F(KeyboardPage, EntriesNoProgramWritesAreShownSafely) {
    withGlobal(R"({"Trade":{"c1":{"c2":[[112,true,false,false,200,48,48],)"
               R"([65535,false,false,false,2,0,0],[113,255,255,255,1,48,49]]}}})");
    open();
    vxtest::LogCapture log;
    auto& kb = page<DlgTradeConfigureKeyboard>(2);
    struct Row {
        const wchar_t *key, *action, *dir, *oc;
    };
    // The third row's modifiers are no booleans: whatever they read as, the key stays F2.
    const Row rows[] = {{L"Ctrl+F1", L"无", L"", L""}, {L"", L"撤全部", L"", L""}, {L"F2", L"发出报单", L"买", L"平仓"}};
    for (int32_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        VXCellValue v;
        auto text = [&](int32_t f) { const wchar_t* t = kb.grid().getCellText(r, f, v); return std::wstring(t ? t : L""); };
        const std::wstring key = text(GridKeyboard::kKey), want = rows[r].key;
        if (want.empty()) EXPECT_EQ(key, want);
        else EXPECT_TRUE(key.size() >= want.size() && key.compare(key.size() - want.size(), want.size(), want) == 0)
            << to_utf8String(key);
        EXPECT_EQ(text(GridKeyboard::kAction), rows[r].action);
        EXPECT_EQ(text(GridKeyboard::kDirection), rows[r].dir);
        EXPECT_EQ(text(GridKeyboard::kOffset), rows[r].oc);
    }
    EXPECT_TRUE(log.has("action 200"));
    EXPECT_TRUE(log.has("key code 65535"));
    dialog->confirm();
    for (const TradeShortKey& k : configs->getTradeShortKeys()) {
        EXPECT_LE(k.action, TradeShortKey::kMaxAction);
        EXPECT_LE(k.modifiers, 7);
        EXPECT_LE(k.keyCode, 0xFE);
    }
}
