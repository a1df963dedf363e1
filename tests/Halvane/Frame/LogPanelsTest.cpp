// The log panels over the process's record lists, headless: which panels read
// their list again on which event, the 800 rows kept of 888, a hidden panel
// catching up when shown, red error rows, and the export compared byte for
// byte with a fixture file, its failures shown in the error box.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Halvane/Frame/DlgLogs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "support/TestSupport.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace {

namespace fs = std::filesystem;

std::string readExported(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-16LE with its byte-order mark, as the export writes it.
std::string exportBytesOf(const std::wstring& text) {
    std::string out = "\xFF\xFE";
    for (wchar_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return out;
}

class LogPanelsTest : public hubtest::HubTest {
protected:
    LogPanelsTest() { EXPECT_EQ(app->init(), 0); }
    static Logs& logs() { return Logs::getInstance(); }
    static int32_t ordinaryCount() { return static_cast<int32_t>(logs().ordinary().size()); }
};

// An error record: the log and error-log panels read again, the trade-log
// panel does not; every panel shows the record in red once it reads it.
TEST_F(LogPanelsTest, ErrorRecordRereadsTheLogAndErrorPanelsOnly) {
    DlgLogs log;
    DlgLogOrders trade;
    DlgLogError error;
    const int32_t before = ordinaryCount();
    logs().addErrorText(102, L"8001", L"报单失败");
    run();
    EXPECT_EQ(log.getRowCount(), before + 1);
    EXPECT_EQ(error.getRowCount(), before + 1);
    EXPECT_EQ(trade.getRowCount(), before);

    for (DlgLogGridBase* panel : {static_cast<DlgLogGridBase*>(&log), static_cast<DlgLogGridBase*>(&error)}) {
        VXCellValue value;
        const wchar_t* text = panel->getCellText(0, 8008, value);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, L"报单失败");
        EXPECT_EQ(value.text, VXColor(255, 0, 0, 255));
    }
    // An ordinary record is drawn in the grid's own colour.
    logs().addLogText(2, L"8001", L"已连接");
    run();
    VXCellValue value;
    value.text = VXColor(1, 2, 3, 255);
    log.getCellText(0, 8008, value);
    EXPECT_EQ(value.text, VXColor(1, 2, 3, 255));
    // A trade-log record, or a change of the selection, reaches the trade log too.
    hub()._post(kMsgTradeLogRecord);
    run();
    EXPECT_EQ(trade.getRowCount(), ordinaryCount());
}

// 888 records leave the newest 800 at the next read.
TEST_F(LogPanelsTest, ListCutBackToEightHundredRows) {
    DlgLogs log;
    // The list reaches 888 with the last of them.
    const int adds = 888 - ordinaryCount();
    ASSERT_GT(adds, 0);
    for (int i = 0; i < adds; ++i) logs().addLogText(2, L"", std::to_wstring(i));
    run();
    EXPECT_EQ(log.getRowCount(), 800);
    VXCellValue value;
    EXPECT_EQ(std::wstring(log.getCellText(0, 8008, value)), std::to_wstring(adds - 1));
    // A row past the end of a list cut back since the last read draws nothing.
    EXPECT_EQ(log.getCellText(800, 8008, value), nullptr);
}

// A hidden panel hears nothing and shows everything once shown again.
TEST_F(LogPanelsTest, HiddenPanelCatchesUpWhenShown) {
    VXUIBase parent;
    auto* log = parent.addNewChild<DlgLogs>();
    parent.hide();
    const int32_t before = log->getRowCount();
    logs().addLogText(2, L"", L"一");
    logs().addErrorText(2, L"", L"二");
    run();
    EXPECT_EQ(log->getRowCount(), before);
    parent.show();
    EXPECT_EQ(log->getRowCount(), ordinaryCount());
}

// With the debug list empty only the title line is exported.
TEST_F(LogPanelsTest, EmptyDebugListExportsTheTitleLineAlone) {
    ASSERT_EQ(logs().debug().size(), 0u);
    DlgLogDebug debug;
    EXPECT_EQ(debug.getRowCount(), 0);
    vxtest::TempDir dir;
    ASSERT_TRUE(debug.exportToFile((dir / "debug.txt").string()));
    EXPECT_EQ(readExported(dir / "debug.txt"), exportBytesOf(L"时间\t账号\t类型\t内容\t\r\n"));
    EXPECT_FALSE(debug.exportToFile(""));
}

// A list of the test's own, so that the records are known: each test makes
// a fresh one and points the source at it while it runs.
struct OwnList {
    static Logs::LogFile*& current() {
        static Logs::LogFile* file = nullptr;
        return file;
    }
    static Logs::LogFile& list() { return *current(); }
};
struct OwnListScope {
    Logs::LogFile file;
    OwnListScope() { OwnList::current() = &file; }
    ~OwnListScope() { OwnList::current() = nullptr; }
};
using OwnPanel = DlgLogBase<OwnList, 2007, kMsgErrorRecord>;

// Tabs, CR and LF inside a cell are written as spaces: the file has its
// columns and rows, byte for byte as the fixture. A record with an empty
// account and text (the oldest, last) is a line of empty cells.
TEST_F(LogPanelsTest, ExportMatchesTheFixtureByteForByte) {
    OwnListScope own;
    own.file.add(false, 2, L"", L"");
    own.file.add(false, 2, L"8001", L"下单\t成功");
    own.file.add(true, 102, L"8002", L"第一行\r\n第二行");
    OwnPanel panel;
    ASSERT_TRUE(panel.loadHeader("8000,100|8007,140|8008,600|"));
    panel.reRead();
    vxtest::TempDir dir;
    const fs::path out = dir / "log.txt";
    // An older file is replaced whole.
    std::ofstream(out) << std::string(4096, 'x');
    ASSERT_TRUE(panel.exportToFile(out.string()));
    EXPECT_EQ(readExported(out), readExported(fs::path(VX_FRAME_FIXTURES) / "log-export.txt"));
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path(), out) << "no temporary file left";
}

// "自适应列宽": each column as wide as its widest text, title or cell, plus 24 units.
TEST_F(LogPanelsTest, AutoFitTakesTheWidestContent) {
    OwnListScope own;
    own.file.add(false, 2, L"8001", L"短");
    own.file.add(false, 2, L"80012345678", L"长账号");
    OwnPanel panel;
    ASSERT_TRUE(panel.loadHeader("8000,10|8007,10|"));
    panel.reRead();
    ASSERT_GE(panel.getRowCount(), 2);
    panel.autoFitColumns();
    const VXFontRes* font = panel.listStyle()->font.getFont(96);
    int32_t widest = font->getTextSize(L"账号").cx;
    for (int32_t row = 0; row < panel.getRowCount(); ++row) {
        VXCellValue value;
        if (const wchar_t* text = panel.getCellText(row, 8000, value))
            widest = std::max(widest, static_cast<int32_t>(font->getTextSize(text).cx));
    }
    EXPECT_EQ(panel.getColWidth(0), widest + DlgLogGrid::kFitSpare);
    EXPECT_GT(panel.getColWidth(1), 10);
}

class LogExportFailureTest : public vxtest::BoxFixture {};

// A path whose folder is missing cannot be opened; a target that cannot be
// replaced (a folder) fails the write. Each shows its box and reports no success.
TEST_F(LogExportFailureTest, FailedExportShowsItsBox) {
    DlgLogDebug debug;
    vxtest::TempDir dir;
    fs::create_directory(dir / "taken");
    struct Case {
        fs::path path;
        std::wstring text;
    } cases[] = {{dir / "missing" / "log.txt", L"无法打开文件"}, {dir / "taken", L"写入文件失败"}};
    for (const Case& c : cases) {
        std::wstring shown;
        VXAppBase::getApp()->uiThread().post([this, &shown] {
            VXWnd* box = vxtest::topWnd(*hp);
            auto* body = box ? dynamic_cast<DlgConfirmMultiLineBase*>(box->getRoot()) : nullptr;
            if (body && !body->lines().empty()) shown.assign(body->lines()[0].first, body->lines()[0].second);
        });
        vxtest::answerNextBox(*hp, L"确定");
        EXPECT_FALSE(debug.exportToFile(c.path.string()));
        EXPECT_EQ(shown, c.text);
        EXPECT_TRUE(fs::is_directory(dir / "taken"));
    }
}

}  // namespace
