// The panel factory's table: which layout objects make a panel (and restore it), the
// stand-in the program registers until real panels land, a creator registered twice,
// and a docking area whose layout names a panel nobody registered.

#include "Halvane/UIBaseFactory.h"

#include <cstring>
#include <memory>
#include <string>

#include "VXCtrl/WinDock/VXNotePanel.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace factorytest {
namespace {

class PanelFactory : public vxtest::UIFixture {
protected:
    PanelFactory() { installUIBaseFactory(); }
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

}  // namespace
}  // namespace factorytest
