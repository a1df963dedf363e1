/*
 * Lets the user create, rename and delete account groups and move accounts in and out of them. The
 * three lists hold no rows of their own: they read AccountMgr or the selected group by row index,
 * and share m_selGroup and the two checked sets with the dialog. Edits go straight to the manager,
 * and the lists touched are then refreshed, since their row counts may have changed. Manager
 * events arrive in onUserWndMsg, which prunes stale checks before refreshing. A press on a group
 * row records the selection first, then may change it, and the click handler compares the two.
 */
#include "Halvane/Frame/DlgSetAccGroups.h"

#include <algorithm>

#include "Halvane/Frame/DlgConfirmEdit2.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace setgroups {

constexpr UINT kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr const wchar_t* kEmptyName = L"组名不能为空";
constexpr const wchar_t* kNameExists = L"组名已经存在";
constexpr const wchar_t* kNoGroup = L"请选择组";
constexpr int m = 8, w = 14;

// The checked sets are kept in account-id order.
AccRefSet::iterator lowerBound(AccRefSet& set, const AccountRef& acc) {
    // A binary search, so it holds only while the set stays sorted by this same comparison; toggle
    // inserts at the position found here for that reason.
    return std::lower_bound(set.begin(), set.end(), acc, LessAccRefByID());
}

bool contains(AccRefSet& set, const AccountRef& acc) {
    auto it = lowerBound(set, acc);
    // The lower bound is merely the first entry not below acc, so the id must still be compared.
    // With A and C held, a search for B lands on C and has to answer false.
    return it != set.end() && (*it)->getID() == acc->getID();
}

void toggle(AccRefSet& set, const AccountRef& acc) {
    auto it = lowerBound(set, acc);
    if (it != set.end() && (*it)->getID() == acc->getID()) set.erase(it);
    else set.insert(it, acc);
}

void drawName(VXDC& dc, const ListViewStyle* style, const std::wstring& text, const RECT& rect, UINT extra = 0) {
    if (style) dc.setTextColor(style->text);
    // A copy, because drawTextW takes a pointer to a RECT that is not const.
    RECT r = rect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, kTextFormat | extra);
}

}  // namespace setgroups
}  // namespace

// ---------------------------------------------------------------------------------------
// The group list

DlgSetAccGroups::ListGroups::ListGroups(DlgSetAccGroups& dlg)
    : VXListViewHover(nullptr, &dlg), m_dlg(dlg), m_editor(this, &dlg) {
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
    m_mod = VXBitmap::create(L"BtnMod.png");
    m_del = VXBitmap::create(L"BtnDel.png");
    // Stays hidden until openEditor lays it over a name cell.
    m_editor.hide();
}

int32_t DlgSetAccGroups::ListGroups::getRowCount() { return static_cast<int32_t>(m_dlg.m_mgr.getAccGroupCount()); }

// Widths are returned in unscaled units, while the view's rectangle is in pixels. The name column
// takes what the two icon columns leave, so the three together fill the row.
int32_t DlgSetAccGroups::ListGroups::getColWidth(int32_t col) {
    if (col == kColMod || col == kColDel) return kIconCol;
    if (col != kColName) return 0;
    const float scale = getWnd() ? getWnd()->getScaleX() : 1.0f;
    int32_t px = rectWidth(getRect());
    // A visible scroll bar covers part of the row, so its width comes off before the conversion.
    if (!scrollBar().isHidden()) px -= getScrollBarWidth();
    // At scale 1.5 a width of 300 pixels becomes 200 units, less the two icon columns. The floor
    // of 0 covers a list that is narrower than its icons, as before the first layout.
    return std::max(0, static_cast<int32_t>(static_cast<float>(px) / scale) - 2 * kIconCol);
}

RECT DlgSetAccGroups::ListGroups::iconRect(const VXBitmap& bitmap, const RECT& cell) {
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    const int bw = static_cast<int>(static_cast<float>(bitmap.getWidth()) * sx);
    const int bh = static_cast<int>(static_cast<float>(bitmap.getHeight()) * sy);
    // Centres the scaled bitmap: 16 pixels at scale 1.5 are 24, and in a cell from 100 to 140 the
    // left edge falls at (100 + 140 - 24) / 2 = 108.
    const int left = (cell.left + cell.right - bw) / 2, top = (cell.top + cell.bottom - bh) / 2;
    return RECT{left, top, left + bw, top + bh};
}

void DlgSetAccGroups::ListGroups::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    // The group is fetched before the row is checked, so a negative row is raised to 0 first; cast
    // to size_t it would become a huge index.
    const AccGroupRef group = m_dlg.m_mgr.getAccGroupRefByIndex(static_cast<size_t>(std::max(row.row, 0)));
    if (!group || row.row < 0 || cell.col < kColName || cell.col > kColDel) {
        VX_ASSERT_FAIL();
        return;
    }
    if (cell.col == kColName) {
        const ListViewStyle* style = listStyle();
        const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
        // Selected and put back under the same condition, since without a style there is no
        // earlier font to return to.
        const VXFontRes* old = style ? dc.selectFont(style->font.getFont(dpi)) : nullptr;
        setgroups::drawName(dc, style, group->getName(), cell.contentRect, DT_END_ELLIPSIS);
        if (style) dc.selectFont(old);
        return;
    }
    const std::shared_ptr<VXBitmap>& bitmap = cell.col == kColMod ? m_mod : m_del;
    if (bitmap) dc.drawBitmap(bitmap.get(), iconRect(*bitmap, cell.cellRect));
}

void DlgSetAccGroups::ListGroups::onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) {
    // Has to happen before the base handles the press, which may select the pressed row.
    // onGridViewItemClicked needs the selection from before the press.
    if (code == WndMsg::LButtonDown) m_selectedAtPress = m_dlg.m_selGroup;
    VXListViewHover::onRowBKMouse(ctx, code, pt, info);
}

// The selection is kept as a group, not as a row, and the row is searched for each time. It
// therefore stays right when groups are added or removed above it; -1 means no selection or a
// group the manager no longer lists.
int32_t DlgSetAccGroups::ListGroups::getSelectedRow() {
    if (!m_dlg.m_selGroup) return -1;
    for (int32_t row = 0, n = getRowCount(); row < n; ++row)
        if (m_dlg.m_mgr.getAccGroupRefByIndex(static_cast<size_t>(row)) == m_dlg.m_selGroup) return row;
    return -1;
}

bool DlgSetAccGroups::ListGroups::isRowSelected(VXListRowContext& ctx) {
    return m_dlg.m_selGroup && ctx.row >= 0 &&
           m_dlg.m_mgr.getAccGroupRefByIndex(static_cast<size_t>(ctx.row)) == m_dlg.m_selGroup;
}

bool DlgSetAccGroups::ListGroups::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    // The dialog decides and also changes m_selGroup, so the old row has to be computed before
    // that call.
    return m_dlg.onListViewRowSelectChanging(this, getSelectedRow(), ctx.row);
}

// Covers the name cell of the row with the editor. The whole name is selected, so typing replaces
// it. The caller must have set m_editGroup, because the editor itself does not know which group it
// edits.
void DlgSetAccGroups::ListGroups::openEditor(int32_t row, const std::wstring& name) {
    m_editor.setInitialText(name);
    m_editor.setText(name);
    m_editor.setRect(getCellRect(row, kColName));
    m_editor.show();
    m_editor.selAll();
    m_editor.setFocus();
}

// ---------------------------------------------------------------------------------------
// The account lists

DlgSetAccGroups::ListAccounts::ListAccounts(DlgSetAccGroups& dlg) : VXListViewHover(nullptr, nullptr), m_dlg(dlg) {
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
}

int32_t DlgSetAccGroups::ListAccounts::getRowCount() { return static_cast<int32_t>(m_dlg.m_mgr.getNoGroupAccCount()); }

bool DlgSetAccGroups::ListAccounts::isChecked(int32_t row) {
    // Rows are checked against the present count, since accounts can leave the list between two
    // calls; a row out of range counts as unchecked.
    const AccountRef acc = row >= 0 && row < getRowCount() ? m_dlg.m_mgr.getNoGroupAccRefByIndex(row) : nullptr;
    return acc && setgroups::contains(m_dlg.m_checkedAccs, acc);
}

void DlgSetAccGroups::ListAccounts::onCheckClicked(int32_t row) {
    const AccountRef acc = row >= 0 && row < getRowCount() ? m_dlg.m_mgr.getNoGroupAccRefByIndex(row) : nullptr;
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    // Only the set changes here. The account moves when an arrow is clicked and moveChecked takes
    // the set.
    setgroups::toggle(m_dlg.m_checkedAccs, acc);
}

void DlgSetAccGroups::ListAccounts::drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) {
    // The count was read before the paint: a row may name an account gone since.
    const AccountRef acc = row >= 0 && row < getRowCount() ? m_dlg.m_mgr.getNoGroupAccRefByIndex(row) : nullptr;
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    setgroups::drawName(dc, listStyle(), acc->getShowName(), rect);
}

DlgSetAccGroups::ListGroupAccounts::ListGroupAccounts(DlgSetAccGroups& dlg)
    : VXListViewHover(nullptr, nullptr), m_dlg(dlg) {
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
}

int32_t DlgSetAccGroups::ListGroupAccounts::getRowCount() {
    // No selected group means an empty list, not an error.
    return m_dlg.m_selGroup ? static_cast<int32_t>(m_dlg.m_selGroup->getAccCount()) : 0;
}

// The one lookup for the three row callbacks below. It returns null without a selected group or
// for a negative row, and each caller then does nothing more; operation serves only to name the
// caller in the log.
AccountRef DlgSetAccGroups::ListGroupAccounts::accountAt(int32_t row, const char* operation) {
    AccountRef acc = m_dlg.m_selGroup && row >= 0 ? m_dlg.m_selGroup->getAccRefByIndex(static_cast<size_t>(row))
                                                  : nullptr;
    if (!acc) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("DlgSetAccGroups::ListGroupAccounts::{}: no account at row {}", operation, row);
    }
    return acc;
}

bool DlgSetAccGroups::ListGroupAccounts::isChecked(int32_t row) {
    const AccountRef acc = accountAt(row, "isChecked");
    return acc && setgroups::contains(m_dlg.m_checkedGroupAccs, acc);
}

void DlgSetAccGroups::ListGroupAccounts::onCheckClicked(int32_t row) {
    if (const AccountRef acc = accountAt(row, "onCheckClicked")) setgroups::toggle(m_dlg.m_checkedGroupAccs, acc);
}

void DlgSetAccGroups::ListGroupAccounts::drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) {
    if (const AccountRef acc = accountAt(row, "drawRowCheckText"))
        setgroups::drawName(dc, listStyle(), acc->getShowName(), rect);
}

// ---------------------------------------------------------------------------------------
// The dialog

void DlgSetAccGroups::Frame::onPaint(VXDC& dc, const RECT& clip) {
    VXUIBaseMouseLess::onPaint(dc, clip);
    // Drawn after the base, so that the background does not paint over the border.
    if (const ViewStyle* s = getStyle()) dc.frameRect(getRect(), s->border);
}

// Opens on the manager's first group, so the members list has content before any click. The three
// lists get the dialog itself, through which they reach the manager, the selection and the checks.
DlgSetAccGroups::DlgSetAccGroups(VXWnd* owner, AccountMgr& mgr)
    : Base(owner, L"多账号设置", SIZE{kWidth, kHeight}),
      m_mgr(mgr),
      m_selGroup(mgr.getAccGroupRefByIndex(0)),
      m_groups(*this),
      m_accounts(*this),
      m_groupAccounts(*this) {
    if (VXUITheme* theme = getCurrentTheme()) {
        m_frame.setStyle(&theme->dialogPanel);
        m_nameEdit.setStyle(&theme->dialogPanel);
    }
    m_nameEdit.setPlaceholder(L"输入组名");
    m_addBtn.setDiameter(0);
    addChild(&m_frame);
    m_frame.addChild(&m_groupFrame);
    m_groupFrame.addChild(&m_nameEdit);
    m_groupFrame.addChild(&m_addBtn);
    m_groupFrame.addChild(&m_groups);
    // The views have different types, and the braced list needs a single element type, hence the
    // casts to the common base.
    for (VXUIBase* v : {static_cast<VXUIBase*>(&m_accountsLabel), static_cast<VXUIBase*>(&m_accounts),
                        static_cast<VXUIBase*>(&m_groupAccountsLabel), static_cast<VXUIBase*>(&m_groupAccounts),
                        static_cast<VXUIBase*>(&m_right), static_cast<VXUIBase*>(&m_left)})
        m_frame.addChild(v);
}

DlgSetAccGroups::~DlgSetAccGroups() = default;

SIZE DlgSetAccGroups::getSize(int32_t, int32_t) { return SIZE{X(kWidth), Y(kHeight)}; }

void DlgSetAccGroups::onSize() {
    using setgroups::m;
    using setgroups::w;
    const RECT c = getRect();
    const RECT outer{c.left + X(11), c.top + Y(11), c.right - X(11), c.bottom - Y(11)};
    m_frame.setRect(outer);
    const RECT R{outer.left + X(1), outer.top + Y(1), outer.right - X(1), outer.bottom - Y(1)};
    // Three equal columns: the width holds three lists, six margins and one arrow column. At scale
    // 1 a width of 662 gives (662 - 48 - 14) / 3 = 200.
    const int h = (rectWidth(R) - 6 * X(m) - X(w)) / 3;
    // Ends 17 units short of h, which leaves exactly one margin before the add button: that one
    // starts at R.left + m + h - 17.
    const RECT edit{R.left + X(m), R.top + Y(m), R.left + h - X(17), R.top + Y(m) + Y(24)};
    m_nameEdit.setRect(edit);
    const RECT groups{R.left + X(m), edit.bottom + Y(m), R.left + X(m) + h, R.bottom - Y(m)};
    m_groups.setRect(groups);
    const int addTop = (edit.top + edit.bottom - Y(17)) / 2;
    m_addBtn.setRect(RECT{groups.right - X(17), addTop, groups.right, addTop + Y(17)});
    m_groupFrame.setRect(RECT{outer.left, outer.top, groups.right + X(m), outer.bottom});

    const int availLeft = groups.right + 2 * X(m);
    m_accountsLabel.setRect(RECT{availLeft, R.top + Y(m), availLeft + h, R.top + Y(m) + Y(24)});
    const RECT avail{availLeft, R.top + Y(m) + Y(24) + Y(m), availLeft + h, R.bottom - Y(m)};
    m_accounts.setRect(avail);

    const int arrowLeft = avail.right + X(m);
    // The arrows sit around the lists' middle, half a margin to each side. With a list from 40 to
    // 340 the middle is 190, so at scale 1 the right arrow spans 172 to 186 and the left one 194
    // to 208.
    const int arrowBottom = (avail.top + avail.bottom) / 2 - Y(m) / 2;
    const RECT right{arrowLeft, arrowBottom - Y(w), arrowLeft + X(w), arrowBottom};
    m_right.setRect(right);
    m_left.setRect(RECT{right.left, right.top + Y(m) + Y(w), right.right, right.bottom + Y(m) + Y(w)});

    const int chosenLeft = right.right + X(m);
    m_groupAccountsLabel.setRect(RECT{chosenLeft, R.top + Y(m), chosenLeft + h, R.top + Y(m) + Y(24)});
    // Its right edge is taken from R instead of chosenLeft + h, so the pixels lost in the division
    // by 3 end up in this last column.
    m_groupAccounts.setRect(RECT{chosenLeft, avail.top, R.right - X(m), R.bottom - Y(m)});
}

void DlgSetAccGroups::refreshAccounts() {
    m_accounts.resetRows();
    // The bar is laid out after the rows are reset, because whether it is needed depends on the
    // new row count.
    m_accounts.layoutScrollBar();
}

void DlgSetAccGroups::refreshGroupAccounts() {
    m_groupAccounts.resetRows();
    m_groupAccounts.layoutScrollBar();
}

void DlgSetAccGroups::refreshGroups() {
    m_groups.resetRows();
    m_groups.layoutScrollBar();
}

void DlgSetAccGroups::onButtonClicked(VXButtonView* button) {
    if (button == &m_addBtn) addGroup();
    else if (button == &m_right) moveChecked(m_checkedAccs, m_selGroup);
    else if (button == &m_left) moveChecked(m_checkedGroupAccs, nullptr);
}

// True means refused and the user already told, so callers simply return.
bool DlgSetAccGroups::refuseName(const std::wstring& name) {
    // The manager would keep a group without a name (with only a record).
    if (name.empty()) {
        showErrorEx(this, setgroups::kEmptyName);
        return true;
    }
    // Compared as the manager keeps it: a long name that agrees with a held
    // one in its first 31 characters is that group.
    if (m_mgr.hasAccGroup(AccGroup::cutName(name))) {
        showErrorEx(this, setgroups::kNameExists);
        return true;
    }
    return false;
}

void DlgSetAccGroups::addGroup() {
    const std::wstring name = m_nameEdit.getText();
    // A refused name stays in the edit for correction; the edit is cleared only at the end.
    if (refuseName(name)) return;
    AccGroupRef group = m_mgr.newAccGroup(name);
    if (!group) VX_ASSERT_FAIL();
    m_selGroup = std::move(group);
    refreshGroups();
    refreshGroupAccounts();
    m_nameEdit.setText(L"");
}

// checked is one of the dialog's two member sets, and a null to means out of any group. Both
// directions require a selected group, and without one the checks are kept for the next attempt.
void DlgSetAccGroups::moveChecked(AccRefSet& checked, const AccGroupRef& to) {
    if (checked.empty()) return;
    if (!m_selGroup) {
        showErrorEx(this, setgroups::kNoGroup);
        return;
    }
    // The set is emptied before the manager is called. onUserWndMsg edits the same member sets, so
    // the accounts being moved are held in a local that it cannot reach.
    const AccRefSet moving = std::move(checked);
    // A moved-from container is valid but its content is unspecified; this makes it certainly
    // empty.
    checked.clear();
    m_mgr.setAccsToGroup(moving, to);
    // Both lists are read again: the membership events follow, but a dialog
    // whose events are late would show a stale list meanwhile.
    refreshGroupAccounts();
    refreshAccounts();
}

bool DlgSetAccGroups::onListViewRowSelectChanging(VXListView* list, int32_t, int32_t to) {
    if (list != &m_groups) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (to < 0) return false;
    AccGroupRef group = m_mgr.getAccGroupRefByIndex(static_cast<size_t>(to));
    // A click on the group already selected is no change, so its checks survive.
    if (!group || group == m_selGroup) return false;
    m_selGroup = std::move(group);
    // These checks belong to members of the previous group. m_checkedAccs stays, because the
    // ungrouped list does not depend on the selection.
    m_checkedGroupAccs.clear();
    refreshGroupAccounts();
    return true;
}

void DlgSetAccGroups::onGridViewItemClicked(VXGridView* grid, int32_t row, int32_t col, const RECT&) {
    if (grid != &m_groups) return;
    const AccGroupRef group = row >= 0 ? m_mgr.getAccGroupRefByIndex(static_cast<size_t>(row)) : nullptr;
    if (!group) {
        VX_ASSERT_FAIL();
        return;
    }
    // The icons act only on a group that was selected before the press. With A selected, a click
    // on the delete icon of B only selects B, since the press recorded A; a second click there
    // goes on to the question.
    if (group != m_groups.selectedAtPress()) return;
    if (col == ListGroups::kColMod) {
        // Remembered separately, because onEditPopModified is told neither row nor group, and the
        // selection may move on while the editor is open.
        m_editGroup = group;
        m_groups.openEditor(row, group->getName());
    } else if (col == ListGroups::kColDel) {
        if (!confirmBox(this, L"是否要删除用户组 {}", group->getName())) return;
        m_mgr.delAccGroup(group);
        m_checkedGroupAccs.clear();
        // The selection goes to whichever group now has this row: with A, B and C, deleting B at
        // row 1 selects C.
        m_selGroup = m_mgr.getAccGroupRefByIndex(static_cast<size_t>(row));
        refreshGroupAccounts();
        refreshGroups();
        // Former members may now be without a group, so the ungrouped list is read again too.
        refreshAccounts();
    }
}

void DlgSetAccGroups::onEditPopModified(VXEditPopBase<VXEdit>*) {
    if (!m_editGroup) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::wstring name = m_groups.editor().getText();
    if (refuseName(name)) return;
    m_mgr.setAccGroupName(m_editGroup, name);
    // A held reference does not prove that the manager still lists the group; a negative index
    // shows that it does not, and the edit then lets go of it.
    if (m_mgr.getAccGroupIndex(m_editGroup) < 0) {
        VX_ASSERT_FAIL();
        m_selGroup = m_mgr.getAccGroupRefByIndex(0);
        m_editGroup.reset();
    }
    refreshGroups();
}

void DlgSetAccGroups::onUserWndMsg(uint32_t, const void*) {
    // Checks of accounts that left a list (deleted, or moved elsewhere) would
    // move them back on the next arrow.
    std::erase_if(m_checkedAccs, [&](const AccountRef& acc) {
        // Kept only if the manager still has this very object under its id and the account is in
        // no group. Comparing objects also drops an account that was replaced by another with the
        // same id.
        return m_mgr.getAccRef(acc->getID()) != acc || acc->getGroup() != nullptr;
    });
    std::erase_if(m_checkedGroupAccs, [&](const AccountRef& acc) {
        // The mirror case: the account must still belong to the selected group, and without a
        // selection no check can stand.
        return m_mgr.getAccRef(acc->getID()) != acc || !m_selGroup || acc->getGroup() != m_selGroup;
    });
    // Comes after the pruning, so that the rows are drawn with the checks that remain.
    refreshAccounts();
    refreshGroupAccounts();
}
