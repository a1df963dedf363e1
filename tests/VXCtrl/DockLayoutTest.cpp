// The dock tree's promises: its layout JSON, what survives bad layouts, and how the tree
// changes when docks are added and removed.
#include <cstring>
#include <string>

#include "DockLayoutText.h"
#include "UITestSupport.h"
#include "VXCtrl/WinDock/VXDockLayout.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "support/TestSupport.h"

namespace {

// A panel of the tests' own small set: it saves its name beside its type id.
class NamedPanel : public VXUIBase {
public:
    explicit NamedPanel(std::string name) : name(std::move(name)) {}
    int getTypeID() const override { return 7; }
    void saveLayout(JObjMut& obj) override {
        obj.addStr("n", name);
        VXUIBase::saveLayout(obj);
    }
    std::string name;
};

// "n": "none" makes no panel; a "t" gives the panel a title of its own.
VXUIBase* makePanel(const JObj& layout, std::wstring& title) {
    std::string name = layout.getStr("n");
    if (name == "none") return nullptr;
    JValue t = layout.get("t");
    if (t.isStr()) title = t.toStrW();
    return new __NewLife<NamedPanel>(name);
}

class DockLayoutTest : public vxtest::UIFixture {
protected:
    VXDockLayout::Ptr load(const char* text) { return vxtest::loadLayoutText(text, makePanel); }
    static std::string save(const VXDockLayout& dock) { return vxtest::saveLayoutText(dock); }
    static VXDockLayout::Ptr panelDock(const char* name) {
        return std::make_unique<VXDockLayout>(std::wstring(name, name + std::strlen(name)),
                                              new __NewLife<NamedPanel>(name));
    }
};

// Tabs in splits in splits: the tree the main window saves.
constexpr const char* kNested =
    R"({"h":"main","Docks":[)"
    R"({"h":"left","Docks":[{"h":"Quotes","UIBase":{"n":"q","i":7},"i":101}],"i":102},)"
    R"({"h":"right","Docks":[)"
    R"({"h":"a","Docks":[{"h":"Orders","UIBase":{"n":"o","i":7},"i":101},)"
    R"({"h":"Trades","UIBase":{"n":"t","i":7},"i":101}],"i":102},)"
    R"({"h":"b","Docks":[{"h":"Pos","UIBase":{"n":"p","i":7},"i":101}],"i":102}],"Rate1":0.25,"i":104}],)"
    R"("Rate1":0.375,"i":103})";

TEST_F(DockLayoutTest, NestedLayoutReloadsByteForByte) {
    vxtest::AssertCounter asserts;
    VXDockLayout::Ptr dock = load(kNested);
    EXPECT_EQ(save(*dock), kNested);
    EXPECT_EQ(save(*load(save(*dock).c_str())), kNested);
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(dock->kind(), kDockHorz);
    EXPECT_EQ(dock->dock(1)->kind(), kDockVert);
    EXPECT_EQ(dock->dock(1)->dock(0)->count(), 2);
}

TEST_F(DockLayoutTest, SplitRatioWithoutRate1ComesFromSavedSizes) {
    struct Case {
        const char* text;
        float ratio;
    } cases[] = {
        {R"({"Size.w":1200,"Docks":[{"Size.w":300,"i":100},{"i":100}],"i":103})", 0.25f},
        {R"({"Size.h":800,"Size.w":10,"Docks":[{"Size.h":600,"Size.w":5,"i":100},{"i":100}],"i":104})", 0.75f},
        // A zero saved width would divide by zero.
        {R"({"Size.w":0,"Docks":[{"Size.w":300,"i":100},{"i":100}],"i":103})", 0.5f},
        {R"({"Docks":[{"i":100},{"i":100}],"i":103})", 0.5f},
        // Negative or inconsistent sizes from a damaged file.
        {R"({"Size.w":-100,"Docks":[{"Size.w":-30,"i":100},{"i":100}],"i":103})", 0.5f},
        {R"({"Size.w":100,"Docks":[{"Size.w":3000000,"i":100},{"i":100}],"i":103})", 0.5f},
        {R"({"Size.w":1200,"Docks":[{"Size.w":300,"i":100},{"i":100}],"Rate1":0.5,"i":103})", 0.5f},
    };
    for (const Case& c : cases) {
        VXDockLayout::Ptr dock = load(c.text);
        EXPECT_FLOAT_EQ(dock->ratio(), c.ratio) << c.text;
    }
}

TEST_F(DockLayoutTest, PanelTitleComesFromTheFactoryElseFromH) {
    VXDockLayout::Ptr own = load(R"({"h":"saved","UIBase":{"n":"q","t":"Mine","i":7},"i":101})");
    EXPECT_EQ(own->title(), L"Mine");
    VXDockLayout::Ptr saved = load(R"({"h":"saved","UIBase":{"n":"q","i":7},"i":101})");
    EXPECT_EQ(saved->title(), L"saved");
    ASSERT_NE(saved->panel(), nullptr);
}

// Damaged layouts: one record or more, and the dock loads what it can.
TEST_F(DockLayoutTest, BadLayoutsLoadWhatTheyCan) {
    struct Case {
        const char* text;
        VXDockKind kind;
        int count;
    } cases[] = {
        {R"({"h":"x"})", kDockEmpty, 0},                       // missing "i"
        {R"({"h":"x","i":999})", kDockEmpty, 0},               // unknown "i"
        {R"({"h":"x","i":"101"})", kDockEmpty, 0},             // "i" not a number
        {R"({"h":"x","i":101.0})", kDockEmpty, 0},             // a real is not an id
        {R"({"h":"x","UIBase":{"n":"none","i":7},"i":101})", kDockEmpty, 0},  // factory: no panel
        {R"({"h":"x","i":101})", kDockEmpty, 0},               // no "UIBase"
        {R"({"h":"x","Docks":{},"i":102})", kDockEmpty, 0},    // tabs not an array
        {R"({"Docks":[{"i":100}],"i":103})", kDockHorz, 2},    // one half: the other loads empty
        {R"({"Docks":[{"i":100},{"i":100},{"i":100}],"i":104})", kDockVert, 2},
        {R"({"Docks":5,"i":103})", kDockHorz, 2},
        {R"({"Docks":[{"i":100},{"i":100}],"Rate1":7.5,"i":103})", kDockHorz, 2},
        {R"([1,2])", kDockEmpty, 0},
    };
    for (const Case& c : cases) {
        vxtest::AssertCounter asserts;
        VXDockLayout::Ptr dock = load(c.text);
        EXPECT_GE(asserts.delta(), 1u) << c.text;
        EXPECT_EQ(dock->kind(), c.kind) << c.text;
        EXPECT_EQ(dock->count(), c.count) << c.text;
        if (dock->kind() == kDockHorz) EXPECT_FLOAT_EQ(dock->ratio(), 0.5f);
    }
}

// A crafted file nesting docks without end must not exhaust the stack.
TEST_F(DockLayoutTest, DeepNestingIsCutOff) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += R"({"Docks":[)";
    text += R"({"i":100})";
    for (int i = 0; i < 200; ++i) text += R"(],"i":102})";
    JDoc doc(text.c_str(), text.size());
    ASSERT_TRUE(doc.isValid());
    vxtest::AssertCounter asserts;
    VXDockLayout::Ptr dock = VXDockLayout::load(JObj(doc.root()), makePanel);
    EXPECT_GE(asserts.delta(), 1u);
}

TEST_F(DockLayoutTest, AddingBesideASinglePanelMakesTwoTabDocks) {
    VXDockLayout::Ptr dock = panelDock("q");
    ASSERT_EQ(dock->kind(), kDockPanel);
    dock->addBesideDock(panelDock("o"), kDockHorz, false);
    ASSERT_EQ(dock->kind(), kDockHorz);
    for (int half = 0; half < 2; ++half) {
        EXPECT_EQ(dock->dock(half)->kind(), kDockTabs) << half;
        EXPECT_EQ(dock->dock(half)->count(), 1) << half;
        EXPECT_EQ(dock->dock(half)->dock(0)->kind(), kDockPanel) << half;
    }
    EXPECT_EQ(dock->dock(0)->dock(0)->title(), L"q");
    EXPECT_EQ(dock->dock(1)->dock(0)->title(), L"o");
    // Added before: the new dock takes the left half.
    VXDockLayout::Ptr before = panelDock("q");
    before->addBesideDock(panelDock("o"), kDockVert, true);
    EXPECT_EQ(before->dock(0)->dock(0)->title(), L"o");
}

TEST_F(DockLayoutTest, RemovingHalfASplitKeepsTheOtherKindAndTitle) {
    VXDockLayout::Ptr dock = load(kNested);
    VXDockLayout* right = dock->dock(1);
    VXDockLayout::Removed removed = dock->removeDock(dock->dock(0));
    ASSERT_NE(removed.dock, nullptr);
    EXPECT_NE(right, nullptr);
    EXPECT_EQ(dock->kind(), kDockVert);
    EXPECT_EQ(dock->title(), L"right");
    EXPECT_FLOAT_EQ(dock->ratio(), 0.25f);
    EXPECT_EQ(dock->dock(0)->parent(), dock.get());
}

TEST_F(DockLayoutTest, EmptiedTabDockLeavesItsSplit) {
    VXDockLayout::Ptr dock = load(kNested);
    VXDockLayout* left = dock->dock(0);
    VXDockLayout::Removed removed = left->removeDock(left->dock(0));
    ASSERT_NE(removed.dock, nullptr);
    EXPECT_FALSE(removed.closeWindow);
    ASSERT_EQ(removed.released.size(), 1u);  // the emptied tab dock, released by the caller
    EXPECT_EQ(dock->kind(), kDockVert);
    EXPECT_EQ(dock->title(), L"right");
}

TEST_F(DockLayoutTest, LastTabOfAFloatingWindowClosesIt) {
    VXDockLayout::Ptr root = load(R"({"h":"w","Docks":[{"h":"Q","UIBase":{"n":"q","i":7},"i":101}],"i":102})");
    root->setWindowRoot(true);
    VXDockLayout::Removed removed = root->removeDock(root->dock(0));
    EXPECT_TRUE(removed.closeWindow);
}

TEST_F(DockLayoutTest, LastTabOfTheMainAreaLeavesItEmpty) {
    VXDockLayout::Ptr root = load(R"({"h":"w","Docks":[{"h":"Q","UIBase":{"n":"q","i":7},"i":101}],"i":102})");
    VXDockLayout::Removed removed = root->removeDock(root->dock(0));
    EXPECT_FALSE(removed.closeWindow);
    EXPECT_EQ(root->kind(), kDockEmpty);
    EXPECT_EQ(save(*root), R"({"h":"w","i":100})");
}

TEST_F(DockLayoutTest, RemovingATabKeepsTheCurrentTab) {
    VXDockLayout::Ptr tabs = std::make_unique<VXDockLayout>();
    for (const char* n : {"a", "b", "c"}) tabs->addTabDock(panelDock(n));
    EXPECT_EQ(tabs->currentTab(), 0);
    VXDockLayout::Removed removed = tabs->removeDock(tabs->dock(0));
    EXPECT_EQ(tabs->currentTab(), 0);
    EXPECT_EQ(tabs->dock(0)->title(), L"b");
    vxtest::AssertCounter asserts;
    VXDockLayout stranger;
    EXPECT_EQ(tabs->removeDock(&stranger).dock, nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(DockLayoutTest, SplitDragRespectsMinimums) {
    struct Case {
        int32_t extent, bar, min0, min1, x, want;
    } cases[] = {
        {300, 3, 20, 20, 150, 150},
        {300, 3, 20, 20, 5, 20},     // first half held at its minimum
        {300, 3, 20, 20, 290, 277},  // second half held at its minimum
        {300, 3, 20, 20, 277, 277},
        {300, 3, 20, 20, 278, 277},
        {30, 3, 20, 20, 25, 17},     // too small for both: the second minimum shrinks to 10
        {10, 3, 20, 20, 5, 10},      // smaller than the first minimum: the whole extent
    };
    for (const Case& c : cases)
        EXPECT_EQ(VXDockLayout::dragSplit(c.extent, c.bar, c.min0, c.min1, c.x), c.want)
            << c.extent << " " << c.x;
    auto [a, b] = VXDockLayout::splitRects(RECT{10, 0, 313, 100}, 3, 0.5f, true);
    EXPECT_EQ(a.right, 160);
    EXPECT_EQ(b.left, 163);
    EXPECT_EQ(b.right, 313);
}

}  // namespace
