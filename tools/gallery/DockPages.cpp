/*
 * Builds three gallery pages, each a PageView that places its controls at fixed coordinates in its
 * constructor: tab strips, a dock area with two file-dialog buttons, and a web view on a local
 * HTML file. The dock page registers makeNotePanel as the panel factory and then loads a JSON
 * layout whose items carry the names that function looks for. The strip page leaves one step, the
 * scrolling, to onRectChanged, because it depends on the strip's width. The page classes stay
 * private to this file; the three functions at the end hand out new pages as plain VXUIBase
 * pointers.
 */
#include "tools/gallery/DockPages.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Include/VXFunctions.h"
#include "VXCtrl/Controls/ButtonKinds.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/Platform/WebView/WebView.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Tab/VXTabCtrl3Move.h"
#include "VXCtrl/Tab/VXTabCtrlViewMore.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/WinDock/VXNotePanel.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"
#include "tools/gallery/PageView.h"

namespace gallery {

// An item without a string "n" gives null and leaves title as the caller passed it. Otherwise the
// title is read back from the panel after loadLayout, so the tab and the panel show the same name.
VXUIBase* makeNotePanel(const JObj& layout, std::wstring& title) {
    if (!layout.get("n").isStr()) return nullptr;
    auto* panel = new __NewLife<VXNotePanel>();
    panel->loadLayout(layout);
    title = panel->getName();
    return panel;
}

namespace {

using Strip = VXTabCtrl3Move;

// The quote panels' block tabs: hanging from the bottom edge, hover tracking and a more
// button that drops down the tabs that do not fit.
class BlockTabs
    : public VXTabCtrlT<VXTabCtrlViewHoverT<VXTabCtrlViewMore<VXTabCtrlDownView<VXTabCtrlViewCur<VXTabCtrlView>>>>>,
      public VXTabCtrlItems {
public:
    using Base = VXTabCtrlT<VXTabCtrlViewHoverT<VXTabCtrlViewMore<VXTabCtrlDownView<VXTabCtrlViewCur<VXTabCtrlView>>>>>;
    // The hover index is stored directly, so the hovered look needs no mouse message.
    BlockTabs(VXUIBase* parent, int hover) : Base(parent, nullptr) { m_hover = hover; }
    // This and the width below are answered by the VXTabCtrlItems side, so the tabs added with
    // addItem are the ones the strip counts and measures.
    int getItemCount() override { return VXTabCtrlItems::getItemCount(); }
    int32_t getItemWidth(int index) override { return VXTabCtrlItems::getItemWidth(index); }
    // The text is looked up by tab index; the two unnamed numbers are not used. The rectangle is
    // copied because drawTextW takes a pointer it may write through.
    void drawMoreRowContent(VXDC& dc, int, int tabIndex, const RECT& rect) override {
        const std::wstring text = getItemText(tabIndex);
        RECT r = rect;
        dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }

protected:
    // The object is both the strip and its own item store, so it returns itself.
    const VXTabCtrlItems& items() const override { return *this; }
};

// Each strip is 400 units wide. Three tabs of 100 fit; eight need 800 and do not, and neither does
// the single tab of 600.
class TabsPage : public PageView {
public:
    TabsPage() {
        const wchar_t* names[] = {L"自选合约", L"持仓", L"委托", L"成交", L"条件单", L"资金", L"行权", L"日志"};
        Strip* few = place<Strip>({12, 12, 412, 36}, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) few->addTab(names[i], 100);
        few->selectTab(1);
        Strip* many = place<Strip>({12, 52, 412, 76}, nullptr, nullptr);
        for (const wchar_t* n : names) many->addTab(n, 100);
        many->selectTab(0);
        Strip* scrolled = place<Strip>({12, 92, 412, 116}, nullptr, nullptr);
        for (const wchar_t* n : names) scrolled->addTab(n, 100);
        // Index 5 is the sixth tab. Only the selection is made here; the scrolling waits for
        // onRectChanged.
        scrolled->selectTab(5);
        m_scrolled = scrolled;
        Strip* wide = place<Strip>({12, 132, 412, 156}, nullptr, nullptr);
        wide->addTab(L"一个比标签区更宽的唯一标签，文字被裁掉", 600);
        wide->selectTab(0);
        // A tab under the mouse; then the mouse off the tabs: the more button looks hovered.
        for (int hover : {2, -1}) {
            // Eight tabs of 90 need 720 units in a strip of 400, so some of them fall to the more
            // button.
            const int top = hover < 0 ? 212 : 172;
            BlockTabs* block = place<BlockTabs>({12, top, 412, top + 24}, nullptr, hover);
            for (const wchar_t* n : names) block->addItem(n, 90);
        }
    }
    // As long as the strip needs no arrows the flag stays clear, and the next rect change tries
    // again.
    void onRectChanged() override {
        PageView::onRectChanged();
        // Scrolled two tabs to the right, as after two presses of the right arrow, once
        // the strip has its width.
        if (m_scrolledOnce || !m_scrolled->needArrows()) return;
        // Set before the two presses, so a rect change raised by them returns early instead of
        // scrolling further.
        m_scrolledOnce = true;
        m_scrolled->onButtonClicked(&m_scrolled->rightButton());
        m_scrolled->onButtonClicked(&m_scrolled->rightButton());
    }

private:
    Strip* m_scrolled = nullptr;
    bool m_scrolledOnce = false;
};

// The pieces join into one JSON text, so the commas and brackets at their ends matter. The main
// area holds L with two panels and R; R holds T with three panels and B with one. That makes six
// panels, each with a string "n" that makeNotePanel accepts.
constexpr const char* kDockLayout =
    R"({"h":"主区","Docks":[)"
    R"({"h":"L","Docks":[{"h":"","UIBase":{"n":"自选合约","i":7},"i":101},)"
    R"({"h":"","UIBase":{"n":"分时图","i":7},"i":101}],"i":102},)"
    R"({"h":"R","Docks":[)"
    R"({"h":"T","Docks":[{"h":"","UIBase":{"n":"持仓","i":7},"i":101},)"
    R"({"h":"","UIBase":{"n":"委托","i":7},"i":101},{"h":"","UIBase":{"n":"成交","i":7},"i":101}],"i":102},)"
    R"({"h":"B","Docks":[{"h":"","UIBase":{"n":"日志","i":7},"i":101}],"i":102}],"Rate1":0.6,"i":104}],)"
    R"("Rate1":0.45,"i":103})";

using TextButton = VXButtonText<VXButtonTextView>;

class DockPage : public PageView, public VXButtonView::INotify {
public:
    DockPage() {
        // Must come before loadLayout below, which needs the factory to make the panels named in
        // the layout.
        VXUIDock::setPanelFactory(makeNotePanel);
        m_open = place<TextButton>({12, 8, 112, 34}, nullptr, this);
        m_open->setText(L"导入…");
        m_save = place<TextButton>({124, 8, 224, 34}, nullptr, this);
        m_save->setText(L"导出…");
        m_dock = place<VXUIDock>({12, 44, 588, 384});
        JDoc doc(kDockLayout, std::strlen(kDockLayout));
        m_dock->loadLayout(JObj(doc.root()));
    }
    // Whatever button is not m_open is treated as the save button, so a third button would need
    // its own branch.
    void onButtonClicked(VXButtonView* b) override {
        using namespace std::string_literals;
        const std::wstring folder = std::filesystem::current_path().wstring() + L"/";
        // The filters hold zero characters between their parts. The s suffix keeps the literal's
        // full length; a plain wide literal turned into a string would end at the first zero.
        if (b == m_open) showOpenFileDialog(getWnd(), L"导入自选合约", folder, L"文本文件\0*.txt;*.csv\0全部\0*\0\0"s, 1);
        else showSaveFileDialog(getWnd(), L"导出成交", folder + L"成交.csv", L"CSV 文件\0*.csv\0\0"s, 1);
    }

private:
    TextButton* m_open = nullptr;
    TextButton* m_save = nullptr;
    VXUIDock* m_dock = nullptr;
};

class WebPage : public PageView {
public:
    WebPage() {
        auto* label = place<VXLabelText<0x824>>({12, 8, 588, 30});
        label->setText(L"本地网页（浏览器就绪后显示）");
        auto* web = place<WebView>({12, 36, 588, 300});
        // A page of our own beside the program: no network needed.
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "vx-gallery-page.html";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before navigate asks for it. A file left by an earlier run is overwritten.
        std::ofstream(file) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                               "<body style=\"font-family:sans-serif;background:#f4f7fb\"><h3>结算单</h3>"
                               "<p>交易日 20261211，账户 8001，可用资金 12,350.00</p></body></html>";
        web->setPage(L"file://" + file.wstring());
        web->navigate();
    }
};

}  // namespace

VXUIBase* makeTabsPage() { return new __NewLife<TabsPage>(); }
VXUIBase* makeDockPage() { return new __NewLife<DockPage>(); }
VXUIBase* makeWebPage() { return new __NewLife<WebPage>(); }

}  // namespace gallery
