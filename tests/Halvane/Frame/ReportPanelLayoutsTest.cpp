// Every report and log panel of the factory's table, built while no account
// exists: each grid loads its columns under its own header key (the four log
// panels all under "ReportLog"), and a panel saved in a layout and built again
// from it has the same grids with the same columns, a column the layout names
// that no longer exists left out.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/FramePanels.h"
#include "PanelFixture.h"
#include "TradeUI/DlgReport/ReportPanels.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "support/TestSupport.h"

namespace paneltest {
namespace {

// The header keys of the report panels; each list has a field id of its own
// (9100 + its place here), so a grid that loads another key's list shows it.
constexpr const char* kKeys[] = {
    "ReportPosition",       "ReportPositionDetail",       "ReportPositionGroup",
    "ReportPositionOption", "ReportPositionOptionDetail", "ReportPositionOptionGroup",
    "ReportOrder",          "ReportOrderGroup",           "ReportTrade",
    "ReportLog",            "ReportStrategyGrid",         "ReportPositionArbitrage",
    "ReportPositionArbitrageDetail", "ReportOrderArbitrage", "ReportCondition",
    "ReportFinishedCondition", "ReportExecOrder",
};

int32_t ownField(const char* key) {
    const auto it = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return !std::strcmp(k, key); });
    return 9100 + static_cast<int32_t>(it - std::begin(kKeys));
}

std::string reportText() {
    std::string text = R"({"MultiMode":{})";
    for (const char* key : kKeys)
        text += std::string(",\"") + key + "\":\"合约,63,90,1|自有," + std::to_string(ownField(key)) + ",50,2|持仓,135,60,2|\"";
    return text + "}";
}

// Every grid of a panel (the panel itself when it is one), in view order.
void collectGrids(VXUIBase* view, std::vector<HeaderData*>& out) {
    if (auto* grid = dynamic_cast<HeaderData*>(view)) out.push_back(grid);
    for (VXUIBase* c = view->firstChild(); c; c = c->nextSibling()) collectGrids(c, out);
}
std::vector<HeaderData*> gridsOf(VXUIBase* panel) {
    std::vector<HeaderData*> out;
    collectGrids(panel, out);
    return out;
}
std::vector<std::string> columnsOf(VXUIBase* panel) {
    std::vector<std::string> out;
    for (HeaderData* g : gridsOf(panel)) out.push_back(g->toText());
    return out;
}

class ReportPanelLayoutsTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        ASSERT_TRUE(Configs::getInstance().setReportText(reportText()));
        registerLogPanels();
        registerReportPanels();
    }
    void TearDown() override {
        clearUIBases();
        Configs::getInstance().setReportText(kReport);
        PanelFixture::TearDown();
    }
    static VXUIBase* fromLayout(const std::string& text) {
        JDoc doc(text.data(), text.size());
        std::wstring title;
        return createUIBaseFromLayout(JObj(doc.root()), title);
    }
    static std::string layoutOf(VXUIBase* panel) {
        JDocMut out;
        out.create();
        panel->saveLayout(out);
        return JsonText(out).text();
    }
};

struct PanelCase {
    int32_t id;
    std::vector<const char*> keys;  // of its grids, in any order; empty: a fixed list
};

const PanelCase kPanels[] = {
    {2002, {"ReportPosition", "ReportPositionDetail", "ReportPositionGroup"}},
    {2019, {"ReportPositionOption", "ReportPositionOptionDetail", "ReportPositionOptionGroup"}},
    {2004, {"ReportOrder", "ReportOrderGroup"}},
    {2005, {"ReportOrder", "ReportOrderGroup"}},
    {2006, {"ReportTrade"}},
    {2007, {"ReportLog"}},
    {2008, {"ReportLog"}},
    {2015, {"ReportLog"}},
    {3001, {"ReportLog"}},
    {2009, {"ReportStrategyGrid"}},
    {2012, {"ReportPositionArbitrage", "ReportPositionArbitrageDetail"}},
    {2013, {"ReportOrderArbitrage"}},
    {2014, {"ReportCondition"}},
    {2017, {"ReportFinishedCondition"}},
    {2020, {"ReportExecOrder"}},
    {3002, {}},
};

TEST_F(ReportPanelLayoutsTest, EveryPanelLoadsItsKeysAndComesBackFromItsLayout) {
    for (const PanelCase& c : kPanels) {
        SCOPED_TRACE(c.id);
        std::wstring title;
        VXUIBase* panel = createUIBase(c.id, title);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getTypeID(), c.id);
        std::vector<HeaderData*> grids = gridsOf(panel);
        if (!c.keys.empty()) {
            std::vector<std::string> expected;
            for (const char* key : c.keys)
                expected.push_back("63,90|" + std::to_string(ownField(key)) + ",50|135,60|");
            std::vector<std::string> got = columnsOf(panel);
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
        } else {
            ASSERT_EQ(grids.size(), 1u);
        }

        // The user's columns: each grid its last column first with a new
        // width, then its first; the layout also names a column that is gone.
        std::vector<std::string> changed;
        for (HeaderData* g : grids) {
            ASSERT_GE(g->getVisibleCount(), 2u);
            const HeaderField* first = g->getCol(0);
            const HeaderField* last = g->getCol(g->getVisibleCount() - 1);
            const std::string text = std::to_string(last->id) + ",77|" + std::to_string(first->id) + "," +
                                     std::to_string(first->width) + "|";
            ASSERT_TRUE(g->loadHeader(text));
            changed.push_back(text);
        }
        std::string layout = layoutOf(panel);
        panel->releaseLife();
        // A column the configuration no longer has, ahead of every stored list.
        for (size_t at = 0; (at = layout.find("\"q\":\"", at)) != std::string::npos; at += 5)
            layout.insert(at + 5, "9999,40|");

        VXUIBase* restored = fromLayout(layout);
        ASSERT_NE(restored, nullptr) << layout;
        EXPECT_EQ(restored->getTypeID(), c.id);
        EXPECT_EQ(columnsOf(restored), changed) << layout;
        restored->releaseLife();
    }
    hp->dispatchPending();
}

}  // namespace
}  // namespace paneltest
