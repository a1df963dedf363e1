#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"

#include <cfloat>
#include <cmath>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/OrderType.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/VXQuoteHandler.h"

namespace {

// The roll's quote consumer: the facade holds it weakly and calls it on the
// delivering thread; it reaches the order only while the order lives.
class TransMonthQuoteWatch : public VXQuoteHandlerWRefBaseT<TransMonthQuoteWatch> {
public:
    explicit TransMonthQuoteWatch(std::weak_ptr<TransMonthAccSmartOrder> order) : m_order(std::move(order)) {}
    void onQuote(const QuoteDataPtr& quote) override {
        if (const auto order = m_order.lock()) order->onQuote(quote);
    }

private:
    std::weak_ptr<TransMonthAccSmartOrder> m_order;
};

constexpr double kPriceTolerance = 1e-6;
constexpr double kAbsentSpread = DBL_MAX;

// A price that can be traded at: a number (the absent marker DBL_MAX lies
// beyond the limit, and ±DBL_MIN is what the quote feeds send for "none").
bool isPresentPrice(double p) { return isValidNumber(p); }

// -1, 0 or 1 as a is below, equal to or above b; an absent value is the greater.
int compareWithTolerance(double a, double b) {
    const bool absentA = !isPresentPrice(a), absentB = !isPresentPrice(b);
    if (absentA || absentB) return absentA == absentB ? 0 : (absentA ? 1 : -1);
    if (std::fabs(a - b) <= kPriceTolerance) return 0;
    return a < b ? -1 : 1;
}

}  // namespace

CodeInfoPtr TransMonthAccSmartOrder::Row::getCodeInfo() const {
    const CodeKey& code = m_order.getTradeCode();
    return code ? code->getCodeInfo() : nullptr;
}

TransMonthAccSmartOrder::TransMonthAccSmartOrder(const InsertOrderInfoEx& request, uint32_t logType)
    : AccSmartOrder(request, logType), m_rule(getRulePackage().getTransMonthRule()) {
    if (!m_rule) VX_ASSERT_FAIL();
}

TransMonthAccSmartOrder::TransMonthAccSmartOrder(const JValue& obj)
    : AccSmartOrder(obj), m_rule(getRulePackage().getTransMonthRule()) {
    if (!m_rule) VX_ASSERT_FAIL();
}

bool TransMonthAccSmartOrder::isSpreadReached(char direction, double closePrice, double openPrice, double limit) {
    double spread = kAbsentSpread;
    if (isPresentPrice(closePrice) && isPresentPrice(openPrice)) spread = closePrice - openPrice;
    if (!isPresentPrice(spread)) return false;
    const int order = compareWithTolerance(spread, limit);
    switch (direction) {
    case '0': return order <= 0;
    case '1': return order >= 0;
    default: VX_ASSERT_FAIL(); return false;
    }
}

bool TransMonthAccSmartOrder::isTriggeredUnsafe() const {
    const CodeKey code = getTradeCode();
    const TradeCodeKey* key = code.asTradeCodeKey();
    if (!key || !m_rule) return false;
    const CodeKey closeCode = key->getLegTradeCodeKey(0);
    const CodeKey openCode = key->getLegTradeCodeKey(1);
    if (!closeCode || !openCode) return false;
    const QuoteDataPtr closeQuote = VXQuotation::getInstance().getQuoteData(closeCode);
    const QuoteDataPtr openQuote = VXQuotation::getInstance().getQuoteData(openCode);
    if (!closeQuote || !openQuote) return false;
    const InsertOrderInfo& info = getInsertOrderInfo();
    const char d = info.direction;
    return isSpreadReached(d, closeQuote->getOppPrice(d), openQuote->getOppPrice(d == '0' ? '1' : '0'), info.price);
}

bool TransMonthAccSmartOrder::roll_rw() {
    if (!genOrder_rw()) return false;
    return doOrder_rw(getLogType());
}

bool TransMonthAccSmartOrder::watch() {
    const TradeCodeKey* key = getTradeCode().asTradeCodeKey();
    const CodeKey closeCode = key ? key->getLegTradeCodeKey(0) : CodeKey();
    const CodeKey openCode = key ? key->getLegTradeCodeKey(1) : CodeKey();
    if (!closeCode || !openCode) return false;
    if (!m_watch) {
        auto self = std::static_pointer_cast<TransMonthAccSmartOrder>(shared_from_this());
        m_watch = std::make_shared<TransMonthQuoteWatch>(self);
    }
    m_watch->_regQuote(std::vector<CodeKey>{closeCode, openCode});
    return true;
}

bool TransMonthAccSmartOrder::start_rw(const StartParam& param) {
    (void)param;
    if (!m_rule || m_rule->moveMode != TransMonthRule::kSpread) {
        VX_ASSERT_FAIL();
        return roll_rw();
    }
    const TradeCodeKey* key = getTradeCode().asTradeCodeKey();
    if (!key || !key->getLegTradeCodeKey(0)) return false;
    if (!key->getLegTradeCodeKey(1)) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (isTriggeredUnsafe()) return roll_rw();
    if (!watch()) return false;
    setFlags(kWaitTrigger);
    return true;
}

void TransMonthAccSmartOrder::onQuote(const QuoteDataPtr& quote) {
    (void)quote;
    // The trigger's record and the roll's are filed once the request has left.
    const Logs::Holding holding;
    std::unique_lock lock(rootLock());
    if (!(getFlags() & kWaitTrigger) || isReleased()) return;
    // A paused roll keeps waiting; the first qualifying quote after resume fires it.
    if (getRootAction() != kRunning) return;
    if (!isTriggeredUnsafe()) return;
    // It waits no more from here; its watch goes to the pool only once the
    // request has left, as the hand-over wakes a worker.
    clearFlags(kWaitTrigger);
    Logs::getInstance().later([self = shared_from_this(), logType = static_cast<int32_t>(getLogType())] {
        self->logMsgText(logType, L"移仓触发");
    });
    if (!genOrder_rw()) {
        // Neither waiting nor rolling: finished with the error bit, so that
        // it leaves the running orders instead of hanging there.
        setFlags(kFinished | kError);
        onFinished_rw();
        dropWatch();
        return;
    }
    doOrder_rw(getLogType());
    dropWatch();
}

void TransMonthAccSmartOrder::stopWatching() {
    clearFlags(kWaitTrigger);
    dropWatch();
}

void TransMonthAccSmartOrder::dropWatch() {
    if (!m_watch) return;
    // Never on the quote thread itself: the pool drops the registration.
    std::weak_ptr<VXQuoteHandlerWRefBase> weak = m_watch;
    VXThreadPool::getInstance().add([weak] { VXQuoteHandlerWRefBase::deferUnregAll(weak); });
}

std::vector<CodeKey> TransMonthAccSmartOrder::getWatchedCodes() const {
    std::vector<CodeKey> codes;
    std::shared_lock lock(rootLock());
    if (m_watch)
        for (const CodeKey& k : m_watch->getRegKeys()) codes.push_back(k);
    return codes;
}

bool TransMonthAccSmartOrder::resume_rw(uint32_t logType) {
    if (getFlags() & kWaitTrigger) return watch();
    return AccSmartOrder::resume_rw(logType);
}

void TransMonthAccSmartOrder::release() {
    if (getFlags() & kWaitTrigger) stopWatching();
    AccSmartOrder::release();
}

void TransMonthAccSmartOrder::stop_rw() {
    if (getChild()) getChild()->stop_rw();
    if (isEnd_s()) return;
    setFlags(kFinished | kCancelled);
    stopWatching();
    onFinished_rw();
}

void TransMonthAccSmartOrder::onFinished_rw() {
    AccSmartOrder::onFinished_rw();
    const std::shared_ptr<AccountBase> acc = getAccRef();
    if (!acc) return;
    const AccountBase::OrderListKey key{AccountBase::OrderListKey::kMonthRoll, getID(), getCreateTime()};
    acc->onOrderKeyChanging(key, key, m_row);
    acc->postEvent(kMsgOrdersChanged);
}

FieldValue TransMonthAccSmartOrder::getValue(int field) const {
    switch (field) {
    case 5:
    case 20:
    case 21:
    case 113:
    case 137:
    case 163:
    case 684:
    case 8058:
    case 8059:
    case 8307: return FieldValue();
    case 157: return FieldValue::ofWText(toTextSmartOrderFlags(static_cast<uint8_t>(getFlags())));
    case 8157: return FieldValue::ofBool(true);
    case 3021: return m_rule ? FieldValue::ofByte(FVT_INT, m_rule->priceType) : FieldValue();
    default: return AccSmartOrder::getValue(field);
    }
}

std::shared_ptr<TransMonthAccSmartOrder::Row> TransMonthAccSmartOrder::getRowRef() {
    auto self = std::static_pointer_cast<TransMonthAccSmartOrder>(shared_from_this());
    return std::shared_ptr<Row>(self, &m_row);
}

PosKey TransMonthAccSmartOrder::getPosKey() const {
    const InsertOrderInfo& info = getInsertOrderInfo();
    // An opening order holds its own side; a closing one the opposite side.
    const char dir = info.offsetFlag == '0' ? info.direction : (info.direction == '1' ? '0' : '1');
    CodeKey code = getTradeCode();
    if (const TradeCodeKey* key = code.asTradeCodeKey(); key && key->text().find('&') != std::string_view::npos)
        code = key->getLegTradeCodeKey(0);
    return PosKey(code, static_cast<DirectionType>(dir), static_cast<HedgeType>(info.hedgeFlag));
}

int32_t TransMonthAccSmartOrder::getReservedVolume() const {
    return (getFlags() & kWaitTrigger) ? getInsertOrderInfo().volume : 0;
}
