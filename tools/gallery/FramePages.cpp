/*
 * Shows the main frame on a gallery page of its own and writes pictures of it and of the
 * manage-layouts dialog. FramePage owns a small layout registry, written to the temporary folder
 * first, and acts as the frame's owner: the frame reports a chosen or created layout to it, and
 * use() records the layout and refreshes the tabs. writeFramePng runs the whole course with a
 * fixed clock: make the page, show it in a window, dispatch messages, write the picture, tear
 * down. The dialog and the frame both work on the page's registry, so they have to go before it
 * does.
 */
#include "tools/gallery/FramePages.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Halvane/Frame/DlgLayouts.h"
#include "Halvane/Frame/MainFrame.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Controls/ButtonKinds.h"
#include "tools/gallery/DockPages.h"
#include "tools/gallery/PageView.h"
#include "VXQuotation/MarketClock.h"

namespace gallery {
namespace {

// Three system layouts, a long user layout name (cut on its tab) and a short one.
constexpr const char* kRegistry =
    R"({"Layouts":{"标准":{"FileName":"s1"},"期权":{"FileName":"s2"},"套利":{"FileName":"s3"},)"
    R"("我的日内交易布局（夜盘专用）":{"FileName":"1","i":2},"短线":{"FileName":"2","i":2}},)"
    R"("LastLayout":"我的日内交易布局（夜盘专用）","MaxFileName":"2"})";
// One group of two panels; both items have a string "n", so makeNotePanel gives a panel for each.
constexpr const char* kMainWindow =
    R"({"h":"","Docks":[{"h":"","UIBase":{"n":"持仓","i":7},"i":101},)"
    R"({"h":"","UIBase":{"n":"委托","i":7},"i":101}],"i":102})";

// The registry's folders, beside the program's temporary files.
LayoutFolders galleryFolders() {
    // Only the factory folder is created and filled, anew at each call; the account folder is
    // merely named. The stream closes at the end of its statement, so the registry file is
    // complete before load() reads it.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "vx-gallery-layouts";
    std::filesystem::create_directories(root / "factory");
    std::ofstream(root / "factory" / "Layouts.json", std::ios::binary) << kRegistry;
    return {(root / "account").string(), (root / "factory").string(), 1920};
}

// The status bar of a quiet installation: both feeds up, no account, no update.
StatusSources quietStatus() {
    StatusSources s;
    s.ctpQuoteUp = [] { return true; };
    s.ownQuoteUp = [] { return true; };
    return s;
}

// A frame on its own: the page is the owner and applies layouts in place.
class FramePage : public PageView, public MainFrame::IOwner, public VXButtonView::INotify {
public:
    FramePage() : m_layouts(galleryFolders()), m_doc(kMainWindow, std::strlen(kMainWindow)) {
        VXUIDock::setPanelFactory(makeNotePanel);
        // Loaded before the frame is placed: the frame receives this page as its owner, and
        // getCurrentLayout must have an answer from then on.
        m_current = m_layouts.load();
        m_frame = place<MainFrame>({0, 0, 1000, 200}, m_layouts, *this, JObj(m_doc.root()), quietStatus());
        m_manage = place<VXButtonText<VXButtonTextView>>({12, 210, 112, 236}, nullptr, this);
        m_manage->setText(L"管理布局…");
    }
    // The dialog's window is taken down first, as it was shown over the frame. The dialog object
    // goes with the members, before m_layouts, because members are destroyed in reverse order of
    // declaration.
    ~FramePage() override {
        if (m_dlg) m_dlg->wnd().destroyWnd();
        // The frame reads the registry to its end: it goes before the registry does.
        removeChild(m_frame, true);
        // Released by hand because a base class is destroyed after the members: a frame left to
        // PageView would outlive m_layouts.
        m_frame->releaseLife();
    }

    // The dialog is made on first use and kept, so later calls show the same object again. The
    // reference is good for as long as the page lives.
    DlgLayouts& openManage() {
        if (!m_dlg) m_dlg = std::make_unique<DlgLayouts>(m_layouts);
        m_dlg->showFor(*m_frame);
        return *m_dlg;
    }
    void onButtonClicked(VXButtonView*) override { openManage(); }

    void onFrameClose() override {
        if (getWnd()) getWnd()->postClose();
    }
    void onFrameMaximize(bool maximize) override { showWnd(maximize ? SW_SHOWMAXIMIZED : SW_RESTORE); }
    void onFrameMinimize() override { showWnd(SW_MINIMIZE); }
    void onFrameLayoutChosen(const LayoutInfoPtr& layout) override { use(layout); }
    // Agrees without asking anything, so a switch of layout is never held up by this owner.
    bool onFrameLeaveLayout() override { return true; }
    void onFrameLayoutCreated(const LayoutInfoPtr& layout) override { use(layout); }
    void onFrameLayoutModified() override {}
    LayoutInfoPtr getCurrentLayout() override { return m_current; }

private:
    void showWnd(int cmd) {
        if (getWnd() && getWnd()->getHWND()) UIPlatform::get().showWindow(getWnd()->getHWND(), cmd);
    }
    // m_current is set before the tabs are updated, so a getCurrentLayout call made during the
    // update already gets the new layout.
    void use(const LayoutInfoPtr& layout) {
        m_current = layout;
        m_layouts.setLastLayout(layout);
        m_frame->updateLayoutTabs();
    }

    LayoutManager m_layouts;
    LayoutInfoPtr m_current;
    JDoc m_doc;
    MainFrame* m_frame = nullptr;
    VXButtonText<VXButtonTextView>* m_manage = nullptr;
    std::unique_ptr<DlgLayouts> m_dlg;
};

}  // namespace

const std::vector<Page>& framePages() {
    static const std::vector<Page> list = {
        {"frame", {1000, 244}, [] { return static_cast<VXUIBase*>(new __NewLife<FramePage>()); }},
    };
    return list;
}

std::vector<std::string> framePictureNames() { return {"frame", "dlg-layouts"}; }

bool writeFramePng(HeadlessPlatform& hp, const std::string& name, const std::string& file) {
    if (name != "frame" && name != "dlg-layouts") return false;
    // Both pictures start from the same page, the only one in the list, which is why the cast to
    // FramePage below holds.
    const Page& page = framePages().front();
    const uint32_t dpi = hp.getDpiForSystem();
    // Set before the page is made, so a time shown in the picture does not change from run to run.
    MarketClock::set(std::make_shared<FixedMarketClock>(FixedMarketClock::atLocal(2026, 12, 14, 10, 15, 30)));
    auto* view = static_cast<FramePage*>(page.make());
    VXWnd wnd(L"frame", 0u, view);
    // Page sizes are for 96 dpi: at 144 dpi, 1000 by 244 becomes 1500 by 366.
    const int w = page.size.cx * int(dpi) / 96, h = page.size.cy * int(dpi) / 96;
    wnd.show(nullptr, RECT{20, 20, 20 + w, 20 + h}, 0);
    hp.dispatchPending();
    bool ok = false;
    if (name == "frame") {
        ok = wnd.getHWND() && hp.writePng(wnd.getHWND(), file);
    } else {
        DlgLayouts& dlg = view->openManage();
        dlg.list().setSelectedRow(4);
        // Lets the dialog paint itself with the selected row before its pixels are written.
        hp.dispatchPending();
        ok = dlg.wnd().getHWND() && hp.writePng(dlg.wnd().getHWND(), file);
    }
    wnd.destroyWnd();
    hp.dispatchPending();
    // Cleared only after the last dispatch, so the teardown still runs on the fixed clock.
    MarketClock::set(nullptr);
    return ok;
}

}  // namespace gallery
