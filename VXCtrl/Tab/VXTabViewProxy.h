#pragma once
// A tab strip that shows one view per tab: the views live in a parent view below the
// strip, each stored as its tab item's data, and only the current tab's view is shown.
// The strip (nested class TabCtrl) switches the shown view before its owner hears of
// the new tab, and keeps a pressed flag for an owner that tears tabs off.
//
// Ownership: views handed to setView belong to the proxy's parent as its children;
// removeView hands the view back to the caller; removeAllView releases them
// (LifeBase::releaseLife: heap-made views are deleted).

#include <cmath>

#include "Include/VXLog.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

template <class Strip>
class VXTabViewProxy {
public:
    static constexpr int32_t kStripUnits = 20;

    class TabCtrl : public Strip {
    public:
        TabCtrl(VXTabViewProxy* proxy, VXUIBase* parent, VXTabCtrlView::INotify* notify)
            : Strip(parent, notify), m_proxy(proxy) {}
        void setCurItem(int index) override {
            m_proxy->showView(index);
            Strip::setCurItem(index);
        }
        uint8_t pressed = 0;

    private:
        VXTabViewProxy* m_proxy;
    };

    // The strip becomes a child of the parent.
    VXTabViewProxy(VXUIBase* parent, VXTabCtrlView::INotify* notify)
        : m_parent(parent), m_strip(new __NewLife<TabCtrl>(this, nullptr, notify)) {
        parent->addChild(m_strip);
    }

    TabCtrl& strip() { return *m_strip; }

    RECT getViewRect() const {
        RECT r = m_parent->getRect();
        r.top = std::min(r.bottom, r.top + stripHeight());
        return r;
    }
    VXUIBase* getItemData(int index) const { return static_cast<VXUIBase*>(m_strip->getItemData(index)); }

    void layoutStrip() {
        const RECT r = m_parent->getRect();
        m_strip->setRect({r.left, r.top, r.right, std::min(r.bottom, r.top + stripHeight())});
        m_strip->onSize();
    }
    void layoutViews() {
        layoutStrip();
        if (VXUIBase* v = getItemData(m_strip->getCurItem())) v->setRect(getViewRect());
    }
    void showView(int index) {
        if (VXUIBase* old = getItemData(m_strip->getCurItem()); old && m_strip->getCurItem() != index) old->hide();
        if (VXUIBase* v = getItemData(index)) {
            v->setRect(getViewRect());
            v->show();
        }
    }
    void setView(int index, VXUIBase* view) {
        if (!VX_ASSERT(index >= 0 && index < m_strip->getItemCount())) return;
        if (VXUIBase* old = getItemData(index)) {
            if (!VX_ASSERT(old->getParent() == m_parent)) return;
            m_parent->removeChild(old, true);
        }
        if (view && view->getParent()) view->getParent()->removeChild(view, true);
        m_strip->setItemData(index, view);
        if (!view) return;
        m_parent->addChild(view);
        if (index == m_strip->getCurItem()) {
            view->setRect(getViewRect());
            view->show();
        } else {
            view->hide();
        }
        m_parent->repaint();
    }
    // The caller owns the returned view.
    VXUIBase* removeView(int index) {
        if (!VX_ASSERT(index >= 0 && index < m_strip->getItemCount())) return nullptr;
        VXUIBase* view = getItemData(index);
        if (view && view->getParent() == m_parent) m_parent->removeChild(view, true);
        const bool wasCurrent = index == m_strip->getCurItem();
        m_strip->delTab(index);
        if (wasCurrent && m_strip->getItemCount() > 0) {
            VXUIBase* next = getItemData(m_strip->getCurItem());
            if (VX_ASSERT(next != nullptr)) {
                next->setRect(getViewRect());
                next->show();
            }
        }
        m_parent->repaint();
        return view;
    }
    void removeAllView() {
        for (int i = 0; i < m_strip->getItemCount(); ++i) {
            VXUIBase* view = getItemData(i);
            if (!VX_ASSERT(view != nullptr)) continue;
            if (view->getParent() == m_parent) m_parent->removeChild(view, true);
            view->releaseLife();
        }
        m_strip->clearTabs();
        m_parent->repaint();
    }

private:
    int32_t stripHeight() const {
        const float s = m_parent->getWnd() ? m_parent->getWnd()->getScaleY() : 1.0f;
        return static_cast<int32_t>(std::lround(kStripUnits * s));
    }

    VXUIBase* m_parent;  // outlives the proxy
    TabCtrl* m_strip;    // a heap child of the parent
};
