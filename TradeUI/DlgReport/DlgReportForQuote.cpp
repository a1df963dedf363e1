/*
 * Shows one account's quote requests in a grid inside a modal dialog with a single button. The
 * dialog hands the account to the grid before its window appears; the grid then counts the rows
 * when shown or when the change message arrives, and looks the record up again for each cell it
 * draws. Sizes run from the grid outwards: its preferred size plus margins, gap and button gives
 * the dialog's.
 */
#include "Halvane/MsgCenter/MsgIds.h"
#include "TradeUI/DlgReport/DlgReportForQuote.h"

#include "Halvane/Controls/Themes.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "QuoteUI/DlgTReport.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Position/ForQuoteInfo.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

namespace {

float scaleOf(VXUIBase& view, bool vertical) {
    VXWnd* wnd = view.getWnd();
    return wnd ? (vertical ? wnd->getScaleY() : wnd->getScaleX()) : 1.0f;
}

}  // namespace

DlgReportForQuoteGrid::DlgReportForQuoteGrid() : ForQuoteGridStack(nullptr, nullptr) {
    applyGridTheme(*this, &MainThemes::gridStyle4);
}

// The account is asked with the row as index; callers must expect null, as getCellText does.
std::shared_ptr<ForQuoteInfo> DlgReportForQuoteGrid::recordAt(int32_t row) const {
    if (!m_account || row < 0) return nullptr;
    return m_account->getForQuoteInfo(static_cast<size_t>(row));
}

const wchar_t* DlgReportForQuoteGrid::stateText(char state) {
    switch (state) {
    case 'a': return L"已提交";
    case 'b': return L"已接受";
    case 'c': return L"已拒绝";
    default: VX_ASSERT_FAIL(); return L"";
    }
}

int32_t DlgReportForQuoteGrid::getRowCount() {
    return m_account ? static_cast<int32_t>(m_account->getForQuoteCount()) : 0;
}

const wchar_t* DlgReportForQuoteGrid::getCellText(int32_t row, int32_t fieldId, VXCellValue&) {
    const std::shared_ptr<ForQuoteInfo> rec = recordAt(row);
    if (!rec) return nullptr;
    // The converted string ends with the lambda, so the text is kept in m_cell, cut to fit.
    // wstring::copy writes no terminator, hence the explicit one. The next converted cell
    // overwrites the buffer.
    auto converted = [this](std::string_view text) {
        const std::wstring wide = from_gbk(text);
        const size_t n = std::min(wide.size(), ItemTextColor::kBufChars - 1);
        wide.copy(m_cell.buf, n);
        m_cell.buf[n] = L'\0';
        return m_cell.buf;
    };
    switch (fieldId) {
    case 55: return rec->exchange ? rec->exchange->name.c_str() : L"";
    case 63: return converted(rec->instrumentId);
    case 157: return stateText(rec->status);
    case 163: return rec->statusMsg.c_str();
    case 203: return converted(rec->insertTime);
    default: return nullptr;
    }
}

// The 2 extra pixels are for the one-pixel frame on both sides: at scale 1 this gives 802 by 602.
SIZE DlgReportForQuoteGrid::getSize(int32_t, int32_t) {
    return SIZE{static_cast<int32_t>(kPreferredWidth * scaleOf(*this, false)) + 2,
                static_cast<int32_t>(kPreferredHeight * scaleOf(*this, true)) + 2};
}

// Change messages are ignored while the grid is hidden, so the rows must be counted again here,
// before the base handles the showing.
void DlgReportForQuoteGrid::onVisibleChanged(bool shown) {
    if (shown) updateRows();
    ForQuoteGridStack::onVisibleChanged(shown);
}

void DlgReportForQuoteGrid::onUserWndMsg(uint32_t id, const void*) {
    if (id == kMsgForQuotesChanged && !isHidden()) updateRows();
}

// ---------------------------------------------------------------------------

DlgReportForQuote::DlgReportForQuote() {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    addChild(&m_grid);
    addChild(&m_ok);
}

// The account is set first because showing the grid counts its rows. A parent window without a
// handle is not used as owner, and a window that fails to show returns None without entering the
// modal loop.
int DlgReportForQuote::doModal(const std::shared_ptr<AccountBase>& account, VXUIBase* parent) {
    m_grid.setAccount(account);
    VXWnd* owner = parent ? parent->getWnd() : nullptr;
    VXDlgWndModal<VXWndConfirm> wnd(owner && owner->getHWND() ? owner : nullptr, kTitle, kDlgBoxStyle, this);
    if (!wnd.show(0)) return DlgResult::None;
    const int result = wnd.doModal();
    wnd.destroyWnd();
    return result;
}

SIZE DlgReportForQuote::getSize(int32_t width, int32_t height) {
    const SIZE grid = m_grid.getSize(width, height);
    const float sx = scaleOf(*this, false), sy = scaleOf(*this, true);
    return SIZE{grid.cx + static_cast<int32_t>(2 * kMargin * sx),
                grid.cy + static_cast<int32_t>((2 * kMargin + kButtonHeight + kGap) * sy)};
}

// Undoes the sum of getSize. At scale 1 the dialog is 834 by 668: the frame spans 16 to 818 across
// and 16 to 618 down, leaving the grid 800 by 600, and the button sits at 738 to 818, 626 to 652.
void DlgReportForQuote::onSize() {
    const RECT r = getRect();
    const float sx = scaleOf(*this, false), sy = scaleOf(*this, true);
    const int32_t mx = static_cast<int32_t>(kMargin * sx), my = static_cast<int32_t>(kMargin * sy);
    const int32_t bh = static_cast<int32_t>(kButtonHeight * sy), gap = static_cast<int32_t>(kGap * sy);
    // The grid sits inside a one-pixel frame that draw() paints.
    const RECT frame{r.left + mx, r.top + my, r.right - mx, r.bottom - my - bh - gap};
    m_grid.setRect(RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1});
    const int32_t right = r.right - mx;
    m_ok.setRect(RECT{right - static_cast<int32_t>(kButtonWidth * sx), frame.bottom + gap, right, r.bottom - my});
}

void DlgReportForQuote::draw(VXDC& dc, const RECT& clip) {
    VXUIBase::draw(dc, clip);
    const RECT g = m_grid.getRect();
    if (const ListViewStyle* style = m_grid.listStyle())
        dc.frameRect(RECT{g.left - 1, g.top - 1, g.right + 1, g.bottom + 1}, style->selBorder);
}

void DlgReportForQuote::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok && getWnd()) getWnd()->closeWnd(DlgResult::Yes);
}

// The dialog can live on the stack because doModal returns only after its window has closed.
void installForQuoteRecordsOpener() {
    DlgTReport::setForQuoteRecordsOpener([](VXUIBase* owner, const std::shared_ptr<Account>& account) {
        DlgReportForQuote dlg;
        dlg.doModal(account, owner);
    });
}
