#pragma once
// The header menu of every header with stored columns (the report grids, the
// sheets, the funds header): "调整表头" opens the field check list,
// "还原表头" brings back the configured columns, "自适应列宽" fits every
// column to its widest caption or content plus 24 units. MenuHeaderT adds the
// opener: a right button released over the header strip.
//
// B is the header stack under the menu: a column layout (HeaderData) bound to
// its defaults (VXHeaderFieldsLoaderT) over a header (VXHeaderCtrlDataT). The
// grids open the field list as a child of the menu, beside the item; the funds
// header closes the menu and opens the list where the item stood: the owner
// says which (setFieldsListPlace). UI thread only.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Halvane/Frame/Report/HeaderFieldsList.h"
#include "Include/VXLog.h"
#include "VXCtrl/Menu/VXMenuView.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXWndUIBase.h"

enum class HeaderFieldsPlace { BesideItem, AtItem };

template <class B>
class MenuHeaderBaseT : public B {
public:
    enum Item : int32_t { kAdjust = 0, kRestore = 1, kFit = 2, kItemCount = 3 };
    static constexpr int32_t kFitPadding = 24;  // 96-DPI units beyond the widest text

    class Menu : public VXMenuView {
    public:
        explicit Menu(MenuHeaderBaseT& owner) : VXMenuView(nullptr), m_owner(owner) { setSubMenuColumn(true); }

        int32_t getRowCount() override { return kItemCount; }
        int32_t getItemType(int32_t row) override { return row == kAdjust ? SubMenu : Item; }
        int32_t getMaxTextWidth(VXFontRes* font) override { return font ? 5 * font->getCJKCharSize().cx : 0; }
        const wchar_t* getItemText(int32_t row, wchar_t*, int32_t) override {
            switch (row) {
                case kAdjust: return L"调整表头";
                case kRestore: return L"还原表头";
                case kFit: return L"自适应列宽";
                default: VX_ASSERT_FAIL(); return nullptr;
            }
        }
        // Every item acts on the press; the release after it changes nothing.
        void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override {
            if (code == WndMsg::LButtonDown && ctx.row >= 0) {
                if (ctx.row == kAdjust) {
                    m_owner.showFieldsList(ctx.rowRect);
                } else if (ctx.row < kItemCount) {
                    if (wnd().getHWND()) VXPopWnd::closeRootPop(&wnd());
                    m_owner.runItem(ctx.row);
                }
                return;
            }
            if (code == WndMsg::LButtonUp || code == WndMsg::LButtonDblClk) return;
            VXMenuView::onRowBKMouse(ctx, code, pt, info);
        }

    private:
        MenuHeaderBaseT& m_owner;
    };

    template <class... Args>
    explicit MenuHeaderBaseT(Args&&... args) : B(std::forward<Args>(args)...) {}

    void setFieldsListPlace(HeaderFieldsPlace place) { m_place = place; }

    // Opens the menu at the cursor in the DPI of the header's window.
    void openHeaderMenu() { m_menu.popupAtCursor(this->getWnd()); }

    // Items 1 and 2 (item 0 needs the menu's row).
    void runItem(int32_t item) {
        if (item == kRestore) this->restoreHeaders();
        else if (item == kFit) fitColumnWidths();
        else VX_ASSERT_FAIL();
    }

    // "自适应列宽": each visible column its widest caption or content + 24.
    // A report grid measures every row's cells too.
    void fitColumnWidths() {
        if constexpr (requires(B& b) { b.autoFitColumns(); }) {
            this->autoFitColumns();
            this->updateHead();
            return;
        }
        std::vector<int32_t> widths(static_cast<size_t>(std::max(this->getColCount(), 0)), 0);
        this->calcHeadContentMaxWidths(widths);
        for (int32_t c = 0, n = this->getColCount(); c < n && static_cast<size_t>(c) < widths.size(); ++c)
            this->setColWidth(c, widths[c] + kFitPadding);
        this->updateHead();
    }

    // "调整表头": the field list where the menu's item (rows rect of the menu)
    // stands, or beside it.
    void showFieldsList(const RECT& itemRect) {
        if (!m_menu.wnd().getHWND()) {
            // Only a shown menu has a place to open the list at.
            VX_ASSERT_FAIL();
            return;
        }
        const RECT anchor = m_menu.mapWndToScreen(itemRect);
        m_fields.resetRows();
        m_fields.wnd().setDpi(m_menu.wnd().getDpiX());
        if (m_place == HeaderFieldsPlace::AtItem) {
            VXPopWnd::closeRootPop(&m_menu.wnd());
            const SIZE size = m_fields.getSize(0, 0);
            m_fields.wnd().show(RECT{anchor.left, anchor.top, anchor.left + size.cx, anchor.top + size.cy});
        } else {
            m_fields.wnd().setOwnerWnd(anchor, &m_menu.wnd());
        }
    }

    Menu& headerMenu() { return m_menu; }
    VXWndUIBase<HeaderFieldsList<MenuHeaderBaseT>, VXPopWnd>& menuFieldsList() { return m_fields; }

private:
    HeaderFieldsPlace m_place = HeaderFieldsPlace::BesideItem;
    Menu m_menu{*this};
    VXWndUIBase<HeaderFieldsList<MenuHeaderBaseT>, VXPopWnd> m_fields{*this};
};

template <class B>
class MenuHeaderT : public B {
public:
    using B::B;

    void onHeadMouse(uint32_t code, const RECT& headRect, POINT pt, MouseInfo* info) override {
        B::onHeadMouse(code, headRect, pt, info);
        if (code == WndMsg::RButtonUp) this->openHeaderMenu();
    }
};
