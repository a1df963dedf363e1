// The panel factory's table: which layout objects make a panel (and restore it), the
// stand-in the program registers until real panels land, a creator registered twice,
// and a docking area whose layout names a panel nobody registered; then every panel
// kind with test creators standing in for the panel libraries: type ids and titles,
// the report panels' nested grid layouts, and a dock tree saved back byte for byte.

#include "VXCtrl/WinDock/UIBaseFactory.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Frame/FramePanels.h"
#include "Halvane/Frame/Report/ReportLayout.h"
#include "VXCtrl/WinDock/VXNotePanel.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace factorytest {
namespace {

class PanelFactory : public vxtest::UIFixture {
protected:
    PanelFactory() {
        installUIBaseFactory();
        installEditionPanelTitles();
    }
    void TearDown() override {
        VXUIDock::setPanelFactory(nullptr);
        clearUIBases();
        UIFixture::TearDown();
    }

    // The panel and title made from a layout text; the panel is released at once.
    static std::pair<std::wstring, std::wstring> make(const char* text) {
        JDoc doc(text, std::strlen(text));
        std::wstring title = L"unchanged";
        VXUIBase* panel = createUIBaseFromLayout(JObj(doc.root()), title);
        if (!panel) return {L"none", title};
        auto* note = dynamic_cast<VXNotePanel*>(panel);
        std::wstring name = note ? note->getName() : L"?";
        panel->releaseLife();
        return {name, title};
    }
};

TEST_F(PanelFactory, OnlyAnIntegerIdOfTheTableMakesAPanel) {
    const struct {
        const char* layout;
        const wchar_t* name;  // the restored panel's name, or "none"
        const wchar_t* title;
    } cases[] = {
        {R"({"i":7,"n":"行情"})", L"行情", L"行情"},
        {R"({"n":"先","i":7})", L"先", L"先"},
        {R"({"i":7})", L"", L""},
        {R"({"i":7.0,"n":"x"})", L"none", L"unchanged"},
        {R"({"i":"7","n":"x"})", L"none", L"unchanged"},
        {R"({"n":"x"})", L"none", L"unchanged"},
        {R"([{"i":7}])", L"none", L"unchanged"},
        {R"({"i":2001})", L"none", L"unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const auto [name, title] = make(c.layout);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(title, c.title);
    }
}

TEST_F(PanelFactory, ByIdThePanelKeepsItsDefaults) {
    std::wstring title = L"unchanged";
    VXUIBase* panel = createUIBase(VXNotePanel::kTypeID, title);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTypeID(), VXNotePanel::kTypeID);
    EXPECT_EQ(title, L"");
    panel->releaseLife();
    EXPECT_EQ(createUIBase(2000, title), nullptr);
}

TEST_F(PanelFactory, ASecondCreatorForAnIdIsRefusedWithARecord) {
    static int made = 0;
    const UIBaseCreator other[] = {{VXNotePanel::kTypeID, nullptr, []() -> VXUIBase* {
                                        ++made;
                                        return nullptr;
                                    }}};
    vxtest::LogCapture log;
    registerUIBases(other);
    EXPECT_EQ(log.count("registered twice"), 1u);
    std::wstring title;
    VXUIBase* panel = createUIBase(VXNotePanel::kTypeID, title);
    EXPECT_EQ(made, 0);
    ASSERT_NE(panel, nullptr);
    panel->releaseLife();
}

// A saved layout naming a panel kind that is not registered: that dock stays empty
// with one record, the others load.
TEST_F(PanelFactory, UnregisteredPanelLeavesItsDockEmptyWithOneRecord) {
    constexpr const char* kLayout =
        R"({"h":"","Docks":[{"h":"","UIBase":{"n":"行情","i":7},"i":101},)"
        R"({"h":"","UIBase":{"i":2099},"i":101}],"i":102})";
    JDoc doc(kLayout, std::strlen(kLayout));
    auto* dock = new __NewLife<VXUIDock>();
    VXWnd wnd(L"docks", dock);
    vxtest::LogCapture log;
    dock->loadLayout(JObj(doc.root()));
    EXPECT_EQ(log.count("assert"), 1u) << log.text();
    ASSERT_EQ(dock->tree().kind(), 102);
    ASSERT_EQ(dock->tree().count(), 2);
    EXPECT_NE(dock->tree().dock(0)->panel(), nullptr);
    EXPECT_EQ(dock->tree().dock(1)->panel(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Every panel kind, with test creators in place of the panel libraries.

// A panel of any kind: its type id and how often its layout was loaded.
class KindPanel : public VXUIBase {
public:
    explicit KindPanel(int32_t id) : m_id(id) {}
    int getTypeID() const override { return m_id; }
    void loadLayout(const JObj& obj) override {
        VXUIBase::loadLayout(obj);
        ++loads;
    }
    int loads = 0;

private:
    int32_t m_id;
};

// Stands in for a report grid: its column state is one text, "c".
class ColumnGrid : public VXUIBase {
public:
    ColumnGrid(VXUIBase* parent, std::string columns, std::vector<std::string>* calls)
        : VXUIBase(parent), columns(std::move(columns)), m_calls(calls) {}
    void loadLayout(const JObj& obj) override {
        m_calls->push_back(columns + (obj.isValid() ? "" : " (none)"));
        if (JValue c = obj.isValid() ? obj.get("c") : JValue(); c.isStr()) columns = c.toStr();
    }
    void saveLayout(JObjMut& obj) override { obj.addStr("c", columns); }
    std::string columns;

private:
    std::vector<std::string>* m_calls;
};

// The spread-position panel's layout: summary and detail grid under their keys.
class SpreadPositionsPanel : public VXUIBase {
public:
    static constexpr int32_t kTypeID = 2012;
    int getTypeID() const override { return kTypeID; }
    void loadLayout(const JObj& obj) override {
        VXUIBase::loadLayout(obj);
        loadReportMembers(obj, members());
    }
    void saveLayout(JObjMut& obj) override {
        saveReportMembers(obj, members());
        VXUIBase::saveLayout(obj);
    }
    std::vector<std::string> calls;  // the grids' loads, in order
    ColumnGrid summary{this, "summary-default", &calls};
    ColumnGrid detail{this, "detail-default", &calls};

private:
    std::array<ReportLayoutMember, 2> members() {
        return {{{ReportLayoutKeys::kSpreadSummary, &summary}, {ReportLayoutKeys::kSpreadDetail, &detail}}};
    }
};

template <int32_t Id>
VXUIBase* makeKindPanel() {
    return new __NewLife<KindPanel>(Id);
}

template <int32_t... Offsets>
constexpr auto kindCreators(std::integer_sequence<int32_t, Offsets...>) {
    return std::array<UIBaseCreator, sizeof...(Offsets) + 2>{
        UIBaseCreator{2001 + Offsets, nullptr, &makeKindPanel<2001 + Offsets>}...,
        UIBaseCreator{3001, nullptr, &makeKindPanel<3001>}, UIBaseCreator{3002, nullptr, &makeKindPanel<3002>}};
}

class PanelKinds : public PanelFactory {
protected:
    PanelKinds() {
        Configs::getInstance().softType = 0;
        // Every kind but the spread positions, which has a panel of its own.
        constexpr auto all = kindCreators(std::make_integer_sequence<int32_t, 21>());
        std::vector<UIBaseCreator> creators(all.begin(), all.end());
        std::erase_if(creators, [](const UIBaseCreator& c) { return c.id == SpreadPositionsPanel::kTypeID; });
        creators.push_back({SpreadPositionsPanel::kTypeID, nullptr,
                            []() -> VXUIBase* { return new __NewLife<SpreadPositionsPanel>(); }});
        registerUIBases(creators);
    }
    void TearDown() override {
        Configs::getInstance().softType = 0;
        PanelFactory::TearDown();
    }

    // Made from the layout text; the caller releases it.
    static VXUIBase* fromLayout(const std::string& text, std::wstring& title) {
        JDoc doc(text.c_str(), text.size());
        return createUIBaseFromLayout(JObj(doc.root()), title);
    }
    static std::string saved(VXUIBase* panel) {
        JDocMut out;
        out.create();
        panel->saveLayout(out);
        return JsonText(out).text();
    }
};

TEST_F(PanelKinds, EveryKindGivesItsClassAndTitle) {
    const struct {
        int32_t id;
        const wchar_t* title;
    } kinds[] = {
        {2001, L"行情"},     {2002, L"期货持仓"},   {2003, L"三键下单"}, {2004, L"所有委托"},
        {2005, L"可撤委托"}, {2006, L"成交"},       {2007, L"错误日志"}, {2008, L"交易日志"},
        {2009, L"策略监控"}, {2010, L"套利行情"},   {2011, L"套利下单"}, {2012, L"套利持仓"},
        {2013, L"套利委托"}, {2014, L"条件单"},     {2015, L"日志"},     {2016, L"键盘下单"},
        {2017, L"已触发条件单"}, {2018, L"期权T报"}, {2019, L"期权持仓"}, {2020, L"行权委托"},
        {2021, L"移仓换月"}, {3001, L"调试日志"},   {3002, L"合约"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.id);
        std::wstring title;
        VXUIBase* panel = createUIBase(k.id, title);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getTypeID(), k.id);
        EXPECT_EQ(title, k.title);
        panel->releaseLife();
    }
}

TEST_F(PanelKinds, PositionTitleFollowsTheEdition) {
    const struct {
        uint8_t softType;
        const wchar_t* title;
    } cases[] = {{1, L"模拟持仓"}, {0, L"期货持仓"}, {2, L"期货持仓"}, {255, L"期货持仓"}};
    for (const auto& c : cases) {
        Configs::getInstance().softType = c.softType;
        std::wstring title;
        VXUIBase* panel = createUIBase(2002, title);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(title, c.title) << int(c.softType);
        panel->releaseLife();
    }
}

TEST_F(PanelKinds, OnlyTheTableIdsMakePanels) {
    // Creators offered for ids beside the table are refused, one record each.
    const UIBaseCreator outside[] = {{2000, nullptr, &makeKindPanel<2000>},
                                     {2022, nullptr, &makeKindPanel<2022>},
                                     {3000, nullptr, &makeKindPanel<3000>},
                                     {3003, nullptr, &makeKindPanel<3003>}};
    vxtest::AssertCounter asserts;
    registerUIBases(outside);
    EXPECT_EQ(asserts.delta(), 4u);
    for (int32_t id : {2000, 2022, 3000, 3003, -2016, 0}) {
        std::wstring title = L"unchanged";
        EXPECT_EQ(createUIBase(id, title), nullptr) << id;
        EXPECT_EQ(title, L"unchanged");
    }
}

TEST_F(PanelKinds, OnlyAnIntegerIMakesAPanelFromALayout) {
    const struct {
        const char* layout;
        int32_t id;  // 0: no panel
    } cases[] = {
        {R"({"i":2016})", 2016},
        {R"({"i":2016.0})", 0},
        {R"({"i":"2016"})", 0},
        {R"({"i":null})", 0},
        {R"({"i":[2016]})", 0},
        {R"({})", 0},
        {R"([])", 0},
        {R"(2016)", 0},
        // The first "i" decides, and only a key that is exactly "i".
        {R"({"i":"x","i":2016})", 0},
        {R"({"i":2016,"i":2003})", 2016},
        {R"({"i ":2016,"I":2016})", 0},
        // The low 32 bits of a wider integer.
        {R"({"i":4294969312})", 2016},
        {R"({"i":-4294965280})", 2016},
        {R"({"i":18446744073709551615})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        std::wstring title = L"unchanged";
        VXUIBase* panel = fromLayout(c.layout, title);
        if (c.id == 0) {
            EXPECT_EQ(panel, nullptr);
            EXPECT_EQ(title, L"unchanged");
            if (panel) panel->releaseLife();
            continue;
        }
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getTypeID(), c.id);
        EXPECT_EQ(title, L"键盘下单");
        // Loaded once, from that object, before the caller sees the panel.
        EXPECT_EQ(static_cast<KindPanel*>(panel)->loads, 1);
        panel->releaseLife();
    }
}

TEST_F(PanelKinds, AKindWithoutItsPanelLibraryGivesNoPanelAndOneRecord) {
    clearUIBases();
    vxtest::LogCapture log;
    std::wstring title = L"unchanged";
    EXPECT_EQ(createUIBase(2004, title), nullptr);
    EXPECT_EQ(title, L"unchanged");
    EXPECT_EQ(log.count("2004"), 1u) << log.text();
    // Outside the table the callers speak; the factory says nothing.
    EXPECT_EQ(createUIBase(2099, title), nullptr);
    EXPECT_EQ(log.count("2099"), 0u);
}

TEST_F(PanelKinds, SpreadPositionsReloadBothGridsFromTheirKeys) {
    const std::string full = R"({"rap0":{"c":"合约,持仓"},"rap1":{"c":"腿1,腿2"},"i":2012})";
    std::wstring title;
    auto* panel = static_cast<SpreadPositionsPanel*>(fromLayout(full, title));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->summary.columns, "合约,持仓");
    EXPECT_EQ(panel->detail.columns, "腿1,腿2");
    // Summary first, once each; saved back with "i" last, as it came.
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"summary-default", "detail-default"}));
    EXPECT_EQ(saved(panel), full);
    panel->releaseLife();

    // Keys in the other order load in the panel's order all the same.
    panel = static_cast<SpreadPositionsPanel*>(
        fromLayout(R"({"rap1":{"c":"D"},"rap0":{"c":"S"},"i":2012})", title));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"summary-default", "detail-default"}));
    EXPECT_EQ(saved(panel), R"({"rap0":{"c":"S"},"rap1":{"c":"D"},"i":2012})");
    panel->releaseLife();
}

TEST_F(PanelKinds, AMissingOrForeignGridKeyLeavesThatGridAtItsDefaults) {
    const struct {
        const char* layout;
        const char* detail;
    } cases[] = {
        {R"({"rap0":{"c":"S"},"i":2012})", "detail-default"},
        {R"({"rap0":{"c":"S"},"rap1":"C","i":2012})", "detail-default"},
        {R"({"rap0":{"c":"S"},"rap1":[{"c":"C"}],"i":2012})", "detail-default"},
        {R"({"rap0":{"c":"S"},"Rap1":{"c":"C"},"i":2012})", "detail-default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        std::wstring title;
        auto* panel = static_cast<SpreadPositionsPanel*>(fromLayout(c.layout, title));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->summary.columns, "S");
        EXPECT_EQ(panel->detail.columns, c.detail);
        EXPECT_EQ(panel->calls, (std::vector<std::string>{"summary-default", "detail-default (none)"}));
        panel->releaseLife();
    }
}

TEST_F(PanelKinds, ADockTreeOfPanelsIsSavedBackByteForByte) {
    // Tab docks titled by the factory, a split, a report panel with nested grids.
    const std::string layout =
        R"({"h":"","Docks":[{"h":"","Docks":[{"h":"三键下单","UIBase":{"i":2003},"i":101},)"
        R"({"h":"套利持仓","UIBase":{"rap0":{"c":"合约"},"rap1":{"c":"腿"},"i":2012},"i":101}],"i":102},)"
        R"({"h":"","Docks":[{"h":"期货持仓","UIBase":{"i":2002},"i":101},)"
        R"({"h":"合约","UIBase":{"i":3002},"i":101},{"h":"键盘下单","UIBase":{"i":2016},"i":101}],"i":102}],)"
        R"("Rate1":0.25,"i":103})";
    JDoc doc(layout.c_str(), layout.size());
    auto* dock = new __NewLife<VXUIDock>();
    VXWnd wnd(L"docks", dock);
    vxtest::AssertCounter asserts;
    dock->loadLayout(JObj(doc.root()));
    EXPECT_EQ(asserts.delta(), 0u);
    JDocMut out;
    out.create();
    dock->saveLayout(out);
    EXPECT_EQ(JsonText(out).text(), layout);
}


// Every layout the demo ships names real panel kinds only: a stand-in page
// (type 7) or an unknown id would show the trader an empty tab.
TEST(ShippedLayouts, NameOnlyPanelKinds) {
    const std::filesystem::path dir = VX_SHIPPED_UICFG;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        JDoc doc;
        ASSERT_TRUE(doc.load(entry.path().c_str())) << entry.path();
        ++files;
        std::vector<int32_t> ids;
        std::vector<JValue> todo{doc.root()};
        while (!todo.empty()) {
            JValue v = todo.back();
            todo.pop_back();
            if (v.isArr()) {
                for (JValue e : JArr(v)) todo.push_back(e);
            } else if (v.isObj()) {
                for (auto [key, member] : JObj(v)) {
                    if (key == "UIBase") ids.push_back(member.get("i").toInt(-1));
                    else todo.push_back(member);
                }
            }
        }
        EXPECT_FALSE(ids.empty()) << entry.path();
        for (int32_t id : ids) {
            EXPECT_NE(id, VXNotePanel::kTypeID) << entry.path() << " ships a stand-in page";
            EXPECT_FALSE(getUIBaseTitle(id).empty()) << entry.path() << " names panel type " << id;
        }
    }
    EXPECT_GE(files, 4u);
}

}  // namespace
}  // namespace factorytest
