/*
 * Checks how a tree of recording views handles hits, capture, focus, deferred layout, visibility
 * and ownership. The window tests call build() first, which shows the tree and empties the shared
 * log, then inject native input and drain the platform's queue. Views write events such as
 * edit:killfocus to that one log and keep mouse messages in lists of their own, so clearing either
 * before a step isolates that step. The last two tests link views without a window.
 */
#include <algorithm>

#include "UITestSupport.h"
#include "support/TestSupport.h"

using namespace vxtest;

namespace {

class ViewTreeTest : public UIFixture {
protected:
    // root 0,0-400,300 with a panel (100,100)-(300,250) holding two overlapping
    // children, and an edit elsewhere.
    void build() {
        wnd = std::make_unique<VXWnd>(L"w", 1u, &root);
        ASSERT_TRUE(wnd->create());
        // The frame takes 16 of the width and 48 of the height, so 416 by 348 outside leaves the
        // 400 by 300 client area.
        hp->moveWindow(wnd->getHWND(), 0, 0, 416, 348, true);
        // Rectangles are in client coordinates, not relative to the parent: under starts at
        // (110,110), 10 inside the panel's corner at (100,100).
        panel.setRect(rect(100, 100, 300, 250));
        under.setRect(rect(110, 110, 200, 200));
        over.setRect(rect(150, 150, 250, 240));
        edit.setRect(rect(10, 10, 90, 40));
        edit2.setRect(rect(10, 50, 90, 80));
        edit.focusable = edit2.focusable = true;
        ASSERT_TRUE(wnd->show(0));
        hp->dispatchPending();
        log.clear();
    }
    void click(POINT pt) {
        hp->injectButton(wnd->getHWND(), NativeButtonKind::Press, 1, pt);
        hp->injectButton(wnd->getHWND(), NativeButtonKind::Release, 1, pt);
        hp->dispatchPending();
    }
    void TearDown() override {
        // The window goes first, while the fixture and the views it was built on still exist.
        wnd.reset();
        UIFixture::TearDown();
    }
    bool logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    // Parents are declared before the children that link to them, and a later sibling lies on top,
    // so over covers under where they overlap.
    RecView root{&log, "root"};
    RecView panel{&log, "panel", &root};
    RecView under{&log, "under", &panel};
    RecView over{&log, "over", &panel};
    RecView edit{&log, "edit", &root};
    RecView edit2{&log, "edit2", &root};
    std::unique_ptr<VXWnd> wnd;
};

TEST_F(ViewTreeTest, ClickGoesToTheDeepestTopmostViewUnderThePoint) {
    build();
    struct Case {
        POINT pt;
        RecView* target;
    };
    const std::vector<Case> cases = {
        {{160, 160}, &over},   // both children: the one added last is on top
        {{120, 120}, &under},  // only the first child
        {{280, 120}, &panel},  // inside the panel, outside its children
        {{350, 280}, &root},
    };
    for (const auto& c : cases) {
        for (RecView* v : {&root, &panel, &under, &over}) v->mouse.clear();
        click(c.pt);
        for (RecView* v : {&root, &panel, &under, &over}) {
            std::vector<uint32_t> expected;
            if (v == c.target) expected = {WndMsg::LButtonDown, WndMsg::LButtonUp};
            EXPECT_EQ(v->clicks(), expected) << c.pt.x << "," << c.pt.y;
        }
    }
    // A child that refuses the hit lets the point reach its parent.
    over.hit = false;
    panel.mouse.clear();
    click({160, 160});
    // (160,160) also lies in under, so the refused point falls to that sibling. under has recorded
    // no click since its list was last cleared, so 2 is this press and release alone.
    EXPECT_EQ(under.clicks().size(), 2u);
    over.hit = true;
}

TEST_F(ViewTreeTest, PressCapturesUntilReleaseWhereverTheMouseGoes) {
    build();
    HWND h = wnd->getHWND();
    hp->injectButton(h, NativeButtonKind::Press, 1, {20, 20});  // on edit
    hp->injectMotion(h, {350, 280});                            // over the root
    hp->injectButton(h, NativeButtonKind::Release, 1, {350, 280});
    hp->dispatchPending();
    std::vector<uint32_t> codes;
    for (auto& m : edit.mouse)
        if (m.code != WndMsg::MouseEnter && m.code != WndMsg::MouseLeave) codes.push_back(m.code);
    // The press brings a move with it, the second move still reaches edit though it lies over the
    // root, and capture ends before the release is delivered.
    std::vector<uint32_t> expected = {WndMsg::MouseMove, WndMsg::LButtonDown, WndMsg::MouseMove,
                                      WndMsg::CaptureChanged, WndMsg::LButtonUp};
    EXPECT_EQ(codes, expected);
    EXPECT_TRUE(root.clicks().empty());
    EXPECT_EQ(wnd->getCaptureView(), nullptr);
}

TEST_F(ViewTreeTest, FocusFollowsPressesAsSpecified) {
    build();
    click({20, 20});
    EXPECT_TRUE(edit.isFocus());
    EXPECT_TRUE(edit.hasFocus());
    ASSERT_FALSE(edit.mouse.empty());
    auto down = std::find_if(edit.mouse.begin(), edit.mouse.end(),
                             [](auto& m) { return m.code == WndMsg::LButtonDown; });
    EXPECT_EQ(down->value, 1);  // the click gave it the focus

    log.clear();
    click({30, 30});  // inside the focused edit: kept
    EXPECT_TRUE(edit.isFocus());
    EXPECT_FALSE(logged("edit:killfocus"));

    click({20, 60});  // another focusable view takes it
    EXPECT_TRUE(edit2.isFocus());
    EXPECT_TRUE(logged("edit:killfocus"));
    EXPECT_TRUE(logged("edit2:setfocus"));

    click({350, 280});  // a plain view elsewhere removes it
    EXPECT_EQ(wnd->getFocusView(), nullptr);
    EXPECT_TRUE(logged("edit2:killfocus"));

    EXPECT_TRUE(edit.setFocus());
    EXPECT_FALSE(edit.setFocus());  // already focused
    log.clear();
    edit.disable();
    EXPECT_EQ(wnd->getFocusView(), nullptr);
    EXPECT_TRUE(logged("edit:killfocus"));
    edit.enable();
    EXPECT_EQ(wnd->getFocusView(), nullptr);
}

TEST_F(ViewTreeTest, ResizeAndVisibility) {
    build();
    panel.setRect(rect(100, 100, 300, 250));  // unchanged: nothing
    EXPECT_TRUE(log.empty());

    panel.hide();
    log.clear();
    // A hidden view puts its layout off: nothing is logged until show().
    panel.setRect(rect(100, 100, 320, 260));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(panel.isLayoutPending());
    panel.show();
    // show() settles the pending layout first and announces visibility after it, parents before
    // children. The children get a size event though their own rectangles did not change.
    std::vector<std::string> expected = {"panel:rect", "panel:size", "under:size", "over:size",
                                         "panel:shown", "under:shown", "over:shown"};
    EXPECT_EQ(log, expected);

    // Hiding inside a hidden parent changes only the flag; the focus stays.
    edit.setFocus();
    panel.hide();
    log.clear();
    under.hide();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(under.isHidden());
    EXPECT_TRUE(edit.isFocus());
    panel.show();
    // under keeps the hidden flag set while its parent was hidden, so showing the panel does not
    // bring it back.
    EXPECT_FALSE(under.isVisible());

    // Hiding the view that holds the focus drops it without telling the view.
    log.clear();
    edit.hide();
    EXPECT_EQ(wnd->getFocusView(), nullptr);
    EXPECT_FALSE(logged("edit:killfocus"));
}

TEST_F(ViewTreeTest, TreeOperations) {
    RecView a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d");
    a.addChild(&b);
    a.addChild(&c);
    c.addChild(&d);
    EXPECT_EQ(a.firstChild(), &b);
    EXPECT_EQ(a.lastChild(), &c);
    b.addChild(&d);  // re-parenting moves it
    EXPECT_EQ(c.firstChild(), nullptr);
    EXPECT_EQ(d.getParent(), &b);
    // Dissolving b puts its children in its place.
    a.upChildren(&b);
    EXPECT_EQ(a.firstChild(), &d);
    EXPECT_EQ(d.nextSibling(), &c);
    EXPECT_EQ(b.getParent(), nullptr);
    AssertCounter asserts;
    a.addChild(&a);
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(ViewTreeTest, DestroyingAParentReleasesHeapChildrenOnly) {
    // Static because a local struct cannot use the function's automatic variables; the reset below
    // lets a repeated run in one process count from zero.
    static int deleted = 0;
    struct Counted : RecView {
        using RecView::RecView;
        ~Counted() override { ++deleted; }
    };
    deleted = 0;
    RecView member(&log, "member");
    {
        RecView parent(&log, "parent");
        // No pointer is kept, as the parent passed here deletes the heap child. The automatic
        // member must only be unlinked, since deleting it would be undefined.
        new __NewLife<Counted>(&log, "heap", &parent);
        parent.addChild(&member);
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(member.getParent(), nullptr);  // left to its owner, unlinked
}

}  // namespace
