/*
 * Keeps the state a smart-order tree has once at its root: action, finish time, instrument, rules
 * and log type. start takes the root lock and lets setRootAction_rw approve the change before
 * start_rw sends anything; later action changes pass the same gate. Order reports go through
 * onOrderReport to the condition rule that placed the root, if it still lives. The save methods
 * hand the root to the local store, and getValue, getText and statusText render it for display.
 */
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"

#include <ctime>

#include <fmt/xchar.h>

#include "Halvane/LocalData/LocalData.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "Trade/VXTrade/TradeAppBase.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"

RootSmartOrderBase::RootSmartOrderBase(const JValue& obj) : m_rulePackage(obj) {
    m_tradeCode = CodeInfos::getInstance().loadTradeCodeKey(JObj(obj));
    if (!m_tradeCode) VX_ASSERT_FAIL();
    const JValue rob = obj.get("rob0");
    // A "rob0" that is missing or no array becomes an empty one, so each of the three reads below
    // records an assertion and keeps its default: finish time 0, log type 0, action new.
    const JArr arr = rob.isArr() ? JArr(rob) : JArr();
    if (const JValue v = arr.get(0); v.isInt()) m_finishTime.store(v.toInt());
    else VX_ASSERT_FAIL();
    if (const JValue v = arr.get(1); v.isUInt()) m_logType = static_cast<uint32_t>(v.toUInt());
    else VX_ASSERT_FAIL();
    uint8_t action = kNew;
    if (const JValue v = arr.get(2); v.isUInt()) action = static_cast<uint8_t>(v.toUInt());
    else VX_ASSERT_FAIL();
    // Nothing runs after a restart until the user resumes it.
    m_action.store(action == kRunning ? kPaused : action);
}

void RootSmartOrderBase::saveRootPart(JObjMut& obj) const {
    if (const TradeCodeKey* key = m_tradeCode.asTradeCodeKey()) key->saveTo(obj);
    m_rulePackage.save(obj);
    // The constructor reads these by position, so their order must stay: an unfinished running
    // root with log type 5 is saved as [0, 5, 1] and comes back with action 2, paused.
    JArrMut rob = obj.addArr("rob0");
    rob.addInt64(m_finishTime.load());
    rob.addUInt(m_logType);
    rob.addUInt(m_action.load());
}

bool RootSmartOrderBase::start(const StartParam& param) {
    std::unique_lock lock(m_lock);
    if (getRootAction() != kNew) VX_ASSERT_FAIL();
    // The action changes before start_rw, so a queue that moves on during the start finds its root
    // running, not paused. A paused root passes this gate too, after the assertion record above.
    if (!setRootAction_rw(kRunning)) {
        VX_ASSERT_FAIL();
        return false;
    }
    return start_rw(param);
}

bool RootSmartOrderBase::setRootAction_rw(uint8_t action) {
    const uint8_t from = getRootAction();
    switch (action) {
    case kRunning:
        if (from != kNew && from != kPaused) {
            VX_ASSERT_FAIL();
            return false;
        }
        break;
    case kPaused:
        if (from == kPaused) return false;  // pausing a paused root is a quiet no-op
        if (from != kRunning) {
            VX_ASSERT_FAIL();
            return false;
        }
        break;
    case kStopped:
        // A completed root stays completed and is not stopped: its tree has
        // ended, and a stop (or the exit's close-all after it) would act on
        // it again. A stop racing the completion is no fault: a plain record.
        if (from == kCompleted) {
            VXLOG_INFO("root order {}: stop refused, it is completed", getOrder()->getID());
            return false;
        }
        break;
    // Accepted even from stopped: a root's onFinished_rw asks for it whenever its tree ends, also
    // after a stop.
    case kCompleted: break;
    default: VX_ASSERT_FAIL(); return false;
    }
    // Check and store are separate steps, so only the exclusive root lock keeps two changes apart.
    // The release pairs with the acquire in getRootAction, which is read without that lock.
    m_action.store(action, std::memory_order_release);
    return true;
}

void RootSmartOrderBase::saveLater() {
    LocalData* store = AccountMgr::getStore();
    if (!store) return;
    // Throws bad_weak_ptr while the node is being destroyed: callers keep it alive.
    std::shared_ptr<SmartOrderBase> node = getOrder()->shared_from_this();
    // The pointer addresses the root part but shares the node's ownership count, so the whole root
    // object lives as long as the store holds it.
    store->addOrderRef(std::shared_ptr<StoredRootOrder>(node, this));
}

void RootSmartOrderBase::saveSoon() {
    LocalData* store = AccountMgr::getStore();
    if (!store) return;
    std::shared_ptr<SmartOrderBase> node = getOrder()->shared_from_this();
    store->saveOrderSoon(std::shared_ptr<StoredRootOrder>(node, this));
}

bool RootSmartOrderBase::writeAhead(const std::shared_ptr<StoredSPL>& spl) {
    LocalData* store = AccountMgr::getStore();
    // Without a store there is nothing to journal, and the caller may go on as after a successful
    // write.
    if (!store) return true;
    std::shared_ptr<SmartOrderBase> node = getOrder()->shared_from_this();
    return store->writeAhead(std::shared_ptr<StoredRootOrder>(node, this), spl);
}

void RootSmartOrderBase::setConditionRule(std::shared_ptr<ConditionRule> rule, uint32_t ruleId) {
    m_rule = std::move(rule);
    m_ruleId = ruleId;
}

void RootSmartOrderBase::onOrdering(std::wstring_view errorText) {
    // Locking keeps the rule alive during the call; a root without a living rule skips it. An
    // empty text means no error.
    if (const std::shared_ptr<ConditionRule> rule = m_rule.lock()) rule->onOrdering_rs(errorText);
}

namespace {

// The exchanges' refusal of an order while the product does not trade.
bool isOutOfHoursRefusal(std::wstring_view text) {
    return text.find(L"当前状态禁止此项操作") != std::wstring_view::npos ||
           text.find(L"非交易时间") != std::wstring_view::npos;
}

}  // namespace

void RootSmartOrderBase::onOrderReport(const OrderInfo& report) {
    if (report.status != OrderStatus::Rejected) return onOrdering({});
    const std::shared_ptr<const std::wstring> reason = report.getStatusMsg();
    const std::wstring_view text = reason ? std::wstring_view(*reason) : std::wstring_view();
    onOrdering(text);
    // The exchange comes last so that only a refusal worth offering uses up the single offer: one
    // for another reason leaves the flag unset, and a later out-of-hours one is still offered.
    if (m_rule.lock() || !isOutOfHoursRefusal(text) || m_outOfHoursOffered.exchange(true)) return;
    if (TradeAppBase* app = TradeAppBase::get()) app->onOrderOutsideTradingTime(getOrder()->getRootRef());
}

void RootSmartOrderBase::onOrderTimeOut() {
    if (const std::shared_ptr<ConditionRule> rule = m_rule.lock()) rule->onOrderTimeout_rs();
}

FieldValue RootSmartOrderBase::getValue(int field) const {
    switch (field) {
    case 8038: return FieldValue::ofInt(FVT_LOG_TYPE, static_cast<int32_t>(m_logType));
    case 8109: return FieldValue::ofTime(FVT_TIME_OF_TIME, m_finishTime.load());
    default: return FieldValue();
    }
}

const wchar_t* RootSmartOrderBase::getText(int field, ItemTextColor& cell) const {
    if (field == 8109) {
        cell.buf[0] = 0;
        const auto finish = static_cast<time_t>(m_finishTime.load());
        struct tm local {};
        // Finish time 0 means unfinished and leaves the text empty instead of showing the epoch's
        // time of day. format_to_n writes no terminator, so one character is kept back and the 0
        // goes where its output ended.
        if (finish != 0 && localtime_r(&finish, &local))
            *fmt::format_to_n(cell.buf, ItemTextColor::kBufChars - 1, L"{:02d}:{:02d}:{:02d}", local.tm_hour,
                              local.tm_min, local.tm_sec)
                 .out = 0;
        cell.text = cell.buf;
        return cell.text;
    }
    // The most derived value: the root's own fields, then its node's.
    FieldValue value = getOrder()->getValue(field);
    // Null tells RootSmartOrderT::getText to go on with the node class's own text.
    if (value.getType() == 0) return nullptr;
    return cell.set(std::move(value));
}

const wchar_t* RootSmartOrderBase::statusText(uint16_t flags, uint8_t action, uint32_t& colour) {
    // The finished flag outranks the action. A tree finished in error reads as terminated even
    // when its action is completed, and then the caller's colour stays as it was.
    if (flags & SmartOrderBase::kFinished) {
        if (!(flags & SmartOrderBase::kError)) {
            colour = kCompletedColour;
            return L"已完成";
        }
        if (action == kStopped) colour = kStoppedColour;
        return L"已终止";
    }
    switch (action) {
    case kRunning: colour = kRunningColour; return L"执行中";
    case kPaused: colour = kPausedColour; return L"已暂停";
    case kStopped: colour = kStoppedColour; return L"已终止";
    case kCompleted: colour = kCompletedColour; return L"已完成";
    default: return L"未知";
    }
}

void RootSmartOrderBase::stampFinish() { m_finishTime.store(static_cast<int64_t>(::time(nullptr))); }
