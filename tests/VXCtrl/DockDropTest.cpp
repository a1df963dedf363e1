// Drop targets over a dock tree: rings per level, which dock each ring stands for, the
// centre button's rules and where a drop lands.
#include <cstring>

#include "DockLayoutText.h"
#include "UITestSupport.h"
#include "VXCtrl/WinDock/DockDropTargets.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

using namespace vxdock;

// Checks the drop-target geometry and the tree change it leads to, with no dock window shown. A
// test loads a dock tree from JSON, takes a target dock with its ancestor chain, sizes the cross
// of rings from the chain's length, and turns a point into a hit with hitTest. markedDock then
// maps that hit to the dock that drop splits. The ring count passed to centerWndRect, hitTest and
// markedDock must agree, or a bar would stand for the wrong level.
class Panel : public VXUIBase {
public:
    int getTypeID() const override { return 7; }
};

// Leaves the title argument alone, so a loaded panel dock keeps the "h" from its layout.
VXUIBase* makePanel(const JObj&, std::wstring&) { return new __NewLife<Panel>(); }

class DockDropTest : public vxtest::UIFixture {
protected:
    VXDockLayout::Ptr load(const char* text) { return vxtest::loadLayoutText(text, makePanel); }
    static std::string save(const VXDockLayout& dock) { return vxtest::saveLayoutText(dock); }
};

constexpr const char* kNested = vxtest::kNestedSplitsLayout;

// The target sits two splits deep, so its chain holds the inner and the outer split, and the
// target itself adds the third ring.
TEST_F(DockDropTest, OutermostLeftBarLandsLeftOfTheOuterSplit) {
    VXDockLayout::Ptr root = load(kNested);
    VXDockLayout* target = root->dock(1)->dock(1);
    std::vector<VXDockLayout*> chain = ancestorChain(*target);
    ASSERT_EQ(chain.size(), 2u);
    int rings = static_cast<int>(chain.size()) + 1;
    EXPECT_EQ(rings, 3);

    // Three rings make the window 28 + 2 * 3 * 36 = 244 wide; centred on x = 500 it spans 378 to
    // 622.
    RECT wnd = centerWndRect(RECT{0, 0, 1000, 800}, rings, 1.0);
    EXPECT_EQ(wnd.right - wnd.left, 28 + 2 * 3 * 36);
    EXPECT_EQ((wnd.left + wnd.right) / 2, 500);
    // Five units inside the left edge is x = 383, within the outermost bar, which is level 0.
    DropHit hit = hitTest(wnd, rings, 1.0, false, POINT{wnd.left + 5, 400});
    EXPECT_EQ(hit, (DropHit{kDropLeft, 0}));
    VXDockLayout* marked = markedDock(target, chain, hit, rings);
    EXPECT_EQ(marked, root.get());

    VXDockLayout::Ptr dragged = std::make_unique<VXDockLayout>(L"dragged", new __NewLife<Panel>());
    // A successful drop takes ownership, which leaves the caller's pointer null. The root object
    // stays the root: its former split moves down into the second half, title included, and the
    // single panel arrives wrapped in a tab dock.
    ASSERT_TRUE(drop(*marked, dragged, hit.kind));
    EXPECT_EQ(dragged, nullptr);
    ASSERT_EQ(root->kind(), kDockHorz);
    EXPECT_EQ(root->dock(0)->kind(), kDockTabs);
    EXPECT_EQ(root->dock(0)->dock(0)->title(), L"dragged");
    EXPECT_EQ(root->dock(1)->title(), L"outer");
    EXPECT_EQ(root->dock(1)->kind(), kDockHorz);
    // Saved and reloaded, the same tree.
    EXPECT_EQ(save(*load(save(*root).c_str())), save(*root));
}

// Bars are 36 apart, so x = 383, 419 and 455 fall on levels 0, 1 and 2: the root, the inner split
// and the target. The centre hit also carries level 0 yet marks the target, so the level counts
// only for side bars.
TEST_F(DockDropTest, RingsStandForTheirLevels) {
    VXDockLayout::Ptr root = load(kNested);
    VXDockLayout* target = root->dock(1)->dock(1);
    std::vector<VXDockLayout*> chain = ancestorChain(*target);
    RECT wnd = centerWndRect(RECT{0, 0, 1000, 800}, 3, 1.0);
    int32_t mid = 400;
    struct Case {
        POINT pt;
        DropHit hit;
        VXDockLayout* marked;
    } cases[] = {
        {{wnd.left + 5, mid}, {kDropLeft, 0}, root.get()},
        {{wnd.left + 36 + 5, mid}, {kDropLeft, 1}, root->dock(1)},
        {{wnd.left + 72 + 5, mid}, {kDropLeft, 2}, target},
        {{wnd.right - 5, mid}, {kDropRight, 0}, root.get()},
        {{500, wnd.top + 5}, {kDropTop, 0}, root.get()},
        {{500, wnd.bottom - 5}, {kDropBottom, 0}, root.get()},
        {{500, 400}, {kDropCenter, 0}, target},  // the centre button, when it exists
        {{wnd.left - 1, mid}, {}, nullptr},      // outside the window
        {{wnd.left + 5, wnd.top + 5}, {}, nullptr},  // a corner between bars
    };
    for (const Case& c : cases) {
        DropHit hit = hitTest(wnd, 3, 1.0, true, c.pt);
        EXPECT_EQ(hit, c.hit) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(markedDock(target, chain, hit, 3), c.marked) << c.pt.x << "," << c.pt.y;
    }
    // The same middle point hits nothing once the centre button is switched off.
    EXPECT_EQ(hitTest(wnd, 3, 1.0, false, POINT{500, 400}), DropHit{});
}

TEST_F(DockDropTest, CentreButtonOnlyForOnePanelOntoPanelOrTabs) {
    struct Case {
        VXDockKind dragged, target;
        bool centre;
    } cases[] = {
        {kDockPanel, kDockPanel, true}, {kDockPanel, kDockTabs, true},  {kDockPanel, kDockHorz, false},
        {kDockPanel, kDockEmpty, false}, {kDockTabs, kDockPanel, false}, {kDockHorz, kDockTabs, false},
        {kDockVert, kDockPanel, false},
    };
    for (const Case& c : cases) EXPECT_EQ(hasCenterButton(c.dragged, c.target), c.centre) << c.dragged << c.target;
}

// A refused drop must leave both sides whole: the caller still owns the dragged dock, and the tree
// saves to the same text as before.
TEST_F(DockDropTest, DropOntoNothingKeepsTheWindowsDock) {
    VXDockLayout::Ptr root = load(kNested);
    std::string before = save(*root);
    VXDockLayout::Ptr dragged = std::make_unique<VXDockLayout>(L"d", new __NewLife<Panel>());
    EXPECT_FALSE(drop(*root, dragged, kDropNone));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(save(*root), before);
    EXPECT_EQ(markedDock(root.get(), {}, DropHit{}, 1), nullptr);
}

// The rect is 200 by 200, so the halves meet at x = 200 and y = 150, while a centre drop covers it
// all.
TEST_F(DockDropTest, PreviewCoversTheHalfTheDropFills) {
    RECT d{100, 50, 300, 250};
    struct Case {
        DropKind kind;
        RECT want;
    } cases[] = {
        {kDropLeft, {100, 50, 200, 250}},  {kDropRight, {200, 50, 300, 250}},
        {kDropTop, {100, 50, 300, 150}},   {kDropBottom, {100, 150, 300, 250}},
        {kDropCenter, {100, 50, 300, 250}},
    };
    for (const Case& c : cases) {
        RECT r = previewRect(d, c.kind);
        EXPECT_TRUE(r.left == c.want.left && r.top == c.want.top && r.right == c.want.right &&
                    r.bottom == c.want.bottom)
            << c.kind;
    }
}

TEST(DockRestoreTest, MinimisedWinsOverMaximised) {
    EXPECT_EQ(restoreState(true, true), RestoreState::Minimized);
    EXPECT_EQ(restoreState(true, false), RestoreState::Minimized);
    EXPECT_EQ(restoreState(false, true), RestoreState::Maximized);
    EXPECT_EQ(restoreState(false, false), RestoreState::Normal);
}

}  // namespace
