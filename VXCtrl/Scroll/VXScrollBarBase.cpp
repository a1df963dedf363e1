/*
 * Turns the mouse, the wheel and a timer into a scroll position and keeps a thumb rectangle in
 * step with it. Clicks, repeats, wheel turns and drags end in moveTo(), which clamps, lays the
 * thumb out and tells the listener, while setRange() and setPos() change the same state silently.
 * partAt() and posFromPoint() read the thumb left by the last layoutThumb(), so a new range,
 * position or rectangle must be laid out before the next hit test.
 */
#include "VXCtrl/Scroll/VXScrollBarBase.h"

#include <algorithm>
#include <cmath>

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

VXScrollBarBase::VXScrollBarBase(VXUIBase* parent, INotify* listener)
    : VXUIBase(parent), m_listener(listener) {
    if (VXUITheme* theme = getCurrentTheme()) setScrollStyle(&theme->scrollBar);
}

// Only the pointer is kept, so the style has to outlive its use by the bar.
void VXScrollBarBase::setScrollStyle(const ScrollStyle* style) {
    m_scrollStyle = style;
    setStyle(style);
}

float VXScrollBarBase::scale() const {
    if (!getWnd()) return 1.0f;
    return isHorizontal() ? getWnd()->getScaleX() : getWnd()->getScaleY();
}

int32_t VXScrollBarBase::clampPos(int32_t pos) const {
    // A page longer than the content leaves nothing to scroll: the position is 0, never
    // the negative total - page.
    return std::max(0, std::min(pos, m_total - m_page));
}

void VXScrollBarBase::setRange(int32_t total, int32_t page) {
    if (total == m_total && page == m_page) return;
    if (total < 0 || page < 0) {
        VX_ASSERT_FAIL();
        total = std::max(total, 0);
        page = std::max(page, 0);
    }
    m_total = total;
    m_page = page;
    // Clamped before the layout, which places the thumb from pos: at pos 80 of total 100 and page
    // 20, a new total of 50 pulls it to 30.
    m_pos = clampPos(m_pos);
    layoutThumb();
    repaint();
}

void VXScrollBarBase::setPos(int32_t pos) {
    pos = clampPos(pos);
    if (pos == m_pos) return;
    m_pos = pos;
    layoutThumb();
    repaint();
}

bool VXScrollBarBase::moveTo(int32_t pos) {
    pos = clampPos(pos);
    if (pos == m_pos) return false;
    m_pos = pos;
    layoutThumb();
    // The listener is called with position and thumb already updated, so it can read the bar's new
    // state.
    if (m_listener) m_listener->onScrollChanged(this, m_pos);
    repaint();
    return true;
}

void VXScrollBarBase::doStep(int32_t part) {
    switch (part) {
    case Forward: moveTo(m_pos + getLineStep()); break;
    case Backward: moveTo(m_pos - getLineStep()); break;
    case PageForward: moveTo(m_pos + m_page); break;
    case PageBackward: moveTo(m_pos - m_page); break;
    default: VX_ASSERT_FAIL(); break;
    }
}

// Truncated to whole units: 7 at scale 1, 10 at scale 1.5.
int32_t VXScrollBarBase::getLineStep() { return static_cast<int32_t>(7 * scale()); }

int32_t VXScrollBarBase::axisStart() const { return isHorizontal() ? getRect().left : getRect().top; }
int32_t VXScrollBarBase::axisEnd() const { return isHorizontal() ? getRect().right : getRect().bottom; }
int32_t VXScrollBarBase::breadth() const {
    return isHorizontal() ? rectHeight(getRect()) : rectWidth(getRect());
}

// The arrows take a square of the bar's breadth at each end and the thumb moves in the length
// between. A vertical bar from 0 to 200, 20 wide, has length 160; total 1000 and page 200 give a
// thumb of 32, and pos 400 puts it at 20 + 128 * 400 / 800 = 84.
void VXScrollBarBase::layoutThumb() {
    const int32_t b = breadth();
    const int32_t start = axisStart();
    const int32_t length = axisEnd() - start - 2 * b;
    const int32_t minThumb = static_cast<int32_t>(10 * scale());
    // Nothing to scroll when the page covers the content.
    if (!(minThumb < length && m_total > m_page && m_total != 0)) {
        m_thumb = RECT{};
        return;
    }
    const int32_t t = std::max<int32_t>(minThumb, static_cast<int64_t>(m_page) * length / m_total);
    // The products are taken in 64 bits, as a large range times the length can pass 32. At the
    // last position the thumb ends exactly where the forward arrow begins.
    const int32_t from =
        start + b + static_cast<int32_t>(static_cast<int64_t>(length - t) * m_pos / (m_total - m_page));
    const RECT r = getRect();
    const int32_t inset = b / 4;
    m_thumb = isHorizontal() ? RECT{from, r.top + inset, from + t, r.bottom - inset}
                             : RECT{r.left + inset, from, r.right - inset, from + t};
}

// With the thumb at 84 to 116 on a bar from 0 to 200, 20 wide: 10 is Backward, 50 PageBackward, 90
// Thumb with a grab of 6, 150 PageForward and 185 Forward. The grab is written only for the thumb.
int32_t VXScrollBarBase::partAt(POINT pt, int32_t* grab) {
    if (!ptInRect(pt)) return None;
    const int32_t c = along(pt);
    const int32_t b = breadth();
    const int32_t thumbStart = isHorizontal() ? m_thumb.left : m_thumb.top;
    const int32_t thumbEnd = isHorizontal() ? m_thumb.right : m_thumb.bottom;
    if (c < axisStart() + b) return Backward;
    if (isRectEmpty(m_thumb)) return c >= axisEnd() - b ? Forward : PageForward;
    if (c < thumbStart) return PageBackward;
    if (c >= thumbEnd) return c >= axisEnd() - b ? Forward : PageForward;
    if (grab) *grab = c - thumbStart;
    return Thumb;
}

// The inverse of layoutThumb(): in its example, a pointer at 94 with a grab of 10 gives (84 - 20)
// * 800 / 128 = 400. The result can lie outside the range when the pointer does; moveTo() clamps
// it.
int32_t VXScrollBarBase::posFromPoint(POINT pt, int32_t grab) {
    const int32_t b = breadth();
    const int32_t length = axisEnd() - axisStart() - 2 * b;
    const int32_t t = isHorizontal() ? rectWidth(m_thumb) : rectHeight(m_thumb);
    // Keeps the division below from a zero divisor.
    if (length == t) return 0;
    const int32_t a = along(pt) - axisStart() - grab;
    return static_cast<int32_t>(static_cast<int64_t>(a - b) * (m_total - m_page) / (length - t));
}

void VXScrollBarBase::startRepeat(UINT ms, int32_t state) {
    m_repeat = state;
    if (getWnd()) getWnd()->setTimer(this, kRepeatTimer, ms);
}

void VXScrollBarBase::stopRepeat() {
    m_repeat = RepeatOff;
    if (getWnd()) getWnd()->killTimer(this, kRepeatTimer);
}

void VXScrollBarBase::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    switch (code) {
    case WndMsg::LButtonDown:
    // A double click counts as a press, so quick clicking on an arrow loses no step.
    case WndMsg::LButtonDblClk:
        m_pressed = partAt(pt, &m_grab);
        if (m_pressed != None && m_pressed != Thumb) {
            doStep(m_pressed);
            startRepeat(kFirstRepeatMs, RepeatFirst);
        }
        break;
    case WndMsg::MouseMove: {
        if (m_pressed == None) {
            const int32_t part = partAt(pt, nullptr);
            if (part != m_hover) {
                m_hover = part;
                repaint();
            }
        } else if (m_pressed == Thumb) {
            moveTo(posFromPoint(pt, m_grab));
        } else {
            // Sliding off the pressed part pauses the repeat; coming back steps at once and goes
            // on at the fast rate, without the first delay.
            const bool onPressed = partAt(pt, nullptr) == m_pressed;
            if (onPressed && m_repeat == RepeatOff) {
                doStep(m_pressed);
                startRepeat(kRepeatMs, Repeating);
            } else if (!onPressed && m_repeat != RepeatOff) {
                stopRepeat();
            }
        }
        break;
    }
    case WndMsg::LButtonUp:
    // Losing the capture ends the press like a release, so no drag or repeat stays on without the
    // button.
    case WndMsg::CaptureChanged:
        stopRepeat();
        m_pressed = None;
        repaint();
        break;
    case WndMsg::MouseWheel: {
        const int32_t notches = info ? info->value : 0;
        // A positive count scrolls back, by seven line steps a notch: 49 units at scale 1. Without
        // info the position stays and nobody is told.
        moveTo(m_pos - notches * getLineStep() * 7);
        break;
    }
    case WndMsg::MouseLeave:
        if (m_hover != None) {
            m_hover = None;
            repaint();
        }
        break;
    default: break;
    }
}

void VXScrollBarBase::onTimer(int id) {
    if (id != kRepeatTimer) return;
    POINT pt{};
    UIPlatform& p = UIPlatform::get();
    if (!getWnd() || !p.getCursorPos(&pt) || !p.screenToClient(getWnd()->getHWND(), &pt)) {
        stopRepeat();
        return;
    }
    // The part is tested anew on each tick because the thumb moves: paging towards the pointer
    // stops once the thumb lies under it.
    if (m_pressed != None && m_pressed != Thumb && partAt(pt, nullptr) == m_pressed) {
        doStep(m_pressed);
        // The first tick comes after 300 ms and switches the timer to 100 ms; later ticks leave it
        // running.
        if (m_repeat != Repeating) startRepeat(kRepeatMs, Repeating);
    } else {
        stopRepeat();
    }
}

VXColor VXScrollBarBase::partColour(bool hot) const {
    if (!m_scrollStyle) return VXColor{};
    return hot ? m_scrollStyle->partHot : m_scrollStyle->part;
}

void VXScrollBarBase::onPaint(VXDC& dc, const RECT&) {
    if (m_scrollStyle && !m_scrollStyle->background.isNone()) dc.fillRectA(getRect(), m_scrollStyle->background);
    // Without a thumb the background and both arrows are still drawn.
    if (m_total > 0 && m_page > 0 && !isRectEmpty(m_thumb)) {
        const VXColor c = partColour(m_hover == Thumb);
        if (!c.isNone()) {
            const int32_t across = isHorizontal() ? rectHeight(m_thumb) : rectWidth(m_thumb);
            // The corners follow the thumb's thickness: 10 across gives an arc of 6.
            const int arc = static_cast<int>(std::lround(across * 0.618));
            dc.drawRoundRect(m_thumb, arc, arc, VXBrush{c});
        }
    }
    drawArrow(dc, true);
    drawArrow(dc, false);
}
