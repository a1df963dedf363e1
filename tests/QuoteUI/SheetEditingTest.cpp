// Editing the quote sheet's list and writing the sheet to a file: rows of the
// user's lists dragged into a new order (saved, heard by the other sheets,
// kept over a restart), drags that must change nothing, the row menu's items
// and commands with their message boxes, and the export's exact bytes.

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Frame/Report/ReportExport.h"
#include "Halvane/LocalData/LocalData.h"
#include "QuoteSheetFixture.h"
#include "QuoteUI/DlgSheetBlockMenu.h"
#include "VXCtrl/WndMsg.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace {

namespace fs = std::filesystem;

// The process's default watch list, emptied before and after each case.
class SheetEditTest : public quotesheet::CustomListsTest {
protected:
    static std::vector<CodeKey> listed(const BlockBase& block) {
        const BlockCodesPtr codes = block.getCodes();
        return codes ? *codes : std::vector<CodeKey>{};
    }
    // A sheet over the default watch list.
    std::unique_ptr<DlgSheetBlock> userSheet() {
        auto sheet = std::make_unique<DlgSheetBlock>(nullptr, nullptr);
        sheet->setRect(RECT{0, 0, 800, 400});
        sheet->setBlockId(user->getId());
        return sheet;
    }
    // A press on one row and a move over each of the others in turn, the
    // left button held.
    static void drag(DlgSheetBlock& sheet, int32_t from, const std::vector<int32_t>& over) {
        sheet.onDragMouse(from, WndMsg::LButtonDown, true);
        for (int32_t row : over) sheet.onDragMouse(row, WndMsg::MouseMove, true);
    }
    static CodeKey ofVariety(const std::string& code, const CodeKey& variety) {
        return addQuoteRecord(quotesheet::kMarket, code, L"品种", variety);
    }
    // Makes the instrument the group's choice (choosing it again changes nothing).
    static void select(DlgSheetBlock& sheet, const CodeKey& code) {
        sheet.setGroupSelItem(code);
        ASSERT_TRUE(CodeKey::isSameCode(sheet.getGroupSelItemKey().code, code));
    }
    // Answers the next message box with a button and keeps its text.
    void answerBox(const std::wstring& button, std::wstring& text) {
        app->uiThread().post([&text] {
            VXWnd* box = vxtest::topWnd(hp());
            VXUIBase* root = box ? box->getRoot() : nullptr;
            if (auto* one = dynamic_cast<DlgConfirmSingleLineBase*>(root)) text = one->text() ? one->text() : L"";
            if (auto* many = dynamic_cast<DlgConfirmMultiLineBase*>(root))
                for (const auto& [p, n] : many->lines()) text.append(p, static_cast<size_t>(n));
        });
        vxtest::answerNextBox(hp(), button);
    }
};

// Row 2 dragged over rows 3, 4 and 5 ends at row 5, and a jump does the same;
// the list is queued for saving, a second sheet hears 4101, and a store opened
// again over the same file reads the new order.
TEST_F(SheetEditTest, DragInTheWatchListReordersSavesAndReloadsOtherSheets) {
    const std::vector<CodeKey> k = instruments("dg", 6);
    user->addCodeList(k);
    run();
    auto sheet = userSheet();
    auto other = userSheet();
    const std::vector<CodeKey> want{k[0], k[1], k[3], k[4], k[5], k[2]};

    drag(*sheet, 2, {3, 4, 5});
    EXPECT_TRUE(sheet->isDragging());
    EXPECT_EQ(listed(*user), want);
    EXPECT_EQ(shown(*sheet), want);
    run();
    EXPECT_EQ(shown(*other), want) << "the other sheet reloads on 4101";
    // Without the button the drag ends; moves change nothing more.
    sheet->onDragMouse(1, WndMsg::MouseMove, false);
    EXPECT_FALSE(sheet->isDragging());
    sheet->onDragMouse(0, WndMsg::MouseMove, true);
    EXPECT_EQ(listed(*user), want);

    // Back, then the same move in one jump.
    drag(*sheet, 5, {2});
    EXPECT_EQ(listed(*user), k);
    drag(*sheet, 2, {5});
    EXPECT_EQ(listed(*user), want);

    LocalData::getInstance().saveAll();
    LocalData reopened(fs::path(LocalData::getInstance().path()).parent_path().wstring());
    {
        Blocks restarted(&reopened);
        restarted.loadCustomBlocks();
        ASSERT_NE(restarted.getUserBlock(), nullptr);
        EXPECT_EQ(listed(*restarted.getUserBlock()), want);
    }
    reopened.shutdown();
    run();
}

// Drags that must leave every list as it was.
TEST_F(SheetEditTest, DragsThatChangeNothing) {
    const std::vector<CodeKey> k = instruments("dn", 6);
    block(L"T_DRAGSRV", k);
    struct Case {
        const char* what;
        std::wstring blockId;  // empty: the watch list
        std::function<void(DlgSheetBlock&)> afterPress;
        std::vector<CodeKey> want;  // the watch list afterwards
    } cases[] = {
        {"sorted sheet", L"", {}, k},
        {"server block", L"T_DRAGSRV", {}, k},
        {"press on a server block, moves in the watch list", L"T_DRAGSRV",
         [this](DlgSheetBlock& s) { s.setBlockId(user->getId()); }, k},
        // Another panel deleted the pressed instrument: what now stands at
        // its index stays put.
        {"origin deleted meanwhile", L"",
         [&k, this](DlgSheetBlock&) { user->delCode(k[2]); },
         {k[0], k[1], k[3], k[4], k[5]}},
    };
    for (const Case& c : cases) {
        user->clearCodes();
        user->addCodeList(k);
        run();
        DlgSheetBlock sheet(nullptr, nullptr);
        sheet.setRect(RECT{0, 0, 800, 400});
        sheet.setBlockId(c.blockId.empty() ? user->getId() : c.blockId);
        if (std::string(c.what) == "sorted sheet") sheet.onCaptionClicked(colOf(sheet, 138));
        const std::vector<CodeKey> shownBefore = shown(sheet);
        sheet.onDragMouse(2, WndMsg::LButtonDown, true);
        if (c.afterPress) c.afterPress(sheet);
        sheet.onDragMouse(4, WndMsg::MouseMove, true);
        sheet.onDragMouse(5, WndMsg::MouseMove, true);
        EXPECT_EQ(listed(*user), c.want) << c.what;
        EXPECT_FALSE(sheet.isDragging()) << c.what;
        if (!c.blockId.empty() && !c.afterPress)
            EXPECT_EQ(shown(sheet), shownBefore) << c.what;
    }
}

// The menu's items by block kind; "加入自选" on a server block adds the
// group's instrument to the watch list.
TEST_F(SheetEditTest, MenuItemsFollowTheBlockKind) {
    const CodeKey variety = CodeInfos::getInstance().getTradeCodeKey(std::string_view("mn"));
    const CodeKey main = ofVariety("mn2509", variety), other = ofVariety("mn2601", variety);
    QuoteDataMgr::getInstance().updateMasterCodes({main});
    block(L"T_MENUSRV", {other, main});
    user->addCodeList({main, other});
    run();

    auto sheet = userSheet();
    auto& menu = sheet->rowMenu();
    ASSERT_EQ(menu.getRowCount(), 2);
    EXPECT_STREQ(menu.getItemText(0, nullptr, 0), L"删除");
    EXPECT_STREQ(menu.getItemText(1, nullptr, 0), L"切换成主力");
    for (const auto& [code, disabled] : {std::pair{main, true}, std::pair{other, false}}) {
        select(*sheet, code);
        EXPECT_FALSE(menu.isItemDisabled(0));
        EXPECT_EQ(menu.isItemDisabled(1), disabled);
    }

    user->clearCodes();
    run();
    sheet->setBlockId(L"T_MENUSRV");
    ASSERT_EQ(menu.getRowCount(), 1);
    EXPECT_STREQ(menu.getItemText(0, nullptr, 0), L"加入自选");
    select(*sheet, other);
    menu.data().onRowBKMouse(0, WndMsg::LButtonUp);
    EXPECT_TRUE(listed(*user).empty()) << "runs on the press only";
    menu.data().onRowBKMouse(0, WndMsg::LButtonDown);
    EXPECT_EQ(listed(*user), std::vector<CodeKey>{other});
}

// "删除" finds the instrument under its other key too: the group gives its
// choice as the quote key whichever key was chosen.
TEST_F(SheetEditTest, DeleteTriesTheOtherKey) {
    struct Case {
        const char* what;
        bool heldByQuoteKey, selectedByQuoteKey;
    } cases[] = {{"held by trade key, selected by quote key", false, true},
                 {"held by trade key, selected by trade key", false, false},
                 {"held by quote key, selected by trade key", true, false}};
    int n = 0;
    for (const Case& c : cases) {
        // An instrument of its own per case: the group keeps its choice.
        const CodeKey quoteKey = instrument("dk" + std::to_string(2501 + n++), L"删");
        const CodeKey tradeKey = quoteKey.getTradeCodeKey();
        ASSERT_TRUE(tradeKey);
        user->clearCodes();
        user->addCode(c.heldByQuoteKey ? quoteKey : tradeKey);
        run();
        auto sheet = userSheet();
        ASSERT_EQ(sheet->getRowCount(), 1) << c.what;
        sheet->setGroupSelItem(c.selectedByQuoteKey ? quoteKey : tradeKey);
        ASSERT_TRUE(CodeKey::isSameCode(sheet->getGroupSelItemKey().code, quoteKey)) << c.what;
        sheet->rowMenu().data().onRowBKMouse(0, WndMsg::LButtonUp);
        EXPECT_TRUE(listed(*user).empty()) << c.what;
        run();
        EXPECT_EQ(sheet->getRowCount(), 0) << c.what;
    }
}

// "切换成主力" by the list's content and the answer to the question.
TEST_F(SheetEditTest, SwitchToMainContract) {
    const CodeKey variety = CodeInfos::getInstance().getTradeCodeKey(std::string_view("sw"));
    const CodeKey main = ofVariety("sw2509", variety), far = ofVariety("sw2601", variety);
    const CodeKey lone = ofVariety("sx2509", CodeInfos::getInstance().getTradeCodeKey(std::string_view("sx")));
    const CodeKey other = instrument("sy2509", L"他");
    QuoteDataMgr::getInstance().updateMasterCodes({main});
    struct Case {
        const char* what;
        std::vector<CodeKey> list;
        CodeKey selected;
        std::wstring button;  // empty: no box
        std::wstring box;
        std::vector<CodeKey> after;
        CodeKey selectedAfter;
    } cases[] = {
        {"no main contract", {other, lone}, lone, L"确定", L"没有主力合约", {other, lone}, lone},
        {"main listed, yes", {far, other, main}, far, L"是", L"主力合约已经存在，是否删除该合约", {other, main}, far},
        {"main listed, no", {far, other, main}, far, L"否", L"主力合约已经存在，是否删除该合约", {far, other, main}, far},
        {"replaced in place", {other, far, lone}, far, L"", L"", {other, main, lone}, main},
    };
    for (const Case& c : cases) {
        user->clearCodes();
        user->addCodeList(c.list);
        run();
        auto sheet = userSheet();
        select(*sheet, c.selected);
        std::wstring seen;
        if (!c.button.empty()) answerBox(c.button, seen);
        sheet->rowMenu().data().onRowBKMouse(1, WndMsg::LButtonUp);
        EXPECT_EQ(seen, c.box) << c.what;
        EXPECT_EQ(listed(*user), c.after) << c.what;
        EXPECT_TRUE(CodeKey::isSameCode(sheet->getGroupSelItemKey().code, c.selectedAfter)) << c.what;
        run();
    }
}

// --- export ---

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// UTF-16LE of a text (characters beyond the basic plane as given in u16).
std::string le(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}
const std::string kBom = "\xFF\xFE";

// Hides every column after the first `keep`.
void keepColumns(DlgSheetBlock& sheet, int32_t keep) {
    while (sheet.getColCount() > keep) sheet.toggleColItemVisible(static_cast<uint32_t>(keep));
}

TEST_F(SheetEditTest, ExportWritesTheShownRowsByteForByte) {
    // An empty sheet: the mark and the caption line of the default columns.
    {
        DlgSheetBlock sheet(nullptr, nullptr);
        const fs::path path = dir.path() / "empty.txt";
        ASSERT_TRUE(sheet.exportToFile(path.string()));
        EXPECT_EQ(readFile(path), kBom + le(u"代码\t名称\t最新价\t涨跌\t涨幅\t买价\t买量\t卖价\t卖量\t成交量\t持仓量\t分时\t走势\t\r\n"));
    }
    // Two columns left; a name outside the basic plane, and a name with a
    // tab and line breaks; rows in the sorted order.
    const CodeKey a = instrument("ex2505", L"\U00020BB7甲"), b = instrument("ea2505", L"乙\t丙\r\n丁");
    block(L"T_EXPORT", {a, b});
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setBlockId(L"T_EXPORT");
    keepColumns(sheet, 2);
    const fs::path path = dir.path() / "two.txt";
    ASSERT_TRUE(sheet.exportToFile(path.string()));
    EXPECT_EQ(readFile(path), kBom + le(u"代码\t名称\t\r\nex2505\t\xD842\xDFB7甲\t\r\nea2505\t乙 丙  丁\t\r\n"));
    sheet.onCaptionClicked(0);
    sheet.onCaptionClicked(0);  // ascending
    ASSERT_TRUE(sheet.exportToFile(path.string()));
    const std::string sorted = readFile(path);
    EXPECT_NE(sorted.find(le(u"\r\nea2505\t")), std::string::npos);
    EXPECT_LT(sorted.find(le(u"ea2505")), sorted.find(le(u"ex2505"))) << "display order";
}

TEST_F(SheetEditTest, ExportOfTenThousandRows) {
    block(L"T_EXPORT10K", instruments("tt", 10000, 10000));
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setBlockId(L"T_EXPORT10K");
    keepColumns(sheet, 1);
    const fs::path path = dir.path() / "big.txt";
    ASSERT_TRUE(sheet.exportToFile(path.string()));
    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.size(), kBom.size() + le(u"代码\t\r\n").size() + 10000 * le(u"tt10000\t\r\n").size());
    EXPECT_EQ(bytes.substr(bytes.size() - le(u"tt19999\t\r\n").size()), le(u"tt19999\t\r\n"));
}

// Paths that cannot be written: the box names the failure and an old file
// stays whole. A file size limit stands in for a full disk; a folder without
// write permission is tried under a plain user's identity.
TEST_F(SheetEditTest, FailedExportKeepsTheOldFileAndSaysWhy) {
    block(L"T_EXPORTFAIL", instruments("fw", 50));
    DlgSheetBlock sheet(nullptr, nullptr);
    sheet.setBlockId(L"T_EXPORTFAIL");
    const fs::path old = dir.path() / "old.txt";
    std::ofstream(old, std::ios::binary) << "old";
    std::ofstream(dir.path() / "plainfile", std::ios::binary) << "x";
    fs::create_directories(dir.path() / "taken");

    const struct {
        fs::path path;
        std::wstring box;
    } cases[] = {{dir.path() / "missing" / "q.txt", L"无法打开文件"},
                 {dir.path() / "plainfile" / "q.txt", L"无法打开文件"},
                 {dir.path() / "taken", L"写入文件失败"}};
    std::wstring seen;
    for (const auto& c : cases) {
        seen.clear();
        answerBox(L"确定", seen);
        EXPECT_FALSE(sheet.exportToFile(c.path.string())) << c.path;
        EXPECT_EQ(seen, c.box) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "taken"));

    // A write that stops part way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 256;
    seen.clear();
    answerBox(L"确定", seen);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = sheet.exportToFile(old.string());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(seen, L"写入文件失败");
    EXPECT_EQ(readFile(old), "old");

    // A folder the user may not write into, beside one the same user may.
    // Root writes anywhere, so the sheet's writer runs on a thread of its own
    // under a plain user's file-system identity (user and group), a per-thread setting: the UI
    // thread and the local store keep theirs. Its open failure is the one the
    // missing folder above shows as "无法打开文件".
    const fs::path shut = dir.path() / "shut", open = dir.path() / "open";
    fs::create_directories(shut);
    fs::create_directories(open);
    std::ofstream(shut / "q.txt", std::ios::binary) << "old";
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(shut, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(open, fs::perms::all);
    ReportExportText text;
    text.addCell(L"代码");
    text.endLine();
    ReportExportResult intoShut = ReportExportResult::Written, intoOpen = ReportExportResult::OpenFailed;
    std::thread([&] {
        if (geteuid() == 0) {
            setfsgid(65534);
            setfsuid(65534);
        }
        intoShut = writeReportFile((shut / "q.txt").string(), text);
        intoOpen = writeReportFile((open / "q.txt").string(), text);
    }).join();
    fs::permissions(shut, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(intoShut, ReportExportResult::OpenFailed);
    EXPECT_EQ(readFile(shut / "q.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(shut), fs::directory_iterator()), 1) << "no temporary left";
    EXPECT_EQ(intoOpen, ReportExportResult::Written) << "the same identity writes where it may";
    EXPECT_EQ(readFile(open / "q.txt"), text.bytes());
}

// The mouse itself: a press on row 1, moves with the button held over rows 2
// and 3, the release; then a right click opens the row menu.
TEST_F(SheetEditTest, MouseDragAndRightClickInAWindow) {
    const std::vector<CodeKey> k = instruments("md", 5);
    user->addCodeList(k);
    run();
    auto* sheet = new __NewLife<DlgSheetBlock>(nullptr, nullptr);
    VXWnd& wnd = show(sheet, RECT{0, 0, 800, 400});
    sheet->setBlockId(user->getId());
    auto rowCentre = [&](int32_t row) {
        RECT r{};
        sheet->getRowRect(row, r);
        return centre(r);
    };
    // Each event delivered before the next arrives, as a hand makes them:
    // the button's state is read when a move is handled.
    hp().injectMotion(wnd.getHWND(), rowCentre(1));
    hp().dispatchPending();
    hp().injectButton(wnd.getHWND(), NativeButtonKind::Press, 1, rowCentre(1));
    hp().dispatchPending();
    for (int32_t row : {2, 3}) {
        hp().injectMotion(wnd.getHWND(), rowCentre(row));
        hp().dispatchPending();
    }
    hp().injectButton(wnd.getHWND(), NativeButtonKind::Release, 1, rowCentre(3));
    hp().dispatchPending();
    EXPECT_EQ(listed(*user), (std::vector<CodeKey>{k[0], k[2], k[3], k[1], k[4]}));

    hp().injectMotion(wnd.getHWND(), rowCentre(0));
    hp().injectButton(wnd.getHWND(), NativeButtonKind::Press, 3, rowCentre(0));
    hp().injectButton(wnd.getHWND(), NativeButtonKind::Release, 3, rowCentre(0));
    hp().dispatchPending();
    EXPECT_TRUE(CodeKey::isSameCode(sheet->getGroupSelItemKey().code, k[0]));
    ASSERT_NE(sheet->rowMenu().wnd().getHWND(), nullptr) << "the row menu opened";
    EXPECT_TRUE(UIPlatform::get().isWindowVisible(sheet->rowMenu().wnd().getHWND()));
    EXPECT_EQ(sheet->rowMenu().getRowCount(), 2);
}

}  // namespace
