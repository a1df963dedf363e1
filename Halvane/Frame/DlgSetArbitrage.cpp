/*
 * Drives a modal dialog in which a list row picks one of several input pages. A chosen row goes
 * through selectPage, which hides the old page, makes the new one if its slot is still empty,
 * shows it and lays the dialog out again. Pressing OK changes nothing here by itself: the current
 * page does the work in onBtnOK and its answer decides whether the dialog closes. The pages reach
 * the target list through the shared dialog base, and refuseGoneTarget lets them stop when that
 * list has been deleted meanwhile.
 */
#include "Halvane/Frame/DlgSetArbitrage.h"

#include "Halvane/Blocks/BlockCustom.h"
#include "Halvane/Frame/DlgSubArbitrageCustom.h"
#include "Halvane/Frame/DlgSubArbitrageInterPages.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
namespace setarb {

constexpr int m = 8, kListWidth = 89, kButtonW = 80, kButtonH = 20;
constexpr UINT kRowFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr const wchar_t* kNoList = L"没有找到板块信息";

}  // namespace setarb
}  // namespace

// ---------------------------------------------------------------------------
// The bases

bool DlgSetArbitrageBase::targetListGone() const { return m_target && m_target->isDeleted(); }

// The cast drops the fraction: 26 at scale 1.25 is 32.5 and gives 32. Without a window the scale
// counts as 1.
int DlgSubArbitrageBase::X(int v) const {
    return static_cast<int>(static_cast<float>(v) * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

int DlgSubArbitrageBase::Y(int v) const {
    return static_cast<int>(static_cast<float>(v) * (getWnd() ? getWnd()->getScaleY() : 1.0f));
}

void DlgSubArbitrageBase::showRefusal(const std::wstring& text) { showErrorEx(this, text.c_str()); }

bool DlgSubArbitrageBase::askMultiLine(const std::wstring& text) { return showConfirmMultiLine(getWnd(), text.c_str()); }

// True means the refusal has already been shown and the caller just stops. With no dialog, or no
// target list set, it answers false, so a page can still commit without a list.
bool DlgSubArbitrageBase::refuseGoneTarget() {
    if (!m_dlg || !m_dlg->targetListGone()) return false;
    // Adding to a deleted list would file codes nobody sees and queue a
    // deleted block; nothing is registered, and the user chooses another list.
    VXLOG_WARN("Halvane/Frame/DlgSetArbitrage: the target spread list was deleted while the dialog was open");
    showRefusal(setarb::kNoList);
    return true;
}

// ---------------------------------------------------------------------------
// The page list

DlgSetArbitrage::ListTypes::ListTypes(DlgSetArbitrage& dlg) : VXListViewSelImpl(nullptr, &dlg) {
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->lightList2);
}

void DlgSetArbitrage::ListTypes::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    // Guards the index into kPageTexts below.
    if (ctx.row < 0 || ctx.row >= kPageCount) return;
    const ListViewStyle* style = listStyle();
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    // The earlier font is kept so that the DC gets it back once the row is drawn.
    const VXFontRes* old = style ? dc.selectFont(style->font.getFont(dpi)) : nullptr;
    if (style) dc.setTextColor(isRowSelected(ctx) ? style->accentText : style->text);
    RECT r = ctx.contentRect;
    dc.drawTextW(kPageTexts[ctx.row], -1, &r, setarb::kRowFormat);
    if (style) dc.selectFont(old);
}

// ---------------------------------------------------------------------------
// The dialog

DlgSetArbitrage::DlgSetArbitrage(VXWnd* owner)
    : DlgModalBase(owner, L"新建套利合约", SIZE{kWidth, kHeight}), m_list(*this) {
    addChild(&m_list);
    addChild(&m_ok);
    addChild(&m_close);
    selectPage(0);
}

DlgSetArbitrage::~DlgSetArbitrage() = default;

SIZE DlgSetArbitrage::getSize(int32_t, int32_t) { return SIZE{X(kWidth), Y(kHeight)}; }

// Before the first choice m_current is -1, which gives null here, so selectPage and onSize find no
// page to hide or place.
DlgSubArbitrageBase* DlgSetArbitrage::page(int32_t index) const {
    return index >= 0 && index < kPageCount ? m_pages[static_cast<size_t>(index)] : nullptr;
}

// selectPage checks the range first, so the default branch stands for row 2. addNewChild puts the
// page in the view tree; m_pages keeps a plain pointer and must not delete it.
DlgSubArbitrageBase* DlgSetArbitrage::makePage(int32_t index) {
    switch (index) {
    case 0: return addNewChild<DlgSubArbitrageIntertemporal>(this);
    case 1: return addNewChild<DlgSubArbitrageIntercommodity>(this);
    default: return addNewChild<DlgSubArbitrageCustom>(this);
    }
}

void DlgSetArbitrage::selectPage(int32_t index) {
    if (index < 0 || index >= kPageCount) return;
    if (DlgSubArbitrageBase* cur = page(m_current)) cur->hide();
    auto& slot = m_pages[static_cast<size_t>(index)];
    if (!slot) slot = makePage(index);
    m_current = index;
    m_list.setSelectedRow(index);
    slot->show();
    // onSize places the current page only, so a page that was hidden during a resize gets its new
    // rectangle here. m_current must be set by then.
    onSize();
}

void DlgSetArbitrage::onSize() {
    using setarb::m;
    const RECT c = getRect();
    // Before its window sizes it the dialog has no area: the page's lists would
    // get inverted rectangles (negative scroll pages). The first size lays out.
    if (isRectEmpty(c)) return;
    m_list.setRect(RECT{c.left, c.top, c.left + X(setarb::kListWidth), c.bottom});
    // The buttons are placed from the bottom right corner. For a rectangle of 0,0,930,560 at scale
    // 1, close gets 842,532,922,552, OK gets 754 to 834 in the same row, and the page gets
    // 90,0,930,524.
    const RECT close{c.right - X(m) - X(setarb::kButtonW), c.bottom - Y(m) - Y(setarb::kButtonH), c.right - X(m),
                     c.bottom - Y(m)};
    m_close.setRect(close);
    m_ok.setRect(RECT{close.left - X(m) - X(setarb::kButtonW), close.top, close.left - X(m), close.bottom});
    if (DlgSubArbitrageBase* cur = page(m_current))
        cur->setRect(RECT{c.left + X(setarb::kListWidth) + 1, c.top, c.right, close.top - Y(m)});
}

void DlgSetArbitrage::onPaint(VXDC& dc, const RECT& clip) {
    DlgModalBase::onPaint(dc, clip);
    const ViewStyle* style = getStyle();
    if (!style || style->border.isNone()) return;
    const RECT c = getRect();
    // The line runs along the list's right edge, in the one-pixel column that onSize leaves free
    // between list and page.
    const int x = m_list.getRect().right;
    dc.drawLine(x, c.top, x, c.bottom, style->border);
}

void DlgSetArbitrage::onButtonClicked(VXButtonView* button) {
    if (button == &m_close) {
        close(DlgResult::Dismiss);
        return;
    }
    if (button != &m_ok) return;
    DlgSubArbitrageBase* cur = page(m_current);
    // When the page answers false the dialog stays open with the input as it was.
    if (cur && cur->onBtnOK()) close(DlgResult::Yes);
}

// Refuses a move to a row without a page, such as -1 or 3, before the list changes its selection.
bool DlgSetArbitrage::onListViewRowSelectChanging(VXListView*, int32_t, int32_t to) { return to >= 0 && to < kPageCount; }

void DlgSetArbitrage::onListViewRowSelectChanged(VXListView*) { selectPage(m_list.getSelectedRow()); }
