/*
 * Draws the registry's layouts as a grid and turns clicks into changes to the registry. The
 * selection is kept as a bare row number, and the dialog converts row k to index k - 1 at each
 * use, so a row may turn out to have no layout. A handler checks for refusals first, then changes
 * the LayoutManager and ends in layoutsChanged, which repaints the grid and updates the frame's
 * tabs. Selection changes run from the list to onSelectionChanged, which sets the move buttons.
 * The current layout is known only once showFor or setFrame has named a frame.
 */
#include "Halvane/Frame/DlgLayouts.h"

#include <mutex>
#include <string>

#include "Halvane/Frame/DlgConfirmEdit2.h"
#include "Halvane/Frame/MainFrame.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace manage {
// Set by the first dialog built and cleared by that same dialog's destructor. The static functions
// use it instead of getInstance, so they do not build a dialog just to find it hidden.
DlgLayouts* g_instance = nullptr;

constexpr UINT kHeaderFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
// The "系统" badge: orange text on a light orange fill, 8 units behind the name.
constexpr VXColor kBadgeFill(255, 233, 207), kBadgeText(254, 103, 60);
constexpr int kBadgeGap = 8, kBadgePad = 4;
constexpr float kSwitchShare = 0.618f;

const wchar_t* const kHeaders[] = {L"序号", L"名称", L"隐藏/显示"};
// Percentages in the order of ListLayouts::Col, like kHeaders; they add up to 100.
constexpr int kColShares[] = {10, 70, 20};

// Units to pixels, cut toward zero: 80 units are 120 pixels at scale 1.5, and stay 80 without a
// window.
int scaled(int units, const VXWnd* wnd, bool vertical = false) {
    const float s = wnd ? (vertical ? wnd->getScaleY() : wnd->getScaleX()) : 1.0f;
    return static_cast<int>(units * s);
}
}  // namespace manage
}  // namespace

// ---------------------------------------------------------------------------------------
// The grid

DlgLayouts::ListLayouts::ListLayouts(DlgLayouts& dlg) : VXListViewSel<VXGridView>(nullptr, nullptr), m_dlg(dlg),
                                                         m_editor(this, this) {
    // The dialog is still being built here and its buttons come after the list, so m_dlg may be
    // stored but not yet called.
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
    m_editor.hide();
}

DlgLayouts::ListLayouts::~ListLayouts() = default;

int32_t DlgLayouts::ListLayouts::getRowCount() { return static_cast<int32_t>(m_dlg.m_layouts.getLayoutCount()) + 1; }

int32_t DlgLayouts::ListLayouts::getColWidth(int32_t col) {
    if (col < 0 || col >= kColCount) return 0;
    const float scale = getWnd() ? getWnd()->getScaleX() : 1.0f;
    // The rectangle is in pixels and the result in units, so the scale is divided out: a list 1050
    // pixels wide at 1.5 has 700 units, giving columns of 70, 490 and 140.
    const float units = static_cast<float>(rectWidth(getRowsRect())) / scale;
    return static_cast<int32_t>(units * static_cast<float>(manage::kColShares[col]) / 100.0f);
}

// Font and text colour are changed on a shared drawing context and put back at the end, so a new
// branch must reach the last two lines instead of returning early.
void DlgLayouts::ListLayouts::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const ListViewStyle* style = listStyle();
    if (!style) return;
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* oldFont = dc.selectFont(style->font.getFont(dpi));
    const VXColor oldColour = dc.setTextColor(style->text);
    RECT text = cell.contentRect;
    if (row.row == 0) {
        const UINT align = cell.col == kColName ? DT_LEFT : DT_CENTER;
        dc.drawTextW(manage::kHeaders[cell.col], -1, &text, manage::kHeaderFormat | align);
    } else if (LayoutInfoPtr layout = m_dlg.m_layouts.getLayoutByIndex(static_cast<uint32_t>(row.row - 1)); !layout) {
        // The layout declared in this condition stays in scope for the branches below, which use
        // it without another null test.
        VX_ASSERT_FAIL();
    } else if (cell.col == kColNumber) {
        const std::wstring number = std::to_wstring(row.row);
        dc.drawTextW(number.c_str(), static_cast<int>(number.size()), &text, manage::kHeaderFormat | DT_CENTER);
    } else if (cell.col == kColName) {
        const std::wstring& name = layout->getName();
        dc.drawTextW(name.c_str(), static_cast<int>(name.size()), &text, manage::kHeaderFormat | DT_LEFT);
        if (layout->isSystem()) {
            const wchar_t* badge = L"系统";
            const SIZE size = dc.getTextExtent(badge, -1);
            const SIZE nameSize = dc.getTextExtent(name.c_str(), static_cast<int>(name.size()));
            // The badge starts after the measured name: with the cell at 100, a name 60 wide and
            // scale 1, left is 168, and a badge text 24 wide ends the box at 200.
            const int left = cell.contentRect.left + nameSize.cx + manage::scaled(manage::kBadgeGap, getWnd());
            const int top = (cell.contentRect.top + cell.contentRect.bottom - size.cy) / 2;
            RECT box{left, top, left + size.cx + 2 * manage::scaled(manage::kBadgePad, getWnd()), top + size.cy};
            dc.fillRectA(box, manage::kBadgeFill);
            dc.setTextColor(manage::kBadgeText);
            dc.drawTextW(badge, -1, &box, manage::kHeaderFormat | DT_CENTER);
        }
    } else if (cell.col == kColShown) {
        // The switch is twice as wide as high and centred in the cell: a row 30 high gives h = 18
        // and w = 36.
        const int h = static_cast<int>(static_cast<float>(rectHeight(row.rowRect)) * manage::kSwitchShare), w = 2 * h;
        const int x = (cell.cellRect.left + cell.cellRect.right - w) / 2;
        const int y = (row.rowRect.top + row.rowRect.bottom - h) / 2;
        // One switch object paints the rows in turn, so its state and place must be set before
        // each paint.
        m_switch.setChecked(layout->isShow());
        m_switch.setRect(RECT{x, y, x + w, y + h});
        m_switch.onPaint(dc, cell.cellRect);
    }
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
}

void DlgLayouts::ListLayouts::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT) {
    // The whole cell reacts, not just the painted switch, and the selection is left alone.
    if (code == WndMsg::LButtonDown && cell.col == kColShown && row.row >= 1) m_dlg.toggleShown(row.row);
}

bool DlgLayouts::ListLayouts::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    // The row count includes the header: with 4 layouts it is 5, and rows 1 to 4 pass.
    if (ctx.row < 1 || ctx.row >= getRowCount()) return false;
    setSelectedRow(ctx.row);
    return true;
}

// The row is not checked here. It must be stored before the dialog is told, because
// onSelectionChanged reads m_selRow back.
void DlgLayouts::ListLayouts::setSelectedRow(int32_t row) {
    m_selRow = row;
    repaint();
    m_dlg.onSelectionChanged();
}

void DlgLayouts::ListLayouts::beginRename(const LayoutInfoPtr& layout) {
    // Remembers the layout itself, not its row, so a list reordered during the edit cannot send
    // the name to another layout. The weak pointer does not keep a deleted layout alive.
    m_renaming = layout;
    RECT cell = getCellRect(m_selRow, kColName);
    m_editor.setInitialText(layout->getName());
    m_editor.setText(layout->getName());
    m_editor.setRect(cell);
    m_editor.show();
    m_editor.selAll();
    m_editor.setFocus();
}

void DlgLayouts::ListLayouts::onEditPopModified(VXEditPopBase<VXEdit>*) {
    // Null when the layout has gone since beginRename; renameLayout is left to answer for that.
    LayoutInfoPtr layout = m_renaming.lock();
    const std::wstring name = m_editor.getText();
    // A refusal returns with m_renaming still set, so a further edit still applies to the same
    // layout.
    switch (m_dlg.m_layouts.renameLayout(layout, name)) {
        case LayoutManager::Rename::Missing: m_dlg.error(L"布局信息不存在，请重新选择"); return;
        case LayoutManager::Rename::Empty: m_dlg.error(L"名称不能为空"); return;
        case LayoutManager::Rename::Exists: m_dlg.error(L"布局名已存在"); return;
        case LayoutManager::Rename::System: m_dlg.error(L"系统布局不能改名"); return;
        case LayoutManager::Rename::Done: break;
    }
    m_renaming.reset();
    repaint();
    m_dlg.layoutsChanged();
}

// ---------------------------------------------------------------------------------------
// The dialog

DlgLayouts& DlgLayouts::getInstance() {
    static DlgLayouts dlg(LayoutManager::getInstance());
    return dlg;
}

void DlgLayouts::repaintIfShown() {
    if (!manage::g_instance) return;
    HWND h = manage::g_instance->wnd().getHWND();
    if (h && UIPlatform::get().isWindowVisible(h)) manage::g_instance->m_list.repaint();
}

void DlgLayouts::frameGone(MainFrame* frame) {
    DlgLayouts* dlg = manage::g_instance;
    // A dialog that has since been shown for another frame is left open.
    if (!dlg || dlg->m_frame != frame) return;
    dlg->wnd().destroyWnd();
    dlg->m_frame = nullptr;
}

DlgLayouts::DlgLayouts(LayoutManager& layouts) : m_layouts(layouts), m_list(*this) {
    wnd().setTitle(L"管理布局");
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_ok.setButtonStyle(&theme->primaryButton);
    }
    addChild(&m_list);
    // The buttons are of different template types, so the casts give the list one common pointer
    // type.
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_rename), static_cast<VXButtonView*>(&m_delete),
                            static_cast<VXButtonView*>(&m_up), static_cast<VXButtonView*>(&m_down),
                            static_cast<VXButtonView*>(&m_ok)})
        addChild(b);
    // Nothing is selected yet (m_selRow is -1), the state in which onSelectionChanged would
    // disable them too.
    m_up.disable();
    m_down.disable();
    if (!manage::g_instance) manage::g_instance = this;
}

DlgLayouts::~DlgLayouts() {
    if (manage::g_instance == this) manage::g_instance = nullptr;
}

void DlgLayouts::showFor(MainFrame& frame) {
    m_frame = &frame;
    VXWnd* owner = frame.getWnd();
    UIPlatform& p = UIPlatform::get();
    // The work area is the fallback when the owner has no window. Over an owner spanning 0 to 1920
    // at scale 1, the 800 wide dialog starts at 560.
    RECT around = p.primaryMonitor().rcWork;
    if (owner && owner->getHWND()) p.getWindowRect(owner->getHWND(), &around);
    const int w = manage::scaled(kWidth, owner), h = manage::scaled(kHeight, owner, true);
    const int left = (around.left + around.right - w) / 2, top = (around.top + around.bottom - h) / 2;
    wnd().show(owner, RECT{left, top, left + w, top + h}, 0);
}

SIZE DlgLayouts::getSize(int32_t, int32_t) {
    return SIZE{manage::scaled(kWidth, getWnd()), manage::scaled(kHeight, getWnd(), true)};
}

void DlgLayouts::onSize() {
    const RECT r = getRect();
    const VXWnd* w = getWnd();
    const int margin = manage::scaled(kMargin, w), bw = manage::scaled(kButtonW, w);
    const int bh = manage::scaled(kButtonH, w, true);
    // The buttons take a column at the right and the list the rest. At 800 by 500 and scale 1 the
    // column runs from 712 to 792, the confirm button from 472 to 492, and the list ends at 704.
    const int right = r.right - margin, left = right - bw;
    m_ok.setRect(RECT{left, r.bottom - margin - bh, right, r.bottom - margin});
    int top = r.top + margin;
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_rename), static_cast<VXButtonView*>(&m_delete),
                            static_cast<VXButtonView*>(&m_up), static_cast<VXButtonView*>(&m_down)}) {
        b->setRect(RECT{left, top, right, top + bh});
        top += bh + margin;
    }
    m_list.setRect(RECT{r.left + margin, r.top + margin, left - margin, r.bottom - margin});
}

LayoutInfoPtr DlgLayouts::selectedLayout() const {
    const int32_t row = m_list.m_selRow;
    // The test also guards the cast: the initial row -1 would otherwise wrap to a huge unsigned
    // index.
    return row >= 1 ? m_layouts.getLayoutByIndex(static_cast<uint32_t>(row - 1)) : nullptr;
}

// Without a frame no layout counts as current, so hiding and deleting are not refused on that
// ground.
LayoutInfoPtr DlgLayouts::currentLayout() const { return m_frame ? m_frame->currentLayout() : nullptr; }

void DlgLayouts::layoutsChanged() {
    m_list.repaint();
    if (m_frame) m_frame->updateLayoutTabs();
}

void DlgLayouts::error(const wchar_t* text) { showErrorEx(this, text); }

// Must run whenever the selected row may stand for another layout, not just when the row number
// changes. Rename and delete stay enabled and refuse when clicked.
void DlgLayouts::onSelectionChanged() {
    LayoutInfoPtr layout = selectedLayout();
    if (layout && !layout->isSystem()) {
        m_up.enable();
        m_down.enable();
    } else {
        m_up.disable();
        m_down.disable();
    }
}

void DlgLayouts::toggleShown(int32_t row) {
    LayoutInfoPtr layout = row >= 1 ? m_layouts.getLayoutByIndex(static_cast<uint32_t>(row - 1)) : nullptr;
    if (!layout) return;
    if (layout == currentLayout()) {
        error(L"使用中的布局不能隐藏");
        return;
    }
    m_layouts.setShown(layout, !layout->isShow());
    layoutsChanged();
}

void DlgLayouts::onButtonClicked(VXButtonView* button) {
    if (button == &m_rename) {
        rename();
    } else if (button == &m_delete) {
        remove();
    } else if (button == &m_up) {
        move(true);
    } else if (button == &m_down) {
        move(false);
    } else if (button == &m_ok) {
        wnd().postClose();
        // Of the button handlers only this one calls lock on the registry; the others leave their
        // changes in the list.
        m_layouts.lock();
    }
}

void DlgLayouts::rename() {
    // No selection and a selected row whose layout has gone get different messages.
    if (m_list.m_selRow < 1) {
        error(L"请选择布局");
        return;
    }
    LayoutInfoPtr layout = selectedLayout();
    if (!layout) {
        error(L"布局没有找到，请重新选择");
        return;
    }
    if (layout->isSystem()) {
        error(L"系统布局不能改名");
        return;
    }
    m_list.beginRename(layout);
}

void DlgLayouts::remove() {
    // This pointer keeps the layout alive through the question below, so it can still be compared
    // afterwards.
    LayoutInfoPtr layout = selectedLayout();
    if (!layout) {
        error(L"请选择布局");
        return;
    }
    if (layout == currentLayout()) {
        error(L"使用中的布局不能删除");
        return;
    }
    if (layout->isSystem()) {
        error(L"系统布局不能删除");
        return;
    }
    if (!confirmBox(this, L"是否要删除布局 {}", layout->getName())) return;
    // The index is found again: the question ran a loop in which the list may have changed.
    for (uint32_t i = 0, n = m_layouts.getLayoutCount(); i < n; ++i) {
        // If the layout went away during the question, the loop ends without deleting. After a
        // deletion it must stop, as n and the indexes no longer fit.
        if (m_layouts.getLayoutByIndex(i) != layout) continue;
        m_layouts.delLayoutByIndex(i);
        break;
    }
    // The row number stays, but another layout or none may now be under it, so the move buttons
    // are set again.
    onSelectionChanged();
    layoutsChanged();
}

void DlgLayouts::move(bool up) {
    const int32_t row = m_list.m_selRow;
    const int32_t count = static_cast<int32_t>(m_layouts.getLayoutCount());
    if (row < 1 || (!up && row > count)) {
        error(L"请选择布局");
        return;
    }
    // The first row cannot go up nor the last one down; this is no error and shows no box.
    if (up ? row == 1 : row == count) return;
    const uint32_t index = static_cast<uint32_t>(row - 1);
    const bool moved = up ? m_layouts.upLayoutByIndex(index) : m_layouts.downLayoutByIndex(index);
    if (!moved) return;
    // The selection follows the layout: moving row 3 up uses index 2 and then selects row 2.
    m_list.setSelectedRow(up ? row - 1 : row + 1);
    layoutsChanged();
}
