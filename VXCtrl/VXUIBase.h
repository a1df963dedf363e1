#pragma once
// The view tree: everything drawn inside a window is a view with a rectangle in the
// window's client coordinates, linked to its parent, children and siblings. Views live
// on the UI thread; a parent does not own its children's memory (LifeBase decides).

#include <cstdint>
#include <utility>

#include "Platform/UI/WinTypes.h"
#include "VXCtrl/UIEvent.h"
#include "VXCtrl/WndMsg.h"

class VXDC;
class VXWnd;
class JObj;
class JObjMut;
struct ViewStyle;

// The first base of every view. releaseLife ends the object's life: nothing for a view
// that is a member of another object, delete for one made through __NewLife.
class LifeBase {
public:
    virtual void releaseLife() {}
    virtual ~LifeBase() = default;
};

// A view made on the heap, deleted by its releaseLife.
template <class T>
class __NewLife final : public T {
public:
    using T::T;
    void releaseLife() override { delete this; }
};

class VXUIBase : public LifeBase {
public:
    explicit VXUIBase(VXUIBase* parent = nullptr);
    ~VXUIBase() override;
    VXUIBase(const VXUIBase&) = delete;
    VXUIBase& operator=(const VXUIBase&) = delete;

    // Layout persistence: "i" holds the type id.
    virtual int getTypeID() const { return 0; }
    virtual void loadLayout(const JObj& obj);
    virtual void saveLayout(JObjMut& obj);

    // Painting.
    virtual void paint(VXDC& dc, const RECT& clip);
    virtual void draw(VXDC& dc, const RECT& clip);
    virtual void onPaint(VXDC& dc, const RECT& clip);

    // Layout and visibility.
    virtual void layout();
    virtual void onSize() {}
    virtual void notifyVisible(bool shown);
    virtual void onVisibleChanged(bool) {}

    // Focus and input.
    virtual void onSetFocus() {}
    virtual void onKillFocus() {}
    virtual bool shouldKillFocus(VXUIBase* target, uint32_t code);
    virtual VXUIBase* findMouse(POINT pt);
    virtual bool hitTest(POINT) { return true; }
    virtual bool wantsCapture() { return true; }
    virtual void handleMouse(uint32_t code, POINT pt, MouseInfo* info);
    virtual void onMouse(uint32_t, POINT, MouseInfo*) {}
    virtual void onKeyboard(uint32_t, uint32_t, KeyInfo*) {}
    virtual HCURSOR getCursor(POINT) { return nullptr; }

    // Geometry.
    virtual void onRectChanged() {}
    virtual RECT getRect() const { return m_rect; }
    virtual bool ptInRect(POINT pt) const { return ::ptInRect(m_rect, pt); }
    virtual SIZE getSize(int32_t width, int32_t height);
    virtual SIZE getMinSize();

    virtual bool isFocus() const;
    virtual bool hasFocus() const;
    virtual bool acceptsFocus() const { return false; }
    // Moves the view and its subtree into the window (null: out of any window).
    virtual void setWnd(VXWnd* wnd);
    virtual void onWndCreated() {}
    virtual void onUIThreadChanged(uint32_t) {}
    virtual bool setFocus();
    virtual bool killFocus();
    virtual void onWndClosed(int) {}
    virtual void onTimer(int) {}

    // Tree.
    void addChild(VXUIBase* child);
    // Makes a view on the heap and adds it as the last child in one step; the tree
    // deletes it (releaseLife) when this view goes.
    template <class T, class... Args>
    T* addNewChild(Args&&... args) {
        T* child = new __NewLife<T>(std::forward<Args>(args)...);
        addChild(child);
        return child;
    }
    void removeChild(VXUIBase* child, bool detachWnd);
    void setParent(VXUIBase* parent);
    static void link(VXUIBase* prev, VXUIBase* next);
    VXUIBase* upChildren(VXUIBase* child);
    void detachWnd();
    // The nearest ancestor that is a dock node (type id 100 to 105), or null.
    VXUIBase* findParentUIDock() const;
    // The topmost dock node under the point, or null.
    VXUIBase* findTopUIDock(POINT pt);
    // True when this view is `view` or lies inside it.
    bool isInside(const VXUIBase* view) const;

    VXWnd* getWnd() const { return m_wnd; }
    VXUIBase* getParent() const { return m_parent; }
    VXUIBase* firstChild() const { return m_firstChild; }
    VXUIBase* lastChild() const { return m_lastChild; }
    VXUIBase* prevSibling() const { return m_prev; }
    VXUIBase* nextSibling() const { return m_next; }

    void setRect(const RECT& rect);
    void show();
    void hide();
    bool isHidden() const { return m_hidden != 0; }
    bool isDisabled() const { return m_disabled != 0; }
    bool isLayoutPending() const { return m_layoutPending != 0; }
    bool isVisible() const;
    bool isWndVisible() const;
    void disable();
    void enable();
    RECT mapWndToScreen(const RECT& rect) const;
    // Repaints the view: invalidates its rect when it and its ancestors are shown and
    // it has a window.
    void repaint();

    const ViewStyle* getStyle() const { return m_style; }
    void setStyle(const ViewStyle* style) { m_style = style; }

    // Work for the UI thread, from any thread; dropped with a record without a window.
    void post(UIEvent event);
    // Releases the view through the UI event queue, after the current message.
    void postRelease(VXUIBase* view);

private:
    // setWnd below the top of the moved subtree: the windows were told already.
    void assignWnd(VXWnd* wnd, VXWnd* old);
    void invalidateRect(const RECT& rect);
    bool ancestorsVisible() const;

    // Links only: the window and the parent outlive the view's membership; children
    // are released (releaseLife) by this view's destructor, which deletes heap-made ones.
    VXWnd* m_wnd = nullptr;
    VXUIBase* m_parent = nullptr;
    VXUIBase* m_firstChild = nullptr;
    VXUIBase* m_lastChild = nullptr;
    VXUIBase* m_prev = nullptr;
    VXUIBase* m_next = nullptr;
    RECT m_rect;
    uint8_t m_disabled = 0;
    uint8_t m_hidden = 0;
    uint8_t m_layoutPending = 0;
    const ViewStyle* m_style = nullptr;
};
