/*
 * Edits the stop-loss and take-profit lines of one position in a modal dialog, working on a copy.
 * prepare takes the position's present watcher out of the account into m_previous and copies it
 * into m_edited, or builds a new one there; the buttons and settings here work on m_edited. commit
 * stores the settings, checks the lines and hands m_edited to the account, while a dismissed
 * window makes onWndClosed put m_previous back. So m_previous must be emptied once the new state
 * is handed over, and prepare must run before the window is built.
 */
#include "TradeUI/DlgReport/DlgStopProfitLoss.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <optional>
#include <tuple>
#include <shared_mutex>
#include <vector>

#include <fmt/xchar.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

namespace {

// Sizes in 96-DPI units.
constexpr int kSplMargin = 8, kSplGap = 4, kSplRowH = 26, kSplButtonW = 80, kSplButtonH = 20, kSplSpinW = 98,
              kSplGridH = 200;

// A whole-number spin whose range is what its setting holds: a count typed
// beyond it is refused naming the field, never cut to 32 bits.
void setUpSpin(VXSpinEdit& spin, double minimum, double maximum, const wchar_t* fieldName) {
    VXEditNumeric& edit = spin.edit();
    edit.setStep(1);
    edit.setDecimals(0);
    edit.setRange(minimum, maximum);
    edit.setFieldName(fieldName);
}

// The whole number typed, or none after the box that names the field (the
// focus goes back to it). With `emptyIsZero` an empty text reads 0.
std::optional<int64_t> takeInt(VXSpinEdit& spin, bool emptyIsZero) {
    VXEditNumeric& edit = spin.edit();
    if (emptyIsZero && edit.getText().empty()) return 0;
    const std::optional<double> v = edit.takeValue();
    if (!v) {
        if (edit.getWnd()) edit.setFocus();
        return std::nullopt;
    }
    return static_cast<int64_t>(*v);
}

void setSpin(VXSpinEdit& spin, double value) {
    spin.edit().setValueText(value);
    spin.edit().repaint();
}

constexpr int64_t kMaxU32 = std::numeric_limits<uint32_t>::max();
constexpr int64_t kMaxI32 = std::numeric_limits<int32_t>::max();

}  // namespace

// ---------------------------------------------------------------------------

ComboTriggerPriceType::ComboTriggerPriceType(VXUIBase* parent)
    : VXUIBaseFrame<VXComboBoxViewBaseT<ListPriceTypesT<5, 2>>>(parent) {
    if (VXUITheme* theme = getCurrentTheme()) setComboStyle(&theme->combo);
}

void ComboTriggerPriceType::setPriceType(uint8_t type) {
    // The list holds just 5 and 2, so a type other than 2 becomes 5; a stored 0 is shown as 5 and
    // is saved as 5 by the next storeSettings.
    dropList().setPriceType(type == 2 ? 2 : 5);
    repaint();
}

void ComboTriggerPriceType::selectRow(int32_t row) {
    if (dropList().setCurRow(row)) repaint();
}

void ComboTriggerPriceType::drawSelItem(VXDC& dc, const RECT& textRect) {
    RECT r = textRect;
    dc.drawTextW(toText(static_cast<PriceType>(getPriceType())), -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// ---------------------------------------------------------------------------

DlgStopProfitLoss::DlgStopProfitLoss() {
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        for (Button* b : {&m_new, &m_deleteAll, &m_create, &m_close}) b->setButtonStyle(&theme->whiteButton);
        m_ok.setButtonStyle(&theme->primaryButton);
    }
    m_new.setText(L"新建");
    m_deleteAll.setText(L"全部删除");
    m_create.setText(L"创建");
    m_ok.setText(L"确定");
    m_close.setText(L"关闭");
    // A batch count below 1 is refused with kZeroVolume when "创建" reads it.
    setUpSpin(m_batchVolume, -kMaxI32, kMaxI32, L"手/笔");
    // The steps may be negative, which turns the direction of createLines round: -2 as the loss
    // step of a long position places each stop loss 2 ticks higher than the one before.
    setUpSpin(m_batchLoss, -kMaxI32, kMaxI32, L"止损价位");
    setUpSpin(m_batchProfit, -kMaxI32, kMaxI32, L"止盈价位");
    // The minimum of 1 keeps a count of 0 out of the settings, and the maximum lets storeSettings
    // cast to uint32_t without loss; the adjustments below may be 0.
    setUpSpin(m_lossCount, 1, kMaxU32, L"止损连续笔数");
    setUpSpin(m_profitCount, 1, kMaxU32, L"止盈连续笔数");
    setUpSpin(m_buyAdjust, 0, kMaxU32, L"买入调整");
    setUpSpin(m_sellAdjust, 0, kMaxU32, L"卖出调整");
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{
             &m_notice,     &m_new,         &m_deleteAll,  &m_grid,        &m_by,         &m_batchVolume, &m_labelA,
             &m_batchLoss,  &m_labelB,      &m_batchProfit, &m_ticks,      &m_create,     &m_split,       &m_caption,
             &m_lossTimes,  &m_lossCount,   &m_lossUnit,   &m_lossType,    &m_lossText,   &m_profitTimes, &m_profitCount,
             &m_profitUnit, &m_profitType,  &m_profitText, &m_buyLabel,    &m_buyAdjust,  &m_buyText,     &m_sellLabel,
             &m_sellAdjust, &m_sellText,    &m_rules,      &m_ok,          &m_close})
        addChild(child);
}

DlgStopProfitLoss::~DlgStopProfitLoss() = default;

std::shared_ptr<AccountBase> DlgStopProfitLoss::account() const {
    if (!m_position) return nullptr;
    return AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(m_position->getAccountID()));
}

// Sets up the state the window needs and returns 0 for doModal to go on. It has to come first,
// since title reads m_position and showSettings reads m_edited.
int DlgStopProfitLoss::prepare(const LocalPosInfoPtr& position) {
    m_position = position;
    const std::shared_ptr<AccountBase> acc = account();
    if (!acc) {
        VX_ASSERT_FAIL();
        return DlgResult::None;
    }
    m_labelA.setText(isLong() ? L"手/笔,止损递减" : L"手/笔,止损递增");
    m_labelB.setText(isLong() ? L"个价位,止盈递增" : L"个价位,止盈递减");
    // From here the account no longer holds the watcher, so each way out of the dialog must end in
    // handing over m_edited, dropping the watcher, or putting m_previous back.
    m_previous = acc->stopProfitLosses().modifySPL(*position);
    // A negative count is raised to 0 because the casts below would turn it into a huge unsigned
    // volume.
    const int64_t avail = std::max<int64_t>(0, available());
    if (m_previous) {
        m_edited = std::make_shared<StopProfitLoss>(*m_previous);
        uint32_t total = 0;
        {
            std::shared_lock lock(m_edited->lock());
            total = m_edited->getVolumeUnsafe();
        }
        // Volume not yet covered gets a line of its own: with 10 available and lines for 6, one
        // line of 4 is added; with lines for 10 or more, none is.
        if (avail > total) m_edited->addInfo(static_cast<uint32_t>(avail - total));
    } else {
        m_edited = std::make_shared<StopProfitLoss>(AccKey(position->getAccountID()), PosKey(*position),
                                                    static_cast<uint32_t>(avail));
    }
    showSettings();
    m_grid.updateRows();
    return 0;
}

std::wstring DlgStopProfitLoss::title() const {
    if (!m_position) return L"止损止盈设置";
    return fmt::format(L"止损止盈设置 - {}（{}，{}）", to_wide(m_position->getTradeCode()), toText(m_position->direction),
                       toText(m_position->hedge));
}

void DlgStopProfitLoss::showSettings() {
    StopProfitLoss::Settings s;
    RulePackage::Rules rules;
    {
        // Settings and rules are copied out together under one lock, so they belong to the same
        // state, and the lock is gone before the controls are touched.
        std::shared_lock lock(m_edited->lock());
        s = m_edited->settings;
        rules = m_edited->rules.getRules();
    }
    setSpin(m_lossCount, s.lossTimes);
    setSpin(m_profitCount, s.profitTimes);
    m_lossType.setPriceType(s.lossPriceType);
    m_profitType.setPriceType(s.profitPriceType);
    // A buying close closes a short position, a selling one a long position.
    setSpin(m_buyAdjust, s.overTicksShort);
    setSpin(m_sellAdjust, s.overTicksLong);
    m_rules.list().setRules(rules);
}

// Everything is read before the lock is taken and anything is written, so a refused field leaves
// m_edited unchanged. The false result makes commit stop with the dialog open; takeInt has already
// told the user.
bool DlgStopProfitLoss::storeSettings() {
    StopProfitLoss::Settings s;
    const std::optional<int64_t> lossTimes = takeInt(m_lossCount, false);
    if (!lossTimes) return false;
    const std::optional<int64_t> profitTimes = takeInt(m_profitCount, false);
    if (!profitTimes) return false;
    const std::optional<int64_t> overShort = takeInt(m_buyAdjust, false);
    if (!overShort) return false;
    const std::optional<int64_t> overLong = takeInt(m_sellAdjust, false);
    if (!overLong) return false;
    s.lossTimes = static_cast<uint32_t>(*lossTimes);
    s.profitTimes = static_cast<uint32_t>(*profitTimes);
    s.lossPriceType = m_lossType.getPriceType();
    s.profitPriceType = m_profitType.getPriceType();
    s.overTicksShort = static_cast<uint32_t>(*overShort);
    s.overTicksLong = static_cast<uint32_t>(*overLong);
    const RulePackage::Rules rules = m_rules.list().getRulesChecked();
    std::unique_lock lock(m_edited->lock());
    m_edited->settings = s;
    m_edited->rules.setRules(rules);
    return true;
}

// Tests a price against the market price of the type chosen in the combo now, not the one stored
// in m_edited. An unset price passes, while a missing position or quote fails with its message.
DlgStopProfitLoss::PriceCheck DlgStopProfitLoss::checkPriceValid(double price, bool isStopLoss) {
    if (!isValidSPLPrice(price)) return {};
    if (!m_position) return {false, kNoPosition};
    const QuoteDataPtr quote = TradeQuotes::find(m_position->code);
    if (!quote) return {false, kNoQuote};
    const uint8_t type = (isStopLoss ? m_lossType : m_profitType).getPriceType();
    const bool isLongPos = isLong();
    // The closing side: a sell closes a long position, a buy a short one.
    const double m = quote->getPrice(type, isLongPos ? '1' : '0');
    // A quote without that price (0 or absent) tests nothing.
    if (!isValidValue(m)) return {};
    const wchar_t* kind = isStopLoss ? L"损" : L"盈";
    const wchar_t* typeText = toText(static_cast<PriceType>(type));
    // True for the two prices that belong below the market, a long position's stop loss and a
    // short one's take profit. With a market of 100, a long stop loss of 99 passes and 100 is
    // refused, while its take profit has to be above 100.
    if (isStopLoss == isLongPos) {
        if (price >= m) return {false, fmt::format(L"止{}价不能大于等于{}", kind, typeText)};
    } else if (price <= m) {
        return {false, fmt::format(L"止{}价不能小于等于{}", kind, typeText)};
    }
    return {};
}

// Price errors end the check at once; too much volume only asks, and the user's answer becomes the
// result. Volumes are summed in 64 bits so that several 32-bit ones do not wrap.
bool DlgStopProfitLoss::confirmAllPriceVolumeValid() {
    uint64_t sum = 0;
    for (const StopProfitLossInfoRef& line : m_edited->getEntries()) {
        if (!line) continue;
        double profit = INVALID_VALUE, loss = INVALID_VALUE;
        {
            std::shared_lock lock(m_edited->lock());
            sum += line->volume;
            profit = line->profit.price;
            loss = line->loss.price;
        }
        for (const auto& [price, isLoss] : {std::pair{profit, false}, std::pair{loss, true}}) {
            if (!isValidSPLPrice(price)) continue;
            const PriceCheck check = checkPriceValid(price, isLoss);
            if (!check.ok) {
                showErrorEx(this, check.message.c_str());
                return false;
            }
        }
    }
    const int64_t avail = available();
    // The sign is tested before the cast, because a negative count made unsigned would be huge and
    // pass.
    if (avail >= 0 && static_cast<uint64_t>(avail) >= sum) return true;
    const std::wstring question = fmt::format(fmt::runtime(kTooMuch), sum, avail);
    return showConfirm(getWnd(), question.c_str());
}

void DlgStopProfitLoss::newLine() {
    if (!m_edited || !m_position) {
        VX_ASSERT_FAIL();
        return;
    }
    uint32_t total = 0;
    {
        std::shared_lock lock(m_edited->lock());
        total = m_edited->getVolumeUnsafe();
    }
    const int64_t avail = available();
    // When the lines already use up the available volume nothing is added; otherwise the
    // difference is positive and one line takes all of it, so 10 available and 7 used gives a line
    // of 3.
    if (static_cast<int64_t>(total) >= avail) {
        showErrorEx(this, fmt::format(fmt::runtime(kFull), total).c_str());
    } else {
        m_edited->addInfo(static_cast<uint32_t>(avail - total));
    }
    m_grid.updateRows();
}

void DlgStopProfitLoss::deleteAllLines() {
    if (!m_edited) {
        VX_ASSERT_FAIL();
        return;
    }
    for (const StopProfitLossInfoRef& line : m_edited->getEntries()) m_edited->delInfo(line);
    m_grid.updateRows();
}

// Replaces the lines with a ladder of equal batches. Input, instrument and quote are checked
// before deleteAllLines, so a refusal leaves the existing lines in place.
void DlgStopProfitLoss::createLines() {
    if (!m_edited || !m_position) {
        VX_ASSERT_FAIL();
        return;
    }
    const std::optional<int64_t> volume = takeInt(m_batchVolume, false);
    if (!volume) return;
    int64_t n = *volume;
    int64_t c = available();
    // A negative count would never use the volume up.
    if (n <= 0) {
        showErrorEx(this, kZeroVolume);
        m_batchVolume.setFocus();
        return;
    }
    // An empty step leaves its side unset, as 0 does.
    const std::optional<int64_t> lossTyped = takeInt(m_batchLoss, true);
    if (!lossTyped) return;
    const std::optional<int64_t> profitTyped = takeInt(m_batchProfit, true);
    if (!profitTyped) return;
    const int64_t lossSpin = *lossTyped, profitSpin = *profitTyped;
    // The user types distances; the sign gives them a side. A long position loses below the base
    // price and gains above it, a short one the other way round.
    const int64_t lossStep = isLong() ? -lossSpin : lossSpin;
    const int64_t profitStep = isLong() ? profitSpin : -profitSpin;
    const CodeInfoPtr info = m_position->code ? m_position->code.getCodeInfo() : nullptr;
    if (!info) {
        showErrorEx(this, kNoCode);
        return;
    }
    const QuoteDataPtr quote = TradeQuotes::find(m_position->code);
    if (!quote) {
        showErrorEx(this, kNoQuote);
        return;
    }
    const double base = quote->getNewPrice();
    const double tick = info->priceTick;
    deleteAllLines();
    // The first line is already one step away from the base. For a long position with 10
    // available, batches of 4, steps 2 and 3, a base of 100 and a tick of 0.5, the lines are 4, 4
    // and 2 with stop losses 99, 98, 97 and take profits 101.5, 103, 104.5.
    double loss = base + static_cast<double>(lossStep) * tick;
    double profit = base + static_cast<double>(profitStep) * tick;
    while (c > 0) {
        // The last batch shrinks to what is left, so the lines add up to exactly the available
        // volume.
        n = std::min(n, c);
        const StopProfitLossInfoRef line = m_edited->addInfo(static_cast<uint32_t>(n));
        {
            std::unique_lock lock(m_edited->lock());
            if (lossStep != 0) line->loss.price = loss;
            if (profitStep != 0) line->profit.price = profit;
        }
        c -= n;
        loss += static_cast<double>(lossStep) * tick;
        profit += static_cast<double>(profitStep) * tick;
    }
    m_grid.updateRows();
}

void DlgStopProfitLoss::delInfo(int32_t row) {
    if (!m_edited) {
        VX_ASSERT_FAIL();
        m_grid.updateRows();
        return;
    }
    const StopProfitLossInfoRef line = m_grid.lineAt(row);
    if (line) m_edited->delInfo(line);
    else VX_ASSERT_FAIL();
    m_grid.updateRows();
}

// Nothing reaches the account until the fields, prices and volume have passed; if one fails, the
// dialog stays open.
void DlgStopProfitLoss::commit() {
    if (!m_edited || !storeSettings() || !confirmAllPriceVolumeValid()) return;
    const std::shared_ptr<AccountBase> acc = account();
    if (!acc) {
        VX_ASSERT_FAIL();
        // With DlgResult::Yes, onWndClosed does not try to restore the old watcher, which would
        // need the missing account.
        end(DlgResult::Yes);
        return;
    }
    for (const StopProfitLossInfoRef& line : m_edited->getEntries()) {
        bool empty = false;
        {
            std::shared_lock lock(m_edited->lock());
            // A line needs volume and at least one valid price to be kept. This runs after the
            // volume question, so the volume of lines dropped here was still counted there.
            empty = line->volume == 0 || (!isValidSPLPrice(line->profit.price) && !isValidSPLPrice(line->loss.price));
        }
        if (empty) m_edited->delInfo(line);
    }
    AccStopProfitLosses& list = acc->stopProfitLosses();
    if (m_edited->entryCount() == 0) {
        // The position keeps no watcher: a listed one goes, and the stored
        // row of the one taken out at the opening is marked deleted.
        if (const StopProfitLossRef listed = list.modifySPL(*m_edited)) {
            listed->setDeleted(true);
            saveSPLSoon(listed);
        }
        if (m_previous) {
            m_previous->setDeleted(true);
            saveSPLSoon(m_previous);
            m_previous->postChanged();
        }
    } else {
        // A watcher the account would refuse (its instrument not tradable) is
        // not handed over: the dialog stays open with the reason, and "关闭"
        // still brings the old watcher back.
        if (const wchar_t* failure = m_edited->checkCode()) {
            showErrorEx(this, failure);
            return;
        }
        list.addSPL(m_edited);
    }
    // Handed over: closing the window now must not bring the old one back.
    m_previous.reset();
    end(DlgResult::Yes);
}

void DlgStopProfitLoss::end(int result) {
    if (VXWnd* wnd = getWnd()) wnd->closeWnd(result);
}

void DlgStopProfitLoss::onButtonClicked(VXButtonView* button) {
    if (button == &m_new) newLine();
    else if (button == &m_deleteAll) deleteAllLines();
    else if (button == &m_create) createLines();
    else if (button == &m_ok) commit();
    else if (button == &m_close) end(DlgResult::Dismiss);
    else VX_ASSERT_FAIL();
}

// Acts as the undo of prepare. After a handover m_previous is empty, so nothing is restored even
// if a Dismiss arrives.
void DlgStopProfitLoss::onWndClosed(int result) {
    if (result != DlgResult::Dismiss || !m_previous) return;
    // Emptied before the call to addSPL, so that a second close cannot hand the same watcher over
    // twice.
    const StopProfitLossRef previous = std::move(m_previous);
    m_previous.reset();
    const std::shared_ptr<AccountBase> acc = account();
    if (!acc) {
        VX_ASSERT_FAIL();
        return;
    }
    acc->stopProfitLosses().addSPL(previous);
}

// Lays out the rows from the top with two cursors, top for the row and x for the next item, which
// the lambdas below share; the order of calls is therefore the order on screen.
void DlgStopProfitLoss::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    // Scaled sizes are cut to whole pixels: at 1.25 the margin of 8 becomes 10 and the row height
    // of 26 becomes 32.
    auto X = [&](int v) { return static_cast<int>(static_cast<float>(v) * sx); };
    auto Y = [&](int v) { return static_cast<int>(static_cast<float>(v) * sy); };
    const int left = r.left + X(kSplMargin), right = r.right - X(kSplMargin);
    const int rowH = Y(kSplRowH);
    int top = r.top + Y(kSplMargin);
    int x = left;
    // Items of a row from the left: labels as wide as their text, spins and
    // combos 98 wide, buttons 80 × 20 centred in the row.
    auto put = [&](VXUIBase& view, int width) {
        view.setRect(RECT{x, top, x + width, top + rowH});
        x += width + X(kSplGap);
    };
    auto label = [&](VXUIBase& view) { put(view, view.getSize(0, 0).cx); };
    // Placed from the right edge and without moving x, so buttons and left-hand items of one row
    // can be set in either order.
    auto button = [&](VXUIBase& view, int rightEdge) {
        const int bt = top + (rowH - Y(kSplButtonH)) / 2;
        view.setRect(RECT{rightEdge - X(kSplButtonW), bt, rightEdge, bt + Y(kSplButtonH)});
    };
    auto nextRow = [&](bool margin = true) {
        top += rowH + (margin ? Y(kSplMargin) : 0);
        x = left;
    };

    label(m_notice);
    button(m_deleteAll, right);
    button(m_new, right - X(kSplButtonW) - X(kSplGap));
    nextRow();
    m_grid.setRect(RECT{left, top, right, top + Y(kSplGridH)});
    top += Y(kSplGridH) + Y(kSplMargin);
    x = left;
    label(m_by);
    put(m_batchVolume, X(kSplSpinW));
    label(m_labelA);
    put(m_batchLoss, X(kSplSpinW));
    label(m_labelB);
    put(m_batchProfit, X(kSplSpinW));
    label(m_ticks);
    button(m_create, right);
    nextRow();
    m_split.setRect(RECT{left, top, right, top + 1});
    top += 1;
    x = left;
    label(m_caption);
    nextRow();
    for (auto [times, count, unit, combo, text] :
         {std::tuple{&m_lossTimes, &m_lossCount, &m_lossUnit, &m_lossType, &m_lossText},
          std::tuple{&m_profitTimes, &m_profitCount, &m_profitUnit, &m_profitType, &m_profitText}}) {
        label(*times);
        put(*count, X(kSplSpinW));
        label(*unit);
        put(*combo, X(kSplSpinW));
        label(*text);
        nextRow();
    }
    for (auto [name, spin, text] : {std::tuple{&m_buyLabel, &m_buyAdjust, &m_buyText},
                                    std::tuple{&m_sellLabel, &m_sellAdjust, &m_sellText}}) {
        label(*name);
        put(*spin, X(kSplSpinW));
        label(*text);
        nextRow();
    }
    // The closing row is anchored to the bottom edge and the rule list takes the space between. In
    // a low window max keeps the list's bottom from rising above its top, giving it zero height.
    const int lastTop = r.bottom - Y(kSplMargin) - rowH;
    m_rules.setRect(RECT{left, top, right, std::max(top, lastTop - Y(kSplMargin))});
    // The button lambda reads top, so it has to be moved to the last row first.
    top = lastTop;
    button(m_close, right);
    button(m_ok, right - X(kSplButtonW) - X(kSplGap));
}

// ---------------------------------------------------------------------------

DlgStopProfitLossWnd::DlgStopProfitLossWnd(VXWnd* owner, DlgStopProfitLoss* body)
    : VXDlgWndModal<VXWndConfirm>(owner, body->title(), kStyle, body) {}

SIZE DlgStopProfitLossWnd::getInitSize() {
    return SIZE{static_cast<int32_t>(DlgStopProfitLoss::kWidth * getScaleX()),
                static_cast<int32_t>(DlgStopProfitLoss::kHeight * getScaleY())};
}

int DlgStopProfitLoss::doModal(const LocalPosInfoPtr& position, VXUIBase* parent) {
    if (const int refused = prepare(position)) return refused;
    VXWnd* owner = parent ? parent->getWnd() : nullptr;
    DlgStopProfitLossWnd wnd(owner && owner->getHWND() ? owner : nullptr, this);
    if (!wnd.show(0)) {
        // No window came up, so the closing step is run by hand to put the old watcher back.
        onWndClosed(DlgResult::Dismiss);
        return DlgResult::Dismiss;
    }
    const int result = wnd.doModal();
    wnd.destroyWnd();
    return result;
}

int openStopProfitLoss(const LocalPosInfoPtr& position, VXUIBase* parent) {
    // Refused before a dialog exists, so a position with nothing available keeps its present
    // watcher: prepare has not taken it out.
    if (!position || position->getAvailable() <= 0) {
        showError(nullptr, DlgStopProfitLoss::kNothingAvailable);
        return DlgResult::Dismiss;
    }
    DlgStopProfitLoss dlg;
    return dlg.doModal(position, parent);
}
