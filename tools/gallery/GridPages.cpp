/*
 * Builds three gallery pages and hands them out as heap views through factory functions. The
 * constructors only place children at 96-DPI rectangles; PageView rescales them on every size
 * change. The grid page owns a quote board that a window timer steps while the page is shown, and
 * its grid reads that board by pointer when it paints. The menus page is its own listener: clicks
 * in lists and in the grid menu come back to it and end as text in its status line, while the
 * button opens the grid menu.
 */
#include "tools/gallery/GridPages.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEditPrice.h"
#include "VXCtrl/Controls/VXEditTime.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Menu/VXGridMenuView.h"
#include "VXCtrl/Menu/VXMenuBarView.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "tools/gallery/ListMenu.h"
#include "tools/gallery/PageView.h"
#include "tools/gallery/QuoteGrid.h"

namespace gallery {
namespace {

using Caption = VXLabelText<0x824>;

void caption(PageView* page, RECT at, const wchar_t* text) { page->place<Caption>(at)->setText(text); }

class GridPage : public PageView {
public:
    static constexpr int kTick = 1;
    static constexpr UINT kTickMs = 100;

    // The board runs on its default seed, so with the same standard library these six steps give
    // the same quotes in each run and the picture does not change.
    GridPage() {
        // A few pushes first, so that prices stand up and down from the close.
        for (int i = 0; i < 6; ++i) m_board.step();
        // The grid keeps only the pointer to m_board, which is why the board is a member of the
        // page and not a local here.
        place<QuoteGrid>({12, 12, 812, 412}, nullptr, &m_board);
    }
    // The timer belongs to the window, so without one there is nothing to start or stop. Stopping
    // it when hidden keeps the board from moving while nobody sees it.
    void onVisibleChanged(bool shown) override {
        if (!getWnd()) return;
        if (shown)
            getWnd()->setTimer(this, kTick, kTickMs);
        else
            getWnd()->killTimer(this, kTick);
    }
    // Drops the list of changed rows that step returns and repaints the whole grid. The first
    // child is the grid because the constructor places nothing else; a child placed before it
    // would be repainted in its stead.
    void onTimer(int id) override {
        if (id != kTick) return;
        m_board.step();
        if (VXUIBase* grid = firstChild()) grid->repaint();
    }

private:
    QuoteBoard m_board;
};

// Exchange products as a grid menu.
class ProductMenu : public VXGridMenuView {
public:
    using VXGridMenuView::VXGridMenuView;
    // Built on the first call and kept until the program ends. The item number is the index here,
    // for the count, the drawing and the click alike.
    static const std::vector<std::wstring>& products() {
        static const std::vector<std::wstring> p{L"螺纹钢", L"热卷", L"铁矿石", L"焦炭", L"焦煤", L"沪铜", L"沪铝",
                                                 L"沪锌", L"沪镍", L"沪金", L"沪银", L"原油", L"燃油", L"沥青",
                                                 L"豆粕", L"豆油", L"棕榈油", L"白糖", L"棉花"};
        return p;
    }
    int32_t getMenuItemCount() override { return static_cast<int32_t>(products().size()); }
    int32_t getColWidth(int32_t) override { return 72; }
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override {
        const int32_t item = itemAt(row.row, cell.col);
        // A negative item is a cell without a product: 19 products leave cells over in, for
        // example, a four-column layout.
        if (item < 0) return;
        RECT r = cell.contentRect;
        dc.drawTextW(products()[item].c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
};

// Static data for the menu bar template. The two lists run in parallel: items(2) belongs to the
// third title. A title added without its own item list makes at() throw.
struct MainMenus {
    static const std::vector<std::wstring>& titles() {
        static const std::vector<std::wstring> t{L"系统", L"行情", L"交易", L"帮助"};
        return t;
    }
    static const std::vector<std::wstring>& items(int32_t title) {
        static const std::vector<std::vector<std::wstring>> i{{L"切换账户", L"锁定", L"", L"退出"},
                                                              {L"自选合约", L"分时图", L"K线图"},
                                                              {L"下单板", L"条件单", L"", L"持仓", L"委托"},
                                                              {L"使用说明", L"关于"}};
        return i.at(title);
    }
};

// The area that opens the context menu on a right click, and the button for the grid
// menu. Item clicks are shown in the status line.
class MenusPage : public PageView, public VXListView::INotify, public VXGridMenuView::INotify,
                  public VXButtonView::INotify {
public:
    // The order of the context entries matters: onListViewRowClicked toggles rows 0 and 1 by
    // index, so an entry put above them would shift the check marks.
    MenusPage()
        : m_sort(this, {{L"按代码"}, {L"按涨幅"}, {L"按成交量"}}, false),
          m_context(this,
                    {{L"显示网格线", ListMenu::Item, true},
                     {L"自动列宽", ListMenu::Item, false},
                     {L"", ListMenu::Separator},
                     {L"排序", ListMenu::SubMenu},
                     {L"", ListMenu::Separator},
                     {L"导出", ListMenu::Item}},
                    true),
          m_products(this) {
        // Only the pointer is kept. m_sort is declared before m_context and so is destroyed after
        // it.
        m_context.setSubMenu(&m_sort);
        bar = place<VXMenuBarViewConstT<MainMenus>>({0, 0, 600, 28}, nullptr, this);
        area = place<ContextArea>({12, 40, 300, 160}, this);
        auto* b = place<VXButtonText<VXButtonTextView>>({320, 40, 440, 68}, nullptr, this);
        b->setText(L"选择品种");
        m_status = place<Caption>({12, 170, 580, 196});
        m_status->setText(L"右键点击左侧区域打开菜单");
    }

    // Rows 0 and 1 of the context menu flip their check mark. The cast then separates the two
    // ListMenu objects, which can name the item, from the bar's drop-down, which is reported by
    // number: row 0 shows as item 1.
    void onListViewRowClicked(VXListView* list, int32_t row, POINT) override {
        if (list == &m_context && row >= 0 && row < 2) m_context.entries()[row].checked ^= true;
        if (auto* menu = dynamic_cast<ListMenu*>(list))
            m_status->setText(L"菜单项：" + menu->entries().at(row).text);
        else if (list == &bar->dropDown())
            m_status->setText(fmt::format(L"菜单栏：第 {} 项", row + 1));
    }
    void onGridMenuItemClicked(VXGridMenuView*, int32_t item) override {
        m_status->setText(L"品种：" + ProductMenu::products().at(item));
    }
    void onButtonClicked(VXButtonView*) override { m_products.popupAtCursor(getWnd()); }
    void openContext() { m_context.popupAtCursor(getWnd()); }

    VXMenuBarView* bar = nullptr;
    VXUIBase* area = nullptr;

private:
    class ContextArea : public VXUIBase {
    public:
        explicit ContextArea(MenusPage* page) : m_page(page) {
            // The theme is read once, at construction, so it must be current before the page is
            // made. Without a theme this sets no style.
            if (VXUITheme* t = getCurrentTheme()) setStyle(&t->lightPanel);
        }
        void onPaint(VXDC& dc, const RECT&) override {
            if (const ViewStyle* s = getStyle()) dc.drawRectFill(getRect(), s->border, s->background);
        }
        void onMouse(uint32_t code, POINT, MouseInfo*) override {
            if (code == WndMsg::RButtonUp) m_page->openContext();
        }

    private:
        // Not owned; the page holds this area as a child.
        MenusPage* m_page;
    };

    ListMenu m_sort;
    ListMenu m_context;
    ProductMenu m_products;
    Caption* m_status = nullptr;
};

class NumbersPage : public PageView {
public:
    NumbersPage() {
        caption(this, {12, 12, 92, 38}, L"手数");
        auto* volume = place<VXUIBaseFrame<VXEditNumeric>>({100, 12, 220, 38}, nullptr, nullptr);
        volume->setRange(1, 1000);
        volume->setValue(5);
        caption(this, {240, 12, 320, 38}, L"价格");
        auto* price = place<VXUIBaseFrame<VXEditPrice>>({328, 12, 448, 38}, nullptr, nullptr);
        price->setStep(0.2);
        // 3875.2 is a whole number of the 0.2 steps set above, 19376 of them.
        price->setValue(3875.2);
        caption(this, {12, 48, 92, 74}, L"触发时间");
        auto* time = place<VXEditTime>({100, 48, 260, 74}, nullptr);
        time->setTime(93000);
        caption(this, {280, 48, 360, 74}, L"有效日期");
        place<VXEditDate>({368, 48, 528, 74}, nullptr, 20260315);
    }
};

}  // namespace

VXUIBase* makeGridPage() { return new __NewLife<GridPage>(); }
VXUIBase* makeMenusPage() { return new __NewLife<MenusPage>(); }
VXUIBase* makeNumbersPage() { return new __NewLife<NumbersPage>(); }

// The cast is unchecked: the view must come from makeMenusPage, since any other page would be
// undefined behaviour.
void openMenusForPicture(VXUIBase* page) {
    auto* menus = static_cast<MenusPage*>(page);
    const RECT r = menus->bar->getRect();
    // Opens the drop-down by a simulated press just inside the bar's corner, over the first title.
    // The rectangle is in window coordinates, so this works wherever the page stands.
    menus->bar->onMouse(WndMsg::LButtonDown, POINT{r.left + 4, r.top + 4}, nullptr);
}

}  // namespace gallery
