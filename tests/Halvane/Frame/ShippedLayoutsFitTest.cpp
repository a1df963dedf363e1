// Every layout the demo ships (each name of its registry), maximised on the three
// common screens, shows each of its panels whole: no button, edit or combo box of
// a panel (each tab chosen in turn) or of the funds header lies partly outside the
// area its panel and the panel's inner views leave visible, is squeezed to
// nothing, or (a text button) is narrower than its text; no tab is a stand-in page.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Halvane/Frame/DlgMoneyHeader.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/List/VXComboBoxView.h"
#include "VXCtrl/WinDock/VXNotePanel.h"
#include "tests/Halvane/Frame/ShippedMainWnd.h"

namespace {

struct Screen {
    int width, height;
};

class ShippedLayoutsFit : public frametest::ShippedMainWnd, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override { setUpScreen(96, GetParam().width, GetParam().height); }

    static std::string describe(const RECT& r) {
        std::ostringstream s;
        s << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
        return s.str();
    }
    static bool isControl(VXUIBase* v) {
        return dynamic_cast<VXButtonView*>(v) || dynamic_cast<VXEdit*>(v) || dynamic_cast<VXComboBoxView*>(v);
    }
    // Walks the shown views under `view`; `area` is what the ancestors' rects leave
    // visible (a view paints only inside its parent's rect).
    void check(VXUIBase* view, const RECT& area, const std::string& where, std::vector<std::string>& faults) {
        for (VXUIBase* child = view->firstChild(); child; child = child->nextSibling()) {
            if (child->isHidden()) continue;
            const RECT r = child->getRect();
            if (isControl(child)) {
                const RECT shown = intersectRect(r, area);
                if (isRectEmpty(r))
                    faults.push_back(where + ": " + typeid(*child).name() + " at " + describe(r) + " squeezed to nothing");
                else if (!(shown == r))
                    faults.push_back(where + ": " + typeid(*child).name() + " at " + describe(r) + " cut to " +
                                     describe(shown));
                // A text button's least size is its text's; narrower, the label is cut.
                if (auto* button = dynamic_cast<VXButtonTextView*>(child)) {
                    const SIZE text = button->getSize(0, 0);
                    if (!isRectEmpty(r) && r.right - r.left < text.cx)
                        faults.push_back(where + ": " + typeid(*child).name() + " at " + describe(r) +
                                         " narrower than its text (" + std::to_string(text.cx) + ")");
                }
                continue;  // a control's own parts are its business
            }
            check(child, intersectRect(area, r), where, faults);
        }
    }
    // Every panel of the tree, each tab of a tab dock made current in turn.
    void checkTree(VXDockLayout* node, std::vector<std::string>& faults) {
        if (!node) return;
        if (node->kind() == kDockTabs) {
            const int keep = node->currentTab();
            for (int i = 0; i < node->count(); ++i) {
                node->setCurrentTab(i);
                wnd->frame().dock().rebuild();
                settle();
                checkPanel(node->dock(i), faults);
            }
            node->setCurrentTab(keep);
            wnd->frame().dock().rebuild();
            return;
        }
        if (node->kind() == kDockPanel) {
            checkPanel(node, faults);
            return;
        }
        for (int i = 0; i < node->count(); ++i) checkTree(node->dock(i), faults);
    }
    void checkPanel(VXDockLayout* node, std::vector<std::string>& faults) {
        VXUIBase* panel = node ? node->panel() : nullptr;
        if (!panel) {
            faults.push_back("a tab without a panel");
            return;
        }
        // A stand-in page shows the trader nothing of the panel the layout meant.
        if (panel->getTypeID() == VXNotePanel::kTypeID) faults.push_back(to_utf8String(node->title()) + ": a stand-in page");
        if (!panel->isVisible()) faults.push_back(to_utf8String(node->title()) + ": not shown as the current tab");
        check(panel, panel->getRect(), to_utf8String(node->title()), faults);
    }
};

TEST_P(ShippedLayoutsFit, EveryPanelIsWhole) {
    std::vector<std::string> names;
    {
        frametest::CountingLayouts registry(LayoutFolders{(dir.path() / "account" / "Layout").string(),
                                                          factory().string(), GetParam().width});
        ASSERT_TRUE(registry.load());
        for (uint32_t i = 0; i < registry.getLayoutCount(); ++i)
            names.push_back(to_utf8String(registry.getLayoutByIndex(i)->getName()));
    }
    ASSERT_GE(names.size(), 2u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        open(name.c_str(), GetParam().width);
        if (HasFatalFailure()) return;
        std::vector<std::string> faults;
        checkTree(&wnd->frame().dock().tree(), faults);
        DlgMoneyHeader& money = wnd->frame().moneyHeader();
        check(&money, money.getRect(), "funds header", faults);
        // One failure a panel: how many of its controls, and the first.
        std::map<std::string, std::vector<std::string>> byPanel;
        for (const std::string& f : faults) byPanel[f.substr(0, f.find(':'))].push_back(f);
        for (const auto& [panel, list] : byPanel)
            ADD_FAILURE() << name << " at " << GetParam().width << "x" << GetParam().height << ", " << panel << ": "
                          << list.size() << " fault(s), first " << list.front();
        closeWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ShippedLayoutsFit,
                         ::testing::Values(Screen{1366, 768}, Screen{1600, 1000}, Screen{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
