#pragma once
// Owner-drawn tab strips: a row of touching tabs, one current, clicks told to an owner.
// VXTabCtrlView paints and hit-tests; each template of the stack adds one ability (a
// current tab, tabs hanging from the bottom edge, hover, a scrolled first tab, tabs
// reordered by dragging, an item list) and panels compose the stack they need. Sizes are
// 96-DPI units times the owner window's scale (1 without a window).

#include <cstdint>
#include <vector>

#include "VXCtrl/Tab/TabStripLayout.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXUIBase.h"

class VXTabCtrlView : public VXUIBase {
public:
    class INotify {
    public:
        // A press on a tab (after the tab became current).
        virtual void onTabClicked(VXTabCtrlView*, int /*index*/, POINT, const RECT& /*tab*/) {}
        virtual void onTabChanged(VXTabCtrlView*, int /*index*/) {}
        // 1 close, 2 left arrow, 3 right arrow.
        virtual void onTabButtonClicked(VXTabCtrlView*, int /*kind*/) {}

    protected:
        ~INotify() = default;
    };

    // Adds the strip to the parent, styled with the theme's tab strip style.
    VXTabCtrlView(VXUIBase* parent, INotify* notify);

    virtual int getItemCount() = 0;
    virtual int32_t getItemWidth(int index) = 0;  // units
    virtual void drawItem(VXDC& dc, int index, const RECT& rect) = 0;
    virtual bool isCurItem(int) { return false; }
    virtual int getItemState(int index) { return isCurItem(index) ? vxtab::kCurrent : vxtab::kNormal; }
    virtual int getBaseLineY(const RECT& rect) { return rect.bottom - 1; }
    virtual int getAccentLineY(const RECT& rect) { return rect.top; }
    virtual void drawItemBk(VXDC& dc, int index, const RECT& rect);
    virtual void moveItem(int, int) {}
    virtual RECT getItemsRect() { return getRect(); }
    virtual bool needArrows() { return false; }
    virtual int getFirstVisible() { return 0; }
    virtual void onItemClicked(int index, POINT pt, const RECT& tab);
    virtual void setCurItem(int index);

    // The tab under a point, with its rectangle; -1 for none.
    int getItem(POINT pt, RECT* tab = nullptr);

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

    const TabStyle* tabStyle() const { return static_cast<const TabStyle*>(getStyle()); }
    void setTabStyle(const TabStyle* style) { setStyle(style); }
    INotify* notify() const { return m_notify; }

protected:
    float scale() const;
    int dpi() const;
    // Tab widths in pixels, in tab order.
    std::vector<int32_t> pixelWidths();
    void notifyTabButton(int kind);
    // A press: the tab under the point becomes current (repainted); its index or -1.
    int pressItem(POINT pt, RECT* tab);
    // The first pass of painting: visible tabs from the first visible one, clipped to
    // the items rectangle; the rect of the last drawn tab's right edge.
    int32_t paintTabs(VXDC& dc);
    void paintBaseLine(VXDC& dc, int32_t lastRight);

    INotify* m_notify = nullptr;  // not owned; may be absent
};

// A current tab (0 at start).
template <class B>
class VXTabCtrlViewCur : public B {
public:
    using B::B;
    bool isCurItem(int index) override { return index == m_cur; }
    int getCurItem() const { return m_cur; }
    void setCurItem(int index) override {
        B::setCurItem(index);
        m_cur = index;
    }

protected:
    int32_t m_cur = 0;
};

// Tabs that hang from the bottom edge of a strip placed below its panel.
template <class B>
class VXTabCtrlDownView : public B {
public:
    using B::B;
    int getBaseLineY(const RECT& rect) override { return rect.top; }
    int getAccentLineY(const RECT& rect) override { return rect.bottom - 1; }
};

// Hover tracking: the tab under the mouse draws hovered.
template <class B>
class VXTabCtrlViewHoverT : public B {
public:
    using B::B;
    int getItemState(int index) override { return vxtab::itemState(index, this->isCurItem(index) ? index : -2, m_hover); }
    int getHoverItem() const { return m_hover; }
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override {
        if (code == WndMsg::MouseMove) setHover(this->getItem(pt));
        else if (code == WndMsg::MouseLeave) setHover(-1);
        B::onMouse(code, pt, info);
    }

protected:
    void setHover(int index) {
        if (index == m_hover) return;
        m_hover = index;
        this->repaint();
    }
    int32_t m_hover = -1;
};

// A scrolled first tab.
class VXTabCtrlViewFirstVisible : public VXTabCtrlView {
public:
    using VXTabCtrlView::VXTabCtrlView;
    int getFirstVisible() override { return m_firstVisible; }

protected:
    int32_t m_firstVisible = 0;
};

// Tabs reordered by dragging: a press starts the drag with the tab widths cached, a
// move puts the dragged tab into the slot under the mouse.
class VXTabCtrlViewMove : public VXTabCtrlViewHoverT<VXTabCtrlViewCur<VXTabCtrlViewFirstVisible>> {
public:
    using Base = VXTabCtrlViewHoverT<VXTabCtrlViewCur<VXTabCtrlViewFirstVisible>>;
    using Base::Base;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    int getItemByCache(POINT pt);
    int getDragItem() const { return m_drag; }
    // Ends a drag (release, capture lost, or the owner tearing the tab off).
    void endDrag();

protected:
    int32_t m_drag = -1;
    std::vector<int32_t> m_widthCache;
};
