/*
 * Builds, saves and reshapes a tree of docks in which a node is empty or holds one panel, tabs or
 * the two halves of a split. Loading descends through loadAt and loadSplit and puts an empty dock
 * where a piece cannot be read, so a loaded split has two halves whatever the file holds.
 * Splitting and collapsing move content between nodes through moveContentFrom, so the node being
 * changed stays the same object at the same place in its tree. Removing a last tab can climb
 * through the parents and take emptied nodes out on the way. The geometry functions work on
 * numbers alone and touch no window.
 */
#include "VXCtrl/WinDock/VXDockLayout.h"

#include <algorithm>
#include <cmath>

#include "Include/VXLog.h"
#include "VXCtrl/VXUIBase.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

// Layouts come from files: a nesting deeper than any real screen is refused, so a
// crafted file cannot exhaust the stack.
constexpr int kMaxDepth = 32;
constexpr int32_t kMinDockUnits = 20;
// Added to a tab dock's minimum height, whichever tab is current.
constexpr int32_t kStripUnits = 20;

// Gives 0 for a missing member or one that is no integer, which ratioFromSizes then takes as no
// extent.
int32_t dockLayoutInt(const JObj& obj, const char* key) {
    JValue v = obj.get(key);
    return v.isInt() ? v.toInt() : 0;
}

// The ratio a split had when its layout was saved without "Rate1": the first half's
// saved extent over the split's. A zero, negative or inconsistent extent gives 0.5.
float ratioFromSizes(const JObj& split, const JObj& first, const char* key) {
    int32_t whole = dockLayoutInt(split, key), part = dockLayoutInt(first, key);
    // A first half of 100 in a split of 400 gives 0.25. The whole is tested first, so the division
    // below cannot meet a zero.
    if (whole <= 0 || part < 0 || part > whole) return 0.5f;
    return static_cast<float>(part) / static_cast<float>(whole);
}

}  // namespace

void VXDockLayout::PanelRelease::operator()(VXUIBase* panel) const {
    if (panel) panel->releaseLife();
}

// A null panel makes an empty dock that still has its title. A panel passed in belongs to this
// node from here on.
VXDockLayout::VXDockLayout(std::wstring title, VXUIBase* panel)
    : m_kind(panel ? kDockPanel : kDockEmpty), m_title(std::move(title)), m_panel(panel) {}

VXDockLayout* VXDockLayout::dock(int index) const {
    if (!VX_ASSERT(index >= 0 && index < count())) return nullptr;
    return m_docks[index].get();
}

// ---------------------------------------------------------------------------------------
// Layout JSON

VXDockLayout::Ptr VXDockLayout::loadAt(const JObj& obj, const VXDockPanelFactory& factory, int depth) {
    // The node is made before any check, so refused input gives the caller an empty dock and not
    // null.
    auto dock = std::make_unique<VXDockLayout>();
    // The root is depth 0, so levels 0 to 32 load and anything nested deeper comes back as an
    // empty dock with one record.
    if (!VX_ASSERT(obj.isObj() && depth <= kMaxDepth)) return dock;
    JValue h = obj.get("h");
    dock->setTitle(h.isStr() ? h.toStrW() : std::wstring());
    JValue i = obj.get("i");
    int id = i.isInt() ? i.toInt() : 0;
    switch (id) {
    case kDockEmpty:
        break;
    case kDockPanel: {
        JObj ui(obj.get("UIBase"));
        std::wstring title;
        VXUIBase* panel = ui.isObj() && factory ? factory(ui, title) : nullptr;
        if (!panel) {
            VX_ASSERT_FAIL();
            // Leaves before the kind check at the end, which would record the same failure a
            // second time. The dock stays empty but keeps the title read from "h".
            return dock;
        }
        // A title from the factory wins over the saved "h", which is used only when the factory
        // gives none.
        auto made = std::make_unique<VXDockLayout>(title.empty() ? dock->title() : title, panel);
        *dock = std::move(*made);
        break;
    }
    case kDockTabs: {
        JValue docks = obj.get("Docks");
        if (!VX_ASSERT(docks.isArr())) break;
        // The first addTabDock turns this empty dock into a tab dock and selects tab 0; later ones
        // leave that selection alone. An empty array adds nothing, so the dock stays empty and the
        // kind check below records it.
        for (JValue element : JArr(docks)) dock->addTabDock(loadAt(JObj(element), factory, depth + 1));
        break;
    }
    case kDockHorz:
    case kDockVert:
        dock->loadSplit(obj, factory, static_cast<VXDockKind>(id), depth);
        break;
    default:
        VX_ASSERT_FAIL();
        break;
    }
    // The saved id must be the kind that was built.
    VX_ASSERT(id == dock->kind());
    return dock;
}

// Only content moves: this dock keeps its own parent and window-root flag, since those belong to
// its place in the tree.
VXDockLayout& VXDockLayout::operator=(VXDockLayout&& other) noexcept {
    moveContentFrom(other);
    return *this;
}

VXDockLayout::Ptr VXDockLayout::load(const JObj& obj, const VXDockPanelFactory& factory) {
    return loadAt(obj, factory, 0);
}

// Fills this node with exactly two halves. Elements after the second are ignored and a missing one
// becomes an empty dock, because minSize reads both halves without checking.
void VXDockLayout::loadSplit(const JObj& obj, const VXDockPanelFactory& factory, VXDockKind split, int depth) {
    JValue docksValue = obj.get("Docks");
    JArr docks = docksValue.isArr() ? JArr(docksValue) : JArr();
    size_t n = docksValue.isArr() ? docks.size() : 0;
    VX_ASSERT(n == 2);
    JValue rate = obj.get("Rate1");
    float ratio;
    // A "Rate1" that is no real number counts as absent, and the ratio then comes from the saved
    // sizes. A real one outside 0 to 1 is recorded and becomes 0.5.
    if (rate.isReal()) {
        double r = rate.toDouble(0.5);
        ratio = VX_ASSERT(std::isfinite(r) && r >= 0 && r <= 1) ? static_cast<float>(r) : 0.5f;
    } else {
        ratio = ratioFromSizes(obj, n > 0 ? JObj(docks[0]) : JObj(), split == kDockHorz ? "Size.w" : "Size.h");
    }
    m_docks.clear();
    m_panel.reset();
    for (size_t k = 0; k < 2; ++k) {
        Ptr half = k < n ? loadAt(JObj(docks[k]), factory, depth + 1) : std::make_unique<VXDockLayout>();
        adopt(half);
        m_docks.push_back(std::move(half));
    }
    m_kind = split;
    m_ratio = ratio;
}

// Writes the members loadAt reads back. The current tab is not among them, so a reloaded tab dock
// starts on its first tab.
void VXDockLayout::save(JObjMut& obj) const {
    obj.add("h", m_title);
    if (m_kind == kDockPanel && m_panel) {
        JObjMut ui = obj.addObj("UIBase");
        m_panel->saveLayout(ui);
    }
    if (m_kind == kDockTabs || m_kind == kDockHorz || m_kind == kDockVert) {
        JArrMut docks = obj.addArr("Docks");
        for (const Ptr& d : m_docks) {
            JObjMut child = docks.addObj();
            d->save(child);
        }
        if (m_kind != kDockTabs) obj.addDouble("Rate1", m_ratio);
    }
    obj.addUInt("i", static_cast<uint64_t>(m_kind));
}

// ---------------------------------------------------------------------------------------
// Tree changes

void VXDockLayout::adopt(Ptr& child) {
    if (child) child->m_parent = this;
}

// The children must be adopted again, since their parent pointers still name the old node. The
// other dock is reset to a plain empty one but keeps its title, its parent and its window-root
// flag.
void VXDockLayout::moveContentFrom(VXDockLayout& other) {
    m_kind = other.m_kind;
    m_title = other.m_title;
    m_ratio = other.m_ratio;
    m_cur = other.m_cur;
    m_docks = std::move(other.m_docks);
    m_panel = std::move(other.m_panel);
    for (Ptr& d : m_docks) adopt(d);
    other.m_docks.clear();
    other.m_kind = kDockEmpty;
    other.m_cur = -1;
}

void VXDockLayout::changeToTab() {
    if (!VX_ASSERT(m_kind == kDockEmpty || m_kind == kDockPanel)) return;
    // release() hands the panel to the new child without releasing its life. An empty dock has no
    // panel to move and becomes a tab dock with no tabs and no current one.
    Ptr first = m_panel ? std::make_unique<VXDockLayout>(m_title, m_panel.release()) : nullptr;
    m_kind = kDockTabs;
    m_cur = -1;
    m_docks.clear();
    if (first) {
        adopt(first);
        m_docks.push_back(std::move(first));
        m_cur = 0;
    }
}

void VXDockLayout::addTabDock(Ptr dock) {
    if (!VX_ASSERT(dock != nullptr)) return;
    switch (m_kind) {
    case kDockEmpty:
    case kDockPanel:
        changeToTab();
        break;
    case kDockTabs:
        break;
    case kDockHorz:
    case kDockVert: {
        // The whole split moves into a new child that becomes tab 0, while this node turns into
        // the tab dock around it. The parent's pointer to this node therefore stays good.
        auto moved = std::make_unique<VXDockLayout>();
        moved->moveContentFrom(*this);
        m_title = moved->m_title;
        m_kind = kDockTabs;
        adopt(moved);
        m_docks.push_back(std::move(moved));
        m_cur = 0;
        break;
    }
    }
    adopt(dock);
    m_docks.push_back(std::move(dock));
    // The new tab is selected only when there was no current one. Adding to a one-panel dock gives
    // two tabs with the old panel, tab 0, still current.
    if (m_cur < 0) m_cur = 0;
}

void VXDockLayout::addBesideDock(Ptr dock, VXDockKind split, bool before) {
    if (!VX_ASSERT(dock != nullptr && (split == kDockHorz || split == kDockVert))) return;
    // Every half of a split that holds a panel shows it as a tab.
    if (dock->m_kind == kDockPanel) dock->changeToTab();
    if (m_kind == kDockPanel) changeToTab();
    // The old content goes down into a new child and this node becomes the split, so a dock that
    // already is a split ends up nested one level deeper.
    auto moved = std::make_unique<VXDockLayout>();
    moved->moveContentFrom(*this);
    m_title = moved->m_title;
    adopt(moved);
    adopt(dock);
    // The left or top half is stored first, and splitRects and minSize rely on that order by axis.
    m_docks.push_back(before ? std::move(dock) : std::move(moved));
    m_docks.push_back(before ? std::move(moved) : std::move(dock));
    m_kind = split;
    m_ratio = 0.5f;
    m_cur = -1;
}

// Gives the child to the caller, or null when it is no direct child of this dock. With three tabs
// and tab 2 current, taking tab 0 makes the current index 1, still the same tab; taking tab 2
// itself selects tab 1. Taking the only tab leaves -1.
VXDockLayout::Ptr VXDockLayout::takeChild(VXDockLayout* child) {
    auto it = std::find_if(m_docks.begin(), m_docks.end(), [child](const Ptr& d) { return d.get() == child; });
    if (it == m_docks.end()) return nullptr;
    int index = static_cast<int>(it - m_docks.begin());
    Ptr out = std::move(*it);
    m_docks.erase(it);
    out->m_parent = nullptr;
    if (m_kind == kDockTabs) {
        // The current tab stays the same tab; removing it selects the one now in its place.
        if (index < m_cur) --m_cur;
        if (m_cur >= count()) m_cur = count() - 1;
    }
    return out;
}

// Replaces this node's content with that of its last remaining child. The child's node is
// destroyed on return, so no pointer to it may be used afterwards.
void VXDockLayout::upDock(VXDockLayout* child) {
    Ptr shell = takeChild(child);
    if (!VX_ASSERT(shell != nullptr && m_docks.empty())) return;
    moveContentFrom(*shell);
}

VXDockLayout::Removed VXDockLayout::removeDock(VXDockLayout* child) {
    Removed out;
    if (!VX_ASSERT(m_kind == kDockTabs || m_kind == kDockHorz || m_kind == kDockVert)) return out;
    out.dock = takeChild(child);
    if (!VX_ASSERT(out.dock != nullptr)) return out;
    if (m_kind == kDockTabs && count() == 0) {
        // A window's root dock stays in place as an empty dock and leaves the closing to the
        // caller. A root without that flag only becomes empty.
        if (m_windowRoot) {
            out.closeWindow = true;
            clearDocks();
        } else if (!m_parent) {
            clearDocks();
        } else {
            // An emptied inner tab dock removes itself from its parent, which may go on upwards.
            // Take a split of tabs [A] and tabs [B]: removing A empties the left dock, the split
            // takes over the right dock's content and becomes tabs [B], and the left dock ends in
            // released. It has to outlive this call, because its own method is still running.
            Removed up = m_parent->removeDock(this);
            out.closeWindow = up.closeWindow;
            out.released = std::move(up.released);
            // This node is no longer in the tree: the caller releases it after the call.
            out.released.push_back(std::move(up.dock));
        }
        return out;
    }
    if (m_kind != kDockTabs) {
        // A split cannot stand with one half, so the remaining half's content moves up into this
        // node.
        if (VX_ASSERT(count() == 1)) upDock(m_docks[0].get());
    } else if (count() == 1 && m_parent && m_parent->m_kind == kDockTabs) {
        upDock(m_docks[0].get());
    }
    return out;
}

void VXDockLayout::setCurrentTab(int index) {
    if (!VX_ASSERT(m_kind == kDockTabs && index >= 0 && index < count())) return;
    m_cur = index;
}

void VXDockLayout::moveTab(int from, int to) {
    if (!VX_ASSERT(m_kind == kDockTabs && from >= 0 && from < count() && to >= 0 && to < count())) return;
    if (from == to) return;
    VXDockLayout* current = m_cur >= 0 && m_cur < count() ? m_docks[m_cur].get() : nullptr;
    Ptr moving = std::move(m_docks[from]);
    m_docks.erase(m_docks.begin() + from);
    // The place counts after the removal: moving tab 0 of A, B, C to 2 gives B, C, A. The current
    // tab is found again by its address, as its index may have shifted.
    m_docks.insert(m_docks.begin() + to, std::move(moving));
    for (int i = 0; i < count(); ++i)
        if (m_docks[i].get() == current) m_cur = i;
}

// The title, the ratio and the node's place in the tree are kept.
void VXDockLayout::clearDocks() {
    m_docks.clear();
    m_panel.reset();
    m_kind = kDockEmpty;
    m_cur = -1;
}

// ---------------------------------------------------------------------------------------
// Geometry

std::pair<RECT, RECT> VXDockLayout::splitRects(const RECT& r, int32_t bar, float ratio, bool horz) {
    int32_t extent = horz ? r.right - r.left : r.bottom - r.top;
    // The bar is taken off before the ratio applies. An extent of 104 with a bar of 4 at 0.5
    // leaves room for 100, so the first half is 50 and the second starts at 54.
    int32_t room = std::max(0, extent - bar);
    int32_t first = static_cast<int32_t>(room * ratio);
    if (horz) return {{r.left, r.top, r.left + first, r.bottom}, {r.left + first + bar, r.top, r.right, r.bottom}};
    return {{r.left, r.top, r.right, r.top + first}, {r.left, r.top + first + bar, r.right, r.bottom}};
}

// With an extent of 100, a bar of 4 and both minimums 20, a drag to 5 gives 20 and a drag to 90
// gives 76, which leaves 20 for the second half.
int32_t VXDockLayout::dragSplit(int32_t extent, int32_t bar, int32_t min0, int32_t min1, int32_t x) {
    if (x < min0) x = std::min(min0, extent);
    if (extent - bar - x < min1 && x > min0) {
        min1 = std::min(min1, extent - min0);
        x = extent - bar - min1;
    }
    return x;
}

void VXDockLayout::setRatio(float ratio) {
    m_ratio = VX_ASSERT(std::isfinite(ratio) && ratio >= 0 && ratio <= 1) ? ratio : 0.5f;
}

SIZE VXDockLayout::minSize() const {
    switch (m_kind) {
    case kDockHorz:
    case kDockVert: {
        // Two one-panel tab docks need 20 × 40 each, so side by side they need 40 × 40 and stacked
        // 20 × 80.
        SIZE a = m_docks[0]->minSize(), b = m_docks[1]->minSize();
        if (m_kind == kDockHorz) return {a.cx + b.cx, std::max(a.cy, b.cy)};
        return {std::max(a.cx, b.cx), a.cy + b.cy};
    }
    case kDockTabs: {
        // Only the current tab counts, so the minimum can change when another tab is selected.
        SIZE cur = m_cur >= 0 && m_cur < count() ? m_docks[m_cur]->minSize() : SIZE{0, 0};
        return {cur.cx, cur.cy + kStripUnits};
    }
    default:
        return {kMinDockUnits, kMinDockUnits};
    }
}
