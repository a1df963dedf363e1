/*
 * Runs two modal dialogs that turn one option position into an exercise, abandon or self-close
 * request. An opener creates the dialog, open copies the position's key and fills the controls,
 * and doModal shows it. A click on an action button reads the typed volume, finds the position
 * again through the stored key, refuses a volume above what is available and asks for
 * confirmation. The account's answer then goes to finish, which closes the dialog or shows the
 * error.
 */
#include "TradeUI/DlgTrade/DlgOptionExercisePrivate.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// Widens char by char without decoding, so the result is right only for ASCII text such as a plain
// trade code.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

// ---- the openers ----

namespace {

// Held here for the modal loop, released when it returns.
template <class Dlg>
void openOptionDialog(VXUIBase* parent, const LocalPosInfoPtr& pos) {
    if (!pos) {
        VX_ASSERT_FAIL();
        return;
    }
    auto dlg = std::make_shared<Dlg>();
    // Has to precede doModal, which hands the title to the window: open is what puts the account's
    // name into it.
    dlg->open(*pos);
    dlg->doModal(parent);
}

}  // namespace

void openOptionExercise(VXUIBase* parent, const LocalPosInfoPtr& pos) {
    openOptionDialog<DlgOptionExercisePrivate>(parent, pos);
}

void openOptionSelfClose(VXUIBase* parent, const LocalPosInfoPtr& pos) {
    openOptionDialog<DlgOptionSelfClosePrivate>(parent, pos);
}

// ---- exercise ----

DlgOptionExercisePrivate::DlgOptionExercisePrivate() : DlgOptionExerciseSelfCloseBase(L"行权") {}

// Members are destroyed in reverse order, so the buttons go before the group declared above them.
// Clearing the group first keeps it from holding pointers to destroyed buttons.
DlgOptionExercisePrivate::~DlgOptionExercisePrivate() { m_radios.clear(); }

// Overwrites whatever was typed in the edit as well as the label. checkRequest sets the label
// alone for that reason, so a refused number stays there to be corrected.
void DlgOptionExercisePrivate::showAvailable(int32_t volume) {
    setVolume(volume);
    m_available.setText(fmt::format(L"可行权数：{}", volume));
}

void DlgOptionExercisePrivate::open(const LocalPosInfo& pos) {
    fillCommon(pos);
    bool today = false;
    // With the account gone the dialog still opens, but under its plain title and with no volume
    // filled in; a later request then ends in the missing-account box.
    if (const AccountRef acc = account()) {
        setTitle(fmt::format(L"行权 - {}", acc->getShowName()));
        // Today's lots are preferred when there are some. Split with 3 today and 5 yesterday
        // starts on today with 3; 0 today and 5 yesterday starts on yesterday with 5. An unsplit
        // position shows its total.
        today = m_split && pos.getTdAvailable() != 0;
        showAvailable(today ? pos.getTdAvailable() : m_split ? pos.getYdAvailable() : pos.getAvailable());
    }
    const CodeInfoPtr info = pos.code.getCodeInfo();
    // The exchange changes only the caption; onAbandon sends the same action under either wording.
    const bool automatic = info && (info->exchangeType == ET_DCE || info->exchangeType == ET_GFEX);
    m_abandon.setText(automatic ? L"放弃自动行权" : L"放弃行权");
    if (!m_split) {
        m_today.disable();
        m_yesterday.disable();
    } else {
        // The two buttons are different template types, so one is cast to their common base to
        // give the conditional a single pointer type.
        m_radios.select(today ? static_cast<VXButtonView*>(&m_today) : &m_yesterday);
    }
}

void DlgOptionExercisePrivate::onRadio(bool today) {
    const AccountRef acc = account();
    // A position closed meanwhile leaves the volume as it was; the request
    // says so when it is made.
    const LocalPosInfoPtr pos = acc ? acc->getPosInfo(m_key) : nullptr;
    if (!pos) return;
    showAvailable(today ? pos->getTdAvailable() : pos->getYdAvailable());
}

int32_t DlgOptionExercisePrivate::availableOf(const LocalPosInfo& pos) const {
    if (!m_split) return pos.getAvailable();
    return isTodayChosen() ? pos.getTdAvailable() : pos.getYdAvailable();
}

// The flag depends on useHistory for the key, not on m_split, which governs the radios and the
// volumes. Where useHistory holds, today gives '3' and yesterday '4'; otherwise it is '1'
// whichever radio is chosen.
char DlgOptionExercisePrivate::offsetFlag() const {
    if (!useHistory(m_key)) return kOffsetClose;
    return isTodayChosen() ? kOffsetToday : kOffsetYesterday;
}

CodeInfoPtr DlgOptionExercisePrivate::optionInfo() {
    CodeInfoPtr info = CodeInfos::getInstance().getCodeInfoByTradeCode(m_tradeCode);
    if (!info) showError(getWnd(), kNoOption);
    return info;
}

const wchar_t* DlgOptionExercisePrivate::moneyText(const CodeInfo& info) {
    switch (info.getTheMoneyType()) {
    case 1: return L"实值";
    case 2: return L"虚值";
    case 3: return L"平值";
    default: return L"";
    }
}

// The account is looked up again because the confirmation box has been open since checkRequest and
// the account may have been deleted meanwhile. The auto-close box is also read here, so its state
// at sending counts.
void DlgOptionExercisePrivate::send(char action, int32_t volume) {
    const AccountRef acc = account();
    if (!acc) {
        showError(getWnd(), kNoAccount);
        return;
    }
    finish(acc->execOrder(m_tradeCode.c_str(), static_cast<char>(m_key.hedge), volume, action, offsetFlag(),
                          m_autoClose.isChecked()));
}

// A returned volume guarantees that info is set, which lets the callers dereference it unchecked.
// Each failing step has already shown its own box, so callers just return.
std::optional<int32_t> DlgOptionExercisePrivate::checkRequest(CodeInfoPtr& info) {
    const std::optional<int32_t> volume = readVolume();
    if (!volume) return std::nullopt;
    const LocalPosInfoPtr pos = currentPosition();
    if (!pos) return std::nullopt;
    // Lots exercised elsewhere meanwhile are frozen: the exchange would
    // refuse the request after the dialog closed as sent, so it is refused
    // here with the volume that is left.
    const int32_t available = availableOf(*pos);
    // Refreshed before the comparison so that label and box agree: with 5 typed and 3 left, both
    // show 3 and the request is refused.
    m_available.setText(fmt::format(L"可行权数：{}", available));
    if (*volume > available) {
        focusVolume();
        showErrorEx(this, fmt::format(kOverAvailable, available).c_str());
        return std::nullopt;
    }
    info = optionInfo();
    return info ? volume : std::nullopt;
}

void DlgOptionExercisePrivate::onExercise() {
    CodeInfoPtr info;
    const std::optional<int32_t> volume = checkRequest(info);
    if (!volume) return;
    const std::wstring question =
        fmt::format(L"{}为{}期权，行权{}手，确认吗？", wide(m_tradeCode), moneyText(*info), *volume);
    if (!showConfirm(getWnd(), question.c_str())) return;
    send(kActionExercise, *volume);
}

void DlgOptionExercisePrivate::onAbandon() {
    CodeInfoPtr info;
    const std::optional<int32_t> volume = checkRequest(info);
    if (!volume) return;
    const std::wstring code = wide(m_tradeCode);
    const wchar_t* money = moneyText(*info);
    const int64_t day = TradeDates::getInstance().getCurTradingDay();
    // Without a trading day or an expiry date the comparison would let an
    // abandon through on a day nobody knows.
    if (day == 0) {
        showErrorEx(this, kNoTradingDay);
        return;
    }
    if (info->expireDate == 0) {
        showErrorEx(this, fmt::format(kNoExpiry, code, money).c_str());
        return;
    }
    // An expiry equal to the trading day passes; only a later one is refused.
    if (info->expireDate > day) {
        showErrorEx(this, fmt::format(L"{}为{}期权，未到行权日，无法放弃行权", code, money).c_str());
        return;
    }
    const std::wstring question = fmt::format(L"{}为{}期权，放弃行权{}手，确认吗？", code, money, *volume);
    if (!showConfirm(getWnd(), question.c_str())) return;
    send(kActionAbandon, *volume);
}

// Buttons are told apart by address. The auto-close box needs no branch because send reads its
// state.
void DlgOptionExercisePrivate::onButtonClicked(VXButtonView* button) {
    if (button == &m_exercise) onExercise();
    else if (button == &m_abandon) onAbandon();
    else if (button == &m_today) onRadio(true);
    else if (button == &m_yesterday) onRadio(false);
}

void DlgOptionExercisePrivate::onSize() {
    // Comes first because the available label is placed from the volume edit's new rectangle.
    layoutCommon();
    const RECT r = getRect();
    const int32_t h = px(kRowHeight), gap = px(kGap), label = labelLeft(), field = fieldLeft();
    const RECT edit = m_volume.getRect();
    m_available.setRect(RECT{edit.right + gap, rowTop(1), r.right, rowTop(1) + h});
    m_dayLabel.setRect(RECT{label, rowTop(2), field - gap, rowTop(2) + h});
    const int32_t todayWidth = m_today.getSize(0, 0).cx, yesterdayWidth = m_yesterday.getSize(0, 0).cx;
    m_today.setRect(RECT{field, rowTop(2), field + todayWidth, rowTop(2) + h});
    m_yesterday.setRect(RECT{field + todayWidth + gap, rowTop(2), field + todayWidth + gap + yesterdayWidth,
                             rowTop(2) + h});
    m_autoClose.setRect(RECT{label, rowTop(3), label + m_autoClose.getSize(0, 0).cx, rowTop(3) + h});
    // At scale 1 row 4 starts at 8 + 4 * 34 = 144, and the 38-high buttons end at 182, exactly
    // kHeight. Another row or a taller button needs a larger kHeight.
    const int32_t buttonTop = rowTop(4), buttonWidth = px(108), buttonHeight = px(kButtonHeight);
    m_exercise.setRect(RECT{label, buttonTop, label + buttonWidth, buttonTop + buttonHeight});
    m_abandon.setRect(RECT{label + buttonWidth + gap, buttonTop, label + 2 * buttonWidth + gap,
                           buttonTop + buttonHeight});
}

// ---- self-close ----

DlgOptionSelfClosePrivate::DlgOptionSelfClosePrivate() : DlgOptionExerciseSelfCloseBase(L"自对冲") {
    // One option is chosen from the start, so a request made without touching the radios carries
    // flag '1'.
    m_radios.select(&m_option);
}

// The group is emptied while its buttons still exist, as in the exercise dialog.
DlgOptionSelfClosePrivate::~DlgOptionSelfClosePrivate() { m_radios.clear(); }

void DlgOptionSelfClosePrivate::open(const LocalPosInfo& pos) {
    fillCommon(pos);
    if (const AccountRef acc = account()) {
        setTitle(fmt::format(L"自对冲 - {}", acc->getShowName()));
        setVolume(pos.getAvailable());
    }
}

// Checks run from the typed volume to the position to its limit, and the question comes last, so
// the user confirms only a request that has passed them.
void DlgOptionSelfClosePrivate::onApply() {
    const std::optional<int32_t> volume = readVolume();
    if (!volume) return;
    const LocalPosInfoPtr pos = currentPosition();
    if (!pos) return;
    // The position's lots available now bound the request: lots closed or
    // frozen since the dialog opened would be refused by the exchange after
    // the dialog closed as sent.
    const int32_t available = pos->getAvailable();
    if (*volume > available) {
        focusVolume();
        showErrorEx(this, fmt::format(kOverAvailable, available).c_str());
        return;
    }
    const AccountRef acc = account();
    if (!acc) {
        showError(getWnd(), kNoAccount);
        return;
    }
    const std::wstring question = fmt::format(L"{} 自对冲 {} 手？", wide(m_tradeCode), *volume);
    if (!showConfirm(getWnd(), question.c_str())) return;
    // Anything but the futures radio counts as the option choice.
    const char flag = m_radios.selected() == &m_futures ? kFlagFutures : kFlagOption;
    finish(acc->selfCloseOrder(m_tradeCode.c_str(), static_cast<char>(m_key.hedge), *volume, flag));
}

void DlgOptionSelfClosePrivate::onButtonClicked(VXButtonView* button) {
    if (button == &m_apply) onApply();
}

void DlgOptionSelfClosePrivate::onSize() {
    layoutCommon();
    const RECT r = getRect();
    const int32_t h = px(kRowHeight), gap = px(kGap), label = labelLeft(), width = px(kRadioWidth);
    // Hangs the radios below the volume edit, so layoutCommon must have placed it. At scale 1 they
    // start at 76 and the centred button at 110.
    const int32_t top = m_volume.getRect().bottom + gap;
    m_option.setRect(RECT{label, top, label + width, top + h});
    m_futures.setRect(RECT{label + width + gap, top, label + 2 * width + gap, top + h});
    const int32_t applyWidth = px(kApplyWidth), left = (r.left + r.right - applyWidth) / 2, applyTop = top + h + gap;
    m_apply.setRect(RECT{left, applyTop, left + applyWidth, applyTop + px(kButtonHeight)});
}
