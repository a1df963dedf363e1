// The file dialogs: how an initial path becomes folder and name, the filter list, and
// what comes back to the caller.
#include <gtest/gtest.h>

#include "Platform/UI/HeadlessPlatform.h"
#include "UITestSupport.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/VXWnd.h"
#include "support/Watchdog.h"

namespace {

TEST(FileDialogTest, InitialPathSplitsIntoFolderAndName) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\data\\report.csv", L"C:\\data", L"report.csv"},
        {L"/home/me/report.csv", L"/home/me", L"report.csv"},
        {L"/home/me\\mixed/x.txt", L"/home/me\\mixed", L"x.txt"},
        {L"/home/me//x.txt", L"/home/me", L"x.txt"},
        {L"/home/me/", L"/home/me/", L""},  // trailing separator: a folder, no name
        {L"C:\\data\\", L"C:\\data\\", L""},
        {L"/x.txt", L"/", L"x.txt"},
        {L"x.txt", L"", L"x.txt"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        auto [folder, name] = vxfiledlg::splitInitialPath(c.path);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
    std::wstring longName(300, L'n');
    EXPECT_EQ(vxfiledlg::splitInitialPath(L"/d/" + longName).second.size(), 259u);
}

TEST(FileDialogTest, FilterPairsEndAtTheDoubleZero) {
    using namespace std::string_literals;
    auto pairs = vxfiledlg::parseFilter(L"CSV\0*.csv\0All\0*.*\0\0ignored\0x\0"s);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first, L"All");
    EXPECT_EQ(pairs[1].second, L"*.*");
    // Without its terminators the list still ends at the end of the text; a lone
    // description has no pattern and is dropped.
    EXPECT_EQ(vxfiledlg::parseFilter(L"CSV\0*.csv\0Half"s).size(), 1u);
    EXPECT_TRUE(vxfiledlg::parseFilter(L"").empty());
}

class FileDialogRunTest : public ::testing::Test {
protected:
    // Headless: without a runner no chooser may open, even when a display is there.
    void SetUp() override { UIPlatform::install(std::make_unique<HeadlessPlatform>()); }
    void TearDown() override {
        setFileDialogRunner(nullptr);
        UIPlatform::install(nullptr);
    }
    void answer(std::optional<std::wstring> path) {
        setFileDialogRunner([this, path](const FileDialogRequest& r) {
            requests.push_back(r);
            return path;
        });
    }
    std::vector<FileDialogRequest> requests;
};

TEST_F(FileDialogRunTest, OpenAndSaveDescribeTheirDialogs) {
    using namespace std::string_literals;
    answer(L"/tmp/out.csv");
    EXPECT_EQ(showOpenFileDialog(nullptr, L"导入", L"/tmp/in/a.csv", L"CSV\0*.csv\0\0"s, 1), L"/tmp/out.csv");
    EXPECT_EQ(showSaveFileDialog(nullptr, L"导出", L"/tmp/out/", L"CSV\0*.csv\0\0"s, 2), L"/tmp/out.csv");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].save);
    EXPECT_EQ(requests[0].title, L"导入");
    EXPECT_EQ(requests[0].folder, L"/tmp/in");
    EXPECT_EQ(requests[0].name, L"a.csv");
    EXPECT_EQ(requests[0].flags, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_TRUE(requests[1].save);
    EXPECT_EQ(requests[1].folder, L"/tmp/out/");
    EXPECT_EQ(requests[1].name, L"");
    EXPECT_EQ(requests[1].filterIndex, 2);
    EXPECT_EQ(requests[1].flags, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
}

TEST_F(FileDialogRunTest, ResultEdges) {
    std::wstring fits = L"/" + std::wstring(258, L'p');  // 259 characters
    answer(fits);
    EXPECT_EQ(showOpenFileDialog(nullptr, L"t", L"", L"", 1), fits);
    answer(fits + L"q");  // would not fit the file-name buffer
    EXPECT_EQ(showOpenFileDialog(nullptr, L"t", L"", L"", 1), L"");
    answer(std::nullopt);  // cancelled
    EXPECT_EQ(showOpenFileDialog(nullptr, L"t", L"", L"", 1), L"");
    EXPECT_EQ(showSaveFileDialog(nullptr, L"t", L"", L"", 1), L"");
    setFileDialogRunner(nullptr);
    EXPECT_EQ(showSaveFileDialog(nullptr, L"t", L"/a/b", L"", 1), L"");
}

// The platform's chooser as the toolkit drives it: a fake that, like GTK's, runs the
// caller's loop while it is open, and answers what the case says.
class ChooserPlatform : public HeadlessPlatform {
public:
    std::optional<std::wstring> runFileChooser(const FileChooserRequest& r, const LoopPump& pump) override {
        request = r;
        ownerEnabledWhileOpen = isWindowEnabled(r.owner);
        // One round with a message waiting: the quit, or the wake-up the chooser's own
        // answer posts (posted messages come before a quit).
        if (quitWhileOpen) postQuitMessage(5);
        else postThreadMessage(currentThreadId(), WM_NULL, 0, 0);
        pumped = pump();
        return pumped ? answer : std::nullopt;
    }
    FileChooserRequest request;
    bool ownerEnabledWhileOpen = true;
    bool quitWhileOpen = false;
    bool pumped = false;
    std::optional<std::wstring> answer;
};

class SystemChooserTest : public ::testing::Test {
protected:
    SystemChooserTest() {
        auto p = std::make_unique<ChooserPlatform>();
        cp = p.get();
        UIPlatform::install(std::move(p));
        app = std::make_unique<vxtest::TestApp>();
        EXPECT_EQ(app->init(), 0);
        owner = std::make_unique<VXWnd>(L"owner");
        owner->show(nullptr, RECT{10, 10, 300, 200}, 0);
    }
    ~SystemChooserTest() override {
        owner.reset();
        app.reset();
        UIPlatform::install(nullptr);
    }
    ChooserPlatform* cp = nullptr;
    std::unique_ptr<vxtest::TestApp> app;
    std::unique_ptr<VXWnd> owner;
};

// The request reaches the platform whole, the owner takes no input while the chooser
// is open and takes it again after, and the platform's answer comes back.
TEST_F(SystemChooserTest, RunsModalOverItsOwnerWithTheDialogsFields) {
    using namespace std::string_literals;
    cp->answer = L"/tmp/out.csv";
    EXPECT_EQ(showSaveFileDialog(owner.get(), L"导出", L"/tmp/out/a.csv", L"CSV\0*.csv;*.txt\0All\0*\0\0"s, 2),
              L"/tmp/out.csv");
    const UIPlatform::FileChooserRequest& r = cp->request;
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.owner, owner->getHWND());
    EXPECT_EQ(r.title, L"导出");
    EXPECT_EQ(r.folder, L"/tmp/out");
    EXPECT_EQ(r.name, L"a.csv");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].second, L"*.csv;*.txt");
    EXPECT_EQ(r.filterIndex, 2);
    EXPECT_TRUE(r.confirmOverwrite);
    EXPECT_FALSE(cp->ownerEnabledWhileOpen);
    EXPECT_TRUE(UIPlatform::get().isWindowEnabled(owner->getHWND()));
    // Open asks for no overwrite confirmation.
    showOpenFileDialog(nullptr, L"导入", L"", L"", 1);
    EXPECT_FALSE(cp->request.confirmOverwrite);
    EXPECT_EQ(cp->request.owner, nullptr);
}

// A quit that arrives while the chooser is open gives up the choice and still ends the
// outer loop with its code.
TEST_F(SystemChooserTest, QuitWhileOpenGivesNothingAndReachesTheOuterLoop) {
    cp->quitWhileOpen = true;
    cp->answer = L"/tmp/never.csv";
    app->uiThread().post([] { EXPECT_EQ(showOpenFileDialog(nullptr, L"导入", L"", L"", 1), L""); });
    int code = 0;
    {
        vxtest::Watchdog watchdog(std::chrono::seconds(20), [] { UIPlatform::get().postQuitMessage(99); });
        code = app->uiThread().run();
    }
    EXPECT_FALSE(cp->pumped);
    EXPECT_EQ(code, 5);
}

}  // namespace
