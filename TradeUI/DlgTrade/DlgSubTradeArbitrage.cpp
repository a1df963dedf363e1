/*
 * Runs the order form for spreads. A selection enters through setSelItemKey, which fills the
 * fields and the leg list; quote messages then refresh the prices on the four order buttons, and a
 * click on one takes startOrder through the leg check, the position check, the price and the
 * confirmation to TradeOrders. Directions and offset flags are characters: '0' is buy or open, '1'
 * is sell or close. Button states, prices and orders look the spread up anew from the frame's
 * selected item. The price on a button is also the price that is sent, so showPrices affects
 * orders as well as the screen.
 */
#include "TradeUI/DlgTrade/DlgSubTradeArbitrage.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/ArbDPosInfo.h"
#include "Trade/VXTrade/Position/ArbPosInfo.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/LocalPositions.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"

namespace {

// Marks a missing price. Zero cannot do that here, since a spread is a difference of prices and
// may well be zero or negative.
constexpr double kNoPrice = std::numeric_limits<double>::max();

// Gives null for an empty key, a code that is no spread and a spread marked deleted, so callers
// need a single test for all three.
std::shared_ptr<ArbCodeInfo> arbOf(const CodeKey& key) {
    if (!key) return nullptr;
    std::shared_ptr<ArbCodeInfo> arb = CodeInfos::getInstance().getArbCodeInfoByKey(key.getTradeCodeKey());
    return arb && !arb->isDeleted() ? arb : nullptr;
}

// A side of the spread's book without a price: near zero and no volume.
double sidePrice(double price, int32_t volume) {
    // A price of 0 with volume 12 is a real quote and is kept; 0 with volume 0 becomes kNoPrice. A
    // price of -5 passes whatever its volume.
    if (!std::isfinite(price) || (std::fabs(price) < 1e-6 && volume == 0)) return kNoPrice;
    return price;
}

// Does nothing when the state already fits, so the frequent calls from enableTrade don't repaint
// unchanged buttons.
void setEnabled(VXButtonView& b, bool on) {
    if (on == !b.isDisabled()) return;
    if (on) b.enable();
    else b.disable();
    b.repaint();
}

}  // namespace

// The result depends on the side of the order. With bid 10 and ask 12, both with volume, kind 2
// gives a buyer 12 and a seller 10, and kind 4 the reverse. Kind 9 gives a buyer the upper limit
// and a seller the lower one. Kind 1 returns 0 before the quote is looked at; the other accepted
// kinds give kNoPrice without a quote.
double spreadPriceOf(uint8_t kind, char direction, const QuoteData* quote) {
    if (kind == 1) return 0;
    if (kind != 2 && kind != 4 && kind != 5 && kind != 9) {
        VX_ASSERT_FAIL();  // CmbPriceBaseT<2,5,4,9>::getPrice
        return kNoPrice;
    }
    if (!quote) return kNoPrice;
    const bool buy = direction == '0';
    const AskBidLevel& l = quote->askBid[0];
    switch (kind) {
    case 2: return buy ? sidePrice(l.askPrice, l.askVolume) : sidePrice(l.bidPrice, l.bidVolume);
    case 4: return buy ? sidePrice(l.bidPrice, l.bidVolume) : sidePrice(l.askPrice, l.askVolume);
    // The last price and the limits come without a volume, so 0 is passed and a value near zero
    // counts as no price.
    case 5: return sidePrice(quote->getNewPrice(), 0);
    default: return sidePrice(buy ? quote->upperLimitPrice : quote->lowerLimitPrice, 0);
    }
}

// Moves the price to the side that fills more readily: 3 ticks of 0.5 turn 100 into 101.5 for a
// buy and 98.5 for a sell. With another direction the price stays unchanged and the result is
// false.
bool adjustOverPrice(double& price, int32_t n, double tick, char direction) {
    if (direction == '0') price += n * tick;
    else if (direction == '1') price -= n * tick;
    else {
        VX_ASSERT_FAIL();
        return false;
    }
    return true;
}

// Index 0 gives 'A' and 25 gives 'Z'; beyond that the result is the null character.
char toLegSymA(size_t index) {
    if (index > 25) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return static_cast<char>('A' + index);
}

// ---- leg priority ----

LegPriorityBtns::LegPriorityBtns(VXUIBase* parent) : VXUIBase(parent) { m_group.select(&m_all); }

LegPriorityBtns::~LegPriorityBtns() { m_group.clear(); }

// The position in m_buttons is itself the priority value stored in the order, so reordering that
// array changes what is sent.
uint8_t LegPriorityBtns::getPriority() const {
    for (int32_t n = 0; n < kCount; ++n)
        if (m_group.selected() == m_buttons[n]) return static_cast<uint8_t>(n);
    VX_ASSERT_FAIL();  // LegPriorityBtns::getPriority
    return 0;
}

void LegPriorityBtns::setPriority(uint8_t priority) {
    if (priority >= kCount) {
        VX_ASSERT_FAIL();
        return;
    }
    m_group.select(m_buttons[priority]);
}

// Only the buttons for legs 3 and 4 are switched: a spread of two legs hides both, one of three
// hides the last. The selection is corrected afterwards, and onSize runs last because hidden
// buttons take no room.
void LegPriorityBtns::showLegs(uint32_t legCount) {
    for (uint32_t leg = 3; leg <= 4; ++leg) {
        VXButtonView& b = *m_buttons[leg];
        const bool shown = legCount >= leg;
        if (shown == !b.isHidden()) continue;
        if (shown) b.show();
        else b.hide();
    }
    // A checked leg the spread lacks would reach the engine as the leg to start with.
    for (int32_t n = 1; n < kCount; ++n)
        if (m_group.selected() == m_buttons[n] && static_cast<uint32_t>(n) > legCount) m_group.select(&m_all);
    onSize();
    repaint();
}

void LegPriorityBtns::onSize() {
    const RECT r = getRect();
    const int32_t gap = static_cast<int32_t>(4 * (getWnd() ? getWnd()->getScaleX() : 1.0f));
    int32_t x = r.left;
    for (VXButtonView* b : m_buttons) {
        if (b->isHidden()) continue;
        const SIZE s = b->getSize(0, r.bottom - r.top);
        // The buttons are packed from the left at their own widths; a hidden one is skipped, so
        // those after it move up.
        const RECT place{x, r.top, x + s.cx, r.bottom};
        if (!(b->getRect() == place)) b->setRect(place);
        x = place.right + gap;
    }
}

// ---- the spread combo ----

bool DlgSubTradeArbitrage::CmbArbCodes::acceptCode(const CodeKey& key) { return arbOf(key) != nullptr; }

void DlgSubTradeArbitrage::CmbArbCodes::updateText() {
    const std::shared_ptr<ArbCodeInfo> arb = arbOf(m_key);
    edit().setText(arb ? arb->getName() : std::wstring());
}

// ---- the form ----

DlgSubTradeArbitrage::DlgSubTradeArbitrage(DlgTradeBase* frame) : DlgSubTradeBase(frame) {
    MainThemes& theme = MainThemes::getInstance();
    for (VXLabelView* l : {static_cast<VXLabelView*>(&m_lblArb), static_cast<VXLabelView*>(&m_lblPrice),
                           static_cast<VXLabelView*>(&m_lblRange), static_cast<VXLabelView*>(&m_lblOrderPrice),
                           static_cast<VXLabelView*>(&m_lblOrderKind), static_cast<VXLabelView*>(&m_lblVolume)})
        l->setLabelStyle(&theme.captionText);
    for (VXButtonView* b : m_quick) b->setButtonStyle(&theme.button2Small);
    m_btnBuyOpen.setButtonStyle(&theme.buyButton.button);
    m_btnBuyClose.setButtonStyle(&theme.buyButton.button);
    m_btnSellOpen.setButtonStyle(&theme.sellButton.button);
    m_btnSellClose.setButtonStyle(&theme.sellButton.button);
    // Both fields hold whole numbers a 32-bit order field can carry.
    for (IntSpin* spin : {&m_volume, &m_range}) {
        spin->edit().setStep(1);
        spin->edit().setDecimals(0);
    }
    m_volume.edit().setRange(1, INT32_MAX);
    setVolume(1);
    m_range.edit().setRange(0, INT32_MAX);
    m_range.edit().setText(L"");
    // The order buttons stay off until a selection lets enableTrade switch them on.
    disableTrade();
}

DlgSubTradeArbitrage::~DlgSubTradeArbitrage() = default;

// The scaled value is truncated, and a form not yet in a window is measured at scale 1.
int32_t DlgSubTradeArbitrage::px(double units) const {
    return static_cast<int32_t>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

void DlgSubTradeArbitrage::message(const wchar_t* text) { showError(getWnd(), text); }

bool DlgSubTradeArbitrage::canSelectItem(const SelItemKey& item) const { return arbOf(item.code) != nullptr; }

// The order of steps matters. The leg list is filled before enableTrade, which asks it for the
// hedge types and accounts. enableTrade and getPrice read the frame's selected item, not this
// parameter, so the frame must already hold the same item when this is called.
void DlgSubTradeArbitrage::setSelItemKey(const SelItemKey& item) {
    setVolume(1);
    const CodeKey code = item.code ? item.code.getTradeCodeKey() : CodeKey();
    m_cmbPrice.setCode(code);
    // The combo is changed only for another code that is a spread; otherwise it keeps the one it
    // shows.
    if (code && !CodeKey::isSameCode(m_cmbArb.getCodeKey(), code) && m_cmbArb.acceptCode(code)) {
        m_cmbArb.setCodeKey(code);
        m_cmbArb.repaint();
    }
    const std::shared_ptr<ArbCodeInfo> arb = arbOf(code);
    if (arb) {
        m_cmbPrice.edit().setDecimals(arb->priceDecimals);
        // Without a valid positive tick the price field keeps its earlier step.
        if (isValidValue(arb->priceTick) && arb->priceTick > 0) m_cmbPrice.edit().setStep(arb->priceTick);
    }
    m_legs.fill(item);
    enableTrade();
    resetPrice();
    if (arb) {
        // showLegs also drops a leg priority left over from a spread with more legs.
        m_priority.showLegs(arb->getLegCount());
        if (arb->getQuoteData()) showPrices(getPrice('0'), getPrice('1'));
        else showPrices(kNoPrice, kNoPrice);
    }
    updateTradeEnabled();
}

void DlgSubTradeArbitrage::disableTrade() {
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_btnBuyOpen), static_cast<VXButtonView*>(&m_btnSellOpen),
                            static_cast<VXButtonView*>(&m_btnSellClose), static_cast<VXButtonView*>(&m_btnBuyClose)})
        setEnabled(*b, false);
}

std::shared_ptr<const ArbPosInfo> DlgSubTradeArbitrage::selectedArbPosition() const {
    const SelItemKey& item = frame()->getSelItemKey();
    ArbDetailPositions& details = ArbPositions::getInstance().details();
    if (item.kind == SelItemKey::KindArbPos) {
        // The lookup takes no lock of its own, so the shared lock must be held around it. The
        // returned shared pointer keeps the position alive after the lock is released.
        std::shared_lock lock(details.lock());
        return details.getPosInfoUnsafe(item.arbPosKeyView());
    }
    return nullptr;
}

// The open buttons depend on the close mode alone. A close button needs an available position on
// the opposite side, counted over the hedge types and accounts in the leg list: selling to close
// needs a bought spread, buying to close a sold one.
void DlgSubTradeArbitrage::enableTrade() {
    const SelItemKey& item = frame()->getSelItemKey();
    const std::shared_ptr<ArbCodeInfo> arb = arbOf(item.code);
    if (!arb || !frame()->isTradable()) {
        disableTrade();
        return;
    }
    setEnabled(m_btnBuyOpen, !isCloseMode());
    setEnabled(m_btnSellOpen, !isCloseMode());
    const HedgeTypes hedges = m_legs.hedgeTypes();
    const AccKeys accounts = m_legs.accounts();
    const CodeKey code = item.code.getTradeCodeKey();
    const ArbDetailPositions& details = ArbPositions::getInstance().details();
    setEnabled(m_btnSellClose, details.getAvailable(code, DirectionType::Buy, hedges, accounts) != 0);
    setEnabled(m_btnBuyClose, details.getAvailable(code, DirectionType::Sell, hedges, accounts) != 0);
    if (isCloseMode() && (item.kind == SelItemKey::KindArbPos || item.kind == SelItemKey::KindArbDPos)) {
        // With a position selected in close mode, only the button that closes that position may
        // stay on, even if the opposite side is held as well. A bought position ('0') therefore
        // turns buy-to-close off.
        if (static_cast<char>(item.direction) == '0') setEnabled(m_btnBuyClose, false);
        else if (static_cast<char>(item.direction) == '1') setEnabled(m_btnSellClose, false);
    }
}

// A typed price is the same for both directions; the other types are worked out from the current
// quote, and without one spreadPriceOf decides what comes back.
double DlgSubTradeArbitrage::getPrice(char direction) {
    if (m_cmbPrice.getPriceType() == CmbPriceBase::kLimit) return m_cmbPrice.getTypedPrice();
    const std::shared_ptr<ArbCodeInfo> arb = arbOf(frame()->getSelItemKey().code);
    const QuoteDataPtr quote = arb ? VXQuotation::getInstance().getQuoteData(arb->getCodeKey()) : nullptr;
    return spreadPriceOf(m_cmbPrice.getPriceType(), direction, quote.get());
}

// Open and close buttons of the same direction show the same price.
void DlgSubTradeArbitrage::showPrices(double buy, double sell) {
    const std::shared_ptr<ArbCodeInfo> arb = arbOf(frame()->getSelItemKey().code);
    const uint8_t decimals = arb ? arb->priceDecimals : 2;
    m_btnBuyOpen.setValue(buy, decimals);
    m_btnBuyClose.setValue(buy, decimals);
    m_btnSellOpen.setValue(sell, decimals);
    m_btnSellClose.setValue(sell, decimals);
}

void DlgSubTradeArbitrage::updatePrices() {
    // A quote update must not overwrite the limit price the trader typed, which showTypedPrice has
    // put on the buttons.
    if (m_cmbPrice.getPriceType() == CmbPriceBase::kLimit) return;
    if (arbOf(frame()->getSelItemKey().code)) {
        showPrices(getPrice('0'), getPrice('1'));
    } else {
        for (ButtonTextNumericLR* b : {&static_cast<ButtonTextNumericLR&>(m_btnBuyOpen),
                                       &static_cast<ButtonTextNumericLR&>(m_btnSellOpen),
                                       &static_cast<ButtonTextNumericLR&>(m_btnSellClose),
                                       &static_cast<ButtonTextNumericLR&>(m_btnBuyClose)})
            b->clear();
    }
}

// Any offset flag other than '0' counts as a close, the same test checkLegs and startOrder use.
ButtonTextNumericLR& DlgSubTradeArbitrage::priceButton(char direction, char offsetFlag) {
    if (offsetFlag == '0') return direction == '0' ? static_cast<ButtonTextNumericLR&>(m_btnBuyOpen) : m_btnSellOpen;
    return direction == '0' ? static_cast<ButtonTextNumericLR&>(m_btnBuyClose) : m_btnSellClose;
}

void DlgSubTradeArbitrage::showTypedPrice() {
    const double typed = m_cmbPrice.getTypedPrice();
    showPrices(typed, typed);
}

// The range is cleared along with the price type, so an offset meant for one order is not carried
// over to the next.
void DlgSubTradeArbitrage::resetPrice() {
    if (m_cmbPrice.getPriceType() != CmbPriceBase::kCounter) m_cmbPrice.selectRow(0);
    m_cmbPrice.edit().endInput();
    clearRange();
    updatePrices();
}

void DlgSubTradeArbitrage::setVolume(int32_t volume) {
    // The last valid number is set together with the text, since it is what the field falls back
    // to when its text cannot be read.
    m_volume.edit().setLastValid(volume);
    m_volume.edit().setValueText(volume);
}

void DlgSubTradeArbitrage::clearRange() {
    m_range.edit().setText(L"");
    // Without this, an unreadable text typed later would make readRangeTicks bring back the range
    // from before the reset.
    m_range.edit().setLastValid(0);
}

int32_t DlgSubTradeArbitrage::readVolume() {
    if (const std::optional<int32_t> v = m_volume.edit().readValue()) return *v;
    m_volume.edit().restoreLastValid();
    return 0;
}

int32_t DlgSubTradeArbitrage::readRangeTicks() {
    // An empty field means no range. An unreadable one is set back to its last valid number, and
    // that number is used.
    if (m_range.edit().getText().empty()) return 0;
    if (const std::optional<int32_t> v = m_range.edit().readValue()) return *v;
    m_range.edit().restoreLastValid();
    return m_range.edit().lastValid();
}

// Checks the legs in order and stops at the first that fails, after showing a message with its
// letter. It also fills order.legs on the way, so after a refusal the order may be partly filled
// and must not be sent.
bool DlgSubTradeArbitrage::checkLegs(ArbInsertOrderInfoEx& order, const ArbCodeInfo& arb, char offsetFlag,
                                     int32_t volume) {
    const bool close = offsetFlag != '0';
    const std::vector<DlgLegInfos::Row>& rows = m_legs.rows();
    // Compares the object, not the code: rows filled for another catalogue object of the same
    // spread are refused too, as their accounts and flags were chosen for that one.
    const bool rowsOfThisSpread = m_legs.arb().get() == &arb;
    for (uint32_t n = 0; n < arb.getLegCount(); ++n) {
        const wchar_t letter = static_cast<wchar_t>(toLegSymA(n));
        // Shows the message and returns false, so a check can report and leave in one statement.
        // For the second leg the placeholder becomes B.
        const auto refuse = [&](const wchar_t* pattern) {
            message(fmt::format(fmt::runtime(pattern), letter).c_str());
            return false;
        };
        if (!rowsOfThisSpread || n >= rows.size()) {
            VX_ASSERT_FAIL();  // DlgSubTradeArbitrage::startOrder
            return refuse(L"{}腿：账号不存在");
        }
        const DlgLegInfos::Row& row = rows[n];
        const AccountRef acc = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(row.account.getAccountID()));
        if (!acc) {
            VX_ASSERT_FAIL();  // DlgSubTradeArbitrage::startOrder
            return refuse(L"{}腿：账号不存在");
        }
        if (acc->isDisabled()) return refuse(L"{}腿：账号已禁用");
        if (!acc->isLogined()) return refuse(L"{}腿：账号未登录");
        if (n < order.legs.size()) {
            order.legs[n] = {AccKey(acc->getID()), row.hedgeFlag, static_cast<OrderConditionType>(row.condition)};
        } else {
            VX_ASSERT_FAIL();  // ArbInsertOrderInfoEx::setLegOrderInfo
        }
        // A leg instrument gone from the catalogue since the spread was chosen
        // stops an open as well as a close: the engine could not send that leg.
        const CodeKey leg = arb.getLegKey(n);
        // An empty leg key gives a null pointer here and is refused on the next line, so tk can be
        // used in the message further down.
        const TradeCodeKey* tk = leg ? leg.asTradeCodeKey() : nullptr;
        if (!tk || !leg.getCodeInfo()) return refuse(L"{}腿：合约代码不存在");
        // A leg's lots are ratio × volume, counted in 64 bits: beyond what one
        // order carries, the spread cannot be opened whole. (A close that
        // large finds no position holding it, below.)
        if (!close) {
            // A ratio of 3 and a volume of 1,000,000,000 make 3,000,000,000 lots, more than the
            // 2,147,483,647 a 32-bit field holds.
            if (static_cast<int64_t>(arb.getLegScale(n)) * volume > INT32_MAX)
                return refuse(L"{}腿：下单数量超出范围");
            continue;
        }
        // Closing a long spread sells it: each leg closes the side it was
        // opened on; closing a short one buys it back, every leg reversed.
        const char legDir = arb.getLegDirType(n);
        // For a leg with direction '0', a sell order closes the long spread and looks for a
        // position on side '0'; a buy order closes the short spread and looks on side '1'.
        const char side = order.direction == '1' ? legDir : (legDir == '1' ? '0' : '1');
        const LocalPosInfoPtr pos = acc->getPosInfo(
            PosKey(leg, static_cast<DirectionType>(side), static_cast<HedgeType>(row.hedgeFlag)));
        const int64_t available = pos ? pos->getAvailable() : 0;
        // Ratio × volume can pass 32 bits: compared in 64.
        const int64_t needed = static_cast<int64_t>(arb.getLegScale(n)) * volume;
        // With a ratio of 2 and a volume of 3 the leg needs 6 available lots. A missing position
        // counts as 0.
        if (available < needed) {
            message(fmt::format(L"{}腿：{} 持仓可用不足", letter, tk->getTradeCodeW()).c_str());
            return false;
        }
    }
    return true;
}

// Returns true only once the order has been started. Each earlier exit leaves price, volume and
// selection for another try.
bool DlgSubTradeArbitrage::startOrder(char direction, char offsetFlag) {
    const std::shared_ptr<ArbCodeInfo> arb = arbOf(frame()->getSelItemKey().code);
    if (!arb) {
        message(L"请选择套利");
        return false;
    }
    const int32_t volume = readVolume();
    ArbInsertOrderInfoEx order;
    order.setTradeCodeKey(arb->getCodeKey());
    order.direction = direction;
    if (!checkLegs(order, *arb, offsetFlag, volume)) return false;
    if (offsetFlag != '0') {
        // A closing buy uses up a sold spread position and a closing sell a bought one. This
        // counts whole spreads, while checkLegs has counted the lots of the single legs; both must
        // suffice.
        const DirectionType closing = direction == '0' ? DirectionType::Sell : DirectionType::Buy;
        const int32_t available = ArbPositions::getInstance().details().getAvailable(
            arb->getCodeKey(), closing, m_legs.hedgeTypes(), m_legs.accounts());
        if (available < volume) {
            message(L"套利持仓可用不足");
            return false;
        }
    }
    // The price the clicked button shows: a quote the form has not painted yet
    // must not change what the trader is sending.
    const double spread = priceButton(direction, offsetFlag).value();
    // kNoPrice is tested by itself because it is an ordinary finite double.
    if (!isValidSPLPrice(spread) || spread == kNoPrice) {
        message(L"获取价格失败");
        return false;
    }
    const int32_t ticks = readRangeTicks();
    double price = spread;
    double range = 0;
    // The range moves the price against the trader. A buy at 120 with 3 ticks of 0.5 is sent at
    // 121.5 with a range of 1.5; a sell goes out at 118.5. With 0 ticks the shown price is sent
    // unchanged and no tick is needed.
    if (ticks != 0) {
        const double tick = arb->priceTick;
        // Without a tick the range has no size to move the price by.
        if (!isValidValue(tick) || !(tick > 0) || !adjustOverPrice(price, ticks, tick, direction)) {
            message(L"获取价格失败");
            return false;
        }
        range = std::fabs(ticks * tick);
    }
    order.rules.setRules(frame()->getRulesChecked());
    order.price = price;
    order.spreadRange = range;
    // The reference keeps the price from the button, so the order carries both the unmoved spread
    // and the moved limit.
    order.refSpreadPrice = spread;
    order.offsetFlag = offsetFlag;
    order.volume = volume;
    order.priceType = PriceType::Limit;
    order.priorityLeg = m_priority.getPriority();
    const wchar_t* title = offsetFlag == '0' ? L"下单确认：开仓" : L"下单确认：平仓";
    // The confirmation comes after the order is complete, so it is handed the same values that are
    // sent.
    if (!confirmInsertOrder(title, this, order, Configs::getInstance().isConfirmArbitrageOrder())) return false;
    // A refused start is no order (the engine logged why): the form stays as it was.
    if (!startArbOrder(order)) return false;
    Configs& cfg = Configs::getInstance();
    // The fields are reset only after a successful start, each by its own setting.
    if (cfg.isResetPriceAfterOrder()) resetPrice();
    if (cfg.isResetVolumeAfterOrder()) {
        setVolume(1);
    }
    frame()->onOrderSent();
    return true;
}

bool DlgSubTradeArbitrage::startArbOrder(ArbInsertOrderInfoEx& order) { return TradeOrders::startOrder(order) != nullptr; }

void DlgSubTradeArbitrage::onUserWndMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgSpreadOrdersChanged:
    case kMsgSelItemAgain:
    case kMsgPositionClick:
    case kMsgOrdersChanged: enableTrade(); break;
    // Account changes go through updateTradeEnabled, not straight to enableTrade as the order and
    // position messages do.
    case kMsgSelAccChanged:
    case kMsgAccLoggedIn:
    case kMsgAccLoggedOut: updateTradeEnabled(); break;
    case kMsgPositionDbClick: {
        const SelItemKey& item = frame()->getSelItemKey();
        int32_t volume = 0;
        // A detail position is found by its id, a summed one through selectedArbPosition, which
        // gives null for any other kind of item. The volume then stays 0 and the field is not
        // touched.
        if (item.kind == SelItemKey::KindArbDPos) {
            if (const ArbDPosInfoRef d = ArbPositions::getInstance().details().getDPosInfoByID(item.detailId))
                volume = d->getPosVol();
        } else if (const std::shared_ptr<const ArbPosInfo> pos = selectedArbPosition()) {
            volume = pos->getPosVol();
        }
        if (volume > 0) {
            updatePrices();
            setVolume(volume);
        }
        enableTrade();
        break;
    }
    case kMsgSpreadCodeChanged:
        // The selection is taken from the group, not from the frame's own item.
        setSelItemKey(frame()->getGroupSelItemKey());
        m_cmbArb.repaint();
        break;
    case kMsgQuotesUpdated: updatePrices(); break;
    default: DlgSubTradeBase::onUserWndMsg(id, payload); break;
    }
}

void DlgSubTradeArbitrage::onButtonClicked(VXButtonView* button) {
    if (button == &m_btnBuyOpen) startOrder('0', '0');
    else if (button == &m_btnSellOpen) startOrder('1', '0');
    else if (button == &m_btnSellClose) startOrder('1', '1');
    else if (button == &m_btnBuyClose) startOrder('0', '1');
    else
        for (size_t n = 0; n < 5; ++n)
            if (button == m_quick[n]) {
                // The values belong to the buttons of m_quick by position, so both must keep the
                // same order.
                static constexpr int32_t kValues[5] = {1, 5, 10, 15, 20};
                setVolume(kValues[n]);
            }
}

void DlgSubTradeArbitrage::onCodeChanged(VXUIBase*, const CodeKey* key) {
    const std::shared_ptr<ArbCodeInfo> arb = key ? arbOf(*key) : nullptr;
    // A code that is no spread is ignored and the current selection stays.
    if (!arb) return;
    if (isCodeLocked()) {
        // The locked frame does not follow the group: it is handed the spread itself.
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = arb->getCodeKey();
        frame()->setSelItemKey(item);
    }
    frame()->setGroupSelItem(arb->getCodeKey());
}

void DlgSubTradeArbitrage::onCmbPriceTypeChanged(CmbPriceBase*, uint8_t type) {
    // Changing to a limit price puts the typed value on all four buttons; any other type takes the
    // buttons back to the quote.
    if (type == CmbPriceBase::kLimit) showTypedPrice();
    else updatePrices();
}

void DlgSubTradeArbitrage::onCmbPriceValueChanged(CmbPriceBase*) { showTypedPrice(); }

SIZE DlgSubTradeArbitrage::getSize(int32_t, int32_t) { return SIZE{px(kWidth), px(kHeight)}; }

void DlgSubTradeArbitrage::onSize() {
    const RECT r = getRect();
    const auto place = [](VXUIBase& v, const RECT& rect) {
        if (!(v.getRect() == rect)) v.setRect(rect);
    };
    const int32_t left = r.left, right = r.left + px(kContentWidth);
    const int32_t rowH = px(kRowHeight), gap = px(4), eight = px(8);
    // The width of the order price label serves as the column width for every row, so the fields
    // line up.
    const int32_t labelW = m_lblOrderPrice.getSize(0, 0).cx;
    const int32_t labelL = left + eight, fieldL = labelL + labelW + gap, fieldR = fieldL + px(188);
    // Row 1: the spread.
    int32_t top = r.top + eight;
    place(m_lblArb, RECT{labelL, top, labelL + labelW, top + rowH});
    place(m_cmbArb, RECT{fieldL, top, fieldR, top + rowH});
    // Row 2: volume and quick volumes.
    top += px(kRowPitch);
    place(m_lblVolume, RECT{labelL, top, labelL + labelW, top + rowH});
    place(m_volume, RECT{fieldL, top, fieldR, top + rowH});
    int32_t x = fieldR + eight;
    for (VXButtonView* b : m_quick) {
        place(*b, RECT{x, top, x + px(24), top + rowH});
        x += px(24) + eight;
    }
    // Row 3: spread price and range.
    top += px(kRowPitch);
    place(m_lblPrice, RECT{labelL, top, labelL + labelW, top + rowH});
    place(m_cmbPrice, RECT{fieldL, top, fieldR, top + rowH});
    const int32_t rangeW = m_lblRange.getSize(0, 0).cx;
    place(m_lblRange, RECT{fieldR + eight, top, fieldR + eight + rangeW, top + rowH});
    place(m_range, RECT{fieldR + eight + rangeW + gap, top, right, top + rowH});
    // Row 4: the order price kind.
    top += rowH + eight;
    place(m_lblOrderPrice, RECT{labelL, top, labelL + labelW, top + rowH});
    place(m_lblOrderKind, RECT{fieldL, top, fieldR, top + rowH});
    // The order buttons, two rows of two.
    top += rowH + px(34);
    // At scale 1 each button is (406 - 8) / 2 = 199 wide: the left column runs from 8 to 207, the
    // right one from 215 to 414. Each row pairs an open button with the close button of the
    // opposite direction.
    const int32_t half = (px(406) - eight) / 2;
    const int32_t colL = left + eight, colR = colL + half + eight, btnH = px(40);
    place(m_btnBuyOpen, RECT{colL, top, colL + half, top + btnH});
    place(m_btnSellClose, RECT{colR, top, colR + half, top + btnH});
    top += btnH + eight;
    place(m_btnSellOpen, RECT{colL, top, colL + half, top + btnH});
    place(m_btnBuyClose, RECT{colR, top, colR + half, top + btnH});
    // The leg list: three rows, a fourth scrolls.
    top += btnH + eight;
    const int32_t legsH = 3 * px(DlgLegInfos::kRowHeight) + px(2);
    place(m_legs, RECT{left + eight, top, right, top + legsH});
    top += legsH + eight;
    place(m_priority, RECT{left + px(34), top, right, top + px(18)});
}
