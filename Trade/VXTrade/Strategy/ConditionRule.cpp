/*
 * Carries one condition order from its creation to the result of the order it sends. startUnsafe
 * attaches the rule to a price, session or time trigger; the trigger's callback runs onTriggered,
 * which stops the rule, and doOrder stores the firing before it starts the order. Reports of that
 * order return through onOrdering_rs and onOrderTimeout_rs. m_lock guards state changes and the
 * trigger id, m_resultLock the root order and the message, while state, order time and result are
 * atomics. The stored form is a positional array, so save and load must agree on the element
 * order.
 */
#include "Trade/VXTrade/Strategy/ConditionRule.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <mutex>
#include <type_traits>

#include "Halvane/AudioPlayer.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/Triggers/TimeTriggers.h"
#include "Halvane/Triggers/Triggers.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/TradeDates.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXUtility/Json/Json.h"

namespace {

// Elements of "cr0".
struct Cr0 {
    // save appends its elements in exactly this sequence and load reads them by these indices.
    // Inserting or moving one would make rules already stored read back wrongly.
    enum : size_t {
    kPrice = 0, kVolume = 1, kDirection = 2, kOffset = 3, kHedge = 4, kTriggerType = 5, kTriggerPriceType = 6,
    kCompare = 7, kTriggerPrice = 8, kTriggerCount = 9, kTriggerTime = 10, kTakeProfit = 11,
    kTakeProfitPriceType = 12, kStopLoss = 13, kStopLossPriceType = 14, kStopLossFloat = 15, kValidity = 16,
    kState = 17, kOrderTime = 18, kOrderLID = 19, kOrderResult = 20, kMessage = 21,
    };
};

// Whole seconds. doOrder relies on the value differing from 0, which marks a rule that has not
// been sent.
int64_t conditionClockNow() { return static_cast<int64_t>(std::time(nullptr)); }

// A small element: unsigned integers only, kept when missing or ill-typed.
template <typename T>
T readCr0Byte(const JArr& arr, size_t at, T def) {
    const JValue v = arr.get(at);
    if (!v.isUInt()) return def;
    const uint64_t n = v.toUInt();
    // A value too large for the type gives the default instead of wrapping: 300 read as uint8_t
    // would otherwise become 44. The function also serves the uint32_t elements.
    return n > std::numeric_limits<std::make_unsigned_t<T>>::max() ? def : static_cast<T>(n);
}

// Any JSON number as a double; the default otherwise.
double readCr0Number(const JValue& v, double def) {
    // A number written without a fraction parses as an integer, so all three numeric kinds are
    // accepted. Text or a missing element gives the default.
    if (v.isReal()) return v.toDouble(def);
    if (v.isUInt()) return static_cast<double>(v.toUInt());
    if (v.isInt()) return static_cast<double>(v.toInt64());
    return def;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and the stored form

ConditionRule::ConditionRule(const SelAccGroupKey& key)
    : tradingDay(TradeDates::getInstance().getCurTradingDay()), accGroupKey(key) {}

ConditionRule::ConditionRule(const std::shared_ptr<SelAccGroupBase>& acc, const CodeKey& code,
                             const InsertOrderInfo& info, uint8_t type, uint8_t valid, uint32_t day)
    : tradingDay(day), validity(valid), codeKey(code), triggerType(type) {
    // A missing account group is reported and leaves accGroupKey at its default; the rest of the
    // rule is still filled.
    if (acc) accGroupKey = SelAccGroupKey(static_cast<const SelAccGroupKeyView&>(*acc));
    else VX_ASSERT_FAIL();
    hedge = info.hedgeFlag;
    priceType = static_cast<uint8_t>(info.priceType);
    price = info.price;
    // Clamped before the cast, because -1 would turn into 4294967295 lots.
    volume = static_cast<uint32_t>(std::max(info.volume, 0));
    direction = info.direction;
    offset = info.offsetFlag;
}

ConditionRule::ConditionRule(const std::shared_ptr<SelAccGroupBase>& acc, const OrderInfo& order, uint8_t type,
                             uint8_t valid, uint32_t day)
    : tradingDay(day), validity(valid), codeKey(order.codeKey), triggerType(type) {
    if (acc) accGroupKey = SelAccGroupKey(static_cast<const SelAccGroupKeyView&>(*acc));
    else VX_ASSERT_FAIL();
    hedge = order.hedgeFlag;
    priceType = static_cast<uint8_t>(order.priceType);
    price = order.getPrice();
    // The rule takes over only what is still unfilled: an order of 10 with 4 traded gives 6. A
    // traded volume above the order's gives 0.
    volume = static_cast<uint32_t>(std::max(order.volume - order.tradedVolume, 0));
    direction = order.direction;
    offset = order.offsetFlag;
    // Every offset other than CloseToday, an opening one included, gets yesterday first.
    rulePackage.setCloseType(offset == static_cast<char>(OCType::CloseToday) ? RulePackage::kCloseTodayFirst
                                                                             : RulePackage::kCloseYesterdayFirst);
}

void ConditionRule::save(JObjMut& obj) const {
    JArrMut key = obj.addArr("crk0");
    key.addInt(m_id);
    key.addInt64(m_createTime);

    JArrMut cr = obj.addArr("cr0");
    // The first element holds either a price type as an unsigned integer or a limit price as a
    // double. load tells them apart by the JSON type alone, so a limit price must never be written
    // as an integer.
    if (priceType != kPriceTypeLimit) cr.addUInt(priceType);
    else if (isValidNumber(price)) cr.addDouble(price);
    else cr.addUInt(0);  // reads back as no price type and no price
    cr.addUInt(volume);
    cr.addUInt(static_cast<uint8_t>(direction));
    cr.addUInt(static_cast<uint8_t>(offset));
    cr.addUInt(static_cast<uint8_t>(hedge));
    cr.addUInt(triggerType);
    cr.addUInt(triggerPriceType);
    cr.addUInt(compareType);
    // JSON has no NaN or infinity: such a price is stored as absent.
    cr.addDouble(std::isfinite(triggerPrice) ? triggerPrice : INVALID_VALUE);
    cr.addUInt(triggerCount);
    cr.addUInt(triggerTime);
    cr.addUInt(takeProfit);
    cr.addUInt(takeProfitPriceType);
    cr.addUInt(stopLoss);
    cr.addUInt(stopLossPriceType);
    cr.addUInt(stopLossFloat);
    cr.addUInt(validity);
    // A suspended rule is stored as the trader left it: the shutdown and the
    // editor disarm it for a while only.
    const uint8_t state = getState();
    // A rule suspended while running has state kPaused and left state kRunning, and is written as
    // kRunning. Other states are written as they stand.
    cr.addUInt(state == kRunning || state == kPaused ? getLeftState() : state);
    cr.addInt64(getOrderTime());
    cr.addInt(static_cast<int32_t>(getOrderLID()));
    cr.addUInt(getOrderResult());
    cr.addStrUnicode(getMessage());

    JArrMut ck = obj.addArr("ck");
    codeKey.save(ck);
    accGroupKey.toJson(obj);
    rulePackage.save(obj);
}

std::shared_ptr<ConditionRule> ConditionRule::load(const JValue& obj, uint32_t day) {
    const JValue crValue = obj.get("cr0");
    // Only a missing "cr0" rejects the rule. Absent or ill-typed elements further down fall back
    // to defaults.
    if (!obj.isObj() || !crValue.isArr()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(obj));
    ConditionRule& r = *rule;
    r.tradingDay = day;
    const JArr key = obj.get("crk0").toArr();
    r.m_id = key.get(0).toInt(0);
    r.m_createTime = key.get(1).toInt64(0);

    const JArr cr = crValue.toArr();
    const JValue first = cr.get(Cr0::kPrice);
    if (first.isUInt()) {
        // Capped rather than wrapped, so 300 becomes 255 and cannot pass for the small type 44.
        r.priceType = static_cast<uint8_t>(std::min<uint64_t>(first.toUInt(), 255));
        r.price = INVALID_VALUE;
    } else {
        r.priceType = kPriceTypeLimit;
        r.price = readCr0Number(first, 0);
    }
    r.volume = readCr0Byte<uint32_t>(cr, Cr0::kVolume, r.volume);
    r.direction = static_cast<char>(readCr0Byte<uint8_t>(cr, Cr0::kDirection, static_cast<uint8_t>(r.direction)));
    r.offset = static_cast<char>(readCr0Byte<uint8_t>(cr, Cr0::kOffset, static_cast<uint8_t>(r.offset)));
    r.hedge = static_cast<char>(readCr0Byte<uint8_t>(cr, Cr0::kHedge, static_cast<uint8_t>(r.hedge)));
    r.triggerType = readCr0Byte<uint8_t>(cr, Cr0::kTriggerType, r.triggerType);
    r.triggerPriceType = readCr0Byte<uint8_t>(cr, Cr0::kTriggerPriceType, r.triggerPriceType);
    r.compareType = readCr0Byte<uint8_t>(cr, Cr0::kCompare, r.compareType);
    r.triggerPrice = readCr0Number(cr.get(Cr0::kTriggerPrice), r.triggerPrice);
    r.triggerCount = readCr0Byte<uint32_t>(cr, Cr0::kTriggerCount, r.triggerCount);
    r.triggerTime = readCr0Byte<uint32_t>(cr, Cr0::kTriggerTime, r.triggerTime);
    r.takeProfit = readCr0Byte<uint32_t>(cr, Cr0::kTakeProfit, r.takeProfit);
    r.takeProfitPriceType = readCr0Byte<uint8_t>(cr, Cr0::kTakeProfitPriceType, r.takeProfitPriceType);
    r.stopLoss = readCr0Byte<uint32_t>(cr, Cr0::kStopLoss, r.stopLoss);
    r.stopLossPriceType = readCr0Byte<uint8_t>(cr, Cr0::kStopLossPriceType, r.stopLossPriceType);
    r.stopLossFloat = readCr0Byte<uint32_t>(cr, Cr0::kStopLossFloat, r.stopLossFloat);
    r.validity = readCr0Byte<uint8_t>(cr, Cr0::kValidity, r.validity);
    uint8_t state = readCr0Byte<uint8_t>(cr, Cr0::kState, r.getState());
    // A stored rule never comes back running: the start page restores it.
    r.m_leftState.store(state);
    // Only m_state is lowered to kPaused. m_leftState keeps the stored kRunning, so saving the
    // rule again before anyone resumes it still writes kRunning.
    if (state == kRunning) state = kPaused;
    r.m_state.store(state);
    r.m_orderTime.store(cr.get(Cr0::kOrderTime).toInt64(0));
    r.m_orderLID.store(static_cast<uint32_t>(cr.get(Cr0::kOrderLID).toInt(0)));
    r.m_orderResult.store(readCr0Byte<uint8_t>(cr, Cr0::kOrderResult, kResultNone));
    // Written without m_resultLock, as no other thread can know the rule before load returns it.
    if (const JValue message = cr.get(Cr0::kMessage); message.isStr()) r.m_message = message.toStrW();

    const JValue ck = obj.get("ck");
    if (ck.isArr()) r.codeKey = CodeKey(ck.toArr());
    r.rulePackage = RulePackage(obj);
    return rule;
}

// ---------------------------------------------------------------------------
// Start, pause, resume, manual trigger

std::wstring ConditionRule::start(int32_t logType) {
    std::wstring failure;
    {
        std::unique_lock lock(m_lock);
        if (getState() == kRunning) failure = L"状态错误";
        else failure = startUnsafe(logType);
    }
    if (logType != kLogUserStartPageConditionResume) saveLater();
    // Posted on failure too: an unknown trigger type has already moved the state by then. An empty
    // return value means the rule is running.
    CompanyMsgCenter::getInstance()._post(kMsgConditionOrdersChanged);
    return failure;
}

// The caller holds m_lock exclusively. True means the rule went from running to paused;
// `timeTrigger` then carries an id, or 0, that the caller must give to removeTimeTrigger after
// unlocking. A rule already paused gives false without a report.
bool ConditionRule::pauseUnsafe(int32_t logType, int32_t& timeTrigger) {
    m_logType.store(logType, std::memory_order_relaxed);
    const uint8_t state = getState();
    if (state == kPaused) return false;
    if (state != kRunning) {
        VX_ASSERT_FAIL();
        return false;
    }
    timeTrigger = stopTriggerUnsafe(logType);
    ConditionRules::getInstance()._setRuleState(shared_from_this(), kPaused);
    return true;
}

void ConditionRule::pause(int32_t logType) {
    int32_t timeTrigger = 0;
    bool changed = false;
    {
        std::unique_lock lock(m_lock);
        // For a suspended rule this gives false, because its state is kPaused already. The
        // exchange below then finds kRunning as the left state, replaces it and counts as a
        // change, so the trader's pause is stored.
        changed = pauseUnsafe(logType, timeTrigger);
        // Paused by the trader, also when it was merely suspended before.
        if (getState() == kPaused && m_leftState.exchange(kPaused, std::memory_order_acq_rel) != kPaused)
            changed = true;
    }
    if (!changed) return;
    removeTimeTrigger(timeTrigger);
    saveLater();
    CompanyMsgCenter::getInstance()._post(kMsgConditionOrdersChanged);
}

void ConditionRule::suspend(int32_t logType) {
    int32_t timeTrigger = 0;
    {
        std::unique_lock lock(m_lock);
        // m_leftState stays untouched and nothing is queued here, which is the difference from
        // pause: a later save still writes the state the trader chose.
        if (!pauseUnsafe(logType, timeTrigger)) return;
    }
    removeTimeTrigger(timeTrigger);
    CompanyMsgCenter::getInstance()._post(kMsgConditionOrdersChanged);
}

std::wstring ConditionRule::resume() {
    std::wstring failure;
    {
        std::unique_lock lock(m_lock);
        const uint8_t state = getState();
        // A running rule counts as success and returns at once, without a save or a message. start
        // instead refuses a running rule but accepts the other states.
        if (state == kRunning) return {};
        if (state != kPaused) return L"状态错误";
        failure = startUnsafe(kLogUserConditionResume);
    }
    saveLater();
    CompanyMsgCenter::getInstance()._post(kMsgConditionOrdersChanged);
    return failure;
}

// Sends the order by hand, whether the rule is running, paused or not yet started. True means that
// sending was attempted, not that an order was placed; the outcome is in the order result and the
// message.
bool ConditionRule::orderNow() {
    int32_t timeTrigger = 0;
    {
        std::unique_lock lock(m_lock);
        if (getState() == kStopped) return false;
        m_logType.store(kLogUserConditionManual, std::memory_order_relaxed);
        timeTrigger = stopTriggerUnsafe(kLogUserConditionManual);
        // Set under the lock, so that a trigger callback arriving now finds the rule stopped in
        // onTriggered and sends nothing.
        ConditionRules::getInstance()._setRuleState(shared_from_this(), kStopped);
        m_leftState.store(kStopped, std::memory_order_release);
    }
    removeTimeTrigger(timeTrigger);
    doOrder(kLogUserConditionManual);
    CompanyMsgCenter::getInstance()._post(kMsgConditionOrdersChanged);
    return true;
}

std::function<void()> ConditionRule::triggerCallback() {
    // The trigger sets hold this callback, so it carries a weak reference: a registered trigger
    // does not keep a dropped rule alive, and a callback that comes after the rule is gone does
    // nothing.
    return [weak = weak_from_this()] {
        if (ConditionRuleRef rule = weak.lock()) rule->onTriggered();
    };
}

// The caller holds m_lock exclusively. A missing account or instrument is found before anything is
// changed, so the rule then keeps its old state; an empty result means success.
std::wstring ConditionRule::startUnsafe(int32_t logType) {
    if (!accGroupKey.getSelRef()) return L"没有找到账号信息";
    const CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr;
    if (!info) return L"没有找到合约信息";
    ConditionRules& registry = ConditionRules::getInstance();
    m_logType.store(logType, std::memory_order_relaxed);
    registry._setRuleState(shared_from_this(), kRunning);
    m_leftState.store(kRunning, std::memory_order_release);
    // Opening, call auction and continuous trading are watched per product, not per contract. The
    // variety key stands in when the instrument has no product key.
    const CodeKey product = info->productKey ? info->productKey : info->varietyKey;
    // A trigger that fires on another thread during this switch waits in onTriggered for m_lock.
    // By then m_triggerID is stored, so onTriggered clears the right id.
    switch (triggerType) {
    case kTriggerPrice: {
        if (m_triggerID != 0) VX_ASSERT_FAIL();
        // Only the last, the opposite and the own best price are watched;
        // another type would never fire. Like an unknown comparison, the
        // rule then runs without a trigger and waits for the user.
        if (triggerPriceType != 2 && triggerPriceType != 4 && triggerPriceType != 5) {
            VX_ASSERT_FAIL();
            break;
        }
        auto trigger = QuoteTriggerFactory::createTrigger(codeKey, direction, static_cast<char>(triggerPriceType),
                                                          static_cast<int32_t>(triggerCount), compareType,
                                                          triggerPrice, triggerCallback());
        // Without a trigger (an unknown comparison) the rule runs and waits for the user.
        if (!trigger) break;
        // A non-zero id means the trigger is armed. Id 0 together with firedOn means the condition
        // held on arrival, so nothing is registered and m_triggerID stays 0.
        const auto [id, firedOn] = QuoteTriggers::getInstance().addTrigger(trigger);
        if (id == 0 && firedOn) {
            // Already true: fired from the pool, never here under the rule lock it takes.
            if (m_triggerID != 0) VX_ASSERT_FAIL();
            VXThreadPool::getInstance().add(triggerCallback());
        } else {
            if (id == 0) VX_ASSERT_FAIL();
            m_triggerID = id;
        }
        break;
    }
    case kTriggerOpen: m_triggerID = Triggers::getInstance().openSet.add(product, triggerCallback()); break;
    case kTriggerCallAuction:
        m_triggerID = Triggers::getInstance().callAuctionSet.add(product, triggerCallback());
        break;
    case kTriggerContinuous:
        m_triggerID = Triggers::getInstance().continuousSet.add(product, triggerCallback());
        break;
    case kTriggerTime: m_triggerID = registry.timeTriggers().addTimeTrigger(triggerTime, triggerCallback()); break;
    // There is nothing to watch: the rule stays running until orderNow sends it or it is paused.
    case kTriggerPreOrder: break;
    default:
        VX_ASSERT_FAIL();
        registry._setRuleState(shared_from_this(), kNone);
        return L"未知的条件类型";
    }
    // Also reached by the price rules that ended up without a trigger, since they count as
    // running.
    logDescribe(logType, L"运行条件单：");
    return {};
}

// The caller holds m_lock exclusively. The result is non-zero only for a time trigger, and as
// m_triggerID is cleared here it is then the only copy of the id: dropping it would leave the
// timer entry registered.
int32_t ConditionRule::stopTriggerUnsafe(int32_t logType) {
    int32_t timeTrigger = 0;
    if (m_triggerID != 0) {
        switch (triggerType) {
        case kTriggerPrice: QuoteTriggers::getInstance().delTrigger(m_triggerID); break;
        case kTriggerOpen: Triggers::getInstance().openSet.del(m_triggerID); break;
        case kTriggerCallAuction: Triggers::getInstance().callAuctionSet.del(m_triggerID); break;
        case kTriggerContinuous: Triggers::getInstance().continuousSet.del(m_triggerID); break;
        // Removed by the caller once the rule lock is released: the last
        // removal stops the ticking timer and waits for a running tick,
        // which may be waiting for this very lock to fire the rule.
        case kTriggerTime: timeTrigger = m_triggerID; break;
        default: VX_ASSERT_FAIL(); return 0;
        }
        m_triggerID = 0;
    }
    logDescribe(logType, L"关闭条件单：");
    return timeTrigger;
}

void ConditionRule::removeTimeTrigger(int32_t id) {
    // 0 stands for no time trigger, so callers can pass the result of stopTriggerUnsafe without a
    // test. Call it without m_lock.
    if (id != 0) ConditionRules::getInstance().timeTriggers().delTimeTrigger(id);
}

int32_t ConditionRule::getTriggerID() const {
    std::shared_lock lock(m_lock);
    return m_triggerID;
}

// ---------------------------------------------------------------------------
// Firing and sending

void ConditionRule::onTriggered() {
    {
        std::unique_lock lock(m_lock);
        // Paused, deleted or sent by hand meanwhile: a late callback sends nothing.
        if (getState() != kRunning) return;
        m_logType.store(kLogConditionOrder, std::memory_order_relaxed);
        ConditionRules::getInstance()._setRuleState(shared_from_this(), kStopped);
        m_leftState.store(kStopped, std::memory_order_release);
        // Cleared so that a later stopTriggerUnsafe does not try to remove the trigger that has
        // just fired.
        m_triggerID = 0;
    }
    // The firing's record, made first, and the order's records are filed,
    // and the sound is played, once the request has left.
    {
        const Logs::Holding holding;
        // The closure owns a reference, so the rule lives until the held record is written, even
        // if it leaves the registry before that.
        Logs::getInstance().later([self = shared_from_this()] { self->logDescribe(kLogConditionFired, {}); });
        doOrder(kLogConditionOrder);
    }
    // Played and posted whether or not doOrder got an order out, as doOrder returns nothing.
    AudioPlayer::getInstance().play(kSoundFired);
    CompanyMsgCenter::getInstance()._post(kMsgConditionOrdersChanged);
}

// Replaces any earlier message. After this onOrdering_rs no longer changes the result and fills in
// a text only where none is set.
void ConditionRule::setFailure(std::wstring_view message) {
    m_orderResult.store(kResultFailed, std::memory_order_release);
    std::lock_guard lock(m_resultLock);
    m_message.assign(message);
}

void ConditionRule::doOrder(int32_t logType) {
    // The rule sends once: a second call (two threads that both saw it
    // live) sends nothing.
    int64_t expected = 0;
    if (!m_orderTime.compare_exchange_strong(expected, conditionClockNow(), std::memory_order_acq_rel)) {
        VX_ASSERT_FAIL();
        return;
    }
    // The registry can end the firing here, before anything is stored or sent.
    if (!ConditionRules::getInstance().onRuleTriggered(shared_from_this())) return;
    // Stored as fired before its order leaves: after a kill the order is at
    // the broker and the rule must not come back to send it again. A rule
    // whose firing cannot be stored sends nothing.
    if (!saveNow()) {
        Logs::getInstance().logError(kLogCondition, logSource(), L"[{}]下单失败，{}", m_id, kFireNotSaved);
        setFailure(kFireNotSaved);
        // The failed write is tried again through the queue, now with the failure and its text.
        saveLater();
        return;
    }

    // Orders go out under the trade code, which is derived from the rule's own key. saveNow has
    // stored only the firing, so each failure from here on queues another save to bring its reason
    // into the store.
    const CodeKey tradeKey = codeKey ? codeKey.getTradeCodeKey() : CodeKey();
    if (!tradeKey) {
        Logs::getInstance().logError(kLogCondition, logSource(), L"[{}]下单失败，没有找到交易代码", m_id);
        setFailure(L"没有找到交易代码");
        saveLater();
        return;
    }
    InsertOrderInfoEx request(tradeKey, accGroupKey.getSelAccGroup());
    request.direction = direction;
    request.priceType = static_cast<PriceType>(priceType);
    request.price = price;
    request.hedgeFlag = hedge;
    // Capped because the request's volume is signed: 3000000000 would otherwise turn negative, and
    // becomes 2147483647.
    request.volume = static_cast<int32_t>(std::min<uint32_t>(volume, INT32_MAX));
    request.offsetFlag = offset;
    request.rules = rulePackage;
    request.rules.setCloseType(rulePackage.getCloseType());
    // stopLossFloat alone attaches nothing; it travels only with a take-profit or stop-loss value.
    if (takeProfit != 0 || stopLoss != 0)
        request.setSPLInfo(takeProfit, static_cast<PriceType>(takeProfitPriceType), stopLoss, stopLossFloat,
                           static_cast<PriceType>(stopLossPriceType));
    // Linked before it starts, so that no report of its order passes unseen.
    request.conditionRule = shared_from_this();
    const std::shared_ptr<RootSmartOrderBase> root = TradeOrders::startOrder(request, static_cast<uint32_t>(logType));
    if (!root) {
        Logs::getInstance().logError(kLogCondition, logSource(), L"[{}]下单失败", m_id);
        setFailure(TradeOrders::kStartFailedText);
        saveLater();
        return;
    }
    m_orderLID.store(static_cast<uint32_t>(root->getID()), std::memory_order_release);
    if (root->getConditionRule().get() != this) VX_ASSERT_FAIL();
    // The order's id follows with the periodic write; the firing is stored.
    saveLater();
}

void ConditionRule::setRootOrder(const std::shared_ptr<RootSmartOrderBase>& root) {
    if (!root) {
        VX_ASSERT_FAIL();
        return;
    }
    std::lock_guard lock(m_resultLock);
    // An owning pointer: the root order lives at least as long as the rule refers to it.
    m_rootOrder = root;
}

void ConditionRule::onOrdering_rs(std::wstring_view errorText) {
    const std::shared_ptr<RootSmartOrderBase> root = getRootOrder();
    if (!root) {
        VX_ASSERT_FAIL();
        return;
    }
    // Read once, so that the error and placed tests below judge the same moment of the order.
    const uint16_t flags = root->getOrder()->getFlags();
    const bool error = (flags & SmartOrderBase::kError) != 0;
    // A failure is final: a later report cannot turn it back into placed, and one without the
    // error bit is reported as unexpected.
    if (getOrderResult() == kResultFailed) {
        if (!error) {
            VX_ASSERT_FAIL();
        } else if (!errorText.empty()) {
            // The finished child may tell the failure before the refusing
            // report brings its reason.
            std::lock_guard lock(m_resultLock);
            if (m_message.empty()) m_message.assign(errorText);
        }
        return;
    }
    // The reason and the error bit may come in separate reports. A first one with text but no
    // error only stores the text; a second one with the error bit and no text sets the failure and
    // keeps that text. An order already placed can still become failed here.
    if (error) {
        m_orderResult.store(kResultFailed, std::memory_order_release);
        if (!errorText.empty()) {
            std::lock_guard lock(m_resultLock);
            m_message.assign(errorText);
        }
    } else {
        // An exchange's refusal brings its reason before the root's error
        // bit is set: kept for the failure that follows.
        if (!errorText.empty()) {
            std::lock_guard lock(m_resultLock);
            m_message.assign(errorText);
        }
        if (flags & SmartOrderBase::kPlaced) m_orderResult.store(kResultPlaced, std::memory_order_release);
    }
}

void ConditionRule::onOrderTimeout_rs() {
    const std::shared_ptr<RootSmartOrderBase> root = getRootOrder();
    // A timeout changes the text only. The result stays as it was, so a later report can still set
    // it to placed or failed, and a rule that has already failed keeps its reason.
    if (getOrderResult() != kResultFailed) {
        std::lock_guard lock(m_resultLock);
        m_message = L"下单超时";
    } else if (!root || !(root->getOrder()->getFlags() & SmartOrderBase::kError)) {
        VX_ASSERT_FAIL();
    }
    if (!root) VX_ASSERT_FAIL();
}

std::wstring ConditionRule::getMessage() const {
    std::lock_guard lock(m_resultLock);
    return m_message;
}

std::shared_ptr<RootSmartOrderBase> ConditionRule::getRootOrder() const {
    std::lock_guard lock(m_resultLock);
    return m_rootOrder;
}

// ---------------------------------------------------------------------------
// Deletion, expiry, saving, records

void ConditionRule::setDeleted() {
    // The exchange lets only the first caller queue the save; a second deletion is reported and
    // changes nothing.
    if (m_deleted.exchange(true, std::memory_order_acq_rel)) {
        VX_ASSERT_FAIL();
        return;
    }
    saveLater();
}

bool ConditionRule::isExpired() const {
    const uint32_t today = TradeDates::getInstance().getCurTradingDay();
    switch (validity) {
    // A rule of the current trading day is still valid; it expires once a later trading day
    // begins.
    case kValidToday: return tradingDay < today;
    case kValidAlways: {
        const CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr;
        // Without instrument data the expiry day is unknown, and the rule is kept rather than
        // counted as expired.
        if (!info) {
            VX_ASSERT_FAIL();
            return false;
        }
        // The test for a positive date matters: a date of 0 is below any trading day and would
        // expire the rule at once. On the expiry day itself the rule is still valid.
        return info->expireDate > 0 && static_cast<uint32_t>(info->expireDate) < today;
    }
    default: VX_ASSERT_FAIL(); return false;
    }
}

void ConditionRule::saveLater() {
    // Without a store nothing is queued, and the caller is not told.
    if (LocalData* store = AccountMgr::getStore()) store->addConditionRef(shared_from_this());
}

// Writes this one rule at once instead of queueing it. doOrder depends on the result and sends no
// order when it is false.
bool ConditionRule::saveNow() { return ConditionRules::writeNow({shared_from_this()}); }

std::wstring ConditionRule::logSource() const {
    const std::shared_ptr<SelAccGroupBase> ref = accGroupKey.getSelRef();
    // An account group that can no longer be found gives an empty source; the record is still
    // written.
    return ref ? ref->getShowName() : std::wstring();
}

void ConditionRule::logDescribe(int32_t logType, std::wstring_view prefix) const {
    // The log's fixed buffer cuts a long description, with a record.
    Logs::getInstance().addLog(logType, logSource(), L"{}{}", prefix, getDescribe());
}

// ---------------------------------------------------------------------------
// Texts

const wchar_t* ConditionRule::triggerTypeText(uint8_t type) {
    // Indexed directly by the trigger type, so the texts must stay in the order of those
    // constants. Type 0 and values past the end give an empty text.
    static constexpr const wchar_t* kTexts[] = {L"",         L"价格触发",       L"开盘触发",      L"时间触发",
                                                L"预埋单", L"集合竞价时触发", L"连续交易时触发"};
    return type < std::size(kTexts) ? kTexts[type] : L"";
}

const wchar_t* ConditionRule::compareText(uint8_t compare) {
    switch (compare) {
    case kGreaterEqual: return L">=";
    case kLessEqual: return L"<=";
    default: return L"";
    }
}

std::wstring ConditionRule::getDescribe() const {
    std::wstring text;
    getDescribe(text);
    return text;
}

// Appends to `text` and does not clear it, so a caller can put its own words in front.
void ConditionRule::getDescribe(std::wstring& text) const {
    const CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr;
    // Two decimals when the instrument is unknown; the name then stays empty.
    const int decimals = info ? info->priceDecimals : 2;
    auto out = std::back_inserter(text);
    // The today-first note appears only for a closing offset, and only where the instrument has
    // useHistory set.
    const bool closeToday = offset >= '1' && rulePackage.getCloseType() == RulePackage::kCloseTodayFirst && info &&
                            info->useHistory;
    fmt::format_to(out, L"[{}] {} {} {}{}{}", m_id, info ? info->getName() : std::wstring(),
                   toText(static_cast<HedgeType>(hedge)), toText(static_cast<DirectionType>(direction)),
                   toText(static_cast<OCType>(offset)), closeToday ? L" (平今优先)" : L"");
    fmt::format_to(out, L" 数量：{}", volume);
    if (priceType == kPriceTypeLimit) fmt::format_to(out, L" 价格：{:.{}f}", price, decimals);
    else fmt::format_to(out, L" 价格：{}", toText(static_cast<PriceType>(priceType)));
    text += L" 触发条件：";
    appendCondition(text, decimals);
    // The same test as in doOrder, so the text names stop values exactly when the order will carry
    // them.
    if (takeProfit != 0 || stopLoss != 0)
        fmt::format_to(out, L" 止损止盈：{} / {} / {}", stopLoss, stopLossFloat, takeProfit);
    const auto appendRule = [&text](const OrderRuleBase* rule) {
        if (!rule) return;
        std::wstring part;
        rule->getDescribe(part);
        // Both a missing rule and one with an empty description add nothing, not even the
        // separating space.
        if (!part.empty()) text.append(L" ").append(part);
    };
    appendRule(rulePackage.getFirstRule<OrderRuleSplit>().get());
    appendRule(rulePackage.getPursueRule().get());
    fmt::format_to(out, L" 有效期：{}", toText(static_cast<ValidDateType>(validity)));
}

void ConditionRule::appendCondition(std::wstring& text, int decimals) const {
    switch (triggerType) {
    case kTriggerPrice:
        fmt::format_to(std::back_inserter(text), L"{} 连续{}笔 {} {:.{}f}",
                       toText(static_cast<PriceType>(triggerPriceType)), triggerCount, compareText(compareType),
                       triggerPrice, decimals);
        break;
    case kTriggerTime:
        // The time is packed as decimal hours, minutes and seconds: 93005 gives 9, then 930 % 100
        // = 30, then 5, shown as 09:30:05.
        fmt::format_to(std::back_inserter(text), L"时间到达 {:02d}:{:02d}:{:02d}", triggerTime / 10000,
                       triggerTime / 100 % 100, triggerTime % 100);
        break;
    case kTriggerOpen: text += L"开盘时"; break;
    case kTriggerPreOrder: text += L"预埋"; break;
    case kTriggerCallAuction: text += L"集合竞价时"; break;
    case kTriggerContinuous: text += L"连续交易时"; break;
    default: VX_ASSERT_FAIL(); break;
    }
}

// ---------------------------------------------------------------------------
// Comparators

int CmpConditionRuleKey::operator()(const ConditionRuleRef& a, const ConditionRuleRef& b) const {
    // An empty reference is reported and compares as equal to anything, so lists sorted with this
    // must not hold one.
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return 0;
    }
    if (a->getCreateTime() != b->getCreateTime()) return a->getCreateTime() < b->getCreateTime() ? -1 : 1;
    // Creation times can coincide, so the id decides between such rules; 0 is left for equal time
    // and id.
    if (a->getID() != b->getID()) return a->getID() < b->getID() ? -1 : 1;
    return 0;
}

int CmpConditionRuleFinishedTime::operator()(const ConditionRuleRef& a, const ConditionRuleRef& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return 0;
    }
    // Rules that were never sent have order time 0 and come before all sent ones, ordered among
    // themselves by id.
    if (a->getOrderTime() != b->getOrderTime()) return a->getOrderTime() < b->getOrderTime() ? -1 : 1;
    if (a->getID() != b->getID()) return a->getID() < b->getID() ? -1 : 1;
    return 0;
}
