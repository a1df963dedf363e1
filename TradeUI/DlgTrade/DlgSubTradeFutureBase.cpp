/*
 * Runs the shared part of a futures order form, from filled-in fields to a started order.
 * Selecting an item resets the price kind, volume and over-price, then turns trading on or off and
 * refreshes fees and positions. For sending, the check methods refuse bad fields, buildOrder reads
 * the controls, and submitOrder confirms, starts and cleans up; buildOrder does not repeat the
 * checks, so they have to come first. Item and account are read through the frame, and the user's
 * choices are written back there rather than kept in the form.
 */
#include "TradeUI/DlgTrade/DlgSubTradeFutureBase.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeBase.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "TradeUI/DlgTrade/DlgTradeHooks.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"

namespace {

constexpr uint8_t kCounterPriceRow = 0;  // 对手价 is the list's first type

// An amount that is no valid number shows as dashes, so it cannot be mistaken for 0.00.
std::wstring feeAmount(double v) { return isValidNumber(v) ? fmt::format(L"{:.2f}", v) : std::wstring(L"--"); }

}  // namespace

std::optional<int32_t> parseOrderVolume(const std::wstring& text) {
    // INT32_MAX, 2147483647, has ten digits. The largest ten-digit text, 9999999999, still fits in
    // int64_t, so the sum below cannot overflow before the range check. Leading zeros count
    // towards the limit: 007 reads as 7, but eleven characters are refused whatever their value.
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        v = v * 10 + (c - L'0');
    }
    if (v < 1 || v > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(v);
}

bool isSendablePrice(double p) { return isValidNumber(p); }

// ---- the integer edits ----

bool DlgSubTradeFutureBase::IntEdit::clampValue(double& value) {
    // The range test comes first so that a huge value is never cast to int64_t. The cast then
    // finds fractions: 2.5 becomes 2 and no longer matches. NaN fails the comparisons and is
    // replaced too. False means the value stayed as it was.
    if (value >= minimum() && value <= maximum() && value == static_cast<double>(static_cast<int64_t>(value)))
        return false;
    // Out of range: the last value the edit held, not the nearest bound, so
    // a slip of the keyboard never becomes the largest possible order.
    value = m_lastValid;
    return true;
}

std::optional<int32_t> DlgSubTradeFutureBase::IntEdit::readValue() {
    const std::wstring& text = getText();
    // parseOrderVolume refuses 0, so an edit with a minimum below 1, such as the over-price, has
    // the text "0" accepted separately below. Empty text and "00" still give no value.
    if (minimum() >= 1) return parseOrderVolume(text);
    if (text == L"0") return 0;
    return parseOrderVolume(text);
}

void DlgSubTradeFutureBase::IntEdit::onTextChanged() {
    VXEditNumeric::onTextChanged();
    // Only a readable text moves m_lastValid. Clearing a field that held 12 leaves 12 remembered,
    // and that is what clampValue and restoreLastValid put back.
    if (const std::optional<int32_t> v = readValue()) m_lastValid = *v;
}

void DlgSubTradeFutureBase::IntEdit::restoreLastValid() { setValueText(m_lastValid); }

DlgSubTradeFutureBase::SpinEdit::SpinEdit(DlgSubTradeFutureBase* form, int32_t minimum, int32_t initial)
    : VXSpinEditT<IntEdit>(form), m_form(form) {
    edit().setStep(1);
    edit().setDecimals(0);
    // The minimum also decides whether readValue takes a zero: the volume passes 1 and refuses it,
    // the over-price passes 0 and accepts it.
    edit().setRange(minimum, INT32_MAX);
    setInt(initial);
}

void DlgSubTradeFutureBase::SpinEdit::setInt(int32_t v) {
    // Set before the text, so that a check run by the text change falls back on this value and not
    // on the previous one.
    edit().setLastValid(v);
    edit().setValueText(v);
}

void DlgSubTradeFutureBase::SpinEdit::onSpinEditKey(uint32_t code, uint32_t key) {
    // Enter and Escape only leave the field; neither of them sends an order from here.
    if (code == WndMsg::KeyDown && (key == VK_RETURN || key == VK_ESCAPE)) edit().killFocus();
}

// ---- close priority ----

std::wstring DlgSubTradeFutureBase::ListClosePriority::getRowText(int32_t row) {
    if (row < 0 || row > 1) return {};
    return toText(static_cast<ClosePriorityType>(row));
}

void DlgSubTradeFutureBase::CmbClosePriority::setType(uint8_t type) {
    // The row number and the ClosePriorityType value are the same number, 0 or 1. Anything larger
    // is asserted and becomes 0, so the cast in drawSelItem gets a value that has a text.
    if (type > 1) {
        VX_ASSERT_FAIL();
        type = 0;
    }
    dropList().m_type = type;
    repaint();
}

void DlgSubTradeFutureBase::CmbClosePriority::selectRow(int32_t row) {
    // Unlike setType, a row out of range is ignored without an assertion and the earlier choice
    // stays.
    if (row < 0 || row > 1) return;
    setType(static_cast<uint8_t>(row));
}

void DlgSubTradeFutureBase::CmbClosePriority::drawSelItem(VXDC& dc, const RECT& textRect) {
    RECT r = textRect;
    dc.drawTextW(toText(static_cast<ClosePriorityType>(dropList().m_type)), -1, &r,
                 DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// ---- latest order returns ----

int32_t DlgSubTradeFutureBase::ListLastOrderInfo::getRowCount() {
    return static_cast<int32_t>(LastOrderInfos::getInstance().size());
}

int32_t DlgSubTradeFutureBase::ListLastOrderInfo::getRowHeight(int32_t) {
    return static_cast<int32_t>(20 * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

SIZE DlgSubTradeFutureBase::ListLastOrderInfo::getSize(int32_t width, int32_t) {
    // Sized for the largest number of entries, not the present count, so the form's layout does
    // not shift as order returns come in. The height does not depend on the width, which is why
    // onSize can pass 0.
    return SIZE{width, static_cast<int32_t>(LastOrderInfos::kMaxEntries) * getRowHeight(0)};
}

std::wstring DlgSubTradeFutureBase::ListLastOrderInfo::rowText(int32_t row) const {
    if (row < 0) return {};
    // Only the text is used here, so the colour passed in does not matter.
    return LastOrderInfos::getInstance().get(static_cast<size_t>(row), 0).text;
}

void DlgSubTradeFutureBase::ListLastOrderInfo::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const TextStyle& st = MainThemes::getInstance().text14;
    const ColorTextLine line = LastOrderInfos::getInstance().get(static_cast<size_t>(ctx.row), st.text.toUInt());
    const VXFontRes* old = dc.selectFont(st.font.getFont(getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96));
    RECT r = ctx.contentRect;
    size_t at = 0;
    constexpr UINT kFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // Each run colours the next piece of the text, and the left edge then moves by that piece's
    // measured width. With runs of 3 and 5 characters, the second piece starts at character 3 and
    // ends before character 8.
    for (const auto& [colour, length] : line.runs) {
        // A run reaching past the end of the text stops the drawing, as the DC would otherwise
        // read beyond the string.
        if (at + length > line.text.size()) break;
        dc.setTextColor(VXColor::fromUInt(colour));
        RECT piece = r;
        dc.drawTextW(line.text.c_str() + at, static_cast<int>(length), &piece, kFormat);
        r.left += dc.getTextExtent(line.text.c_str() + at, static_cast<int>(length)).cx;
        at += length;
    }
    dc.selectFont(old);
}

// ---- the form ----

DlgSubTradeFutureBase::DlgSubTradeFutureBase(DlgTradeBase* frame, VXButtonView* buy, VXButtonView* sell)
    : DlgSubTradeBase(frame),
      m_buy(buy),
      m_sell(sell),
      m_volume(this, 1, Configs::getInstance().getDefVolumeFor(nullptr)),
      m_overPrice(this, 0, 0),
      m_posVol(this, frame) {
    // The buy and sell buttons are only stored while this constructor runs: if they are members of
    // the derived form, they are not built yet. Either may be null, so the loops over them test
    // the pointer first.
    MainThemes& theme = MainThemes::getInstance();
    m_btnCondition.setButtonStyle(&theme.button2Small);
    for (VXButtonView* b : m_quick) b->setButtonStyle(&theme.button2Small);
    for (VXLabelView* l : {static_cast<VXLabelView*>(&m_lblAcc), static_cast<VXLabelView*>(&m_lblCode),
                           static_cast<VXLabelView*>(&m_lblPrice), static_cast<VXLabelView*>(&m_lblVolume),
                           static_cast<VXLabelView*>(&m_lblOver)})
        l->setLabelStyle(&theme.captionText);
    m_btnOption.setImage(VXBitmapMultiState::create(L"BtnOption3.png", 3));
    // Refusals name the field by its label.
    m_volume.edit().setFieldName(L"数量");
    m_overPrice.edit().setFieldName(L"超价");
    m_lastOrders.setStyle(&theme.appList);
}

DlgSubTradeFutureBase::~DlgSubTradeFutureBase() = default;

int32_t DlgSubTradeFutureBase::px(double units) const {
    // The fraction is dropped: 18 units at a scale of 1.25 are 22.5 and give 22 pixels. Without a
    // window the scale counts as 1.
    return static_cast<int32_t>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

const SelAccGroup& DlgSubTradeFutureBase::selection() { return frame()->getGroupSelAccGroup(); }

bool DlgSubTradeFutureBase::canSelectItem(const SelItemKey& item) const {
    const CodeInfoPtr info = item.code ? item.getCodeInfo() : nullptr;
    // Being a known instrument is not enough; its sources must include CIS_TRADE.
    return info && (info->sources & CIS_TRADE) != 0;
}

// True only when the combo's hedge type really changed. The position handlers then run
// onHedgeTypeChanged; setSelItemKey ignores the result because it refreshes the figures itself.
bool DlgSubTradeFutureBase::applyItemHedge(const SelItemKey& item) {
    char hedge = '1';
    if (item.code && item.code.getType() == CKT_ARB) {
        // A spread key: the combo's first entry.
        const char before = m_cmbHedge.getHedgeType();
        m_cmbHedge.selectRow(0);
        return m_cmbHedge.getHedgeType() != before;
    }
    hedge = static_cast<char>(item.getFirstHedge());
    if (hedge == m_cmbHedge.getHedgeType()) return false;
    m_cmbHedge.setHedgeType(hedge);
    return true;
}

void DlgSubTradeFutureBase::setSelItemKey(const SelItemKey& item) {
    // The answers of the previous instrument say nothing of this one.
    m_posVol.clearMaxVolumes();
    const CodeInfoPtr info = item.code ? item.getCodeInfo() : nullptr;
    if (!info) {
        m_cmbCode.clearCode();
    } else {
        const int32_t exchange = info->exchangeType;
        m_cmbHedge.setCode(item.code.getTradeCodeKey());
        // On a new exchange the old hedge type may not be in the list, so '1' takes its place
        // before the item's own hedge is applied. This needs the combo to have its new instrument
        // already, hence setCode first.
        if (exchange != m_exchange && !m_cmbHedge.dropList().isOffered(m_cmbHedge.getHedgeType()))
            m_cmbHedge.setHedgeType('1');
        m_exchange = exchange;
        applyItemHedge(item);
        // Has to come before the condition combo is filled: that combo is given the price type,
        // which this reset may change.
        resetOrderParams();
        m_cmbPrice.setCode(item.code.getTradeCodeKey());
        m_cmbCondition.setCode(item.code.getTradeCodeKey(), m_cmbPrice.getPriceType());
        // setCode is not used here because it would call onCodeChanged, which would push the item
        // back to the group.
        if (!CodeKey::isSameCode(m_cmbCode.getCodeKey(), item.code)) m_cmbCode.setCodeKey(item.code);
        // Only an instrument that keeps today's and yesterday's positions
        // apart lets the user choose.
        if (info->useHistory) {
            m_cmbClose.enable();
        } else {
            m_cmbClose.setType(static_cast<uint8_t>(ClosePriorityType::YesterdayFirst));
            m_cmbClose.disable();
        }
        m_cmbClose.repaint();
        updatePrice();
        const SelAccGroup& sel = selection();
        if (!sel || !sel.get()->isLogined()) {
            disableTrade();
        } else if (!frame()->isTradable()) {
            // A logged-in account gets the maximum volumes and the fee line even when the frame
            // does not count the item as tradable.
            queryMaxVolumes();
            updateFeeLine();
        }
        // A tradable item: turning trading on below asks and updates them;
        // asking here as well put every question to the broker twice.
    }
    if (frame()->isTradable()) enableTrade();
    else disableTrade();
    // The figures follow the item even while trading is off.
    refreshPositions();
}

void DlgSubTradeFutureBase::resetOrderParams() {
    m_cmbClose.setType(0);
    if (m_cmbPrice.getPriceType() != CmbPriceBase::kCounter) m_cmbPrice.selectRow(kCounterPriceRow);
    resetVolume();
    m_overPrice.setInt(0);
}

void DlgSubTradeFutureBase::resetPrice() {
    if (m_cmbPrice.getPriceType() != CmbPriceBase::kCounter) m_cmbPrice.selectRow(kCounterPriceRow);
    m_cmbPrice.edit().endInput();
    updatePrice();
}

void DlgSubTradeFutureBase::resetVolume() {
    const CodeInfoPtr info = frame()->getSelItemKey().code ? frame()->getSelItemKey().getCodeInfo() : nullptr;
    // Without an item or a known instrument, info is null and the setting answers as it did for
    // the constructor, which passes nullptr.
    m_volume.setInt(Configs::getInstance().getDefVolumeFor(info));
}

void DlgSubTradeFutureBase::setPriceType(uint8_t type) {
    // The list's rows stand in the order of kTypes, so the index found is the row to select. A
    // type that is not in the list is asserted and leaves the price kind unchanged.
    const auto& types = CmbPriceFuture::List::kTypes;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] == type) {
            m_cmbPrice.selectRow(static_cast<int32_t>(i));
            updatePrice();
            return;
        }
    VX_ASSERT_FAIL();
}

int32_t DlgSubTradeFutureBase::getLongPosVolume() {
    const SelItemKey& item = frame()->getSelItemKey();
    if (!item.code) return 0;
    // Counts positions under the hedge flag chosen in the form, whereas the double-click handler
    // uses the item's own position key.
    return selPosVolume(selection(), PosKey(item.code.getTradeCodeKey(), DirectionType::Buy,
                                            static_cast<HedgeType>(hedgeFlag())));
}

int32_t DlgSubTradeFutureBase::getShortPosVolume() {
    const SelItemKey& item = frame()->getSelItemKey();
    if (!item.code) return 0;
    return selPosVolume(selection(), PosKey(item.code.getTradeCodeKey(), DirectionType::Sell,
                                            static_cast<HedgeType>(hedgeFlag())));
}

void DlgSubTradeFutureBase::reenableOpenButtons() {
    // Brings the buttons back after disableTrade or a double-clicked position. Those already
    // enabled are passed over, so calling it repeatedly costs no repaint.
    for (VXButtonView* b : {m_buy, m_sell})
        if (b && b->isDisabled()) {
            b->enable();
            if (!b->isHidden()) b->repaint();
        }
}

void DlgSubTradeFutureBase::queryMaxVolumes() {
    const SelItemKey& item = frame()->getSelItemKey();
    const SelAccGroup& sel = selection();
    if (!DlgTradeBase::isValidItem(item) || !sel || !sel.get()->isLogined()) return;
    if (item.code.getType() == CKT_ARB) return;
    // One question for each direction, '0' buy and '1' sell, under the form's present hedge flag.
    // A change of hedge type therefore needs a new call.
    sel.get()->queryMaxOrderVolume(item.code, '0', hedgeFlag());
    sel.get()->queryMaxOrderVolume(item.code, '1', hedgeFlag());
}

// Joins whichever figures are known with two spaces between them; a part without a rate or a valid
// number is left out. Without a login, an item or a quote the whole line is empty.
std::wstring DlgSubTradeFutureBase::feeText() {
    const SelAccGroup& sel = selection();
    const SelItemKey& item = frame()->getSelItemKey();
    if (!sel || !sel.get()->isLogined() || !item.code) return {};
    const CodeInfoPtr info = item.getCodeInfo();
    if (!info) return {};
    const CodeKey trade = item.code.getTradeCodeKey();
    const QuoteDataPtr quote = TradeQuotes::find(trade);
    if (!quote) return {};
    const double p = quote->getNewPrice();
    std::wstring text;
    if (const MarginRatePtr rate = selMarginRate(sel, trade, hedgeFlag()))
        if (const std::optional<double> margin = rate->getMargin(p, 1, '1'); margin && isValidNumber(*margin))
            text = L"保证金：" + feeAmount(*margin);
    if ((info->commodityType & CT_OPTION) && isValidNumber(p) && info->volumeMultiple > 0) {
        if (!text.empty()) text += L"  ";
        // The premium of one contract: a price of 12.5 with a multiple of 10 shows 125.00.
        text += L"权利金：" + feeAmount(p * info->volumeMultiple);
    }
    if (Configs::getInstance().showCommission) {
        if (const CommissionRatePtr rate = selCommissionRate(sel, trade)) {
            const double open = rate->getCommission(p, 1, '0', info->volumeMultiple);
            const double today = rate->getCommission(p, 1, '3', info->volumeMultiple);
            // Without a valid opening commission neither commission is shown. The one for today's
            // positions is added only when it differs from it by at least 0.000001.
            if (isValidNumber(open)) {
                if (!text.empty()) text += L"  ";
                text += L"手续费：" + feeAmount(open);
                if (isValidNumber(today) && std::abs(today - open) >= 1e-6) text += L"（平今：" + feeAmount(today) + L")";
            }
        }
    }
    return text;
}

void DlgSubTradeFutureBase::updateFeeLine() {
    std::wstring text = feeText();
    // This runs on every quote update, so the label is touched only when the text has changed.
    if (text != m_fee.getText()) m_fee.setText(std::move(text));
}

int32_t DlgSubTradeFutureBase::readVolume() {
    // A valid volume is at least 1, so 0 can only mean a text that is no volume. The field is then
    // put back to its last valid value, and a second call would return that number instead of 0.
    if (const std::optional<int32_t> v = m_volume.edit().readValue()) return *v;
    m_volume.edit().restoreLastValid();
    return 0;
}

// Ticks left in the field from another price kind stay out of an order whose kind takes none. An
// unreadable text counts as 0 here and the field is not corrected, so checkVolumeText has to
// refuse it beforehand.
int32_t DlgSubTradeFutureBase::overPriceTicks() {
    const uint8_t type = priceType();
    if (type == 6 || type == 7 || type == 9) return 0;  // as checkVolumeText
    const std::optional<int32_t> v = m_overPrice.edit().readValue();
    return v ? *v : 0;
}

InsertOrderInfoEx DlgSubTradeFutureBase::buildOrder(const CodeKey& code, char direction, bool attachRulesForAccount) {
    InsertOrderInfoEx order(code ? code.getTradeCodeKey() : CodeKey(), selection());
    const SelAccGroup& sel = selection();
    // The checked rules are left out in one case only: the frame shows the other rule page, and
    // either the caller did not ask for them or the selection is not a single account.
    if (attachRulesForAccount && sel.getType() == SelAccGroupKeyView::kAccount)
        order.rules.setRules(frame()->getRulesChecked());
    else if (!frame()->isOtherRulePage())
        order.rules.setRules(frame()->getRulesChecked());
    order.rules.setCloseType(closePriority());
    order.direction = direction;
    order.priceType = static_cast<PriceType>(priceType());
    order.overPriceTicks = overPriceTicks();
    // An unreadable volume would enter the order as 0, so checkVolumeText must have passed before
    // this method is called.
    order.volume = readVolume();
    order.hedgeFlag = hedgeFlag();
    order.orderCondition = static_cast<OrderConditionType>(m_cmbCondition.getCondition());
    // The user picks one condition; the time and volume conditions are both derived from it, so
    // the three cannot disagree.
    order.timeCondition = getTimeType(order.orderCondition);
    order.volumeCondition = getVolumeType(order.orderCondition);
    return order;
}

void DlgSubTradeFutureBase::afterOrderSent() {
    Configs& cfg = Configs::getInstance();
    if (cfg.isResetPriceAfterOrder()) resetPrice();
    if (cfg.isResetVolumeAfterOrder()) resetVolume();
    // The two resets above depend on the settings, but close mode ends after every started order,
    // and the buttons that a double-clicked position disabled come back. The frame is told last,
    // when the form is in its new state.
    reenableOpenButtons();
    setCloseMode(false);
    frame()->onOrderSent();
}

bool DlgSubTradeFutureBase::checkPriceText() {
    // Only an empty field is refused here; whether the number can be sent is not judged.
    if (!m_cmbPrice.edit().getText().empty()) return true;
    showFormError(L"请输入正确的下单价格");
    m_cmbPrice.edit().setFocus();
    return false;
}

bool DlgSubTradeFutureBase::checkVolumeText() {
    const uint8_t type = priceType();
    // The price types that carry no over-price ticks do not read them.
    const bool overPrice = !(type == 6 || type == 7 || type == 9);
    for (SpinEdit* spin : {&m_volume, &m_overPrice}) {
        // An unreadable over-price must not block an order that will not use it. The kinds listed
        // here have to match those in overPriceTicks.
        if (spin == &m_overPrice && !overPrice) continue;
        IntEdit& edit = spin->edit();
        if (edit.readValue()) continue;
        std::wstring why = edit.refusal();
        // A text the edit itself takes that the order's reader does not.
        if (why.empty()) why = edit.fieldName() + L"：请输入正确的数值";
        showFormError(why.c_str());
        edit.setFocus();
        return false;
    }
    return true;
}

bool DlgSubTradeFutureBase::checkCodeField() {
    // Orders are built from the frame's item, not from the text in this field. If the field shows
    // something else, the order would go to an instrument the user does not see, so it is stopped.
    if (m_cmbCode.showsCode(frame()->getSelItemKey().code)) return true;
    // Told once: the field shows its chosen code again from now on.
    m_cmbCode.forgetLeftText();
    showFormError(L"请输入合约");
    return false;
}

bool DlgSubTradeFutureBase::checkTradable() {
    if (!checkCodeField()) return false;
    if (frame()->isTradable()) return true;
    const std::shared_ptr<SelAccGroupBase>& target = selection().get();
    showFormError(target && target->isLogined() ? L"请选择可交易合约" : TradeBase::kNotLogined);
    // An order was tried although trading is off, so the buttons may lag behind the frame; this
    // brings them into line.
    updateTradeEnabled();
    return false;
}

void DlgSubTradeFutureBase::showFormError(const wchar_t* text) { showError(getWnd(), text); }

bool DlgSubTradeFutureBase::startOrder(InsertOrderInfoEx& order, uint32_t logType) {
    return TradeOrders::startOrder(order, logType) != nullptr;
}

bool DlgSubTradeFutureBase::submitOrder(InsertOrderInfoEx& order, const wchar_t* title, uint32_t logType,
                                        bool confirm) {
    // A declined confirmation gives the same false as a refused start, so the caller cannot tell
    // the two apart.
    if (!confirmInsertOrder(title, this, order, confirm)) return false;
    // A refused start is no order: the form stays as it was.
    if (!startOrder(order, logType)) return false;
    afterOrderSent();
    return true;
}

uint32_t DlgSubTradeFutureBase::orderLogType(const InsertOrderInfoEx& order, uint32_t logType) {
    constexpr uint32_t kGridRule = 101;  // the grid strategy rule
    // The grid rule takes precedence over the caller's log type. Index 0 is a hit as well, hence
    // the test for >= 0.
    return order.rules.getRuleIndex(kGridRule) >= 0 ? kLogGridStrategy : logType;
}

void DlgSubTradeFutureBase::disableTrade() {
    m_btnCondition.disable();
    // Calling this while the frame is tradable is a caller's mistake; it is asserted, and trading
    // is turned off all the same.
    if (frame()->isTradable()) VX_ASSERT_FAIL();
    for (VXButtonView* b : {m_buy, m_sell})
        if (b && !b->isDisabled()) {
            b->disable();
            b->repaint();
        }
    if (m_cmbPrice.getPriceType() != CmbPriceBase::kCounter) m_cmbPrice.selectRow(kCounterPriceRow);
    m_cmbPrice.edit().endInput();
    // Emptied rather than set to 0: enableTrade takes the empty text as the sign to put 0 back,
    // and leaves a number it finds there alone.
    m_overPrice.edit().setText(L"");
    m_volume.disable();
    repaint();
}

void DlgSubTradeFutureBase::enableTrade() {
    if (!frame()->isTradable()) VX_ASSERT_FAIL();
    reenableOpenButtons();
    // A condition order belongs to one account, so the button stays off while a group is selected.
    if (selection().getType() == SelAccGroupKeyView::kAccount) m_btnCondition.enable();
    else m_btnCondition.disable();
    if (m_overPrice.edit().getText().empty()) m_overPrice.setInt(0);
    queryMaxVolumes();
    updateFeeLine();
    refreshPositions();
    m_volume.enable();
    repaint();
}

void DlgSubTradeFutureBase::updateTradeEnabled() {
    const SelAccGroup& sel = selection();
    // Type and ID are both compared, and the combo is set only on a difference, so an unchanged
    // selection does not disturb it.
    if (sel && (m_cmbAcc.getSelAccGroupKey().getType() != sel.getType() ||
                m_cmbAcc.getSelAccGroupKey().getID() != sel.getID()))
        m_cmbAcc.setSelAccGroupKey(sel);
    DlgSubTradeBase::updateTradeEnabled();
    m_posVol.clearMaxVolumes();
    refreshPositions();
    if (selection().getType() == SelAccGroupKeyView::kAccount && frame()->isTradable()) m_btnCondition.enable();
    else m_btnCondition.disable();
}

void DlgSubTradeFutureBase::refreshPositions() { m_posVol.refreshPositions(); }

void DlgSubTradeFutureBase::onHedgeTypeChanged(char hedge) {
    // The group's item takes the new hedge type even while trading is off; only the figures wait
    // for a tradable item.
    frame()->setGroupSelItemHedgeType(static_cast<HedgeType>(hedge));
    if (frame()->isTradable()) {
        refreshPositions();
        queryMaxVolumes();
    }
}

void DlgSubTradeFutureBase::onHedgeTypeChanged(ComboHedgeTypes* combo) { onHedgeTypeChanged(combo->getHedgeType()); }

void DlgSubTradeFutureBase::onUserWndMsg(uint32_t id, const void* payload) {
    const SelAccGroup& sel = selection();
    const SelItemKey& item = frame()->getSelItemKey();
    switch (id) {
    case kMsgMarginRate:
    case kMsgCommissionRate: updateFeeLine(); break;
    case kMsgSelAccChanged:
        if (!sel) VX_ASSERT_FAIL();
        else if (m_cmbAcc.getSelAccGroupKey().getType() != sel.getType() ||
                 m_cmbAcc.getSelAccGroupKey().getID() != sel.getID())
            m_cmbAcc.setSelAccGroupKey(sel);
        break;
    case kMsgPositionClick:
        if (!sel) {
            VX_ASSERT_FAIL();
        } else if (sel.get()->isLogined()) {
            // A single click means a fresh start: both opening buttons work again and the volume
            // returns to its default. Without a login the form is left as it is.
            reenableOpenButtons();
            resetVolume();
            // Run only on a real change, because it writes to the group's item and asks for the
            // maximum volumes again.
            if (applyItemHedge(item)) onHedgeTypeChanged(hedgeFlag());
        }
        break;
    case kMsgPositionDbClick:
        if (!isCodeLocked() || CodeKey::isSameCode(frame()->getGroupSelItemKey().code, item.code)) {
            // A double click prepares to close the position: the opening buttons go off and the
            // volume below becomes the whole position, so holding 7 puts 7 in the field. A volume
            // of 0 is not entered, as the field's minimum is 1.
            for (VXButtonView* b : {m_buy, m_sell})
                if (b && !b->isDisabled()) {
                    b->disable();
                    b->repaint();
                }
            if (applyItemHedge(item)) onHedgeTypeChanged(hedgeFlag());
            if (sel && sel.get()->isLogined() && item.code) {
                const int32_t volume = selPosVolume(sel, item.getPosKey());
                if (volume > 0) m_volume.setInt(volume);
            }
        }
        break;
    case kMsgOrdersChanged:
        queryMaxVolumes();
        repaint();
        break;
    case kMsgPositionsQueried:
        refreshPositions();
        // Close mode ends by itself once the position it was meant for is down to 0, and the
        // opening buttons return.
        if (isCloseMode() && item.code && selPosVolume(sel, item.getPosKey()) == 0) {
            reenableOpenButtons();
            setCloseMode(false);
        }
        break;
    case kMsgRecount:
        // This is a full selection of the same item, so the price kind, volume and over-price go
        // back to their defaults too.
        if (DlgTradeBase::isValidItem(item)) setSelItemKey(item);
        break;
    case kMsgQuotesUpdated:
        // A typed price belongs to the user and must not be overwritten by a quote.
        if (priceType() != CmbPriceBase::kLimit) updatePrice();
        updateFeeLine();
        break;
    default: break;
    }
    m_posVol.onUserWndMsg(id, payload);
    // The same test as in the base class's handler, which this override does not call. Without it
    // the trading state would not follow a login or logout.
    if (id == kMsgSelAccChanged || id == kMsgAccLoggedIn || id == kMsgAccLoggedOut) updateTradeEnabled();
}

void DlgSubTradeFutureBase::onLayoutModeChanged(bool narrow) {
    if (narrow) m_lastOrders.hide();
    else m_lastOrders.show();
    // Hiding the list frees its height, so the fee line below it has to be placed again.
    layout();
}

void DlgSubTradeFutureBase::onQuotePriceClicked(uint8_t, double price) {
    m_cmbPrice.setTypedPrice(price);
    updatePrice();
}

void DlgSubTradeFutureBase::onWndCreated() {
    DlgSubTradeBase::onWndCreated();
    updateTradeEnabled();
}

void DlgSubTradeFutureBase::onVisibleChanged(bool shown) {
    DlgSubTradeBase::onVisibleChanged(shown);
    // The figures may date from before the form was hidden, so they are asked for again; without a
    // selection there is no account to ask.
    if (shown && selection()) {
        queryMaxVolumes();
        updateFeeLine();
    }
}

void DlgSubTradeFutureBase::cancelSelItemOrderAll(int32_t logType) {
    const SelAccGroup& sel = selection();
    if (!sel) {
        VX_ASSERT_FAIL();
        return;
    }
    const SelItemKey& item = frame()->getSelItemKey();
    if (!DlgTradeBase::isValidItem(item)) {
        showInfo(getWnd(), L"请选择合约");
        return;
    }
    const CodeKey trade = item.code.getTradeCodeKey();
    const TradeCodeKey* tk = trade ? trade.asTradeCodeKey() : nullptr;
    // A valid item may still have no trade code key, and orders are cancelled by that key, so this
    // case gets its own message.
    if (!tk) {
        showInfo(getWnd(), L"请选择可交易合约");
        return;
    }
    if (Configs::getInstance().isConfirmCancel()) {
        const std::wstring question = fmt::format(L"请确认是否撤销合约{}的全部委托？", tk->getTradeCodeW());
        // Declining ends the call without a further message; with the setting off, the orders are
        // cancelled without a question.
        if (!showOrderConfirmLinesEx(L"下单确认：撤全部", this, question.c_str())) return;
    }
    if (!selCancelCodeOrders(sel, trade, logType)) showInfo(getWnd(), L"当前合约无可撤委托");
}

void DlgSubTradeFutureBase::onButtonClicked(VXButtonView* button) {
    // Buttons are recognised by address, and m_quickValue[i] is the volume of m_quick[i], so both
    // arrays must keep the same order.
    for (size_t i = 0; i < 5; ++i)
        if (button == m_quick[i]) {
            m_volume.setInt(m_quickValue[i]);
            return;
        }
    if (button == &m_btnOption) {
        DlgTradeHooks::openTradeSettings(this);
        return;
    }
    if (button == &m_btnCondition) {
        const SelItemKey& item = frame()->getSelItemKey();
        if (!DlgTradeBase::isValidItem(item)) {
            showInfo(getWnd(), L"请选择合约");
            return;
        }
        // Read without correcting the field: an unreadable volume is handed on as 0, and so is the
        // price unless a typed one is selected.
        const std::optional<int32_t> volume = m_volume.edit().readValue();
        const double price = priceType() == CmbPriceBase::kLimit ? m_cmbPrice.getTypedPrice() : 0;
        DlgTradeHooks::openConditionOrder(this, selection(), item.code, hedgeFlag(), volume.value_or(0), price,
                                          priceType());
    }
}

void DlgSubTradeFutureBase::onCodeChanged(VXUIBase*, const CodeKey* key) {
    if (!key || !*key) return;
    // With the lock ticked the frame ignores the group's item changes, so it has to be given the
    // new item directly. The group is told in both cases.
    if (isCodeLocked()) {
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = *key;
        frame()->setSelItemKey(item);
    }
    frame()->setGroupSelItem(*key);
}

void DlgSubTradeFutureBase::onAccGroupChanged(ComboAccAndGroups*, const SelAccGroupKey* key) {
    if (!key) return;
    // The choice is not stored in the form; selection() reads it back from the group.
    frame()->setGroupSelAccGroup(AccountMgr::getInstance().getSelAccGroup(*key));
}

void DlgSubTradeFutureBase::onCmbPriceTypeChanged(CmbPriceBase*, uint8_t type) {
    const SelItemKey& item = frame()->getSelItemKey();
    // The condition combo is set by instrument and price type together, so a new price type means
    // setting it again.
    if (item.code) m_cmbCondition.setCode(item.code.getTradeCodeKey(), type);
    updatePrice();
}

SIZE DlgSubTradeFutureBase::getSize(int32_t, int32_t) {
    return SIZE{px(kWidth), static_cast<int32_t>(getPartHeight())};
}

void DlgSubTradeFutureBase::onPaint(VXDC& dc, const RECT&) {
    const PanelStyle& st = MainThemes::getInstance().tradePanel;
    if (!st.background.isNone()) dc.clear(st.background);
}

void DlgSubTradeFutureBase::onSize() {
    const RECT r = getRect();
    const int32_t L = r.left, T = r.top;
    const auto place = [](VXUIBase& v, const RECT& rect) {
        // A control whose rectangle is unchanged is left alone, which saves it a needless layout.
        if (!(v.getRect() == rect)) v.setRect(rect);
    };
    // Rows count from 1: the first starts 8 units below the top and each further one kRowPitch
    // lower. The x values in box are unscaled units from the form's left edge.
    const auto row = [&](int n) { return T + px(8 + (n - 1) * kRowPitch); };
    const auto box = [&](double x0, double x1, int n) { return RECT{L + px(x0), row(n), L + px(x1), row(n) + px(kRowHeight)}; };
    place(m_btnCondition, box(44, 134, 1));
    place(m_cmbHedge, box(142, 232, 1));
    const int32_t opt = px(18);
    place(m_btnOption, RECT{L + px(408) - opt, row(1) + (px(kRowHeight) - opt) / 2, L + px(408),
                            row(1) + (px(kRowHeight) - opt) / 2 + opt});
    VXUIBase* captions[4] = {&m_lblAcc, &m_lblCode, &m_lblVolume, &m_lblPrice};
    VXUIBase* controls[4] = {&m_cmbAcc, &m_cmbCode, &m_volume, &m_cmbPrice};
    // Caption i and control i share a row, from row 2 for the account to row 5 for the price.
    for (int i = 0; i < 4; ++i) {
        place(*captions[i], box(8, 40, i + 2));
        place(*controls[i], box(44, 232, i + 2));
    }
    place(m_cmbCondition, box(240, 408, 2));
    place(m_cmbClose, box(240, 408, 3));
    // Five buttons of 24 units with gaps of 8: the third runs from 304 to 328.
    for (int i = 0; i < 5; ++i) place(*m_quick[i], box(240 + i * 32, 264 + i * 32, 4));
    place(m_lblOver, box(240, 272, 5));
    place(m_overPrice, box(276, 408, 5));
    int32_t y = row(5) + px(kRowHeight) + px(8);
    // The std::max keeps the right edge from falling left of the left one when the form is very
    // narrow.
    place(m_posVol, RECT{L + px(8), y, std::max(L + px(8), r.right - px(8)), y + px(18)});
    y += px(18) + px(8);
    // layoutPart places its own block and returns where it ends; what follows is stacked from that
    // y.
    y = layoutPart(L + px(8), L + px(408), y);
    // A hidden list takes no height, so the fee line moves up into its place.
    if (!m_lastOrders.isHidden()) {
        const int32_t h = m_lastOrders.getSize(0, 0).cy;
        place(m_lastOrders, RECT{L + px(8), y + px(8), std::max(L + px(8), r.right - px(8)), y + px(8) + h});
        y += px(8) + h;
    }
    place(m_fee, RECT{L + px(34), y + px(8), std::max(L + px(34), r.right - px(8)), y + px(8) + px(18)});
}
