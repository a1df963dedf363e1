#pragma once
// The owner-drawn scroll bar inside lists, grids, headers and text views: range, page
// and position, the track with its thumb and two arrow buttons, clicking with
// auto-repeat, thumb dragging and the wheel. Only changes the user makes reach the
// listener; the owner reads total, page and pos directly. A bar is a child of the view
// it scrolls, which places it, shows or hides it and sets its range.

#include <cstdint>

#include "VXCtrl/Render/VXColor.h"
#include "VXCtrl/VXUIBase.h"

struct ScrollStyle;

class VXScrollBarBase : public VXUIBase {
public:
    class INotify {
    public:
        virtual void onScrollChanged(VXScrollBarBase* bar, int32_t pos) = 0;

    protected:
        ~INotify() = default;
    };

    // Parts of the bar under a point or the left button.
    enum Part : int32_t { None = 0, Forward = 1, Backward = 2, Thumb = 3, PageForward = 4, PageBackward = 5 };
    enum Repeat : int32_t { RepeatOff = 0, RepeatFirst = 1, Repeating = 2 };
    static constexpr int kRepeatTimer = 1000;
    static constexpr UINT kFirstRepeatMs = 300;
    static constexpr UINT kRepeatMs = 100;

    // The listener is not owned; it outlives the bar (usually the owning view itself).
    VXScrollBarBase(VXUIBase* parent, INotify* listener);

    // Stores a new range and pulls pos into it; no notification.
    void setRange(int32_t total, int32_t page);
    // Moves to a position (clamped); no notification.
    void setPos(int32_t pos);
    // One step of an arrow or page part; notifies when the position moved.
    void doStep(int32_t part);
    // pos kept inside [0, total - page]; 0 while the page exceeds the total.
    int32_t clampPos(int32_t pos) const;

    int32_t total() const { return m_total; }
    int32_t page() const { return m_page; }
    int32_t pos() const { return m_pos; }
    int32_t pressed() const { return m_pressed; }
    int32_t hover() const { return m_hover; }
    int32_t repeat() const { return m_repeat; }
    const RECT& thumb() const { return m_thumb; }
    const ScrollStyle* scrollStyle() const { return m_scrollStyle; }
    void setScrollStyle(const ScrollStyle* style);

    virtual int32_t getLineStep();
    virtual RECT getArrowRect(bool forward) = 0;
    virtual void layoutThumb();
    virtual bool isHorizontal() const = 0;
    virtual int32_t partAt(POINT pt, int32_t* grab);
    virtual int32_t posFromPoint(POINT pt, int32_t grab);
    virtual void drawArrow(VXDC& dc, bool forward) = 0;

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onRectChanged() override { layoutThumb(); }
    void onTimer(int id) override;

protected:
    float scale() const;
    // The colour of a part: hot while the mouse is over it.
    VXColor partColour(bool hot) const;

private:
    // Geometry along the bar's axis: extent [start, end] and breadth.
    int32_t axisStart() const;
    int32_t axisEnd() const;
    int32_t breadth() const;
    int32_t along(POINT pt) const { return isHorizontal() ? pt.x : pt.y; }
    // Sets pos from a user action: layout, notice, repaint when it moved.
    bool moveTo(int32_t pos);
    void startRepeat(UINT ms, int32_t state);
    void stopRepeat();

    INotify* m_listener;
    int32_t m_total = 0;
    int32_t m_page = 0;
    int32_t m_pos = 0;
    int32_t m_pressed = None;
    int32_t m_grab = 0;
    int32_t m_repeat = RepeatOff;
    RECT m_thumb{};
    int32_t m_hover = None;
    const ScrollStyle* m_scrollStyle = nullptr;  // in the theme
};
