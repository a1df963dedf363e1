// The main frame's band headless: the layout tabs with their user tab, drop-
// down list and "+", the new-layout command with its name box, the window
// buttons and the caption drag, and the frame's own layout keys.

#include "Halvane/Frame/DlgSetLayoutName.h"

#include <cstring>
#include <map>

#include "Halvane/Configure/Configs.h"
#include "VXCtrl/Render/VXFont.h"
#include "tests/Halvane/Frame/FrameFixture.h"

namespace {

using frametest::FrameFixture;
using frametest::Modal;

constexpr const char* kThreeSystem =
    R"({"Layouts":{"S1":{"FileName":"s1"},"S2":{"FileName":"s2"},"S3":{"FileName":"s3"}},"LastLayout":"S1"})";
// A (current) and B are user layouts behind one system layout.
constexpr const char* kUsersAB =
    R"({"Layouts":{"S1":{"FileName":"s1"},"A":{"FileName":"1","i":2},"B":{"FileName":"2","i":2}},)"
    R"("LastLayout":"A","MaxFileName":"2"})";

class MainFrameTest : public FrameFixture {
protected:
    // The name box's script: type the name, press "确定"; or press "取消".
    static std::function<void(VXWnd*)> typeName(std::wstring name) {
        return [name](VXWnd* top) {
            auto* box = dynamic_cast<DlgSetLayoutName*>(top->getRoot());
            ASSERT_NE(box, nullptr);
            box->edit().setText(name);
            box->okButton().onClicked();
        };
    }
    // The same, the name confirmed by Return typed in the edit (a native key).
    std::function<void(VXWnd*)> typeNameReturn(std::wstring name) {
        return [this, name](VXWnd* top) {
            auto* box = dynamic_cast<DlgSetLayoutName*>(top->getRoot());
            ASSERT_NE(box, nullptr);
            box->edit().setText(name);
            box->edit().setFocus();
            NativeKeyEvent e;
            e.keyval = 0xff0d;  // Return
            hp->injectKey(top->getHWND(), e);
            hp->dispatchPending();
        };
    }
    static std::function<void(VXWnd*)> cancelName() {
        return [](VXWnd* top) {
            auto* box = dynamic_cast<DlgSetLayoutName*>(top->getRoot());
            ASSERT_NE(box, nullptr);
            box->cancelButton().onClicked();
        };
    }
    void press(HWND h, POINT pt) {
        hp->injectMotion(h, pt);
        hp->injectButton(h, NativeButtonKind::Press, 1, pt);
        hp->injectButton(h, NativeButtonKind::Release, 1, pt);
        hp->advanceClock(1000);  // the next press is no double click
        hp->dispatchPending();
    }
    RECT tabRect(int index) {
        RECT r{};
        for (int x = tabs().getRect().left; x < tabs().getRect().right; ++x)
            if (tabs().getItem({x, 15}, &r) == index) return r;
        return RECT{};
    }
};

// Only system layouts: a tab each and the "+" behind them. The first user
// layout takes the "+" away and adds the user tab, which names it.
TEST_F(MainFrameTest, TheAddButtonGivesWayToTheFirstUserLayout) {
    open(kThreeSystem);
    EXPECT_EQ(tabCount(), 3);
    ASSERT_TRUE(addShown());
    EXPECT_EQ(frame->tabArea().addButton().getRect().left, tabs().getRect().right) << "directly behind the tabs";

    Modal m{{typeName(L"A")}};
    runModal(m, [&] { frame->tabArea().addButton().onClicked(); });
    EXPECT_TRUE(m.boxes.empty());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"leave", "created A"}));
    EXPECT_EQ(tabCount(), 4);
    EXPECT_FALSE(addShown());
    EXPECT_EQ(userTab(), "A");
    EXPECT_TRUE(tabs().isCurItem(3));
    // The new layout has no file until the window saves it.
    EXPECT_FALSE(std::filesystem::exists(dir / "account" / "Layout" / layouts->getLayoutByName(L"A")->getFileName()));
}

// Return in the name box confirms as "确定" does, refusals included.
TEST_F(MainFrameTest, ReturnConfirmsTheLayoutName) {
    open(kThreeSystem);
    Modal m{{typeNameReturn(L"S2"), typeNameReturn(L"A")}};
    runModal(m, [&] { frame->tabArea().addButton().onClicked(); });
    EXPECT_EQ(m.boxes, (std::vector<std::string>{"布局 S2 已经存在"}));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"leave", "created A"}));
    EXPECT_EQ(userTab(), "A");
}

// The name box refuses an empty name and a taken one, then cancelling creates
// nothing; "取消" in the leave question ends the command before the box.
TEST_F(MainFrameTest, NameBoxRefusalsAndCancelCreateNothing) {
    open(kThreeSystem);
    Modal m{{typeName(L""), typeName(L"S2"), cancelName()}};
    runModal(m, [&] { frame->onNewLayout(); });
    EXPECT_EQ(m.boxes, (std::vector<std::string>{"名称不能为空", "布局 S2 已经存在"}));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"leave"}));
    EXPECT_EQ(layouts->getLayoutCount(), 3u);

    owner.leave = false;
    Modal none;
    runModal(none, [&] { frame->onNewLayout(); });
    EXPECT_EQ(layouts->getLayoutCount(), 3u);
    EXPECT_TRUE(tabs().isCurItem(0));
}

// The user tab names the user layout used last; choosing another one in its
// list switches to it and the tab follows. The list always ends with
// "新建布局", which starts the new-layout command like the "+".
TEST_F(MainFrameTest, UserTabListSwitchesAndEndsWithNewLayout) {
    open(kUsersAB);
    ASSERT_EQ(tabCount(), 2);
    EXPECT_FALSE(addShown());
    EXPECT_EQ(userTab(), "A");
    EXPECT_TRUE(tabs().isCurItem(1));

    // A press on the arrow part of the user tab opens the list, not the tab.
    const RECT user = tabRect(1);
    press(wnd->getHWND(), {user.right - 3, 15});
    ASSERT_TRUE(tabs().isUserListOpen());
    EXPECT_TRUE(owner.calls.empty());
    auto& list = tabs().userList();
    EXPECT_EQ(list.getRowCount(), 3);  // A, B, 新建布局

    RECT row{};
    list.getRowRect(1, row);  // its top and bottom
    const int x = (list.getRect().left + list.getRect().right) / 2;
    press(tabs().userListWnd().getHWND(), {x, (row.top + row.bottom) / 2});
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"chosen B"}));
    EXPECT_EQ(userTab(), "B");
    EXPECT_TRUE(tabs().isCurItem(1));

    owner.leave = false;
    tabs().onListViewRowClicked(&list, list.getRowCount() - 1, POINT{});
    EXPECT_EQ(owner.calls.back(), "leave");

    // A press on the tab's text part switches to the layout the tab names.
    owner.calls.clear();
    press(wnd->getHWND(), {tabRect(0).left + 4, 15});
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"chosen S1"}));
}

// A tab is as wide as its name, but never wider than seven "中"; the user tab
// adds its arrow. 20 characters are cut.
TEST_F(MainFrameTest, LongNamesAreCutAtSevenCJKWidths) {
    open(R"({"Layouts":{"S1":{"FileName":"s1"},"一二三四五六七八九十一二三四五六七八九十":{"FileName":"s2"},)"
         R"("ABCDEFGHIJKLMNOPQRST中文":{"FileName":"1","i":2}},"LastLayout":"S1"})");
    VXFontRes* font = tabs().tabStyle()->font.getFont(96);
    const int32_t cjk7 = 7 * font->getCJKCharSize().cx;
    const int32_t arrow = static_cast<int32_t>(0.618f * 30);
    const int32_t s1 = font->getTextSize(L"S1", 2).cx + 8;
    // Which tab is which depends on the list order: find them by name.
    std::map<std::string, int32_t> widths;
    for (int i = 0; i < tabCount(); ++i) widths[nameOf(layouts->getShowLayoutByIndex(i))] = tabs().getItemWidth(i);
    EXPECT_EQ(widths["S1"], s1);
    EXPECT_LT(s1, cjk7);
    EXPECT_EQ(widths["一二三四五六七八九十一二三四五六七八九十"], cjk7 + 8);
    EXPECT_EQ(widths["ABCDEFGHIJKLMNOPQRST中文"], cjk7 + arrow + 8);
}

// The tab area shrinks with the band and goes when nothing is left for it.
TEST_F(MainFrameTest, TheTabAreaFitsTheBand) {
    open(kThreeSystem);
    const int32_t all = tabs().fitWidth(10000);
    // The menu bar stands between the tabs and the window buttons.
    const int32_t fixed = 288 + 3 * 33 + 4 + frame->menuBar().getSize(0, 0).cx;
    struct Case {
        int width;
        bool shown;
        bool allTabs;  // every tab fits beside the "+"
    } cases[] = {
        {1200, true, true},
        {fixed + all + 30, true, true},  // just room for both
        {fixed + all + 29, true, false},  // the "+" stays, the last tab goes
        {fixed, false, false},            // no room at all
    };
    for (const Case& c : cases) {
        frame->setRect({0, 0, c.width, 400});
        frame->onSize();
        EXPECT_EQ(!frame->tabArea().isHidden(), c.shown) << c.width;
        if (!c.shown) continue;
        EXPECT_TRUE(addShown()) << c.width;
        EXPECT_EQ(rectWidth(tabs().getRect()) == all, c.allTabs) << c.width;
        EXPECT_EQ(frame->tabArea().addButton().getRect().left, tabs().getRect().right) << c.width;
        EXPECT_LE(frame->tabArea().addButton().getRect().right, frame->menuBar().getRect().left) << c.width;
    }
}

// The window buttons go to the owner; the maximise button asks for the state the
// window is not in.
TEST_F(MainFrameTest, WindowButtonsAskTheOwner) {
    open(kThreeSystem);
    frame->closeButton().onClicked();
    frame->minButton().onClicked();
    frame->maxButton().onClicked();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"close", "min", "max"}));
    EXPECT_TRUE(frame->maxButton().isChecked());
    // Placed right to left at the right edge, 33 wide.
    EXPECT_EQ(frame->closeButton().getRect().right, 1000);
    EXPECT_EQ(frame->maxButton().getRect().right, frame->closeButton().getRect().left);
    EXPECT_EQ(frame->minButton().getRect().right, frame->maxButton().getRect().left);
}

// A press in the band below its sizing border starts the move loop, one on the
// border the size loop; a press below the band starts neither.
TEST_F(MainFrameTest, ThePressInTheBandMovesTheWindow) {
    open(kThreeSystem);
    const HWND h = wnd->getHWND();
    struct Case {
        POINT at;
        int loop;  // the hit code of the loop the press starts, 0 for none
    } cases[] = {
        {{150, 15}, static_cast<int>(HTCAPTION)},  // on the name
        {{900, 10}, static_cast<int>(HTCAPTION)},  // between the menu bar and the buttons
        {{150, 2}, static_cast<int>(HTTOP)},       // the top sizing border sizes
        {{3, 2}, static_cast<int>(HTTOPLEFT)},     // its left corner
        {{400, 200}, 0},                           // the docking area
    };
    for (const Case& c : cases) {
        hp->injectMotion(h, c.at);
        hp->injectButton(h, NativeButtonKind::Press, 1, c.at);
        hp->dispatchPending();
        EXPECT_EQ(UIPlatform::get().moveLoopWindow() == h, c.loop != 0) << c.at.x << "," << c.at.y;
        EXPECT_EQ(UIPlatform::get().moveLoopHit(), c.loop) << c.at.x << "," << c.at.y;
        hp->injectButton(h, NativeButtonKind::Release, 1, c.at);
        hp->dispatchPending();
        EXPECT_EQ(UIPlatform::get().moveLoopWindow(), nullptr);
    }
    EXPECT_NE(frame->getCursor({500, 2}), nullptr) << "the sizing border has its cursor";
    EXPECT_EQ(frame->getCursor({500, 15}), nullptr);
}

// The 4-unit sizing border stands above the band only while the window is not
// maximised: maximised, a press there moves the window, no sizing cursor shows
// and the window buttons reach the top edge; restored, the border is back.
TEST_F(MainFrameTest, TheSizingBorderOnlyWhenNotMaximised) {
    open(kThreeSystem);
    const HWND h = wnd->getHWND();
    const struct {
        int show;
        int hit;  // of a press 2 units below the top edge
        bool sizingCursor;
        int buttonTop;  // below the frame's top edge
    } cases[] = {
        {SW_SHOWMAXIMIZED, static_cast<int>(HTCAPTION), false, 0},
        {SW_SHOWNORMAL, static_cast<int>(HTTOP), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        hp->showWindow(h, c.show);
        hp->dispatchPending();
        ASSERT_EQ(hp->isZoomed(h), c.show == SW_SHOWMAXIMIZED);
        const RECT r = frame->getRect();
        const POINT at{r.left + 150, r.top + 2};
        hp->injectMotion(h, at);
        hp->injectButton(h, NativeButtonKind::Press, 1, at);
        hp->dispatchPending();
        EXPECT_EQ(UIPlatform::get().moveLoopHit(), c.hit);
        hp->injectButton(h, NativeButtonKind::Release, 1, at);
        hp->advanceClock(1000);
        hp->dispatchPending();
        EXPECT_EQ(frame->getCursor({r.left + 500, r.top + 2}) != nullptr, c.sizingCursor);
        EXPECT_EQ(frame->closeButton().getRect().top, r.top + c.buttonTop);
        EXPECT_EQ(frame->maxButton().isChecked(), c.show == SW_SHOWMAXIMIZED);
    }
}

// "ShowAccounts" comes back as it was stored; absent, the accounts are shown.
TEST_F(MainFrameTest, ShowAccountsIsKept) {
    for (const char* stored : {R"({"ShowAccounts":false})", "{}"}) {
        open(kThreeSystem, stored);
        JDocMut out;
        out.create();
        frame->saveLayout(out);
        JDoc back;
        back = out;
        ASSERT_TRUE(back["ShowAccounts"].isBool()) << stored;
        EXPECT_EQ(back["ShowAccounts"].toBool(), std::string(stored) == "{}") << stored;
        wnd->destroyWnd();
        wnd.reset();
    }
}

// Two panels in tabs, as the docking area stores them.
constexpr const char* kTwoPanels =
    R"({"h":"","Docks":[{"h":"","UIBase":{"i":7},"i":101},{"h":"","UIBase":{"i":7},"i":101}],"i":102})";

class Panel : public VXUIBase {
public:
    int getTypeID() const override { return 7; }
};

// The docking area shows the layout's panels; another layout replaces them (the
// old panels leave the view before they are released: the sanitizer watches),
// and resetting the views empties it.
TEST_F(MainFrameTest, TheDockFollowsTheLayoutAndEmptiesOnReset) {
    VXUIDock::setPanelFactory([](const JObj&, std::wstring&) -> VXUIBase* { return new __NewLife<Panel>(); });
    open(kThreeSystem, kTwoPanels);
    EXPECT_EQ(frame->dock().tree().kind(), kDockTabs);
    EXPECT_EQ(frame->dock().getRect(), (RECT{287, 80, 1000, 380})) << "below the funds header, right of the accounts";

    JDoc other(kTwoPanels, std::strlen(kTwoPanels));
    frame->loadLayout(JObj(other.root()));
    hp->dispatchPending();
    app->uiThread().processEvents();  // the old tab strips are released after the message
    EXPECT_EQ(frame->dock().tree().kind(), kDockTabs);

    frame->resetLayoutViews();
    hp->dispatchPending();
    app->uiThread().processEvents();
    EXPECT_EQ(frame->dock().tree().kind(), kDockEmpty);
    EXPECT_TRUE(frame->showAccounts());
    VXUIDock::setPanelFactory(nullptr);
}

// The frame's own parts: the status bar along the bottom, the accounts panel at
// the left between the band and the bar (its right edge shared with the
// content), the funds header over the docking area; hidden, the panel leaves
// its room to the content. The funds header's columns go with the layout.
TEST_F(MainFrameTest, AccountsMoneyAndStatusStandAtTheirPlaces) {
    open(kThreeSystem);
    EXPECT_EQ(frame->statusBar().getRect(), (RECT{0, 380, 1000, 400}));
    EXPECT_EQ(frame->accountsPanel().getRect(), (RECT{0, 30, 288, 380}));
    EXPECT_EQ(frame->moneyHeader().getRect(), (RECT{287, 30, 1000, 80}));
    EXPECT_EQ(frame->dock().getRect(), (RECT{287, 80, 1000, 380}));
    frame->setShowAccounts(false);
    frame->onSize();
    EXPECT_TRUE(frame->accountsPanel().isHidden());
    EXPECT_EQ(frame->moneyHeader().getRect(), (RECT{0, 30, 1000, 80}));
    EXPECT_EQ(frame->dock().getRect(), (RECT{0, 80, 1000, 380}));

    JDocMut out;
    out.create();
    frame->saveLayout(out);
    JDoc back;
    back = out;
    EXPECT_FALSE(back["ShowAccounts"].toBool());
    EXPECT_EQ(back["dlgMoney"]["i"].toInt(), 1001);
}

// The half buttons, pressed where they stand: the hide button on the accounts
// panel's right edge (over the panel's own views) hides the panel and leaves
// the show button at the frame's left edge; each press marks the layout
// modified. The single-account edition shows neither button nor the panel.
TEST_F(MainFrameTest, HalfButtonsHideAndShowTheAccountsAndMarkTheLayoutModified) {
    open(kThreeSystem);
    const HWND h = wnd->getHWND();
    EXPECT_FALSE(frame->hideAccountsButton().isHidden());
    EXPECT_TRUE(frame->showAccountsButton().isHidden());
    // 20 by 46, centred between the band and the status bar.
    EXPECT_EQ(frame->hideAccountsButton().getRect(), (RECT{268, 182, 288, 228}));
    press(h, {278, 205});
    EXPECT_TRUE(frame->accountsPanel().isHidden());
    EXPECT_FALSE(frame->showAccounts());
    EXPECT_EQ(frame->dock().getRect().left, 0);
    EXPECT_FALSE(frame->showAccountsButton().isHidden());
    EXPECT_EQ(frame->showAccountsButton().getRect(), (RECT{0, 177, 20, 223}));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"modified"});
    press(h, {10, 200});
    EXPECT_FALSE(frame->accountsPanel().isHidden());
    EXPECT_TRUE(frame->showAccountsButton().isHidden());
    EXPECT_EQ(frame->dock().getRect().left, 287);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"modified", "modified"}));
    wnd->destroyWnd();
    wnd.reset();

    Configs::getInstance().singleMode = true;
    open(kThreeSystem);
    Configs::getInstance().singleMode = false;
    EXPECT_TRUE(frame->accountsPanel().isHidden());
    EXPECT_TRUE(frame->showAccountsButton().isHidden());
    EXPECT_TRUE(frame->hideAccountsButton().isHidden());
}

}  // namespace
