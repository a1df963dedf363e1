/*
 * Edits one conditional order, new or existing, and writes it back on confirmation. Both
 * constructors set up the children and defaults, choose the instrument, then lay the given or
 * stored values over what that choice reset. confirm has toConditionRule check and collect the
 * fields: a new rule is handed to ConditionRules, an existing one is changed under its lock,
 * saved, and rolled back if the save fails. A running rule is suspended while it is edited and
 * started again by restartPaused on close or destruction. Quote messages refresh the warning that
 * the trigger already holds.
 */
#include "TradeUI/DlgTrade/DlgCondition.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <system_error>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/VXQuotation.h"

namespace {

// The fields the editor writes, from one rule into another.
void copyEditedFields(const ConditionRule& from, ConditionRule& to) {
    // This list must match what toConditionRule writes: commitModify carries the edit over with it
    // and confirm rolls back with it, so a field missing here would be neither saved nor restored.
    // The caller holds the lock of a rule that other threads can reach.
    to.validity = from.validity;
    to.codeKey = from.codeKey;
    to.hedge = from.hedge;
    to.price = from.price;
    to.priceType = from.priceType;
    to.volume = from.volume;
    to.direction = from.direction;
    to.offset = from.offset;
    to.triggerType = from.triggerType;
    to.triggerPriceType = from.triggerPriceType;
    to.triggerCount = from.triggerCount;
    to.compareType = from.compareType;
    to.triggerPrice = from.triggerPrice;
    to.triggerTime = from.triggerTime;
    to.takeProfit = from.takeProfit;
    to.stopLoss = from.stopLoss;
    to.stopLossFloat = from.stopLossFloat;
    to.takeProfitPriceType = from.takeProfitPriceType;
    to.stopLossPriceType = from.stopLossPriceType;
    to.rulePackage = from.rulePackage;
}

void setShown(VXUIBase& view, bool shown) {
    // A view already in the wanted state is left alone.
    if (shown == !view.isHidden()) return;
    if (shown) view.show();
    else view.hide();
}

void setEnabled(VXUIBase& view, bool enabled) {
    // Returning early when nothing changes also saves the repaint.
    if (enabled == !view.isDisabled()) return;
    if (enabled) view.enable();
    else view.disable();
    view.repaint();
}

int32_t fieldValue(VXEditField& field, int32_t maximum) {
    const double v = field.getValue();
    // Written as a negated comparison so that NaN gives 0 as well as zero and negative values.
    // Larger values are capped: 75 with a maximum of 59 gives 59.
    if (!(v > 0)) return 0;
    return v > maximum ? maximum : static_cast<int32_t>(v);
}

}  // namespace

void DlgCondition::Combo::selectRow(int32_t row) {
    // The base class selects the row first, so the dialog already reads the new value when it is
    // told.
    RuleCombo::selectRow(row);
    m_dlg->onComboChanged(this);
}

// ---------------------------------------------------------------------------
// Construction

DlgCondition::DlgCondition(const SelAccGroupKey& key, const CodeKey& code, char hedge, int32_t volume, double price,
                           uint8_t priceType)
    : m_key(key) {
    setUpChildren();
    initDefaults();
    m_cmbCode.setCodeKey(code);
    // The instrument comes before the other arguments, because choosing it loads the default
    // volume and sets up the price and hedge combos. The values given by the caller then replace
    // those defaults.
    onCodeChanged(&m_cmbCode, &code);
    updateTitle();
    // A hedge flag of 0 or a volume of 0 or less means not given and keeps what the instrument
    // choice set.
    if (hedge) m_cmbHedge.setHedgeType(hedge);
    if (volume > 0) m_volume.showCount(static_cast<uint32_t>(volume));
    setOrderPrice(price, priceType);
}

// Opens an existing rule for editing. A null rule still gives a usable set of default controls,
// but commitModify refuses to write it.
DlgCondition::DlgCondition(ConditionRuleRef rule) : m_rule(std::move(rule)), m_modify(true) {
    setUpChildren();
    if (!m_rule) {
        VX_ASSERT_FAIL();
        initDefaults();
        return;
    }
    bool running = false;
    {
        std::shared_lock lock(m_rule->ruleLock());
        running = m_rule->getState() == ConditionRule::kRunning;
    }
    if (running) {
        // Only while it is edited: stored, it stays running.
        m_rule->suspend(kLogUserConditionModify);
        // Tells restartPaused that this editor paused the rule; a rule that was already paused
        // when the editor opened stays paused.
        m_restartPending = true;
    }
    m_key = m_rule->getAccGroupKey();
    updateTitle();
    initDefaults();
    // The fields are read under the rule's lock, then shown without it: a
    // box the controls may raise must not hold the trigger threads back.
    auto copy = std::make_shared<ConditionRule>(m_key);
    {
        std::shared_lock lock(m_rule->ruleLock());
        copyEditedFields(*m_rule, *copy);
    }
    const ConditionRule& r = *copy;
    m_cmbCode.setCodeKey(r.codeKey);
    // This must run before the stored values are shown: it overwrites the volume and clears the
    // three distances and the trigger price, which would otherwise be lost.
    onCodeChanged(&m_cmbCode, &r.codeKey);
    // A validity outside the known range leaves the combo at its own value.
    if (r.validity <= ConditionRule::kValidAlways) m_cmbValid.setValue(r.validity);
    if (r.hedge) m_cmbHedge.setHedgeType(r.hedge);
    setOrderPrice(r.price, r.priceType);
    m_volume.showCount(r.volume);
    // A direction other than '1' shows as a buy, and below an offset other than '0' shows as a
    // close.
    select(r.direction == '1' ? m_sell : m_buy);
    select(r.offset == '0' ? m_open : m_close);
    switch (r.triggerType) {
    case ConditionRule::kTriggerPrice:
        select(m_trgPrice);
        m_trgPriceType.setValue(r.triggerPriceType);
        m_count.showCount(r.triggerCount);
        m_compare.setValue(r.compareType);
        if (isValidNumber(r.triggerPrice)) m_trgPriceEdit.edit().setValueText(r.triggerPrice);
        break;
    case ConditionRule::kTriggerOpen: select(m_trgOpen); break;
    case ConditionRule::kTriggerTime:
        select(m_trgTime);
        // The time is one number in the form HHMMSS: 93015 stands for 09:30:15.
        m_time.setTime(static_cast<int32_t>(r.triggerTime));
        break;
    case ConditionRule::kTriggerPreOrder: select(m_trgPreOrder); break;
    case ConditionRule::kTriggerCallAuction: select(m_trgAuction); break;
    case ConditionRule::kTriggerContinuous: select(m_trgContinuous); break;
    default: VX_ASSERT_FAIL(); break;
    }
    m_takeProfit.showCount(r.takeProfit);
    m_stopLoss.showCount(r.stopLoss);
    m_trailing.showCount(r.stopLossFloat);
    m_takeProfitType.setValue(r.takeProfitPriceType);
    m_stopLossType.setValue(r.stopLossPriceType);
    m_rules.setRulePackage(r.rulePackage);
    // Runs after the distances are filled in, because the trailing edit is enabled by the stop
    // loss and is cleared when that is zero.
    updateSplControls();
    // Whether the box is offered depends on the instrument and the close button, both set by now;
    // its tick is restored afterwards.
    updateCloseTodayBox();
    m_closeToday.setChecked(r.rulePackage.getCloseType() == RulePackage::kCloseTodayFirst);
    updateTriggerWarning();
}

DlgCondition::~DlgCondition() {
    // An editor whose window never closed (never shown, or torn down with
    // its owner) must not leave the rule it paused paused for good.
    restartPaused(false);
}

void DlgCondition::setUpChildren() {
    // Named in their refusals as the import names their columns.
    m_volume.edit().setFieldName(L"数量");
    m_count.edit().setFieldName(L"触发次数");
    m_takeProfit.edit().setFieldName(L"止盈价位");
    m_stopLoss.edit().setFieldName(L"止损价位");
    m_trailing.edit().setFieldName(L"止损浮动");
    m_trgPriceEdit.edit().setFieldName(L"触发价格");
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_arrow.setButtonStyle(&theme->transparentButton);
    }
    // Quote updates are what keep the trigger warning current while the dialog is open.
    static constexpr uint32_t kIds[] = {kMsgQuotesUpdated};
    regMsgs(kIds);
}

// The state both constructors start from before they apply their own values: buy, open, price
// trigger, compact rules and the time 14:55:00.
void DlgCondition::initDefaults() {
    select(m_buy);
    select(m_open);
    select(m_trgPrice);
    m_rules.setCompact(true);
    // The ranges were set with the edits: volume and count show 1, the three
    // distances stay empty.
    m_volume.toDefault();
    m_count.toDefault();
    m_takeProfit.toDefault();
    m_stopLoss.toDefault();
    m_trailing.toDefault();
    m_time.setTime(145500);
    // Stays hidden until updateCloseTodayBox finds a closing order on an instrument that keeps
    // history positions apart.
    m_closeToday.hide();
}

void DlgCondition::select(Radio& radio) {
    // The choice goes through the group, which keeps its buttons exclusive; a radio without a
    // group is left as it is.
    if (radio.group()) radio.group()->select(&radio);
}

void DlgCondition::setOrderPrice(double price, uint8_t type) {
    if (type == CmbPriceBase::kLimit) {
        // A limit price that already stands in the combo within 1e-6 is not written again, so the
        // text stays as it is.
        if (m_cmbPrice.getPriceType() == CmbPriceBase::kLimit &&
            std::fabs(m_cmbPrice.getTypedPrice() - price) < 1e-6)
            return;
        // An invalid limit price leaves the combo unchanged.
        if (isValidNumber(price)) m_cmbPrice.setTypedPrice(price);
        return;
    }
    const auto& types = CmbPrice2549::List::kTypes;
    // The list's rows follow the order of kTypes, so the index of the type found is also the row
    // to select.
    for (size_t row = 0; row < types.size(); ++row)
        if (types[row] == type) {
            m_cmbPrice.selectRow(static_cast<int32_t>(row));
            return;
        }
    // A type this list does not offer (市价, say): the combo keeps 对手价.
}

int DlgCondition::doModal(VXUIBase* parent) {
    VXWnd* owner = parent ? parent->getWnd() : nullptr;
    // The dialog becomes owned only if the parent's window has a native handle. The caption stands
    // in when updateTitle found no account name.
    VXDlgWndModal<VXWndConfirm> wnd(owner && owner->getHWND() ? owner : nullptr, m_title.empty() ? kCaption : m_title,
                                    kDlgBoxStyle, this);
    return wnd.showModal();
}

std::wstring DlgCondition::title() const { return m_title; }

void DlgCondition::updateTitle() {
    const SelAccGroup sel = m_key.getSelAccGroup();
    const std::wstring name = sel ? sel.get()->getShowName() : std::wstring();
    if (name.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_title = fmt::format(L"{} - {}", kCaption, name);
    // In the constructors there may be no window yet; m_title then keeps the text until doModal
    // passes it on.
    if (VXWnd* wnd = getWnd()) {
        wnd->setTitle(m_title);
        if (wnd->getHWND()) UIPlatform::get().setWindowText(wnd->getHWND(), m_title);
    }
}

// ---------------------------------------------------------------------------
// What the controls tell

void DlgCondition::onCodeChanged(VXUIBase*, const CodeKey* key) {
    // An emptied code box forgets both codes, and toConditionRule refuses the entry until an
    // instrument is chosen again.
    if (!key || !*key) {
        m_code = CodeKey();
        m_tradeCode = CodeKey();
        return;
    }
    const CodeInfoPtr info = key->getCodeInfo();
    // With an unknown instrument the function stops before changing anything, so the previous code
    // stays in force.
    if (!info) {
        showError(getWnd(), L"没有找到合约信息");
        return;
    }
    m_code = *key;
    m_cmbPrice.setCode(*key);
    m_cmbHedge.setCode(*key);
    // The volume's arrows move by the instrument's smallest limit order, when it has one.
    if (info->minLimitOrderVolume > 0) m_volume.edit().setStep(info->minLimitOrderVolume);
    const int32_t volume = Configs::getInstance().getDefVolumeFor(info);
    if (volume > 0) m_volume.showCount(static_cast<uint32_t>(volume));
    // Distances and trigger price were meant for the previous instrument's price level, so they do
    // not carry over.
    m_takeProfit.clearText();
    m_stopLoss.clearText();
    m_trailing.clearText();
    m_trgPriceEdit.clearText();
    // The stop loss has just been emptied, and a trailing distance needs one.
    setEnabled(m_trailing, false);
    m_tradeCode = key->getTradeCodeKey();
    // The arrows of the trigger price move by one tick.
    if (m_tradeCode && isValidValue(info->priceTick)) m_trgPriceEdit.edit().setStep(info->priceTick);
    updateCloseTodayBox();
    updateTriggerWarning();
    // The new instrument is subscribed so that its quotes can drive the trigger warning.
    _regQuote(std::vector<CodeKey>{*key});
}

void DlgCondition::updateCloseTodayBox() {
    const CodeInfoPtr info = m_code ? m_code.getCodeInfo() : nullptr;
    // The choice between today's and earlier lots matters only when closing, and only on
    // instruments that set useHistory.
    const bool shown = m_close.isChecked() && info && info->useHistory;
    // When nothing changes the layout is not run again; otherwise the rest of the row must be
    // placed anew.
    if (shown == !m_closeToday.isHidden()) return;
    setShown(m_closeToday, shown);
    setEnabled(m_closeToday, shown);
    onSize();
    repaint();
}

// Take profit and stop loss belong to opening orders. For a close all five controls go off but
// keep their text, so switching back to open brings it back.
void DlgCondition::updateSplControls() {
    const bool open = !m_close.isChecked();
    for (VXUIBase* v : {static_cast<VXUIBase*>(&m_takeProfit), static_cast<VXUIBase*>(&m_stopLoss),
                        static_cast<VXUIBase*>(&m_trailing), static_cast<VXUIBase*>(&m_takeProfitType),
                        static_cast<VXUIBase*>(&m_stopLossType)})
        setEnabled(*v, open);
    // The loop has just enabled the trailing edit too; this switches it off again when there is no
    // stop loss.
    if (open) updateTrailingEdit();
}

void DlgCondition::updateTrailingEdit() {
    // Distances below 1e-6 count as zero, and an empty stop loss takes the trailing distance with
    // it.
    const bool hasStopLoss = std::fabs(m_stopLoss.edit().getValue()) >= 1e-6;
    setEnabled(m_trailing, hasStopLoss);
    if (!hasStopLoss) m_trailing.clearText();
}

void DlgCondition::onSpinChanged(SpinEdit* spin) {
    if (spin == &m_stopLoss) updateTrailingEdit();
    else if (spin == &m_trgPriceEdit) updateTriggerWarning();
}

void DlgCondition::onUserWndMsg(uint32_t id, const void*) {
    if (id == kMsgQuotesUpdated) updateTriggerWarning();
}

// Warns when the condition already holds at the current quote: with "at least 3500" and a current
// price of 3512 the order would fire at once. It runs on quotes and on edits, and changes nothing
// but the warning text.
void DlgCondition::updateTriggerWarning() {
    if (m_trgPriceEdit.edit().getText().empty()) return;
    const double trigger = m_trgPriceEdit.edit().getValue();
    if (!isValidNumber(trigger)) return;
    // The trade key is preferred for the quote; the chosen code serves when there is none.
    const CodeKey& quoteKey = m_tradeCode ? m_tradeCode : m_code;
    if (!quoteKey) return;
    const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(quoteKey);
    if (!quote) return;
    const uint8_t type = m_trgPriceType.getValue();
    // The side is passed along because the price of some types depends on whether the order buys
    // or sells.
    const double current = quote->getPrice(type, m_buy.isChecked() ? '0' : '1');
    if (!isValidNumber(current)) return;
    const uint8_t compare = m_compare.getValue();
    bool holds = false;
    if (compare == ConditionRule::kGreaterEqual) holds = current >= trigger;
    else if (compare == ConditionRule::kLessEqual) holds = current <= trigger;
    else {
        VX_ASSERT_FAIL();
        m_warning.setText(L"");
        return;
    }
    if (!holds) {
        m_warning.setText(L"");
        return;
    }
    m_warning.setText(fmt::format(L"当前{}{:.{}f} {} 触发价{}，设置后会立即触发", toText(static_cast<PriceType>(type)),
                                  current, m_code.getPrecisionOr(2), ConditionRule::compareText(compare), trigger));
}

uint8_t DlgCondition::selectedTriggerType() {
    if (m_trgPrice.isChecked()) return ConditionRule::kTriggerPrice;
    if (m_trgOpen.isChecked()) return ConditionRule::kTriggerOpen;
    if (m_trgTime.isChecked()) return ConditionRule::kTriggerTime;
    if (m_trgPreOrder.isChecked()) return ConditionRule::kTriggerPreOrder;
    if (m_trgAuction.isChecked()) return ConditionRule::kTriggerCallAuction;
    if (m_trgContinuous.isChecked()) return ConditionRule::kTriggerContinuous;
    // With no radio checked, 0 tells toConditionRule to refuse the entry.
    VX_ASSERT_FAIL();
    return 0;
}

// ---------------------------------------------------------------------------
// Checking and writing

bool DlgCondition::toConditionRule(ConditionRule& rule) {
    // Every check runs before the first field is written: a refused entry
    // leaves the rule exactly as it was.
    const CodeInfoPtr info = m_code ? m_code.getCodeInfo() : nullptr;
    if (!m_code || !info) {
        showError(getWnd(), L"请选择合约代码");
        return false;
    }
    // A code half typed over the chosen one ("rb24"), or another code not
    // taken from the list, is not the instrument the rule would be for.
    if (!m_cmbCode.showsCode(m_code)) {
        m_cmbCode.forgetLeftText();
        showError(getWnd(), L"请输入合约");
        return false;
    }
    const uint8_t priceType = m_cmbPrice.getPriceType();
    const double typed = m_cmbPrice.edit().getValue();
    // For the named price types it is enough that the box is not empty; a limit must also be a
    // valid number.
    if (m_cmbPrice.edit().getText().empty() || (priceType == CmbPriceBase::kLimit && !isValidNumber(typed))) {
        showError(getWnd(), L"请输入正确的下单价格");
        m_cmbPrice.edit().setFocus();
        return false;
    }
    if (isValidValue(info->priceTick)) {
        const double q = typed / info->priceTick;
        // Asks about a price that is not a whole number of ticks, but lets the user go on. With a
        // tick of 0.2, 3500.4 gives 17502 and passes, while 3500.3 gives 17501.5 and raises the
        // question. The tolerance absorbs the rounding of the division.
        if (std::fabs(q - std::round(q)) >= 1e-6 && !showConfirm(getWnd(), L"价格不合法，是否继续")) return false;
    }
    const uint8_t triggerType = selectedTriggerType();
    if (triggerType == 0) return false;
    const double triggerPrice = m_trgPriceEdit.edit().getValue();
    if (triggerType == ConditionRule::kTriggerPrice &&
        (m_trgPriceEdit.edit().getText().empty() || !isValidNumber(triggerPrice))) {
        showError(getWnd(), L"请指定条件价格");
        m_trgPriceEdit.edit().setFocus();
        return false;
    }
    // A trigger price the field does not hold (a sign, more decimals than the
    // tick has) is refused naming the field, not taken as a price never reached.
    if (triggerType == ConditionRule::kTriggerPrice && !m_trgPriceEdit.edit().takeValue()) {
        m_trgPriceEdit.edit().setFocus();
        return false;
    }

    // Volume, count and distances as typed, or refused with the box that names the
    // field: never capped at 32 bits nor cut to their leading digits. An empty
    // distance is none; a closing order's distances are not read.
    const std::optional<uint32_t> volume = m_volume.takeCount(false);
    if (!volume) return false;
    // An empty optional means refused, while 0 is a value. The count starts at 0 so that triggers
    // which do not use it pass without the field being read.
    std::optional<uint32_t> count = 0u;
    if (triggerType == ConditionRule::kTriggerPrice && !(count = m_count.takeCount(false))) return false;
    const bool close = m_close.isChecked();
    std::optional<uint32_t> tp = 0u, sl = 0u, trailing = 0u;
    if (!close) {
        if (!(tp = m_takeProfit.takeCount(true)) || !(sl = m_stopLoss.takeCount(true))) return false;
        // The trailing field is read only when a take profit or stop loss is set; otherwise the
        // trailing distance stays 0.
        if ((*tp != 0 || *sl != 0) && !(trailing = m_trailing.takeCount(true))) return false;
    }

    // From here on nothing can refuse the entry, so the rule is written as a whole.
    rule.codeKey = m_code;
    rule.validity = m_cmbValid.getValue();
    // Without a choice in the hedge combo the flag falls back to '1'.
    rule.hedge = m_cmbHedge.getHedgeType() ? m_cmbHedge.getHedgeType() : '1';
    rule.priceType = priceType;
    rule.price = priceType == CmbPriceBase::kLimit ? typed : INVALID_VALUE;
    rule.volume = *volume;
    rule.direction = m_buy.isChecked() ? '0' : '1';
    rule.offset = close ? '1' : '0';
    rule.triggerType = triggerType;
    // Only the fields of the chosen trigger are written; those of the other triggers keep what the
    // rule held before.
    if (triggerType == ConditionRule::kTriggerPrice) {
        rule.triggerPriceType = m_trgPriceType.getValue();
        rule.triggerCount = *count;
        rule.compareType = m_compare.getValue();
        rule.triggerPrice = triggerPrice;
    } else if (triggerType == ConditionRule::kTriggerTime) {
        // Hour, minute and second are packed as HHMMSS: 9, 30 and 15 give 93015. Capping the parts
        // keeps the result a valid time of day.
        rule.triggerTime = static_cast<uint32_t>(fieldValue(m_time.hour, 23) * 10000 +
                                                 fieldValue(m_time.minute, 59) * 100 + fieldValue(m_time.second, 59));
    }
    // A close, or an open without either distance, stores zeros and the counter price type, so no
    // leftover from an earlier edit remains in the rule.
    if (close || (*tp == 0 && *sl == 0)) {
        rule.takeProfit = rule.stopLoss = rule.stopLossFloat = 0;
        rule.takeProfitPriceType = rule.stopLossPriceType = CmbPriceBase::kCounter;
    } else {
        rule.takeProfit = *tp;
        rule.stopLoss = *sl;
        rule.stopLossFloat = *trailing;
        rule.takeProfitPriceType = m_takeProfitType.getValue();
        rule.stopLossPriceType = m_stopLossType.getValue();
    }
    rule.rulePackage.setRules(m_rules.list().getRulesChecked());
    // Stored inverted: set (平昨优先) unless 平今优先 is ticked and offered.
    const bool todayFirst = !m_closeToday.isHidden() && m_closeToday.isChecked();
    rule.rulePackage.setCloseType(todayFirst ? RulePackage::kCloseTodayFirst : RulePackage::kCloseYesterdayFirst);
    return true;
}

void DlgCondition::confirm() {
    // Groups are turned away before anything is read or written.
    if (m_key.getType() == SelAccGroupKeyView::kGroup) {
        showError(getWnd(), L"组不支持条件单");
        return;
    }
    if (m_modify) {
        // A copy of the rule as it stands, for putting it back if the save below fails.
        auto before = std::make_shared<ConditionRule>(m_key);
        {
            std::shared_lock lock(m_rule->ruleLock());
            copyEditedFields(*m_rule, *before);
        }
        if (!commitModify()) return;
        // On disk before the editor closes; otherwise the rule keeps what it had.
        if (!ConditionRules::writeNow({m_rule})) {
            {
                // The roll-back writes to a rule that trigger threads can read, so it takes the
                // exclusive lock.
                std::unique_lock lock(m_rule->ruleLock());
                copyEditedFields(*before, *m_rule);
            }
            showErrorEx(this, kModifyNotSaved);
            return;
        }
        // Posted after the save, so listeners are not told of a change that was rolled back.
        CompanyMsgCenter::getInstance()._post(kMsgConditionOrdersChanged);
        if (VXWnd* wnd = getWnd()) wnd->closeWnd(DlgResult::Yes);
        return;
    }
    auto rule = std::make_shared<ConditionRule>(m_key);
    // The new rule is still known to this function alone, so it can be filled without its lock.
    if (!toConditionRule(*rule)) return;
    // Stamps, lists and starts it; on a refusal it is withdrawn again. The
    // log record, the save and 1042 follow a started rule.
    const std::wstring failure = ConditionRules::getInstance().addRule(rule, kLogUserConditionAdd, true);
    if (!failure.empty()) {
        showErrorEx(this, failure.c_str());
        // On a refusal the dialog stays open with the entries intact, so the user can correct them
        // and confirm again.
        return;
    }
    // Set only after the rule was accepted.
    m_added = rule;
    if (VXWnd* wnd = getWnd()) wnd->closeWnd(DlgResult::Yes);
}

bool DlgCondition::commitModify() {
    if (!m_rule) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The edit is made on a scratch copy because toConditionRule can raise message boxes, and no
    // lock may be held while they wait for the user. Starting from the rule's own fields keeps the
    // values toConditionRule leaves alone.
    auto scratch = std::make_shared<ConditionRule>(m_key);
    {
        std::shared_lock lock(m_rule->ruleLock());
        copyEditedFields(*m_rule, *scratch);
    }
    if (!toConditionRule(*scratch)) return false;
    // Gone meanwhile (deleted from the report, or fired after someone else
    // started it): nothing is left to write into.
    if (m_rule->isDeleted() || m_rule->getState() == ConditionRule::kStopped) {
        showError(getWnd(), m_rule->isDeleted() ? L"条件单已删除" : L"条件单已触发");
        return false;
    }
    // The exclusive lock covers just the copying, so a trigger thread sees either the old fields
    // or the new ones, not a mixture.
    std::unique_lock lock(m_rule->ruleLock());
    copyEditedFields(*scratch, *m_rule);
    return true;
}

void DlgCondition::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok) confirm();
    else if (button == &m_cancel) {
        if (VXWnd* wnd = getWnd()) wnd->closeWnd(DlgResult::Dismiss);
    } else if (button == &m_arrow) {
        setShown(m_rules, m_rules.isHidden());
        repaint();
    } else if (button == &m_template) downloadTemplate();
    else if (button == &m_buy || button == &m_sell) updateTriggerWarning();
    else if (button == &m_open || button == &m_close) {
        // The box is updated first because it can change the layout; the distances then follow the
        // same open or close choice.
        updateCloseTodayBox();
        updateSplControls();
    }
}

// ---------------------------------------------------------------------------
// Closing

void DlgCondition::onWndClosed(int) { restartPaused(true); }

void DlgCondition::restartPaused(bool showRefusal) {
    if (!m_restartPending) return;
    // Cleared before anything else, so the destructor does not start the rule a second time after
    // the window has closed.
    m_restartPending = false;
    // Deleted, or already running again by the report's hand: leave it.
    if (!m_rule || m_rule->isDeleted() || m_rule->getState() != ConditionRule::kPaused) return;
    const std::wstring failure = m_rule->start(kLogUserConditionModify);
    if (failure.empty()) return;
    // In the destructor no box can be shown any more, so the refusal goes to the log.
    if (showRefusal) showErrorEx(this, failure.c_str());
    else VXLOG_WARN("condition order {} not restarted: {}", m_rule->getID(), to_utf8String(failure));
}

// ---------------------------------------------------------------------------
// The template workbook

std::wstring DlgCondition::templateTarget(const std::wstring& chosen) {
    const size_t slash = chosen.find_last_of(L"/\\");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = chosen.rfind(L'.');
    // A dot counts as an extension only inside the file name and not as its first character:
    // "plan.xls" becomes "plan.xlsx", while "a.b/plan" and ".cfg" just get ".xlsx" appended.
    const bool hasExtension = dot != std::wstring::npos && dot > nameStart;
    return (hasExtension ? chosen.substr(0, dot) : chosen) + L".xlsx";
}

void DlgCondition::downloadTemplate() {
    static constexpr wchar_t kFilter[] = L"Excel 工作簿(*.xlsx)\0*.xlsx\0";
    // The filter has null characters inside it, so its full length is passed; taken as a plain C
    // string it would end after the first part.
    const std::wstring chosen = showSaveFileDialog(getWnd(), L"下载条件单模版", kTemplateName,
                                                   std::wstring_view(kFilter, std::size(kFilter)), 1);
    if (chosen.empty()) return;
    const std::wstring target = templateTarget(chosen);
    namespace fs = std::filesystem;
    const fs::path to(to_utf8String(target));
    std::error_code ec;
    // The dialog asked about the name it showed, not about the one with the
    // extension added: a different file there is not overwritten unasked.
    if (target != chosen && fs::exists(to, ec) && !showConfirm(getWnd(), L"文件已存在，是否覆盖？")) return;
    const fs::path from(to_utf8String(fmt::format(L"{}/{}", PathConfig::getInstance().dirResW(), kTemplateName)));
    // Copied beside the target and renamed over it: a failed copy leaves an
    // existing file whole.
    fs::path part = to;
    part += ".part";
    // A partial file left by an earlier attempt is simply overwritten.
    bool copied = fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec) && !ec;
    if (copied) {
        // The copy counts as done only once the rename has succeeded too.
        fs::rename(part, to, ec);
        copied = !ec;
    }
    if (!copied) {
        // Logged before the clean-up, because remove reuses ec and would replace the reason.
        VXLOG_WARN("template not copied to {}: {}", to.string(), ec.message());
        fs::remove(part, ec);
        showError(getWnd(), L"下载失败");
    }
}

// ---------------------------------------------------------------------------
// Layout

int32_t DlgCondition::px(double units) const {
    const VXWnd* wnd = getWnd();
    // Without a window the scale is 1. Halves round away from zero: 198 units at a scale of 1.25
    // are 247.5 and become 248 pixels.
    return static_cast<int32_t>(std::lround(units * (wnd ? wnd->getScaleX() : 1.0f)));
}

int32_t DlgCondition::py(double units) const {
    const VXWnd* wnd = getWnd();
    return static_cast<int32_t>(std::lround(units * (wnd ? wnd->getScaleY() : 1.0f)));
}

SIZE DlgCondition::getSize(int32_t, int32_t) { return SIZE{px(kWidth), py(kHeight)}; }

int32_t DlgCondition::widthOf(VXUIBase& view) { return view.getSize(0, 0).cx; }

void DlgCondition::place(VXUIBase& view, const RECT& r) {
    // Children whose place has not changed are not touched.
    if (view.getRect() == r) return;
    view.setRect(r);
}

// Lays the children out in rows from the top, with x and top as a cursor that put, label, toLimit
// and nextRow share. The order of the calls is therefore the order on screen. The bottom buttons
// are placed from the lower edge, and the rules panel takes the space left between.
void DlgCondition::onSize() {
    const RECT c = getRect();
    const int32_t g = px(8), row = py(26), gy = py(8);
    const int32_t left = c.left + g, limit = c.left + px(488), right = c.right - g;
    int32_t x = left, top = c.top + gy;
    // Places a child at x on the current row, `width` wide, and moves x past it.
    auto put = [&](VXUIBase& view, int32_t width) {
        place(view, RECT{x, top, x + width, top + row});
        x += width + g;
    };
    auto label = [&](VXUIBase& view) { put(view, widthOf(view)); };
    // Stretches a child to the common right limit; if the row is already past it the width is 0,
    // not negative.
    auto toLimit = [&](VXUIBase& view) { put(view, std::max(limit - x, 0)); };
    auto nextRow = [&](int32_t pitch) {
        top += pitch;
        x = left;
    };

    label(m_lblCode);
    put(m_cmbCode, px(198));
    put(m_cmbHedge, px(68));
    label(m_lblValid);
    toLimit(m_cmbValid);
    const int32_t codeLabelWidth = m_lblCode.getRect().right - m_lblCode.getRect().left;
    nextRow(py(34));
    // The price label takes the width of the code label, so the two combos below each other start
    // at the same x.
    put(m_lblPrice, codeLabelWidth);
    put(m_cmbPrice, px(198));
    label(m_lblVolume);
    toLimit(m_volume);
    nextRow(row + gy);
    label(m_lblDirection);
    label(m_buy);
    label(m_sell);
    nextRow(row + gy);
    label(m_lblOffset);
    label(m_open);
    label(m_close);
    // A hidden box takes no space, which is why updateCloseTodayBox runs the layout again.
    if (!m_closeToday.isHidden()) label(m_closeToday);
    nextRow(row + gy);
    // The take profit row is finished later: its price type column can be placed only after the
    // longer stop loss row has shown where that column starts.
    const int32_t tpRow = top;
    label(m_lblTakeProfit);
    const int32_t editLeft = x;
    put(m_takeProfit, px(108));
    label(m_lblTakeProfitUnit);
    nextRow(row + gy);
    label(m_lblStopLoss);
    x = editLeft;
    put(m_stopLoss, px(108));
    label(m_lblStopLossUnit);
    label(m_lblTrailing);
    put(m_trailing, px(88));
    const int32_t typeLeft = x;
    const int32_t slRow = top;
    top = tpRow;
    label(m_lblTakeProfitType);
    // The wider of the two type labels decides, so both combos line up.
    const int32_t typeComboLeft = std::max(x, typeLeft + widthOf(m_lblStopLossType) + g);
    x = typeComboLeft;
    toLimit(m_takeProfitType);
    top = slRow;
    x = typeLeft;
    label(m_lblStopLossType);
    x = typeComboLeft;
    toLimit(m_stopLossType);
    const int32_t line1 = top + row + gy;
    // The separator keeps at least one pixel when a small scale would round it to nothing.
    place(m_line1, RECT{c.left + g, line1, right, line1 + std::max(py(1), 1)});
    top = line1 + gy;
    x = left;
    label(m_lblTrigger);
    place(m_warning, RECT{x, top, right, top + row});
    nextRow(row + gy);
    // This radio is a square as wide as the row is high; the price type combo follows it directly,
    // without the usual gap.
    place(m_trgPrice, RECT{left, top, left + row, top + row});
    x = left + row;
    put(m_trgPriceType, px(78));
    label(m_lblCount);
    put(m_count, px(88));
    label(m_lblCountUnit);
    put(m_compare, px(78));
    toLimit(m_trgPriceEdit);
    nextRow(row + gy);
    label(m_trgOpen);
    // The triggers on the right share a fixed second column, whatever the width of those on the
    // left.
    x = c.left + px(348);
    label(m_trgAuction);
    nextRow(row + gy);
    label(m_trgTime);
    label(m_time);
    label(m_lblLocalTime);
    x = c.left + px(348);
    label(m_trgContinuous);
    nextRow(row + gy);
    label(m_trgPreOrder);
    const int32_t line2 = top + row + gy;
    place(m_line2, RECT{c.left + g, line2, right, line2 + std::max(py(1), 1)});
    top = line2 + gy;
    x = left;
    label(m_lblAdvanced);
    place(m_arrow, RECT{right - row, top, right, top + row});
    const int32_t bw = px(80), bh = py(20), bottom = c.bottom - gy;
    place(m_cancel, RECT{right - bw, bottom - bh, right, bottom});
    place(m_ok, RECT{right - bw - g - bw, bottom - bh, right - bw - g, bottom});
    place(m_template, RECT{left, bottom - bh, left + px(108), bottom});
    // In a dialog too low for the panel its bottom is held at its top, giving height 0 instead of
    // a negative one.
    place(m_rules, RECT{left, top + row + gy, right, std::max(top + row + gy, bottom - bh - gy)});
}
