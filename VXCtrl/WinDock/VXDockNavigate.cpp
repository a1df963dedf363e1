/*
 * Lets a floating dock window be dropped into another dock while it is dragged. Each move goes
 * through onDockMove, which finds the dock under the cursor and lays a cross of buttons over it;
 * updateHighlight then marks the button under the cursor and shows a preview of the place it
 * stands for. The release goes through onDockExitSizeMoveOrNCLUp, which moves the dragged tree
 * into the marked dock or gives the drag up. The target, its view and the marked dock are plain
 * pointers kept between these calls, so they are checked for life before they are used again.
 */
#include "VXCtrl/WinDock/VXDockNavigate.h"

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXCtrl/WinDock/VXUIDock.h"

namespace {

// The first pair is for buttons at rest, the second for the one under the cursor; the line colour
// also fills the button's triangle.
constexpr VXColor kButtonFill{237, 237, 237, 255};
constexpr VXColor kButtonLine{204, 204, 204, 255};
constexpr VXColor kHotFill{255, 233, 207, 255};
constexpr VXColor kHotLine{255, 174, 111, 255};
// Out of 255, so about 39 percent, where the button cross is given the full 255.
constexpr uint8_t kRangeAlpha = 100;
// Without a compositor the preview cannot blend: it shows as an outline this wide.
constexpr int32_t kOutline = 3;

using vxdock::CrossButton;
using vxdock::crossButtons;

// Draws the cross from its window's rings, centerButton and highlighted at each paint, so a change
// to any of them shows only after the window is invalidated.
class CenterView : public VXUIBase {
public:
    explicit CenterView(VXDockNavigate::CenterWnd* wnd) : m_owner(wnd) {}
    void onPaint(VXDC& dc, const RECT&) override {
        const RECT all = getRect();
        // The same call with the same values makes the window's shape in CenterWnd::shape, so what
        // is drawn and what is cut out agree.
        for (const CrossButton& b : crossButtons(all, m_owner->rings, 1.0, m_owner->centerButton)) {
            const bool hot = b.hit == m_owner->highlighted;
            dc.fillRectA(b.rect, hot ? kHotFill : kButtonFill);
            RECT frame = b.rect;
            if (hot) dc.frameRect(frame, kHotLine);
            else dc.drawRoundFrame(frame, 0, 0, VXPen{kButtonLine, 1.0f, 1.0f});
            const VXColor glyph = hot ? kHotLine : kButtonLine;
            // A filled triangle of min(w, h) × 0.618 × 0.5, centred.
            switch (b.hit.kind) {
                case vxdock::kDropLeft: dc.fillGlyphLeft(b.rect, glyph); break;
                case vxdock::kDropRight: dc.fillGlyphRight(b.rect, glyph); break;
                case vxdock::kDropTop: dc.fillGlyphA(b.rect, glyph); break;
                case vxdock::kDropBottom: dc.fillGlyphB(b.rect, glyph); break;
                default: break;
            }
        }
    }

private:
    VXDockNavigate::CenterWnd* m_owner;
};

class RangeView : public VXUIBase {
public:
    void onPaint(VXDC& dc, const RECT&) override {
        const VXUITheme* theme = getCurrentTheme();
        // One solid fill, with a fixed blue when there is no theme. The see-through look comes
        // from the alpha set on the window.
        dc.fillRectA(getRect(), theme ? theme->pal(Pal::Brand) : VXColor{0, 120, 215, 255});
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The target windows

bool VXDockNavigate::AlphaWnd::createLayered() {
    // The window is made once, at the first place(), and reused after that.
    if (m_hwnd) return true;
    VXAppBase* app = VXAppBase::getApp();
    if (!app) return false;
    // A pop-up of the pop-up class at the default position, moved to its rect later; it
    // never takes the activation from the window being dragged.
    app->uiThread().createWnd(this, WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                              L"VexoPopWnd", L"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr);
    return VX_ASSERT(m_hwnd != nullptr);
}

// Takes screen coordinates and shows the window without activating it. Does nothing more when the
// window cannot be made.
void VXDockNavigate::AlphaWnd::place(const RECT& screen) {
    if (!createLayered()) return;
    UIPlatform& p = UIPlatform::get();
    p.setWindowPos(m_hwnd, HWND_TOPMOST, screen.left, screen.top, rectWidth(screen), rectHeight(screen),
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Here the rect starts at 0, 0: a screen rect from 100, 50 to 300, 150 is passed on as 200 by
    // 100.
    onSize({0, 0, rectWidth(screen), rectHeight(screen)});
    p.invalidateRect(m_hwnd, nullptr, false);
}

// The view gets this window while it is still being constructed, and so only stores the pointer
// until it paints.
VXDockNavigate::CenterWnd::CenterWnd() : AlphaWnd(nullptr) { setRoot(new __NewLife<CenterView>(this)); }

// The buttons' rects in client coordinates. They follow from the window's present size, so place()
// has to come first; without a window the client rect is empty.
std::vector<RECT> VXDockNavigate::CenterWnd::shape() const {
    std::vector<RECT> out;
    RECT client{};
    if (m_hwnd) UIPlatform::get().getClientRect(m_hwnd, &client);
    for (const CrossButton& b : crossButtons(client, rings, 1.0, centerButton)) out.push_back(b.rect);
    return out;
}

VXDockNavigate::RangeWnd::RangeWnd() : AlphaWnd(nullptr) { setRoot(new __NewLife<RangeView>()); }

// ---------------------------------------------------------------------------------------
// The drag

VXDockNavigate& VXDockNavigate::getInstance() {
    static VXDockNavigate instance;
    return instance;
}

// Drops both target windows and all that was found for the target. m_dragged is left alone,
// because a drag goes on when the cursor merely leaves a dock; callers that end the drag clear it
// themselves.
void VXDockNavigate::clearTargets() {
    m_center.reset();
    m_range.reset();
    m_target = nullptr;
    m_targetView = nullptr;
    m_chain.clear();
    m_kind = vxdock::kDropNone;
    m_marked = nullptr;
}

// Ends the drag if this window is the one dragged, so that no pointer to it is kept. Other windows
// change nothing, and only the address is compared.
void VXDockNavigate::forget(VXDockWnd* wnd) {
    if (m_dragged != wnd) return;
    clearTargets();
    m_dragged = nullptr;
}

void VXDockNavigate::onDockMove(VXDockWnd* wnd) {
    if (!wnd || !wnd->isMoving()) return;
    UIPlatform& p = UIPlatform::get();
    POINT cursor{};
    p.getCursorPos(&cursor);
    RECT centerRect{};
    // While the cursor is within the cross's window the target is kept, even where the cross
    // reaches over a neighbouring dock. Otherwise the buttons would jump away as the cursor moved
    // towards them.
    const bool inCenter = m_center && m_center->getHWND() && p.getWindowRect(m_center->getHWND(), &centerRect) &&
                          ptInRect(centerRect, cursor);
    // The view's life is checked before the view is asked about the dock, and the order matters: a
    // view that is gone cannot be called.
    const bool targetAlive = m_target && VXUIDock::isAlive(m_targetView) && m_targetView->holds(m_target);
    if (!(inCenter && targetAlive)) {
        m_dragged = wnd;
        m_target = nullptr;
        m_targetView = nullptr;
        // The dragged window itself lies under the cursor, so the search starts below it. A window
        // that is not the program's own gives no target.
        HWND under = p.windowBelowAt(wnd->getHWND(), cursor);
        VXAppBase* app = VXAppBase::getApp();
        VXWnd* found = under && app ? app->uiThread().findWnd(under) : nullptr;
        if (found && found->getRoot()) {
            POINT client = cursor;
            p.screenToClient(under, &client);
            if (found->getRoot()->ptInRect(client)) {
                VXUIDock* view = dynamic_cast<VXUIDock*>(found->getRoot()->findTopUIDock(client));
                if (view) {
                    m_targetView = view;
                    m_target = view->findDockAt(client);
                }
            }
        }
        // Over no dock the cross and the preview go away, but the drag stays open and the next
        // move looks again.
        if (!m_target) {
            clearTargets();
            return;
        }
        m_chain = vxdock::ancestorChain(*m_target);
        // A tab dock among the ancestors is only recorded; the drag continues with the chain as it
        // is.
        for (VXDockLayout* a : m_chain)
            if (a->kind() == kDockTabs) VX_ASSERT_FAIL();
        if (!m_center) m_center = std::make_unique<CenterWnd>();
        // One ring for the target and one for each ancestor: a dock inside two nested splits gets
        // three.
        m_center->rings = static_cast<int>(m_chain.size()) + 1;
        VXUIDock* dragged = wnd->dock();
        m_center->centerButton =
            dragged && vxdock::hasCenterButton(dragged->tree().kind(), m_target->kind());
        const RECT targetScreen = m_targetView->mapWndToScreen(m_targetView->dockRect(m_target));
        centerRect = vxdock::centerWndRect(targetScreen, m_center->rings, 1.0);
        // Placed before the shape is taken, since shape() reads the client size that this call
        // sets.
        m_center->place(centerRect);
        p.setLayered(m_center->getHWND(), 255, m_center->shape());
    }
    // Runs for a kept target as well as a new one, so the highlight follows each move.
    updateHighlight(cursor);
}

// Needs m_center and a live target, which onDockMove has made sure of. Sets m_kind and m_marked,
// the two values the release acts on.
void VXDockNavigate::updateHighlight(POINT cursor) {
    UIPlatform& p = UIPlatform::get();
    RECT centerRect{};
    p.getWindowRect(m_center->getHWND(), &centerRect);
    const vxdock::DropHit hit = vxdock::hitTest(centerRect, m_center->rings, 1.0, m_center->centerButton, cursor);
    // Repaints only when another button is hit, not at each mouse move.
    if (!(hit == m_center->highlighted)) {
        m_center->highlighted = hit;
        p.invalidateRect(m_center->getHWND(), nullptr, false);
    }
    m_kind = hit.kind;
    VXDockLayout* marked = vxdock::markedDock(m_target, m_chain, hit, m_center->rings);
    if (!marked && m_kind != vxdock::kDropNone) {
        VX_ASSERT_FAIL();
        return;
    }
    if (m_kind == vxdock::kDropNone) {
        // Hidden and not dropped, so the next button can show the same window again.
        if (m_range && m_range->getHWND()) p.showWindow(m_range->getHWND(), SW_HIDE);
        m_marked = nullptr;
        return;
    }
    if (!m_range) m_range = std::make_unique<RangeWnd>();
    const RECT area = vxdock::previewRect(m_targetView->mapWndToScreen(m_targetView->dockRect(marked)), m_kind);
    m_range->place(area);
    std::vector<RECT> shape;
    if (!p.composited()) {
        const int32_t w = rectWidth(area), h = rectHeight(area);
        // Four strips, top, bottom, left and right. For an area of 200 by 100 the bottom one runs
        // from y 97 to 100 and the right one from x 197 to 200.
        shape = {{0, 0, w, kOutline}, {0, h - kOutline, w, h}, {0, 0, kOutline, h}, {w - kOutline, 0, w, h}};
    }
    p.setLayered(m_range->getHWND(), kRangeAlpha, std::move(shape));
    m_marked = marked;
}

void VXDockNavigate::onDockExitSizeMoveOrNCLUp() {
    VXDockWnd* dragged = m_dragged;
    const bool draggedAlive = dragged && VXDockWnds::getInstance().contains(dragged);
    // Checked afresh at the release, since the view or the dock may have gone since the last move.
    const bool markedAlive = m_marked && VXUIDock::isAlive(m_targetView) && m_targetView->holds(m_marked);
    // draggedAlive is tested before dragged->dock(), so a window that is gone is not called. Any
    // failure here ends the drag with both trees unchanged.
    if (!markedAlive || m_kind == vxdock::kDropNone || !draggedAlive || !dragged->dock()) {
        clearTargets();
        m_dragged = nullptr;
        return;
    }
    if (m_kind < vxdock::kDropCenter || m_kind > vxdock::kDropBottom) {
        VX_ASSERT_FAIL();
        clearTargets();
        m_dragged = nullptr;
        return;
    }
    VXUIDock* targetView = m_targetView;
    // The tree leaves the dragged window before it is dropped, so its docks and panels have one
    // owner at a time.
    VXDockLayout::Ptr tree = dragged->dock()->takeTree();
    vxdock::drop(*m_marked, tree, m_kind);
    // The drop changes only the tree; the target's view is then rebuilt from it, and the dragged
    // window, which has given its tree away, is closed.
    targetView->rebuild();
    dragged->postClose();
    m_dragged = nullptr;
    clearTargets();
}
