/*
 * Implements the view tree: siblings form a doubly linked list under their parent, and each view
 * keeps a pointer to its window. Layout and visibility run from parent to child, with layout put
 * off while a view is hidden and caught up when it shows. Painting runs from first to last
 * sibling, hit testing from last to first. Focus and capture are held by the window and hover by
 * the application, so a view that hides or leaves has to be cleared there.
 */
#include "VXCtrl/VXUIBase.h"

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/Json.h"

namespace {
// Both ends of the range count as dock nodes. findTopUIDock does not search below a node of type
// kDockTabsType.
constexpr int kDockTypeFirst = 100, kDockTypeLast = 105, kDockTabsType = 102;
bool isDockType(int id) { return id >= kDockTypeFirst && id <= kDockTypeLast; }
}  // namespace

VXUIBase::VXUIBase(VXUIBase* parent) {
    VXUITheme* theme = getCurrentTheme();
    if (!theme) {
        VXLOG_WARN("view built before a theme is current");
        VX_ASSERT_FAIL();
    }
    m_style = theme ? &theme->defaultView : nullptr;
    if (parent) parent->addChild(this);
}

VXUIBase::~VXUIBase() {
    // The window tests membership by walking up the parent links, so it must be told before this
    // view is cut from its parent and its children from it.
    if (m_wnd) m_wnd->onUIBaseRemoved(this);
    if (m_parent) m_parent->removeChild(this, true);
    if (m_prev && m_next) VX_ASSERT_FAIL();
    for (VXUIBase* c = m_firstChild; c;) {
        // Read before the links are cleared and before releaseLife, which may delete the child.
        VXUIBase* next = c->m_next;
        // The child no longer points back, so its own destructor leaves us alone.
        c->m_parent = nullptr;
        c->m_prev = c->m_next = nullptr;
        // A child that outlives us (one its owner frees later) must not keep our window.
        c->setWnd(nullptr);
        c->releaseLife();
        c = next;
    }
    m_firstChild = m_lastChild = nullptr;
    if (VXAppBase::getHoverView() == this) VXAppBase::setHoverView(nullptr);
}

// ---------------------------------------------------------------------------------------
// Tree

void VXUIBase::addChild(VXUIBase* child) {
    if (!child) return;
    if (child == this) {
        VX_ASSERT_FAIL();
        return;
    }
    // A view sits in one list at a time. Adding a current child again moves it to the end, and on
    // the way it leaves the window, losing focus, capture and timers.
    if (child->m_parent) child->m_parent->removeChild(child, true);
    child->setParent(this);
    if (!m_lastChild) {
        if (m_firstChild) VX_ASSERT_FAIL();
        m_firstChild = m_lastChild = child;
    } else {
        link(m_lastChild, child);
        m_lastChild = child;
    }
}

// Mends the list around the child, whose own subtree stays attached to it. With detachWindow false
// the child also keeps its window pointer, as upChildren asks for.
void VXUIBase::removeChild(VXUIBase* child, bool detachWindow) {
    if (!child || child->m_parent != this) {
        VX_ASSERT_FAIL();
        return;
    }
    if (child->m_prev) {
        if (child->m_prev->m_next != child) VX_ASSERT_FAIL();
        child->m_prev->m_next = child->m_next;
    } else {
        if (m_firstChild != child) VX_ASSERT_FAIL();
        m_firstChild = child->m_next;
    }
    if (child->m_next) {
        if (child->m_next->m_prev != child) VX_ASSERT_FAIL();
        child->m_next->m_prev = child->m_prev;
    } else {
        if (m_lastChild != child) VX_ASSERT_FAIL();
        m_lastChild = child->m_prev;
    }
    child->m_parent = nullptr;
    child->m_prev = child->m_next = nullptr;
    if (detachWindow) child->setWnd(nullptr);
}

void VXUIBase::setParent(VXUIBase* parent) {
    if (m_parent) VX_ASSERT_FAIL();
    m_parent = parent;
    setWnd(parent ? parent->m_wnd : nullptr);
}

void VXUIBase::link(VXUIBase* prev, VXUIBase* next) {
    if (!prev || !next) {
        VX_ASSERT_FAIL();
        return;
    }
    prev->m_next = next;
    next->m_prev = prev;
}

// Dissolves one level of the tree. If this view holds A, X, B and X holds 1 and 2, the list
// becomes A, 1, 2, B, and X is returned unlinked and without children. X is not released, and no
// window pointer changes. A null or foreign child asserts and is returned as it came.
VXUIBase* VXUIBase::upChildren(VXUIBase* child) {
    if (!child || child->m_parent != this) {
        VX_ASSERT_FAIL();
        return child;
    }
    VXUIBase* first = child->m_firstChild;
    VXUIBase* last = child->m_lastChild;
    if (!first != !last) VX_ASSERT_FAIL();
    if (!first || !last) {
        removeChild(child, false);
        return child;
    }
    for (VXUIBase* c = first; c; c = c->m_next) c->m_parent = this;
    // The grandchildren take the child's place in this list, in their order.
    if (child->m_prev) link(child->m_prev, first);
    else m_firstChild = first, first->m_prev = nullptr;
    if (child->m_next) link(last, child->m_next);
    else m_lastChild = last, last->m_next = nullptr;
    child->m_parent = nullptr;
    child->m_prev = child->m_next = nullptr;
    child->m_firstChild = child->m_lastChild = nullptr;
    return child;
}

// Clears the pointers only: no hook runs and the window is not told, so the caller must have
// dropped the window's own references to the subtree or do so itself.
void VXUIBase::detachWnd() {
    m_wnd = nullptr;
    for (VXUIBase* c = m_firstChild; c; c = c->m_next) c->detachWnd();
}

bool VXUIBase::isInside(const VXUIBase* view) const {
    for (const VXUIBase* v = this; v; v = v->m_parent)
        if (v == view) return true;
    return false;
}

VXUIBase* VXUIBase::findParentUIDock() const {
    for (VXUIBase* v = m_parent; v; v = v->m_parent)
        if (isDockType(v->getTypeID())) return v;
    return nullptr;
}

// Expects a shown view under the point. The deepest dock node wins over the dock nodes around it,
// and a view of another type can still lead to one inside it.
VXUIBase* VXUIBase::findTopUIDock(POINT pt) {
    if (m_hidden || !ptInRect(pt)) VX_ASSERT_FAIL();
    if (getTypeID() != kDockTabsType) {
        for (VXUIBase* c = m_lastChild; c; c = c->m_prev) {
            if (c->m_hidden || !c->ptInRect(pt)) continue;
            if (VXUIBase* dock = c->findTopUIDock(pt)) return dock;
        }
    }
    return isDockType(getTypeID()) ? this : nullptr;
}

// ---------------------------------------------------------------------------------------
// Layout persistence

void VXUIBase::loadLayout(const JObj& obj) {
    if (!obj.isValid() || !VXAppBase::getApp()) return;
    JValue i = obj.get("i");
    // A missing or non-integer id reads as 0, the type id of a plain view.
    int id = i.isInt() ? i.toInt() : 0;
    if (id != getTypeID()) VX_ASSERT_FAIL();
}

void VXUIBase::saveLayout(JObjMut& obj) { obj.addInt("i", getTypeID()); }

// ---------------------------------------------------------------------------------------
// Geometry, visibility, painting

bool VXUIBase::ancestorsVisible() const {
    for (const VXUIBase* p = m_parent; p; p = p->m_parent)
        if (p->m_hidden) return false;
    return true;
}

bool VXUIBase::isVisible() const { return !m_hidden && ancestorsVisible(); }

// Looks at the view's own hidden flag and the native window, but not at hidden ancestors as
// isVisible does.
bool VXUIBase::isWndVisible() const {
    if (m_hidden || !m_wnd || !m_wnd->getHWND()) return false;
    UIPlatform& p = UIPlatform::get();
    return p.isWindowVisible(m_wnd->getHWND()) && !p.isIconic(m_wnd->getHWND());
}

void VXUIBase::invalidateRect(const RECT& rect) {
    if (m_wnd && m_wnd->getHWND()) UIPlatform::get().invalidateRect(m_wnd->getHWND(), &rect, true);
}

void VXUIBase::repaint() {
    if (isVisible() && m_wnd) invalidateRect(m_rect);
}

void VXUIBase::setRect(const RECT& rect) {
    if (rect == m_rect) return;
    m_rect = rect;
    // Only the view's own flag puts the work off. The rect is stored, and notifyVisible later runs
    // onRectChanged and layout. Under a hidden ancestor a view that is not hidden itself is still
    // laid out at once.
    if (m_hidden) {
        m_layoutPending = 1;
        return;
    }
    onRectChanged();
    layout();
    // The hooks above may have hidden the view, so the flag is read again.
    if (!m_hidden && ancestorsVisible() && m_wnd) invalidateRect(m_rect);
}

void VXUIBase::layout() {
    if (m_hidden) {
        m_layoutPending = 1;
        return;
    }
    m_layoutPending = 0;
    // The view's own onSize comes before the children's layout, so it can place them first.
    onSize();
    for (VXUIBase* c = m_firstChild; c; c = c->m_next) c->layout();
}

void VXUIBase::show() {
    if (!m_hidden) return;
    m_hidden = 0;
    if (!ancestorsVisible()) return;  // becomes visible with its ancestors
    notifyVisible(true);
    if (!m_hidden && m_wnd) invalidateRect(m_rect);
}

void VXUIBase::hide() {
    if (m_hidden) return;
    m_hidden = 1;
    // An ancestor already keeps the view out of sight, so only the flag changes.
    if (!ancestorsVisible()) return;
    invalidateRect(m_rect);
    if (m_wnd) {
        // Focus, capture and hover inside the view are dropped without notification.
        if (m_wnd->getFocusView() && m_wnd->getFocusView()->isInside(this)) m_wnd->_setFocusView(nullptr);
        if (m_wnd->getCaptureView() && m_wnd->getCaptureView()->isInside(this)) m_wnd->_setCaptureView(nullptr);
    }
    if (VXUIBase* hover = VXAppBase::getHoverView(); hover && hover->isInside(this))
        VXAppBase::setHoverView(nullptr);
    notifyVisible(false);
}

void VXUIBase::notifyVisible(bool shown) {
    // Put-off layout is done before onVisibleChanged, so that hook sees the current geometry.
    // Children with their own hidden flag are skipped below, because their visibility does not
    // change with this view's.
    if (shown && m_layoutPending) {
        onRectChanged();
        layout();
    }
    onVisibleChanged(shown);
    for (VXUIBase* c = m_firstChild; c; c = c->m_next)
        if (!c->m_hidden) c->notifyVisible(shown);
}

// Stops at once when this view is already disabled, without visiting its children.
void VXUIBase::disable() {
    if (m_disabled) return;
    struct Walk {
        static void run(VXUIBase* v) {
            // Set before killFocus, so a focus hook cannot take the focus back: the base setFocus
            // refuses a disabled view.
            v->m_disabled = 1;
            if (v->hasFocus()) v->killFocus();
            for (VXUIBase* c = v->m_firstChild; c; c = c->m_next) run(c);
        }
    };
    Walk::run(this);
    if (isVisible()) invalidateRect(m_rect);
}

// Clears the flag in the whole subtree, including views that were disabled on their own.
void VXUIBase::enable() {
    m_disabled = 0;
    for (VXUIBase* c = m_firstChild; c; c = c->m_next) c->enable();
}

RECT VXUIBase::mapWndToScreen(const RECT& rect) const {
    if (!m_wnd || !m_wnd->getHWND()) {
        VX_ASSERT_FAIL();
        return rect;
    }
    // Only the top left corner is mapped and the rect is shifted by the difference, which keeps
    // its size. With the client area at (100, 50) on the screen, {10, 20, 30, 60} becomes {110,
    // 70, 130, 110}.
    POINT p{rect.left, rect.top};
    UIPlatform::get().clientToScreen(m_wnd->getHWND(), &p);
    return offsetRect(rect, p.x - rect.left, p.y - rect.top);
}

// Zero stands for the current dimension: a view of 200 by 50 answers getSize(0, 30) with 200 by
// 30.
SIZE VXUIBase::getSize(int32_t width, int32_t height) {
    return {width ? width : rectWidth(m_rect), height ? height : rectHeight(m_rect)};
}

SIZE VXUIBase::getMinSize() {
    // 20 pixels at scale 1, so 25 at 120 DPI.
    int32_t side = m_wnd ? static_cast<int32_t>(20 * m_wnd->getScaleX()) : 20;
    return {side, side};
}

void VXUIBase::paint(VXDC& dc, const RECT& clip) {
    if (m_hidden) return;
    // The clip narrows at each level, so a child never paints outside its ancestors. The view
    // draws before its children, which therefore lie on top of it.
    RECT own = intersectRect(clip, m_rect);
    if (isRectEmpty(own)) return;
    dc.setClip(own);
    draw(dc, own);
    for (VXUIBase* c = m_firstChild; c; c = c->m_next) c->paint(dc, own);
}

void VXUIBase::draw(VXDC& dc, const RECT& clip) { onPaint(dc, clip); }

void VXUIBase::onPaint(VXDC& dc, const RECT&) {
    if (m_style && !m_style->background.isNone()) dc.clear(m_style->background);
}

// ---------------------------------------------------------------------------------------
// Input and focus

VXUIBase* VXUIBase::findMouse(POINT pt) {
    if (m_hidden) return nullptr;
    if (!ptInRect(pt)) VX_ASSERT_FAIL();
    // The last child is painted on top and so is asked first. A child that returns null, for
    // example because hitTest refuses the point, lets it through to the siblings below and finally
    // to this view.
    for (VXUIBase* c = m_lastChild; c; c = c->m_prev) {
        if (c->m_hidden || !c->ptInRect(pt)) continue;
        if (VXUIBase* hit = c->findMouse(pt)) return hit;
    }
    return hitTest(pt) ? this : nullptr;
}

void VXUIBase::handleMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (m_disabled) return;
    if (code == WndMsg::LButtonDown && acceptsFocus()) {
        // The focus moves before onMouse sees the press, and info tells the view whether it has
        // just gained it.
        bool moved = setFocus();
        if (info) info->value = moved ? 1 : 0;
    }
    onMouse(code, pt, info);
}

// Walks up from the target. Meeting this view first keeps the focus; meeting another view that
// accepts focus gives it up, even when that view lies inside this one. A null target gives it up
// too.
bool VXUIBase::shouldKillFocus(VXUIBase* target, uint32_t) {
    for (VXUIBase* v = target; v; v = v->m_parent) {
        if (v == this) return false;  // the press is inside the focused view
        if (v->acceptsFocus()) return true;
    }
    return true;
}

bool VXUIBase::isFocus() const { return m_wnd && m_wnd->getFocusView() == this; }

bool VXUIBase::hasFocus() const {
    return isFocus() && m_wnd->getHWND() && UIPlatform::get().getFocus() == m_wnd->getHWND();
}

bool VXUIBase::setFocus() {
    if (!m_wnd) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (m_disabled) return false;
    VXWnd* wnd = m_wnd;
    // The native focus moves first and stays moved even when the old view refuses below.
    if (wnd->getHWND()) UIPlatform::get().setFocus(wnd->getHWND());
    if (VXUIBase* old = wnd->getFocusView()) {
        // The base version also refuses when the target is this same view, so focusing the focused
        // view returns false and runs no hooks.
        if (!old->shouldKillFocus(this, 0)) return false;
        old->onKillFocus();
    }
    wnd->_setFocusView(this);
    onSetFocus();
    return true;
}

bool VXUIBase::killFocus() {
    if (!m_wnd) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (m_wnd->getFocusView() != this) return false;
    onKillFocus();
    m_wnd->_setFocusView(nullptr);
    return true;
}

void VXUIBase::setWnd(VXWnd* wnd) {
    if (wnd == m_wnd) return;
    VXWnd* old = m_wnd;
    // The old window forgets the whole subtree at once: focus, capture, hover, timers.
    if (old) old->onUIBaseRemoved(this);
    assignWnd(wnd, old);
}

void VXUIBase::assignWnd(VXWnd* wnd, VXWnd* old) {
    // True only for a step from no native window into an existing one; a move between two created
    // windows does not repeat onWndCreated.
    bool intoCreated = (!old || !old->getHWND()) && wnd && wnd->getHWND();
    uint32_t oldThread = old ? old->getUIThreadID() : 0;
    m_wnd = wnd;
    if (intoCreated) onWndCreated();
    // No window counts as thread 0, so entering a window that has a thread is reported as a
    // change.
    uint32_t newThread = wnd ? wnd->getUIThreadID() : 0;
    if (newThread != oldThread) onUIThreadChanged(oldThread);
    for (VXUIBase* c = m_firstChild; c; c = c->m_next) {
        VXWnd* childOld = c->m_wnd;
        if (childOld == wnd) continue;
        // A child that was in another window than its parent leaves that one too.
        if (childOld && childOld != old) childOld->onUIBaseRemoved(c);
        c->assignWnd(wnd, childOld);
    }
}

// ---------------------------------------------------------------------------------------
// Events

void VXUIBase::post(UIEvent event) {
    VXAppBase* app = VXAppBase::getApp();
    if (!m_wnd || !app) {
        VXLOG_WARN("event posted by a view without window is dropped");
        VX_ASSERT_FAIL();
        return;
    }
    app->uiThread().post(std::move(event));
}

void VXUIBase::postRelease(VXUIBase* view) {
    if (!view) return;
    // The event holds a bare pointer, so the view must still exist when it runs. This view must be
    // in a window, or post drops the release.
    post([view] { view->releaseLife(); });
}
