/*
 * Shows a tree of splits, tab groups and panels in one view and turns mouse input into changes of
 * that tree. The tree is the model: rebuild() derives the child links, strips, node rectangles and
 * split bars from it, so a change to the tree needs a rebuild before these are read again. Tab
 * strips report presses, tab changes and close clicks to the dock, which switches or closes tabs
 * or tears the current one off into a floating window. As the root of a floating window, the dock
 * also lays out, paints and hit-tests the border and caption strip.
 */
#include "VXCtrl/WinDock/VXUIDock.h"

#include <algorithm>
#include <cmath>

#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WinDock/DockHint.h"
#include "VXCtrl/WinDock/VXDockNavigate.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

// The bar and strip sizes are unscaled units, multiplied by the window's scale and rounded where
// they are used: at scale 1.5 the bar is lround(4.5) = 5 pixels and the strip 30. kTabUnits goes
// to addItem as it is.
constexpr int32_t kBarUnits = 3;
constexpr int32_t kStripUnits = 20;
constexpr int32_t kTabUnits = 100;
// The sizing border of a floating window, which has no frame of the window manager.
constexpr int32_t kBorderUnits = 4;

// Built on the first call, so setPanelFactory does not depend on the order of static
// initialisation. Until one is set the factory tests false, which loadLayout checks.
VXDockPanelFactory& panelFactory() {
    static VXDockPanelFactory factory;
    return factory;
}

// The constructors add their dock and the destructor takes it out. isAlive only looks the address
// up and never follows it, so it may be asked about a dock that is already gone.
std::set<const VXUIDock*>& liveDocks() {
    static std::set<const VXUIDock*> docks;
    return docks;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The tab strip of a tab dock

VXUIDock::DockTabStrip::DockTabStrip(VXUIDock* owner, VXDockLayout* node) : VXTabCtrl3Move(owner, owner), m_node(node) {}

// The strip's items and the node's tabs must keep one order, because the dock uses a strip index
// directly as a tab index (see onTabChanged). Moving both also lets the next syncItems find equal
// titles and leave the items alone.
void VXUIDock::DockTabStrip::moveItem(int from, int to) {
    VXTabCtrl3Move::moveItem(from, to);
    m_node->moveTab(from, to);
}

// In a floating window, a left press on the strip of the tree's root can start a window move; it
// then never reaches the tab control, so no tab press or drag begins. Strips deeper in the tree
// pass everything on to the tab control.
void VXUIDock::DockTabStrip::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    auto* owner = dynamic_cast<VXUIDock*>(getParent());
    if (code == WndMsg::LButtonDown && owner && owner->isFloatingRoot() && m_node == owner->m_tree.get()) {
        RECT tab{};
        // A tab of several may still be reordered or torn off; anything else of the
        // window's top strip is its caption.
        if (m_node->kind() != kDockTabs || m_node->count() <= 1 || getItem(pt, &tab) < 0) {
            owner->moveWindowFrom(pt);
            return;
        }
    }
    VXTabCtrl3Move::onMouse(code, pt, info);
}

// Brings the items in line with the node each time the strip is placed. They are built anew only
// when the count or a title differs, compared over the first kMaxText characters, so titles that
// differ only beyond that count as equal.
void VXUIDock::DockTabStrip::syncItems() {
    if (m_node->kind() != kDockTabs) {
        // The caption strip of a floating window: one item naming it.
        std::wstring title = m_node->title();
        if (title.empty() && getWnd()) title = getWnd()->getTitle();
        if (VXTabCtrlItems::getItemCount() != 1 || getItemText(0) != title.substr(0, kMaxText)) {
            clearItems(m_cur);
            addItem(title, kTabUnits);
            m_firstVisible = 0;
            repaint();
        }
        selectTab(0);
        return;
    }
    bool same = VXTabCtrlItems::getItemCount() == m_node->count();
    for (int i = 0; same && i < m_node->count(); ++i)
        same = getItemText(i) == m_node->dock(i)->title().substr(0, kMaxText);
    if (!same) {
        const int first = m_firstVisible;
        clearItems(m_cur);
        for (int i = 0; i < m_node->count(); ++i) addItem(m_node->dock(i)->title(), kTabUnits);
        // Keeps the scroll position as far as the new count allows: with first at 4 and three tabs
        // left it becomes min(4, 2) = 2, and with no tabs 0.
        m_firstVisible = std::min(first, std::max(0, m_node->count() - 1));
        repaint();
    }
    selectTab(m_node->currentTab());
}

// ---------------------------------------------------------------------------------------

VXUIDock::VXUIDock(VXUIBase* parent) : VXUIBase(parent), m_tree(std::make_unique<VXDockLayout>()) {
    liveDocks().insert(this);
}

// A null tree is replaced by an empty one, so the other methods can use m_tree without a null
// test; takeTree keeps the same rule.
VXUIDock::VXUIDock(VXDockLayout::Ptr tree) : m_tree(tree ? std::move(tree) : std::make_unique<VXDockLayout>()) {
    liveDocks().insert(this);
    rebuild();
}

VXUIDock::~VXUIDock() {
    liveDocks().erase(this);
    // The tree releases the panels; unlink them first so the view's own release of its
    // children leaves them alone.
    for (VXUIBase* c = firstChild(); c;) {
        VXUIBase* next = c->nextSibling();
        // Strips stay linked because they belong to the view, while the panels belong to the tree.
        if (!dynamic_cast<DockTabStrip*>(c)) removeChild(c, true);
        c = next;
    }
}

void VXUIDock::setPanelFactory(VXDockPanelFactory factory) { panelFactory() = std::move(factory); }

bool VXUIDock::isAlive(const VXUIDock* dock) { return liveDocks().count(dock) != 0; }

float VXUIDock::scaleX() const { return getWnd() ? getWnd()->getScaleX() : 1.0f; }
float VXUIDock::scaleY() const { return getWnd() ? getWnd()->getScaleY() : 1.0f; }

int32_t VXUIDock::barWidth(bool horz) const {
    return static_cast<int32_t>(std::lround(kBarUnits * (horz ? scaleX() : scaleY())));
}

// ---------------------------------------------------------------------------------------
// Layout JSON

void VXUIDock::loadLayout(const JObj& obj) {
    VX_ASSERT(m_tree->kind() == kDockEmpty);
    // With no factory set, a fallback that returns null for each panel is passed, so the loader
    // gets a callable either way.
    const VXDockPanelFactory& factory = panelFactory();
    VXDockLayout::Ptr loaded = VXDockLayout::load(
        obj, factory ? factory : VXDockPanelFactory([](const JObj&, std::wstring&) -> VXUIBase* { return nullptr; }));
    // Unlink the shown panels before the old tree lets them go.
    m_tree = std::move(loaded);
    rebuild();
}

void VXUIDock::saveLayout(JObjMut& obj) { m_tree->save(obj); }

// Hands the whole tree to the caller and puts an empty one in its place before rebuild() reads
// m_tree. The window-root mark is cleared because the tree stops being the root of a window, and
// the rebuild unlinks its panels from this view.
VXDockLayout::Ptr VXUIDock::takeTree() {
    VXDockLayout::Ptr out = std::move(m_tree);
    m_tree = std::make_unique<VXDockLayout>();
    out->setWindowRoot(false);
    rebuild();
    return out;
}

// Walks up the parents, so the root itself counts as held and a null node gives false.
bool VXUIDock::holds(const VXDockLayout* node) const {
    for (const VXDockLayout* n = node; n; n = n->parent())
        if (n == m_tree.get()) return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Placing panels and strips

VXUIDock::DockTabStrip* VXUIDock::stripOf(const VXDockLayout* tabs) const {
    auto it = m_strips.find(tabs);
    return it == m_strips.end() ? nullptr : it->second;
}

// A strip is kept per node and reused over rebuilds. Setting used saves it from the clean-up at
// the end of rebuild(); a new strip is not yet a child, which placeStrip sees to.
VXUIDock::DockTabStrip* VXUIDock::stripFor(VXDockLayout* tabs) {
    DockTabStrip* strip = stripOf(tabs);
    if (!strip) {
        strip = new __NewLife<DockTabStrip>(this, tabs);
        m_strips[tabs] = strip;
    }
    strip->setNode(tabs);
    strip->used = true;
    return strip;
}

// Unlinks the panels, forgets the old rectangles and bars, lays the tree out from its root and
// then drops the strips no node asked for. Panels of hidden tabs stay unlinked but are still held
// by the tree.
void VXUIDock::rebuild() {
    // Panels are linked again below as far as they are shown.
    for (VXUIBase* c = firstChild(); c;) {
        VXUIBase* next = c->nextSibling();
        if (!dynamic_cast<DockTabStrip*>(c)) removeChild(c, true);
        c = next;
    }
    for (auto& [node, strip] : m_strips) strip->used = false;
    m_rects.clear();
    m_bars.clear();
    // The index points into the m_bars just cleared, so a running bar drag ends here; the drag
    // code in onMouse puts it back after its own rebuild.
    m_dragBar = -1;
    RECT area = getRect();
    if (isFloatingRoot()) {
        const int32_t b = borderWidth();
        // Clamped so that a window smaller than its border gives an empty area, not an inverted
        // one: from left 0, 6 pixels wide with a border of 4, the left edge is 4 and the right
        // max(4, 2) = 4.
        area = {area.left + b, area.top + b, std::max(area.left + b, area.right - b),
                std::max(area.top + b, area.bottom - b)};
        // A tab dock at the root gets its strip in layoutNode, and that strip doubles as the
        // caption. Any other root kind gets a caption strip here, and the tree starts below it.
        if (m_tree->kind() != kDockTabs) area.top = placeStrip(m_tree.get(), area);
    }
    layoutNode(m_tree.get(), area);
    for (auto it = m_strips.begin(); it != m_strips.end();) {
        DockTabStrip* strip = it->second;
        if (strip->used) {
            ++it;
            continue;
        }
        // Cleared before the strip goes, or the next mouse event would be passed to a released
        // strip.
        if (m_pressed == strip) m_pressed = nullptr;
        removeChild(strip, true);
        // A strip may be the caller (its close button): released after the message.
        if (getWnd()) postRelease(strip);
        else strip->releaseLife();
        it = m_strips.erase(it);
    }
    repaint();
}

// Returns the strip's lower edge, where the content starts. The strip is cut to the rect: at scale
// 1, a rect 15 pixels high is all strip and leaves no height for the content.
int32_t VXUIDock::placeStrip(VXDockLayout* node, const RECT& rect) {
    DockTabStrip* strip = stripFor(node);
    if (strip->getParent() != this) addChild(strip);
    const int32_t stripH = static_cast<int32_t>(std::lround(kStripUnits * scaleY()));
    const int32_t bottom = std::min(rect.bottom, rect.top + stripH);
    strip->setRect({rect.left, rect.top, rect.right, bottom});
    strip->syncItems();
    strip->onSize();
    return bottom;
}

// Records a rectangle for each node it visits. Of a tab dock only the current tab is visited, so
// nodes in hidden tabs have no entry and dockRect gives an empty rect for them.
void VXUIDock::layoutNode(VXDockLayout* node, const RECT& rect) {
    m_rects[node] = rect;
    switch (node->kind()) {
        case kDockEmpty:
            break;
        case kDockPanel:
            if (VXUIBase* panel = node->panel()) {
                // After a tree has moved between docks, its panel may still be a child of another
                // view; it has to be unlinked there before this view can add it.
                if (panel->getParent() && panel->getParent() != this) panel->getParent()->removeChild(panel, true);
                if (!panel->getParent()) addChild(panel);
                panel->show();
                panel->setRect(rect);
            }
            break;
        case kDockTabs: {
            const int32_t top = placeStrip(node, rect);
            const int cur = node->currentTab();
            if (cur >= 0 && cur < node->count()) layoutNode(node->dock(cur), {rect.left, top, rect.right, rect.bottom});
            break;
        }
        case kDockHorz:
        case kDockVert: {
            const bool horz = node->kind() == kDockHorz;
            const int32_t bar = barWidth(horz);
            auto [first, second] = VXDockLayout::splitRects(rect, bar, node->ratio(), horz);
            // The bar is the gap splitRects leaves between the two halves, over the full length of
            // the other side. The split's whole rect is stored with it, because a drag measures
            // from that.
            const RECT barRect = horz ? RECT{first.right, rect.top, second.left, rect.bottom}
                                      : RECT{rect.left, first.bottom, rect.right, second.top};
            m_bars.push_back({node, barRect, rect});
            layoutNode(node->dock(0), first);
            layoutNode(node->dock(1), second);
            break;
        }
    }
}

RECT VXUIDock::dockRect(const VXDockLayout* node) const {
    auto it = m_rects.find(node);
    return it == m_rects.end() ? RECT{} : it->second;
}

// Goes down through splits only: a tab dock is returned itself, not the page it shows. A point
// outside the tree's rect, such as on the caption strip or border, gives null.
VXDockLayout* VXUIDock::findDockAt(POINT pt) const {
    VXDockLayout* node = m_tree.get();
    if (!::ptInRect(dockRect(node), pt)) return nullptr;
    while (node->kind() == kDockHorz || node->kind() == kDockVert) {
        VXDockLayout* next = nullptr;
        for (int i = 0; i < 2 && !next; ++i)
            if (::ptInRect(dockRect(node->dock(i)), pt)) next = node->dock(i);
        // On the bar: the split itself.
        if (!next) return node;
        node = next;
    }
    return node;
}

// ---------------------------------------------------------------------------------------
// Tree changes from the user

void VXUIDock::applyRemoval(VXDockLayout::Removed& removed) {
    if (removed.closeWindow && getWnd()) getWnd()->postClose();
    removed.released.clear();
    rebuild();
}

void VXUIDock::closeTab(VXDockLayout* tabs, int index) {
    // VX_ASSERT also yields its condition, so a wrong node or index leaves the tree as it was.
    if (!VX_ASSERT(tabs && tabs->kind() == kDockTabs && index >= 0 && index < tabs->count())) return;
    VXDockLayout::Removed removed = tabs->removeDock(tabs->dock(index));
    if (!removed.dock) {
        VX_ASSERT_FAIL();
        return;
    }
    applyRemoval(removed);
    // The closed tab's panels go with its node, after this message.
    removed.dock.reset();
}

// The node needs a parent inside this dock, so the root of the tree cannot be torn off.
void VXUIDock::floatDock(VXDockLayout* dock) {
    VXDockLayout* parent = dock ? dock->parent() : nullptr;
    if (!VX_ASSERT(parent && holds(parent))) return;
    // Read before the removal, because the rebuild in applyRemoval clears the rectangles, and this
    // one sets the new window's size.
    const RECT shown = dockRect(dock);
    // removed.dock now owns the node that was taken out. applyRemoval leaves it alone, so it can
    // move into the new dock below.
    VXDockLayout::Removed removed = parent->removeDock(dock);
    if (!removed.dock) return;
    applyRemoval(removed);
    VXDockNavigate::getInstance();
    // Read now, since the next line moves the node away.
    const std::wstring title = removed.dock->title();
    auto* root = new __NewLife<VXUIDock>(std::move(removed.dock));
    root->tree().setWindowRoot(true);
    auto* wnd = new VXDockWnd(title, root);
    UIPlatform& p = UIPlatform::get();
    POINT cursor{};
    p.getCursorPos(&cursor);
    SIZE size{rectWidth(shown), rectHeight(shown)};
    // A dock that was not laid out has an empty rect and gets this default size.
    if (size.cx <= 0 || size.cy <= 0) size = {400, 300};
    // Puts the pointer 50 pixels in from the left and 10 down from the top: with the cursor at
    // (500, 300) the window starts at (450, 290). At scale 1 that is on the caption strip, which
    // spans 4 to 24 pixels below the top edge.
    wnd->show(nullptr, {cursor.x - 50, cursor.y - 10, cursor.x - 50 + size.cx, cursor.y - 10 + size.cy}, 0);
    // The user keeps dragging: the window moves as if its caption had been pressed.
    if (HWND h = wnd->getHWND()) p.sendMessage(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), 0);
}

// ---------------------------------------------------------------------------------------
// Input

void VXUIDock::onTabClicked(VXTabCtrlView* strip, int, POINT, const RECT&) {
    m_pressed = static_cast<DockTabStrip*>(strip);
    // The dock takes the capture, not the strip, so it still gets the moves after the pointer has
    // left the strip; those are what tear a tab off.
    if (getWnd()) getWnd()->setCapture(this);
}

// The single item of a caption strip stands for no tab, so nodes of other kinds are ignored. The
// rebuild unlinks the panels of the tab shown before and links those of the new one.
void VXUIDock::onTabChanged(VXTabCtrlView* strip, int index) {
    VXDockLayout* node = static_cast<DockTabStrip*>(strip)->node();
    if (node->kind() != kDockTabs) return;
    if (index < 0 || index >= node->count()) return;
    node->setCurrentTab(index);
    rebuild();
}

void VXUIDock::onTabButtonClicked(VXTabCtrlView* strip, int kind) {
    VXDockLayout* node = static_cast<DockTabStrip*>(strip)->node();
    if (kind != 1) return;
    // The caption strip's close button closes the floating window.
    if (node->kind() != kDockTabs) {
        if (isFloatingRoot()) getWnd()->postClose();
        return;
    }
    if (node->count() == 0) return;
    // Without a current tab, the first one is closed.
    closeTab(node, node->currentTab() >= 0 ? node->currentTab() : 0);
}

// Kind 1 is what VXDockWnd reports. The root test keeps a dock nested deeper in such a window from
// adding a second border and caption.
bool VXUIDock::isFloatingRoot() const {
    const VXWnd* wnd = getWnd();
    return wnd && wnd->getWndType() == 1 && wnd->getRoot() == this;
}

// The horizontal scale sets the thickness on all four sides. Zero means there is no border, and
// borderHit, getMinSize and onPaint test for it.
int32_t VXUIDock::borderWidth() const {
    return isFloatingRoot() ? static_cast<int32_t>(std::lround(kBorderUnits * scaleX())) : 0;
}

// Gives the sizing code for a point on the border, or 0 elsewhere. With a border of 4 in a 400 by
// 300 window at the origin, the corner reach is 16: (200, 2) gives HTTOP, (10, 2) HTTOPLEFT, and
// (2, 290) HTBOTTOMLEFT because 290 is past 300 - 16 = 284.
int VXUIDock::borderHit(POINT pt) const {
    const RECT r = getRect();
    const int32_t b = borderWidth();
    if (b <= 0 || !::ptInRect(r, pt)) return 0;
    const bool left = pt.x < r.left + b, right = pt.x >= r.right - b;
    const bool top = pt.y < r.top + b, bottom = pt.y >= r.bottom - b;
    if (!left && !right && !top && !bottom) return 0;
    // Near a corner the border sizes both ways, as a frame's corners do.
    const int32_t corner = 4 * b;
    const bool nearLeft = pt.x < r.left + corner, nearRight = pt.x >= r.right - corner;
    const bool nearTop = pt.y < r.top + corner, nearBottom = pt.y >= r.bottom - corner;
    if ((top && nearLeft) || (left && nearTop)) return static_cast<int>(HTTOPLEFT);
    if ((top && nearRight) || (right && nearTop)) return static_cast<int>(HTTOPRIGHT);
    if ((bottom && nearLeft) || (left && nearBottom)) return static_cast<int>(HTBOTTOMLEFT);
    if ((bottom && nearRight) || (right && nearBottom)) return static_cast<int>(HTBOTTOMRIGHT);
    return static_cast<int>(left ? HTLEFT : right ? HTRIGHT : top ? HTTOP : HTBOTTOM);
}

void VXUIDock::moveWindowFrom(POINT pt) {
    VXWnd* wnd = getWnd();
    if (!wnd || !wnd->getHWND()) return;
    // Measured from the press: the pointer may have moved on since.
    UIPlatform& p = UIPlatform::get();
    // VXDockWnd::handleWndProc sees this message and marks the window as moving.
    p.sendMessage(wnd->getHWND(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), p.pressParam(wnd->getHWND(), pt));
}

void VXUIDock::endPress() {
    DockTabStrip* strip = m_pressed;
    // Cleared before the calls below, so a CaptureChanged that arrives while the capture is
    // released finds no press and is not sent on to the strip.
    m_pressed = nullptr;
    if (strip) strip->endDrag();
    if (getWnd() && getWnd()->getCaptureView() == this) getWnd()->releaseCapture(this);
}

void VXUIDock::onMouse(uint32_t code, POINT pt, MouseInfo* info) {
    if (m_pressed && code == WndMsg::MouseMove && info && !(info->buttons & MK_LBUTTON)) {
        // The button went up where this view did not hear it: the press is over, and
        // only a held press may tear a tab off.
        endPress();
        return;
    }
    if (m_pressed) {
        // The capture sends the strip's events to the dock, so they are passed on by hand for as
        // long as the press lasts.
        DockTabStrip* strip = m_pressed;
        if (code == WndMsg::MouseMove) {
            if (strip->ptInRect(pt)) {
                strip->onMouse(code, pt, info);
                return;
            }
            // Out of the strip: the current tab leaves as a floating window.
            endPress();
            VXDockLayout* node = strip->node();
            const int cur = node->currentTab();
            // The press was ended first because floatDock rebuilds the view, which may drop this
            // very strip.
            if (cur >= 0 && cur < node->count()) floatDock(node->dock(cur));
            return;
        }
        if (code == WndMsg::LButtonUp || code == WndMsg::CaptureChanged) {
            strip->onMouse(code, pt, info);
            m_pressed = nullptr;
            return;
        }
    }
    switch (code) {
        case WndMsg::LButtonDown:
            if (const int hit = borderHit(pt); hit != 0 && getWnd() && getWnd()->getHWND()) {
                UIPlatform& p = UIPlatform::get();
                p.sendMessage(getWnd()->getHWND(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
                              p.pressParam(getWnd()->getHWND(), pt));
                return;
            }
            for (size_t i = 0; i < m_bars.size(); ++i) {
                if (!::ptInRect(m_bars[i].bar, pt)) continue;
                const bool horz = m_bars[i].split->kind() == kDockHorz;
                m_dragBar = static_cast<int>(i);
                // Where on the bar it was gripped, so that the bar does not jump to the pointer on
                // the first move.
                m_dragOffset = horz ? pt.x - m_bars[i].bar.left : pt.y - m_bars[i].bar.top;
                break;
            }
            break;
        case WndMsg::MouseMove: {
            if (m_dragBar < 0 || m_dragBar >= static_cast<int>(m_bars.size())) break;
            // A copy, because rebuild() clears m_bars while the values are still in use.
            const Bar b = m_bars[m_dragBar];
            const bool horz = b.split->kind() == kDockHorz;
            const int32_t extent = horz ? rectWidth(b.area) : rectHeight(b.area);
            // The wanted position of the bar's near edge within the split. With the area starting
            // at 100, a bar at 300 gripped at 301 has offset 1, so a pointer at 351 gives 351 -
            // 100 - 1 = 250.
            const int32_t x = (horz ? pt.x - b.area.left : pt.y - b.area.top) - m_dragOffset;
            const float s = horz ? scaleX() : scaleY();
            const SIZE m0 = b.split->dock(0)->minSize(), m1 = b.split->dock(1)->minSize();
            // The minimum sizes come in unscaled units, while dragSplit is given pixels
            // throughout.
            const int32_t min0 = static_cast<int32_t>(std::lround((horz ? m0.cx : m0.cy) * s));
            const int32_t min1 = static_cast<int32_t>(std::lround((horz ? m1.cx : m1.cy) * s));
            const int32_t bar = barWidth(horz);
            const int32_t first = VXDockLayout::dragSplit(extent, bar, min0, min1, x);
            // The ratio is a share of the space without the bar: an extent of 603 with a 3-pixel
            // bar leaves 600, so a first half of 250 stores about 0.417. The floor of 1 avoids
            // dividing by zero in a split no wider than its bar.
            const int32_t room = std::max(1, extent - bar);
            b.split->setRatio(std::clamp(static_cast<float>(first) / static_cast<float>(room), 0.0f, 1.0f));
            // A new ratio does not alter the shape of the tree, so rebuild() lists the bars in the
            // same order and the saved index still names the same bar. Without putting both values
            // back, the drag would stop after one step.
            const int keep = m_dragBar;
            const int32_t offset = m_dragOffset;
            rebuild();
            m_dragBar = keep;
            m_dragOffset = offset;
            break;
        }
        case WndMsg::LButtonUp:
        case WndMsg::CaptureChanged:
            m_dragBar = -1;
            m_dragOffset = -1;
            break;
        default:
            break;
    }
}

HCURSOR VXUIDock::getCursor(POINT pt) {
    // The same test as for a press, so the cursor shown matches the direction the border will size
    // in.
    switch (borderHit(pt)) {
        case HTLEFT: case HTRIGHT: return cursorFromId(IDC_SIZEWE);
        case HTTOP: case HTBOTTOM: return cursorFromId(IDC_SIZENS);
        case HTTOPLEFT: case HTBOTTOMRIGHT: return cursorFromId(IDC_SIZENWSE);
        case HTTOPRIGHT: case HTBOTTOMLEFT: return cursorFromId(IDC_SIZENESW);
        default: break;
    }
    for (const Bar& b : m_bars)
        if (::ptInRect(b.bar, pt)) return cursorFromId(b.split->kind() == kDockHorz ? IDC_SIZEWE : IDC_SIZENS);
    return nullptr;
}

SIZE VXUIDock::getMinSize() {
    const SIZE units = m_tree->minSize();
    SIZE out{static_cast<int32_t>(std::lround(units.cx * scaleX())), static_cast<int32_t>(std::lround(units.cy * scaleY()))};
    // A floating window's own frame: the border around, the caption strip when the
    // root is no tab dock (a tab dock's strip lies inside its minimum).
    const int32_t b = borderWidth();
    // At scale 1, a split with a minimum of 200 by 100 needs 208 by 128: 4 pixels of border on
    // each side and 20 for the caption strip.
    out.cx += 2 * b;
    out.cy += 2 * b;
    if (b > 0 && m_tree->kind() != kDockTabs) out.cy += static_cast<int32_t>(std::lround(kStripUnits * scaleY()));
    return out;
}

// ---------------------------------------------------------------------------------------
// Painting

void VXUIDock::onRectChanged() { IMainWndNotify::layoutChanged(); }

void VXUIDock::onPaint(VXDC& dc, const RECT& clip) {
    const ViewStyle* style = getStyle();
    if (style && style->background.a != 0) dc.fillRectA(getRect(), style->background);
    if (const int32_t b = borderWidth(); b > 0) {
        if (const VXUITheme* theme = getCurrentTheme()) {
            const RECT r = getRect();
            const VXColor fill = theme->palette[18];
            dc.fillRectA({r.left, r.top, r.right, r.top + b}, fill);
            dc.fillRectA({r.left, r.bottom - b, r.right, r.bottom}, fill);
            dc.fillRectA({r.left, r.top, r.left + b, r.bottom}, fill);
            dc.fillRectA({r.right - b, r.top, r.right, r.bottom}, fill);
            // Drawn after the four fills, which would otherwise cover the line.
            RECT frame = r;
            dc.frameRect(frame, theme->pal(Pal::PrimaryStroke));
        }
    }
    if (m_tree->kind() == kDockEmpty) {
        // Nothing else covers an empty area: without a fill of its own, the panels of
        // the layout before stay on the screen around the hint.
        if ((!style || style->background.a == 0) && getCurrentTheme())
            dc.fillRectA(getRect(), getCurrentTheme()->lightPanel.background);
        paintDockHint(dc, getRect(), getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96);
        return;
    }
    // The bars are the only part of a split not covered by its halves.
    if (VXUITheme* theme = getCurrentTheme()) {
        const VXColor bk = theme->palette[18];
        // Just the part of a bar inside the clip is filled, and a fully transparent colour draws
        // nothing.
        for (const Bar& b : m_bars)
            if (bk.a != 0) dc.fillRectA(intersectRect(b.bar, clip), bk);
    }
}
