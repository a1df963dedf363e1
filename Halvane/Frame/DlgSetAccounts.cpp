/*
 * Shows the manager's accounts as editable rows and turns the edited rows into account changes
 * once they are confirmed. The grid copies each account into an AccInfo when it is built; mouse
 * events open one shared editor or the group drop-down, and their callbacks write the result into
 * the row remembered at opening and flag it modified. Removed accounts only gather in a list
 * meanwhile. Confirming checks the rows first, then deletes the gathered accounts, then applies
 * the rows one by one. This has to finish before the window closes, because closing wipes the
 * passwords that the rows still have to hand over.
 */
#include "Halvane/Frame/DlgSetAccounts.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include <fmt/xchar.h>

#include "Halvane/Frame/DlgConfirmEdit2.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/SecretChars.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace setaccounts {

constexpr UINT kCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr const wchar_t* kHint = L"双击设置";
constexpr const wchar_t* kMasked = L"***********";
constexpr const wchar_t* kNoGroup = L"无";

// Overwrites a text's characters before its buffer goes back to the heap.
void wipe(std::wstring& text) {
    std::fill(text.begin(), text.end(), L'\0');
    text.clear();
}
void wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// Accepts 0x21 to 0x7E, so a space (0x20) is refused like a control or non-ASCII character. Empty
// text passes, which is why checkUserId tests for emptiness first.
bool isPrintableAscii(const std::wstring& text) {
    for (wchar_t c : text)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

// Does nothing when the manager has no store, so callers need not check for one.
void queueAccount(const AccountRef& account) {
    if (LocalData* store = AccountMgr::getStore()) store->addAccRef(account->storedRef());
}

}  // namespace setaccounts
}  // namespace

// ---------------------------------------------------------------------------------------
// One row

DlgSetAccounts::AccInfo::AccInfo(const AccountRef& acc) : account(acc) {
    // A null account leaves a row with empty texts and a null account, the same state as a row
    // added in the dialog.
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    userId = to_wide(acc->getUserId());
    nickName = acc->getNickName();
    group = acc->getGroup();
    // The shared lock is held while the stored password is read and converted. plain is declared
    // after the lock, so it is destroyed before the lock is released.
    std::shared_lock lock(acc->passwordLock());
    SecretChars<41>::Plain plain(acc->passwordUnsafe());
    password = to_wide(plain.c_str());
}

void DlgSetAccounts::AccInfo::wipePassword() { setaccounts::wipe(password); }

// Compares with the account's present id, so typing a different id and then the old one again
// counts as unchanged even though modified stays set. A true result also guarantees that account
// is not null, which onBtnOK relies on.
bool DlgSetAccounts::AccInfo::idChanged() const { return account && modified && to_wide(account->getUserId()) != userId; }

void DlgSetAccounts::AccInfo::newAccount(AccountMgr& mgr) {
    if (userId.empty()) return;
    const std::string user = to_narrowString(userId);
    // This narrow copy exists only for the constructor call and is overwritten straight after it;
    // the row's own wide password is left for wipePassword.
    std::string pwd = to_narrowString(password);
    // The new account connects where the login account does (its constructor
    // asks the trade servers for the default, which the manager answers).
    auto created = std::make_shared<Account>(AccountMgr::newAccID(), user.c_str(), nickName, pwd.c_str());
    setaccounts::wipe(pwd);
    mgr.addAcc(created, group);
}

void DlgSetAccounts::AccInfo::apply(AccountMgr& mgr) {
    if (!account) {
        newAccount(mgr);
        return;
    }
    // Untouched rows stop here, so confirming doesn't write their copied values back over the
    // accounts.
    if (!modified) return;
    if (mgr.getAccRef(account->getID()) != account) {
        // Deleted elsewhere while the dialog was open: applying the row would
        // file the account among the manager's lists again.
        VXLOG_WARN("DlgSetAccounts: account {} went while the dialog was open; its row is left", account->getID());
        return;
    }
    if (idChanged()) {
        // Checked before "确定" applies anything: this one can go.
        mgr.delAcc(account);
        newAccount(mgr);
        return;
    }
    // Reached for any modified row that keeps its user id, so the password is set again even when
    // only the nickname or the group was edited.
    account->setPassword(password.c_str());
    setaccounts::queueAccount(account);
    // The name event is posted only for a real change; the account is queued again afterwards
    // because the first queueing came before the new nickname was set.
    if (nickName != account->getNickName()) {
        account->setNickName(to_utf8String(nickName));
        account->postEvent(kMsgAccNameChanged);
        setaccounts::queueAccount(account);
    }
    mgr.setAccToGroup(account, group);
}

// ---------------------------------------------------------------------------------------
// The group drop-down

AccGroupRef DlgSetAccounts::ListGroups::groupAt(int32_t row, bool* missing) {
    if (missing) *missing = false;
    // Row 0 stands for no group, so manager indexes are one lower than rows: row 3 asks for index
    // 2. A null result is therefore ambiguous, and missing tells "no group" (false) from a row
    // past the manager's groups (true).
    if (row <= 0) return nullptr;
    AccGroupRef group = m_mgr->getAccGroupRefByIndex(static_cast<size_t>(row - 1));
    if (!group && missing) *missing = true;
    return group;
}

int32_t DlgSetAccounts::ListGroups::getRowCount() { return static_cast<int32_t>(m_mgr->getAccGroupCount()) + 1; }

std::wstring DlgSetAccounts::ListGroups::getRowText(int32_t row) {
    if (row == 0) return setaccounts::kNoGroup;
    bool missing = false;
    const AccGroupRef group = groupAt(row, &missing);
    if (missing) VX_ASSERT_FAIL();
    return group ? group->getName() : std::wstring();
}

bool DlgSetAccounts::ListGroups::isRowChecked(int32_t row) {
    bool missing = false;
    const AccGroupRef group = groupAt(row, &missing);
    // With no group checked both sides are null for row 0, which puts the mark on that row.
    // Testing missing keeps a row without a group from matching a null m_checked as well.
    return !missing && group == m_checked;
}

// Gives -1 when the checked group is no longer among the manager's groups.
int32_t DlgSetAccounts::ListGroups::getCurRow() {
    for (int32_t row = 0, n = getRowCount(); row < n; ++row)
        if (isRowChecked(row)) return row;
    return -1;
}

// ---------------------------------------------------------------------------------------
// The grid

DlgSetAccounts::ListAccounts::ListAccounts(DlgSetAccounts& dlg, AccountMgr& mgr)
    : GridBase(nullptr, nullptr), m_dlg(dlg), m_mgr(mgr), m_editor(this, this), m_groups(this) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setListStyle(&theme->list);
        m_groups.list().setListStyle(&theme->list);
    }
    // The drop-down starts out with the process-wide manager; this points it at the one the rows
    // are read from, so that groups and accounts belong together.
    m_groups.list().setAccountMgr(mgr);
    m_editor.hide();
    m_delete = VXBitmap::create(L"BtnDel.png");
    for (size_t i = 0, n = mgr.getAccCount(); i < n; ++i) {
        AccountRef acc = mgr.getAccRefByIndex(i);
        if (!acc) {
            VX_ASSERT_FAIL();
            continue;
        }
        m_rows.push_back(std::make_unique<AccInfo>(acc));
    }
}

DlgSetAccounts::ListAccounts::~ListAccounts() { wipePasswords(); }

// Runs when the window closes and again from the destructor; a second run finds the texts already
// empty. The editor is cleared only if the password was the last field opened in it.
void DlgSetAccounts::ListAccounts::wipePasswords() {
    for (auto& row : m_rows) row->wipePassword();
    // The editor may hold a typed password.
    if (m_editField == kPassword) m_editor.setText(L"");
}

int32_t DlgSetAccounts::ListAccounts::colOf(int32_t fieldId) const {
    for (int32_t c = 0, n = static_cast<int32_t>(getVisibleCount()); c < n; ++c)
        if (getColFieldID(c) == fieldId) return c;
    return -1;
}

// Centres the scaled icon in the cell. An icon 16 wide at scale 1.5 becomes 24, and in a cell from
// 100 to 140 it spans 108 to 132. Drawing and hit testing both use this rectangle, so they agree;
// m_delete must not be null here.
RECT DlgSetAccounts::ListAccounts::deleteIconRect(const RECT& cell) {
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    const int w = static_cast<int>(static_cast<float>(m_delete->getWidth()) * sx);
    const int h = static_cast<int>(static_cast<float>(m_delete->getHeight()) * sy);
    const int left = (cell.left + cell.right - w) / 2, top = (cell.top + cell.bottom - h) / 2;
    return RECT{left, top, left + w, top + h};
}

void DlgSetAccounts::ListAccounts::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    const AccInfo* info = rowPtr(row.row);
    const ListViewStyle* style = listStyle();
    if (!info || !style) return;
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* oldFont = dc.selectFont(style->font.getFont(dpi));
    const VXColor oldColour = dc.setTextColor(style->text);
    const VXUITheme* theme = getCurrentTheme();
    const VXColor hint = theme ? theme->pal(Pal::Grey) : VXColor(151, 151, 151);
    RECT text = cell.contentRect;
    // An empty value is drawn as the grey hint to double-click. The colour changed here is put
    // back at the end of drawItem1, together with the font.
    auto draw = [&](const std::wstring& value) {
        if (value.empty()) {
            dc.setTextColor(hint);
            dc.drawTextW(setaccounts::kHint, -1, &text, setaccounts::kCellFormat);
        } else {
            dc.drawTextW(value.c_str(), static_cast<int>(value.size()), &text, setaccounts::kCellFormat);
        }
    };
    switch (getColFieldID(cell.col)) {
        case kUserId: draw(info->userId); break;
        // The mask has a fixed length, so the cell doesn't reveal how long the password is; an
        // empty password shows the hint instead.
        case kPassword: draw(info->password.empty() ? std::wstring() : std::wstring(setaccounts::kMasked)); break;
        case kNickName: draw(info->nickName); break;
        case kNumber: {
            const std::wstring number = std::to_wstring(row.row + 1);
            dc.drawTextW(number.c_str(), static_cast<int>(number.size()), &text, setaccounts::kCellFormat);
            break;
        }
        case kGroup: {
            const std::wstring name = info->group ? info->group->getName() : std::wstring(setaccounts::kNoGroup);
            const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f;
            drawDropCell(dc, name.c_str(), cell.cellRect, style->text, static_cast<int32_t>(16 * sx));
            break;
        }
        case kDelete:
            if (m_delete) dc.drawBitmap(m_delete.get(), deleteIconRect(cell.cellRect));
            break;
        case kAccountId:
            if (info->account) {
                const std::wstring id = std::to_wstring(info->account->getID());
                dc.drawTextW(id.c_str(), static_cast<int>(id.size()), &text, setaccounts::kCellFormat);
            }
            break;
        default: break;
    }
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
}

void DlgSetAccounts::ListAccounts::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code,
                                               POINT pt) {
    if (code == WndMsg::LButtonDown) {
        m_pressRow = row.row;
        m_pressCol = cell.col;
    } else if (code == WndMsg::LButtonUp) {
        // A click counts only if press and release hit the same cell and the row still exists. The
        // remembered press is cleared before acting, so one press can't serve two releases.
        const bool click = row.row == m_pressRow && cell.col == m_pressCol && rowPtr(row.row);
        m_pressRow = m_pressCol = -1;
        if (!click) return;
        const int32_t field = getColFieldID(cell.col);
        if (field == kGroup) {
            openGroups(row.row, cell.col);
        } else if (field == kDelete && m_delete) {
            // The cell alone is not enough: the release must fall on the icon itself, not on the
            // space around it.
            if (::ptInRect(deleteIconRect(getCellRect(row.row, cell.col)), pt)) deleteRow(row.row);
        }
    } else if (code == WndMsg::LButtonDblClk && rowPtr(row.row)) {
        const AccInfo& info = *m_rows[row.row];
        const bool logined = info.account && info.account->isLogined();
        switch (getColFieldID(cell.col)) {
            case kUserId:
                if (logined) showErrorEx(&m_dlg, L"已登录用户无法修改账号");
                else openEditor(row.row, cell.col, info.userId);
                break;
            // The editor opens empty rather than with the stored password, so the plain text is
            // never put on screen from the row.
            case kPassword:
                if (logined) showErrorEx(&m_dlg, L"已登录用户无法修改密码");
                else openEditor(row.row, cell.col, L"");
                break;
            case kNickName: openEditor(row.row, cell.col, info.nickName); break;
            case 0: m_editField = 0; break;  // past the header's columns: nothing is edited
            default: break;
        }
    }
}

// Remembers row and field for onEditPopModified, which is told only that the editor changed. The
// field is stored rather than the column, since a column's position depends on the header.
void DlgSetAccounts::ListAccounts::openEditor(int32_t row, int32_t col, const std::wstring& text) {
    m_editRow = row;
    m_editField = getColFieldID(col);
    m_editor.setInitialText(text);
    m_editor.setText(text);
    m_editor.setRect(getCellRect(row, col));
    m_editor.show();
    m_editor.selAll();
    m_editor.setFocus();
}

// The row must exist; onItemMouse has checked it. Its index is kept because the drop-down later
// reports only the group row that was clicked.
void DlgSetAccounts::ListAccounts::openGroups(int32_t row, int32_t col) {
    m_groupsRow = row;
    m_groups.list().setCheckedGroup(m_rows[row]->group);
    m_groups.showAt(*this, getCellRect(row, col));
}

void DlgSetAccounts::ListAccounts::deleteRow(int32_t row) {
    AccInfo& info = *m_rows[row];
    if (info.account) {
        const AccountRef login = m_mgr.getLoginAccRef();
        // The login account is recognised by identity or by an equal user id, so a second account
        // object with the same id can't be deleted either.
        if (info.account == login || (login && std::strcmp(login->getUserId(), info.account->getUserId()) == 0)) {
            showErrorEx(&m_dlg, L"主账号无法删除");
            return;
        }
        if (ArbPositions::getInstance().hasAccArb(*info.account)) {
            showErrorEx(&m_dlg, L"有套利委托、持仓，无法删除");
            return;
        }
        const std::wstring question = formatOne(
            L"是否要删除账号 {}\r\n\r\n注意：删除账号后，将删除全部自定义设置\r\n(策略/条件单/止损止盈/套利)",
            info.account->getShowName());
        if (!showConfirmMultiLine(m_dlg.getWnd(), question.c_str())) return;
        // The question ran a loop: the row may have gone meanwhile.
        if (rowPtr(row) != &info) return;
        // Only noted here; onBtnOK asks the manager to delete it. A row added in the dialog has no
        // account and simply disappears.
        m_deleted.push_back(info.account);
    }
    m_rows.erase(m_rows.begin() + row);
    // An open editor would commit into whatever row took this index.
    m_editor.hide();
    m_editRow = -1;
    // Moves the selection up if the last row went: with three rows and row 2 selected, deleting
    // one leaves two rows and selects row 1. With no rows left it becomes -1.
    if (getSelectedRow() >= getRowCount()) setSelectedRow(getRowCount() - 1);
    resetRows();
    layoutScrollBar();
}

// Reports only the first rule broken: 15 characters pass, 16 are refused. Only the dialog's rows
// are compared, so the id of a row deleted in this session can be typed again.
bool DlgSetAccounts::ListAccounts::checkUserId(const std::wstring& text, int32_t row) {
    const wchar_t* refusal = nullptr;
    if (text.empty()) refusal = L"用户ID不能为空";
    else if (text.size() > kMaxUserId) refusal = L"用户ID不能超过15个字符";
    else if (!setaccounts::isPrintableAscii(text)) refusal = L"用户ID只能由英文字母、数字和符号组成";
    if (refusal) {
        showErrorEx(&m_dlg, refusal);
        return false;
    }
    for (int32_t r = 0; r < getRowCount(); ++r) {
        if (m_rows[r]->userId != text) continue;
        // Meeting the edited row itself means the id was not changed: there is nothing to store
        // and no error to show, but false still keeps the row from being flagged modified.
        if (r != row) showErrorEx(&m_dlg, L"用户已存在");
        return false;
    }
    return true;
}

void DlgSetAccounts::ListAccounts::onEditPopModified(VXEditPopBase<VXEdit>*) {
    AccInfo* info = rowPtr(m_editRow);
    if (!info) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::wstring text = m_editor.getText();
    switch (m_editField) {
        case kUserId:
            // A refused id leaves the row as it was.
            if (!checkUserId(text, m_editRow)) return;
            info->userId = text;
            info->modified = true;
            break;
        case kPassword: {
            // The limit applies to the narrow text: 40 bytes pass, 41 are refused. The copy is
            // wiped before the error is shown, and the row then keeps its former password.
            std::string narrow = to_narrowString(text);
            const bool tooLong = narrow.size() > kMaxPassword;
            setaccounts::wipe(narrow);
            if (tooLong) {
                showErrorEx(&m_dlg, L"密码不能超过40个字符");
                break;
            }
            // Committing the same text again doesn't mark the row, so apply will skip it.
            if (text != info->password) {
                info->password = text;
                info->modified = true;
            }
            break;
        }
        case kNickName:
            if (text != info->nickName) {
                info->nickName = text;
                info->modified = true;
            }
            break;
        default: VX_ASSERT_FAIL(); break;
    }
    // A typed password stays in the editor no longer than the commit.
    if (m_editField == kPassword) m_editor.setText(L"");
    repaint();
}

void DlgSetAccounts::ListAccounts::onListViewRowClicked(VXListView* list, int32_t row, POINT) {
    if (list == &m_groups.list()) onCmbListViewRowClicked(row);
}

// Picking the group the row already has only closes the drop-down. Group objects are compared, not
// their names.
void DlgSetAccounts::ListAccounts::onCmbListViewRowClicked(int32_t row) {
    bool missing = false;
    const AccGroupRef group = m_groups.list().groupAt(row, &missing);
    AccInfo* info = rowPtr(m_groupsRow);
    if (missing || !info) {
        VX_ASSERT_FAIL();
    } else if (group != info->group) {
        info->group = group;
        info->modified = true;
        repaint();
    }
    m_groups.close();
}

void DlgSetAccounts::ListAccounts::onBtnAdd() {
    // A last row whose user id is still empty is taken over instead of adding another, so repeated
    // clicks don't pile up blank rows.
    if (m_rows.empty() || !m_rows.back()->userId.empty()) m_rows.push_back(std::make_unique<AccInfo>());
    resetRows();
    layoutScrollBar();
    const int32_t last = getRowCount() - 1;
    setSelectedRow(last);
    visibleRow(last);
    repaint();
    const int32_t col = colOf(kUserId);
    if (col >= 0) openEditor(last, col, L"");
}

void DlgSetAccounts::ListAccounts::failRow(int32_t row, int32_t fieldId, const wchar_t* text) {
    showErrorEx(&m_dlg, text);
    setSelectedRow(row);
    visibleRow(row);
    const int32_t col = colOf(fieldId);
    if (col >= 0) openEditor(row, col, L"");
}

bool DlgSetAccounts::ListAccounts::onBtnOK() {
    // Every row is checked before the manager is touched, so a failure here returns with nothing
    // applied and the dialog still open at the first faulty cell.
    for (int32_t r = 0; r < getRowCount(); ++r) {
        if (m_rows[r]->userId.empty()) {
            failRow(r, kUserId, L"账号不能为空");
            return false;
        }
        if (m_rows[r]->password.empty()) {
            failRow(r, kPassword, L"密码不能为空");
            return false;
        }
    }
    // Deleting for a new user id would fail here, and creating anyway would
    // leave the old account beside a second one: such a row is left out.
    std::wstring message;
    std::vector<AccInfo*> skipped;
    // Collects rows whose user id changed while their account has arbitrage orders or positions.
    // The whole row is skipped later, so its other edits are dropped too.
    for (auto& row : m_rows) {
        if (!row->idChanged() || !ArbPositions::getInstance().hasAccArb(*row->account)) continue;
        message += formatOne(L"{}：有套利委托、持仓，无法删除\n", row->account->getShowName());
        skipped.push_back(row.get());
    }
    // Deletions come before the rows are applied, so that an account is asked to go before a new
    // row with the same user id is created. A refusal by the manager is added to the message and
    // doesn't stop the rest.
    for (const AccountRef& acc : m_deleted) {
        if (!acc) {
            VX_ASSERT_FAIL();
            continue;
        }
        const std::wstring why = m_mgr.delAcc(acc);
        if (!why.empty()) message += fmt::format(L"{}：{}，不能删除\n", acc->getShowName(), why);
    }
    if (!message.empty()) showErrorEx(&m_dlg, message.c_str());
    for (auto& row : m_rows)
        if (std::find(skipped.begin(), skipped.end(), row.get()) == skipped.end()) row->apply(m_mgr);
    // True even if some deletions were refused or rows skipped: the message has told the user, and
    // the dialog closes.
    return true;
}

// ---------------------------------------------------------------------------------------
// The dialog

DlgSetAccounts::DlgSetAccounts(VXWnd* owner, AccountMgr& mgr)
    : Base(owner, L"多账号设置", SIZE{kWidth, kHeight}), m_list(*this, mgr) {
    if (VXUITheme* theme = getCurrentTheme()) m_ok.setButtonStyle(&theme->primaryButton);
    addChild(&m_list);
    addChild(&m_add);
    addChild(&m_ok);
}

DlgSetAccounts::~DlgSetAccounts() = default;

SIZE DlgSetAccounts::getSize(int32_t, int32_t) { return SIZE{X(kWidth), Y(kHeight)}; }

void DlgSetAccounts::onSize() {
    const RECT r = getRect();
    // The lower 44 units are kept for the buttons. For a rectangle of 600 by 400 at scale 1 the
    // list spans 11 to 589 across and 11 to 345 down; the confirm button runs from 509 to 589 and
    // the add button from 419 to 499, both from 356 to 382 down.
    const RECT list{r.left + X(11), r.top + Y(11), r.right - X(11), r.bottom - Y(11) - Y(44)};
    m_list.setRect(list);
    const int top = list.bottom + Y(11);
    const RECT ok{list.right - X(80), top, list.right, top + Y(26)};
    m_ok.setRect(ok);
    m_add.setRect(RECT{ok.left - X(10) - X(80), top, ok.left - X(10), ok.bottom});
}

void DlgSetAccounts::onButtonClicked(VXButtonView* button) {
    if (button == &m_add) {
        m_list.onBtnAdd();
    } else if (button == &m_ok) {
        if (m_list.onBtnOK()) close(DlgResult::Yes);
    }
}

void DlgSetAccounts::onUserWndMsg(uint32_t, const void*) {
    // The rows are not read again from the manager, so pending edits survive. A renamed group
    // shows its new name because drawing asks the group for it each time.
    m_list.resetRows();
    m_list.repaint();
}

void DlgSetAccounts::onWndClosed(int) { m_list.wipePasswords(); }
