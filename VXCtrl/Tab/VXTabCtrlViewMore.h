#pragma once
// The drop-down stack: the tabs that fit are shown, followed by a more button ("...")
// that drops down a list of the hidden tabs; a row picked there becomes the current
// tab. The quote panels' block tabs use it, over a strip with a current tab. The owner
// paints the rows.

#include <cmath>
#include <utility>
#include <vector>

#include "VXCtrl/Menu/VXMenuView.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Tab/VXTabCtrlView.h"

template <class B>
class VXTabCtrlViewMore : public B, public VXListView::INotify {
public:
    // The drop-down list: one row per hidden tab, as wide as the widest of them.
    class Menu : public VXMenuView {
    public:
        explicit Menu(VXTabCtrlViewMore* owner) : VXMenuView(owner), m_owner(owner) {}
        int32_t getRowCount() override { return m_owner->getItemCount() - m_owner->shownCount(); }
        int32_t getMaxTextWidth(VXFontRes*) override {
            return static_cast<int32_t>(std::lround(m_owner->m_layout.widestHidden * m_owner->scale()));
        }
        const wchar_t* getItemText(int32_t, wchar_t*, int32_t) override { return L""; }
        void drawItemText(VXDC& dc, int32_t row, RECT& rect) override { m_owner->drawMoreRowContent(dc, row, rect); }

    private:
        VXTabCtrlViewMore* m_owner;
    };

    template <class... Args>
    explicit VXTabCtrlViewMore(Args&&... args) : B(std::forward<Args>(args)...), m_menu(this) {}

    // Paints the drop-down row of a hidden tab.
    virtual void drawMoreRowContent(VXDC& dc, int row, int tabIndex, const RECT& rect) = 0;
    void drawMoreRowContent(VXDC& dc, int row, const RECT& rect) {
        const int tab = shownCount() + row;
        if (tab < this->getItemCount()) drawMoreRowContent(dc, row, tab, rect);
    }

    int shownCount() const { return m_layout.shown; }
    bool hasHidden() { return m_layout.hasHidden(this->getItemCount()); }
    RECT moreRect() {
        const RECT r = this->getRect();
        const int32_t left = r.left + static_cast<int32_t>(std::lround(m_layout.buttonPos * this->scale()));
        return {left, r.top, left + static_cast<int32_t>(std::lround(vxtab::kMoreButton * this->scale())), r.bottom};
    }
    Menu& dropDown() { return m_menu; }

    RECT getItemsRect() override {
        RECT r = this->getRect();
        r.right = std::min(r.right, moreRect().left);
        return r;
    }
    void onSize() override {
        B::onSize();
        std::vector<int32_t> units;
        for (int i = 0; i < this->getItemCount(); ++i) units.push_back(this->getItemWidth(i));
        const int32_t viewUnits = static_cast<int32_t>(rectWidth(this->getRect()) / this->scale());
        m_layout = vxtab::layoutMore(units, viewUnits);
    }
    // After the item list changed: layout again, and a current tab past the end moves
    // to the last one (-1 without tabs).
    void refresh() {
        onSize();
        const int count = this->getItemCount();
        if (this->getCurItem() >= count) this->setCurItem(count - 1);
        this->repaint();
    }
    void onPaint(VXDC& dc, const RECT& clip) override {
        B::onPaint(dc, clip);
        if (!hasHidden()) return;
        RECT more = moreRect();
        // Index -1: hovered whenever no tab is under the mouse (with hover tracking).
        this->drawItemBk(dc, -1, more);
        if (const TabStyle* s = this->tabStyle()) {
            const VXFontRes* old = dc.selectFont(s->font.getFont(this->dpi()));
            dc.drawTextW(L"...", 3, &more, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            dc.selectFont(old);
        }
    }
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override {
        if (code == WndMsg::LButtonDown && hasHidden() && ::ptInRect(moreRect(), pt)) {
            m_menu.resetRows();
            m_menu.wnd().showRoundTopBottom(this->mapWndToScreen(moreRect()), this->getWnd(), 0);
        }
        B::onMouse(code, pt, info);
    }
    void onListViewRowClicked(VXListView*, int32_t row, POINT) override {
        const int tab = shownCount() + row;
        if (tab >= this->getItemCount() || this->isCurItem(tab)) return;
        this->setCurItem(tab);
        this->repaint();
    }

private:
    vxtab::MoreLayout m_layout;
    Menu m_menu;
};
