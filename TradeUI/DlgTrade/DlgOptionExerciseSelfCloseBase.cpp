/*
 * Holds the position key, the controls and the request steps that both option dialogs share.
 * fillCommon stores the account id and key, and account and currentPosition resolve them anew on
 * each call. readVolume checks the typed number before a request, and finish handles the answer
 * after it. doModal wraps the view in a window for one run, and the layout helpers scale 96-DPI
 * units to that window.
 */
#include "TradeUI/DlgTrade/DlgOptionExerciseSelfCloseBase.h"

#include <algorithm>

#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgTrade/DlgSubTradeFutureBase.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

DlgOptionExerciseSelfCloseBase::DlgOptionExerciseSelfCloseBase(const wchar_t* title) : m_title(title) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    VXEditNumeric& edit = m_volume.edit();
    edit.setStep(1);
    edit.setDecimals(0);
    // Zero stays enterable here; readVolume is what refuses it.
    edit.setRange(0, INT32_MAX);
}

void DlgOptionExerciseSelfCloseBase::fillCommon(const LocalPosInfo& pos) {
    m_accountId = pos.getAccountID();
    m_key = PosKey(pos.code, pos.direction, pos.hedge);
    m_split = pos.split;
    // A null trade code becomes an empty string, since building a std::string from null is
    // undefined.
    m_tradeCode = pos.getTradeCode() ? pos.getTradeCode() : "";
    m_codeText.setText(std::wstring(m_tradeCode.begin(), m_tradeCode.end()));
    const wchar_t* hedge = toText(pos.hedge);
    m_hedgeText.setText(hedge ? hedge : L"");
}

AccountRef DlgOptionExerciseSelfCloseBase::account() const {
    return AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(m_accountId));
}

void DlgOptionExerciseSelfCloseBase::focusVolume() {
    if (getWnd()) m_volume.edit().setFocus();
}

LocalPosInfoPtr DlgOptionExerciseSelfCloseBase::currentPosition() {
    const AccountRef acc = account();
    if (!acc) {
        showError(getWnd(), kNoAccount);
        return nullptr;
    }
    LocalPosInfoPtr pos = acc->getPosInfo(m_key);
    if (!pos) showErrorEx(this, kNoPosition);
    return pos;
}

void DlgOptionExerciseSelfCloseBase::setVolume(int32_t volume) {
    m_volume.edit().setValueText(volume);
}

std::optional<int32_t> DlgOptionExerciseSelfCloseBase::readVolume() {
    const std::wstring& text = m_volume.edit().getText();
    // all_of is true for an empty text, so "", "0" and "000" all get the zero message, while "007"
    // goes on to the parser.
    const bool zero = std::all_of(text.begin(), text.end(), [](wchar_t c) { return c == L'0'; });
    // Text beyond 32 bits would wrap into another volume: it is refused whole.
    const std::optional<int32_t> volume = zero ? std::nullopt : parseOrderVolume(text);
    if (!volume) {
        focusVolume();
        showErrorEx(this, zero ? kZeroVolume : kBadVolume);
    }
    return volume;
}

// A null error means success. The result is stored before closing, so result() reports 2 even when
// the dialog has no window.
void DlgOptionExerciseSelfCloseBase::finish(const wchar_t* error) {
    if (error) {
        showErrorEx(this, error);
        return;
    }
    m_result = kResultSent;
    if (VXWnd* wnd = getWnd()) wnd->closeWnd(kResultSent);
}

int DlgOptionExerciseSelfCloseBase::doModal(VXUIBase* parent) {
    VXWnd* owner = parent ? parent->getWnd() : nullptr;
    // The window lives on this stack frame and shows this object as its content, so the caller
    // must keep the dialog alive until doModal returns.
    VXDlgWndModal<VXWndConfirm> wnd(owner && owner->getHWND() ? owner : nullptr, m_title.c_str(), kDlgBoxStyle, this);
    if (!wnd.show(0)) return 0;
    const int result = wnd.doModal();
    wnd.destroyWnd();
    return result;
}

int32_t DlgOptionExerciseSelfCloseBase::px(int32_t units) const {
    VXWnd* wnd = getWnd();
    // The cast truncates: 26 units at scale 1.25 are 32.5 and become 32. Without a window the
    // scale is 1.
    return static_cast<int32_t>(static_cast<float>(units) * (wnd ? wnd->getScaleX() : 1.0f));
}

SIZE DlgOptionExerciseSelfCloseBase::getSize(int32_t, int32_t) { return SIZE{px(kWidth), px(kHeight)}; }

int32_t DlgOptionExerciseSelfCloseBase::rowTop(int32_t row) const {
    // Row height and gap are scaled as one sum, so rows stay evenly spaced. At scale 1.25 the step
    // is 42 and row 1 lies 10 + 42 = 52 below the top.
    return getRect().top + px(kGap) + row * px(kRowHeight + kGap);
}

// The column follows the measured width of the code label, which the volume label shares.
int32_t DlgOptionExerciseSelfCloseBase::fieldLeft() {
    return labelLeft() + m_codeLabel.getSize(0, 0).cx + px(kGap);
}

void DlgOptionExerciseSelfCloseBase::layoutCommon() {
    const RECT r = getRect();
    const int32_t h = px(kRowHeight), label = labelLeft(), field = fieldLeft(), fieldEnd = field + px(kTextWidth);
    m_codeLabel.setRect(RECT{label, rowTop(0), field - px(kGap), rowTop(0) + h});
    m_codeText.setRect(RECT{field, rowTop(0), fieldEnd, rowTop(0) + h});
    m_hedgeText.setRect(RECT{fieldEnd + px(kGap), rowTop(0), r.right, rowTop(0) + h});
    m_volumeLabel.setRect(RECT{label, rowTop(1), field - px(kGap), rowTop(1) + h});
    m_volume.setRect(RECT{field, rowTop(1), fieldEnd, rowTop(1) + h});
}
