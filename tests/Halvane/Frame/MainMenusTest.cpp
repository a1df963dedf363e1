// The main frame's menus headless: which system rows a selection enables, the
// commands each menu row runs (with a recording panel factory, a recording
// address launcher and the frame's recording owner), the help menu read from
// its configuration, and the band's layout with the menu bar and title link.

#include "Halvane/Frame/MainMenus.h"

#include <string>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServerInfo.h"
#include "Halvane/Frame/FramePanels.h"
#include "Include/VXSecret.h"
#include "Platform/Shell/UriLauncher.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/WebView/AmsDataProgram.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXCtrl/WinDock/VXNotePanel.h"
#include "VXUtility/Json/JDoc.h"
#include "tests/Halvane/Frame/FrameFixture.h"

namespace {

using frametest::FrameFixture;
using frametest::Modal;

constexpr const char* kOneSystem = R"({"Layouts":{"S1":{"FileName":"s1"}},"LastLayout":"S1"})";

// Every panel kind of the function menu makes a note panel; the test counts them.
int g_made = 0;
VXUIBase* makeNote() {
    ++g_made;
    return new __NewLife<VXNotePanel>(L"note");
}

class MainMenusTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        installEditionPanelTitles();
        previous = UriLauncher::setHandler([this](const std::string& uri) {
            launched.push_back(uri);
            return UriLauncher::Status{launcherOk, launcherOk ? "" : "refused"};
        });
    }
    void TearDown() override {
        UriLauncher::setHandler(previous);
        VXDockWnds::getInstance().closeAll();
        // The windows release themselves through the event queue.
        for (int i = 0; i < 6; ++i) {
            hp->dispatchPending();
            app->uiThread().processEvents();
        }
        clearUIBases();
        AccountMgr::getInstance().clear();
        Configs::getInstance().singleMode = false;
        Configs::getInstance().softType = 0;
        Configs::getInstance().global().setBool("c4", true);
        FrameFixture::TearDown();
    }

    // A row of a menu as the drop-down list reports it after a click.
    void click(MainMenuBar::Index menu, int32_t row) {
        frame->menuBar().menus().onBarTitleChanged(menu);
        frame->onListViewRowClicked(&frame->menuBar().menus(), row, POINT{});
        hp->dispatchPending();
    }
    // The same, with any boxes it raises answered and recorded.
    std::vector<std::string> clickBoxes(MainMenuBar::Index menu, int32_t row) {
        Modal m;
        runModal(m, [&] { click(menu, row); });
        return m.boxes;
    }

    AccountRef account(const char* userId, const AccGroupRef& group = nullptr) {
        auto acc = std::make_shared<Account>(AccountMgr::newAccID(), userId, L"", "pw");
        AccountMgr::getInstance().addAcc(acc, group);
        return acc;
    }

    std::vector<std::string> launched;
    bool launcherOk = true;
    UriLauncher::Handler previous;
};

// Rows 0, 2, 3 and 4 act on one logged-in account: a group, an account not
// logged in and no selection all disable them; row 1 stays enabled and its
// command refuses a group with the box.
TEST_F(MainMenusTest, AccountRowsNeedOneLoggedInAccount) {
    open(kOneSystem);
    AccountMgr& mgr = AccountMgr::getInstance();
    const AccGroupRef group = mgr.newAccGroup(L"G");
    const AccountRef member = account("m1", group);
    const AccountRef loose = account("a1");
    struct Case {
        const char* name;
        SelAccGroup selection;
    } cases[] = {
        {"group", SelAccGroup(group)},
        {"account not logged in", SelAccGroup(loose)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mgr.setDefSelAccGroup(c.selection);
        MenuSys& sys = frame->menuSys();
        for (int32_t row : {0, 2, 3, 4}) EXPECT_TRUE(sys.isDisabled(row)) << row;
        for (int32_t row : {1, 5, 8, 9, 10}) EXPECT_FALSE(sys.isDisabled(row)) << row;
    }
    mgr.setDefSelAccGroup(SelAccGroup(group));
    EXPECT_EQ(clickBoxes(MainMenuBar::kSys, MenuSys::kMarginCentre), std::vector<std::string>{"请选择交易账户"});
    // A disabled row that reaches the frame anyway does nothing.
    EXPECT_TRUE(clickBoxes(MainMenuBar::kSys, MenuSys::kTradePassword).empty());
}

// "银期转账" opens the transfer window for the selected logged-in account,
// without a box.
TEST_F(MainMenusTest, BankTransferRowOpensTheTransferWindow) {
    open(kOneSystem);
    const AccountRef acc = account("a1");
    acc->setLogined(true);
    AccountMgr::getInstance().setDefSelAccGroup(SelAccGroup(acc));
    ASSERT_FALSE(frame->menuSys().isDisabled(MenuSys::kBankTransfer));
    EXPECT_TRUE(clickBoxes(MainMenuBar::kSys, MenuSys::kBankTransfer).empty());
    VXWnd* top = vxtest::topWnd(*hp);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getTitle(), L"银期转账");
    top->closeWnd(4);
    acc->setLogined(false);
}

// The single-account edition has no account dialogs: rows 6 and 7 are
// disabled and do nothing when they arrive; the multi-account edition enables them.
TEST_F(MainMenusTest, SingleAccountEditionDisablesTheAccountDialogs) {
    open(kOneSystem);
    Configs::getInstance().singleMode = true;
    EXPECT_TRUE(frame->menuSys().isDisabled(MenuSys::kSetAccounts));
    EXPECT_TRUE(frame->menuSys().isDisabled(MenuSys::kSetGroups));
    Modal m;
    runModal(m, [&] {
        click(MainMenuBar::kSys, MenuSys::kSetAccounts);
        click(MainMenuBar::kSys, MenuSys::kSetGroups);
    });
    EXPECT_TRUE(m.boxes.empty());
    EXPECT_EQ(vxtest::topWnd(*hp), wnd.get()) << "no dialog opened";
    Configs::getInstance().singleMode = false;
    EXPECT_FALSE(frame->menuSys().isDisabled(MenuSys::kSetAccounts));
}

// "退出系统" ends the loop with 10 through the owner, without the layout
// question; "打开配置目录" hands the user folder to the launcher as a file
// address, and a launcher that fails says so in a box.
TEST_F(MainMenusTest, QuitAndUserFolder) {
    open(kOneSystem);
    click(MainMenuBar::kSys, MenuSys::kQuit);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"quit 10"});

    click(MainMenuBar::kSys, MenuSys::kOpenUserFolder);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].rfind("file:///", 0), 0u) << launched[0];
    launcherOk = false;
    const std::vector<std::string> boxes = clickBoxes(MainMenuBar::kSys, MenuSys::kOpenUserFolder);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("无法打开 file:///", 0), 0u) << boxes[0];
}

// Each click on a function row opens another floating window with a new
// panel; an id the factory does not know opens nothing and writes one record.
TEST_F(MainMenusTest, FunctionRowsOpenANewWindowEachTime) {
    open(kOneSystem);
    g_made = 0;
    const UIBaseCreator creators[] = {{2001, nullptr, &makeNote}};
    registerUIBases(creators);
    const size_t before = VXDockWnds::getInstance().windows().size();
    click(MainMenuBar::kFunction, 0);
    click(MainMenuBar::kFunction, 0);
    EXPECT_EQ(g_made, 2);
    EXPECT_EQ(VXDockWnds::getInstance().windows().size(), before + 2);
    for (VXDockWnd* w : VXDockWnds::getInstance().windows()) EXPECT_EQ(w->getTitle(), L"行情");

    vxtest::AssertCounter asserts;
    EXPECT_EQ(MainFrame::showFunWnd(9999), nullptr);
    // A known kind whose panel library registered nothing is refused the same way.
    click(MainMenuBar::kFunction, 1);
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_EQ(VXDockWnds::getInstance().windows().size(), before + 2);
}

// Row texts are the factory's titles; the simulated-trading edition names
// row 1 "模拟持仓".
TEST_F(MainMenusTest, FunctionRowTextsFollowTheEdition) {
    MenuFunction menu;
    EXPECT_EQ(menu.getCount(), 18);
    EXPECT_EQ(menu.getText(0), L"行情");
    EXPECT_EQ(menu.getText(17), L"日志");
    EXPECT_EQ(menu.getText(1), L"期货持仓");
    Configs::getInstance().softType = 1;
    EXPECT_EQ(menu.getText(1), L"模拟持仓");
    EXPECT_EQ(menu.getText(18), L"");
}

// "自动保存" flips "c4" and its check mark; the layout rows reach the owner.
TEST_F(MainMenusTest, LayoutRows) {
    open(kOneSystem);
    Configs::getInstance().global().setBool("c4", false);
    EXPECT_FALSE(frame->menuLayout().isChecked(MenuLayout::kAutoSave));
    click(MainMenuBar::kLayout, MenuLayout::kAutoSave);
    EXPECT_TRUE(frame->menuLayout().isChecked(MenuLayout::kAutoSave));
    EXPECT_TRUE(Configs::getInstance().global().getBool("c4", false));
    EXPECT_EQ(frame->menuLayout().getItemType(MenuLayout::kSeparator), MenuBase::Separator);

    click(MainMenuBar::kLayout, MenuLayout::kSave);
    click(MainMenuBar::kLayout, MenuLayout::kRestore);
    click(MainMenuBar::kLayout, MenuLayout::kSeparator);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"save", "restore"}));
}

// The help menu from "HelpMenus": configured rows, then "升级" and "关于";
// malformed configurations keep the defaults of what they spoil.
TEST(MenuHelpTest, ItemsFromTheConfiguration) {
    struct Case {
        const char* name;
        const char* json;  // the profile with or without "HelpMenus"
        std::vector<std::wstring> texts;
        std::vector<int> kinds;
        std::vector<std::wstring> links;
        int agreement;  // index of the agreement item, -1 for none
    } cases[] = {
        {"absent", "{}", {L"升级", L"关于"}, {}, {}, -1},
        {"not an array", R"({"HelpMenus":{"a":1}})", {L"升级", L"关于"}, {}, {}, -1},
        {"text only opens its empty link", R"({"HelpMenus":[["手册"]]})", {L"手册", L"升级", L"关于"}, {1}, {L""}, -1},
        {"relative page under the program", R"({"HelpMenus":[["说明",2,"help/a.html"]]})",
         {L"说明", L"升级", L"关于"}, {2}, {L"file:///opt/hv/help/a.html"}, -1},
        {"wrong types keep defaults", R"({"HelpMenus":[[5,"x",7],"flat",["网页",1,"https://h.test/"]]})",
         {L"", L"", L"网页", L"升级", L"关于"}, {1, 1, 1}, {L"", L"", L"https://h.test/"}, -1},
        {"two agreements: the last counts", R"({"HelpMenus":[["A",3,"http://a"],["B",3,"http://b"]]})",
         {L"A", L"B", L"升级", L"关于"}, {3, 3}, {L"http://a", L"http://b"}, 1},
        {"kind outside a byte does nothing", R"({"HelpMenus":[["X",300,"http://x"]]})", {L"X", L"升级", L"关于"}, {0},
         {L"http://x"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JDoc doc(c.json, std::strlen(c.json));
        MenuHelp menu(doc.root().get("HelpMenus"), "/opt/hv/");
        std::vector<std::wstring> texts;
        for (int32_t r = 0; r < menu.getCount(); ++r) texts.push_back(menu.getText(r));
        EXPECT_EQ(texts, c.texts);
        std::vector<int> kinds;
        std::vector<std::wstring> links;
        for (const MenuHelp::Item& item : menu.items()) {
            kinds.push_back(item.kind);
            links.push_back(item.link);
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(menu.agreement() ? menu.agreement() - menu.items().data() : -1, c.agreement);
        EXPECT_EQ(menu.getText(menu.getCount()), L"");
        // Never narrower than two characters, even with no items.
        EXPECT_GE(menu.getTextWidth(nullptr), 2);
    }
}

// A kind-1 row goes to the launcher, kind 0 nowhere; "关于" shows the about
// box beside the frame; rows past the menu only write a record.
TEST_F(MainMenusTest, HelpRowsRunByKind) {
    open(kOneSystem);
    const char* json = R"({"HelpMenus":[["网页",1,"https://h.test/a"],["无",0,"https://h.test/b"]]})";
    JDoc doc(json, std::strlen(json));
    MenuHelp help(doc.root().get("HelpMenus"), "/opt/hv");
    frame->useHelpMenu(help);
    click(MainMenuBar::kHelp, 0);
    click(MainMenuBar::kHelp, 1);
    EXPECT_EQ(launched, std::vector<std::string>{"https://h.test/a"});
    click(MainMenuBar::kHelp, help.aboutRow());
    ASSERT_TRUE(frame->about().wnd().getHWND());
    EXPECT_TRUE(UIPlatform::get().isWindowVisible(frame->about().wnd().getHWND()));
    vxtest::LogCapture logs;
    click(MainMenuBar::kHelp, help.aboutRow() + 1);
    click(MainMenuBar::kHelp, -1);
    EXPECT_EQ(logs.count("MainFrame::onListViewRowClicked"), 1u);
}

// A disabled row of the real drop-down neither closes it nor reaches the
// frame; an enabled one closes it and runs its command.
TEST_F(MainMenusTest, DropDownRefusesDisabledRows) {
    open(kOneSystem);
    Configs::getInstance().singleMode = true;
    MainMenuBar& bar = frame->menuBar();
    RECT title{};
    for (int x = bar.getRect().left; x < bar.getRect().right; ++x)
        if (bar.titleAt(POINT{x, 15}, &title) == MainMenuBar::kSys) break;
    const POINT at{(title.left + title.right) / 2, (title.top + title.bottom) / 2};
    hp->injectMotion(wnd->getHWND(), at);
    hp->injectButton(wnd->getHWND(), NativeButtonKind::Press, 1, at);
    hp->injectButton(wnd->getHWND(), NativeButtonKind::Release, 1, at);
    hp->dispatchPending();
    auto& list = bar.menus();
    const HWND popup = list.wnd().getHWND();
    ASSERT_TRUE(popup && hp->isWindowVisible(popup));
    auto clickRow = [&](int32_t row) {
        RECT r{};
        list.getRowRect(row, r);
        const POINT pt{(list.getRect().left + list.getRect().right) / 2, (r.top + r.bottom) / 2};
        hp->injectMotion(popup, pt);
        hp->injectButton(popup, NativeButtonKind::Press, 1, pt);
        hp->injectButton(popup, NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);
        hp->dispatchPending();
    };
    clickRow(MenuSys::kSetAccounts);
    EXPECT_TRUE(hp->isWindowVisible(popup)) << "a disabled row keeps the list open";
    clickRow(MenuSys::kQuit);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"quit 10"});
    EXPECT_FALSE(list.wnd().getHWND() && hp->isWindowVisible(list.wnd().getHWND()));
}

// The band: the menu bar stands left of the window buttons; without
// "ShowTitleLink" the link is hidden and the tabs may reach the menu bar; a
// window too narrow for any tab hides the tab area.
TEST_F(MainMenusTest, BandPlacesTheMenuBar) {
    open(kOneSystem);
    EXPECT_TRUE(frame->titleLink().isHidden());
    const RECT bar = frame->menuBar().getRect();
    EXPECT_EQ(bar.right, frame->minButton().getRect().left - 4);
    EXPECT_EQ(bar.right - bar.left, frame->menuBar().getSize(0, 0).cx);
    EXPECT_LE(frame->tabArea().getRect().right, bar.left);
    EXPECT_FALSE(frame->tabArea().isHidden());

    frame->setRect(RECT{0, 0, 288 + 3 * 33 + 4 + (bar.right - bar.left), 400});
    frame->onSize();
    EXPECT_TRUE(frame->tabArea().isHidden());
}

// The title link signs on the selected account, or a selected group's first
// member: an empty group has nobody ("请选择账号"), a member without a trade
// server stops at the server ("获取服务器信息失败"), before anything opens.
TEST_F(MainMenusTest, TitleLinkTakesTheAccountOrTheGroupsFirstMember) {
    open(kOneSystem);
    AccountMgr& mgr = AccountMgr::getInstance();
    const AccGroupRef empty = mgr.newAccGroup(L"E");
    const AccGroupRef full = mgr.newAccGroup(L"F");
    account("m1", full);
    const AccountRef loose = account("a1");
    struct Case {
        const char* name;
        SelAccGroup selection;
        const char* box;
    } cases[] = {
        {"empty group", SelAccGroup(empty), "请选择账号"},
        {"group with a member", SelAccGroup(full), "获取服务器信息失败"},
        {"account", SelAccGroup(loose), "获取服务器信息失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mgr.setDefSelAccGroup(c.selection);
        Modal m;
        runModal(m, [&] { frame->titleLink().onClicked(); });
        EXPECT_EQ(m.boxes, std::vector<std::string>{c.box});
    }
    EXPECT_TRUE(launched.empty());
}

// The report address of the edition profile, for an account with a trade
// server: absent, not text or empty starts the local account report (here a
// folder without its program: "打开ams-data失败"); anything but an http or https address, "FILE:" too, is refused
// with a box before a token is made; a good one is launched with the token
// (whole cipher blocks of hex) right after it. An address that the token
// would carry past 2047 bytes is refused whole, not cut; an identity row past
// 128 bytes makes no token and is refused too. The token's hex is 64 or 80
// bytes here (its filler is random), so the two long addresses fall on their
// sides of the limit whatever the filler.
TEST_F(MainMenusTest, TitleLinkOpensOnlyAWebReportAddress) {
    open(kOneSystem);
    const AccountRef acc = account("a1");
    const auto useAppId = [&](const std::string& appId) {
        const std::string server =
            R"({"Name":"S","BrokerID":"9999","AppID":")" + appId + R"(","IPs":["tcp://127.0.0.1:1"]})";
        JDoc serverDoc(server.data(), server.size());
        acc->serverLink().setServer(std::make_shared<TradeServerInfo>(JObj(serverDoc.root())));
    };
    AccountMgr::getInstance().setDefSelAccGroup(SelAccGroup(acc));
    const std::string prefix = "HTTPS://report.example/a?token=";
    const auto addressOf = [&](size_t length) {
        return R"({"TitleLinkUrl":")" + prefix + std::string(length - prefix.size(), 'x') + R"("})";
    };
    const auto useProfile = [&](const std::string& json) {
        std::string scrambled(json.size(), '\0');
        VXSecret().encode(reinterpret_cast<const uint8_t*>(json.data()), json.size(),
                          reinterpret_cast<uint8_t*>(scrambled.data()));
        vxtest::writeFile(dir / "License", scrambled);
        ASSERT_TRUE(Configs::getInstance().loadLicense((dir / "License").c_str()));
    };
    const struct {
        const char* name;
        std::string profile;
        std::vector<std::string> boxes;
        bool launched;
        std::string appId = "app";  // the identity row adds 9 bytes to it (broker, user, separators)
    } cases[] = {
        {"absent", "{}", {"打开ams-data失败"}, false},
        {"not text", R"({"TitleLinkUrl":5})", {"打开ams-data失败"}, false},
        {"empty", R"({"TitleLinkUrl":""})", {"打开ams-data失败"}, false},
        {"ftp", R"({"TitleLinkUrl":"ftp://report/?t="})", {"报告地址无效"}, false},
        {"file", R"({"TitleLinkUrl":"file:///tmp/r?t="})", {"报告地址无效"}, false},
        {"FILE", R"({"TitleLinkUrl":"FILE:///tmp/r?t="})", {"报告地址无效"}, false},
        {"scheme only", R"({"TitleLinkUrl":"https://"})", {"报告地址无效"}, false},
        {"https", R"({"TitleLinkUrl":"HTTPS://report.example/a?token="})", {}, true},
        {"longest address with the longest token", addressOf(2047 - 80), {}, true},
        {"address past the limit with the shortest token", addressOf(2047 - 63), {"报告地址过长"}, false},
        {"identity row past 128 bytes", R"({"TitleLinkUrl":"https://report.example/?t="})", {"报告地址无效"}, false,
         std::string(125, 'a')},
    };
    AmsDataProgram::setBaseFolder(dir.str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launched.clear();
        useProfile(c.profile);
        useAppId(c.appId);
        Modal m;
        runModal(m, [&] { frame->titleLink().onClicked(); });
        EXPECT_EQ(m.boxes, c.boxes);
        ASSERT_EQ(launched.size(), c.launched ? 1u : 0u);
        if (!c.launched) continue;
        ASSERT_EQ(launched[0].rfind(prefix, 0), 0u) << launched[0];
        const std::string address = JDoc(c.profile.data(), c.profile.size())["TitleLinkUrl"].toStr();
        const std::string token = launched[0].substr(address.size());
        EXPECT_LE(launched[0].size(), 2047u);
        EXPECT_EQ(token.size() % 16, 0u) << token;
        EXPECT_EQ(token.find_first_not_of("0123456789ABCDEF"), std::string::npos) << token;
    }
    AmsDataProgram::setBaseFolder({});
    useProfile("{}");
}

}  // namespace
