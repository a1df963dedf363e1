/*
 * Gives order nodes their common ground: identity, status flags, saved form, log records and the
 * links to parent and root. What a node does not hold itself, such as its trade code, account or
 * order parameters, it asks of its parent, so a lookup climbs until an override answers; a root
 * has no parent and needs its own overrides. Order and trade reports climb the same way: a node
 * first updates itself from its child's flags, then hands itself to its parent as the child.
 * Operations that a node type has to supply for itself end here in an assertion and a refusal.
 */
#include "Trade/VXTrade/Order/SmartOrderBase.h"

#include <ctime>

#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"

namespace {

// The record texts are cut to 255 characters, as the log's lines are.
constexpr size_t kMaxLine = 255;

std::wstring sourceOf(const std::shared_ptr<AccountBase>& acc) { return acc ? acc->getShowName() : std::wstring(); }

std::shared_ptr<RootSmartOrderBase> rootOf(const std::shared_ptr<SmartOrderBase>& parent) {
    return parent ? parent->getRootRef() : nullptr;
}

}  // namespace

int32_t SmartOrderBase::newOrderLID() { return LocalIds::take(LocalIds::OrderLID); }

// m_root is declared before m_parent and so is initialised first, which is why it is worked out
// from the argument and not from the member. A node has both links or neither; the check catches a
// parent that has no root part to pass on.
SmartOrderBase::SmartOrderBase(const std::shared_ptr<SmartOrderBase>& parent)
    : m_id(newOrderLID()), m_createTime(static_cast<int64_t>(::time(nullptr))), m_root(rootOf(parent)),
      m_parent(parent) {
    if (static_cast<bool>(m_parent) != static_cast<bool>(m_root)) VX_ASSERT_FAIL();
}

SmartOrderBase::SmartOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : m_id(0), m_createTime(0), m_root(rootOf(parent)), m_parent(parent) {
    if (static_cast<bool>(m_parent) != static_cast<bool>(m_root)) VX_ASSERT_FAIL();
    // A missing or non-integer key leaves the id at 0, a value newOrderLID never hands out.
    if (const JValue v = obj.get("o1"); v.isInt()) m_id = v.toInt();
    // Seconds since the epoch, kept in 64 bits: 32 would wrap in 2038.
    if (const JValue v = obj.get("o2"); v.isInt()) m_createTime = v.toInt64();
    const JValue flags = obj.get("o5");
    // Only the first element is read, the one save_rr writes. Without it the flags stay 0, so the
    // node comes back as neither placed nor finished.
    const JValue first = flags.isArr() ? JArr(flags).get(0) : JValue();
    if (first.isUInt()) m_flags.store(static_cast<uint16_t>(first.toUInt()));
    else VX_ASSERT_FAIL();
}

SmartOrderBase::~SmartOrderBase() {
    if (!m_released.load()) VX_ASSERT_FAIL();
}

void SmartOrderBase::save_rr(JObjMut& obj) const {
    obj.addInt("o1", m_id);
    obj.addInt64("o2", m_createTime);
    obj.addUInt("o0", getType());
    obj.addArr("o5").addUInt(getFlags());
}

// Sets only the mark that the destructor checks. An override has to call this version or
// markReleased itself, or destroying the node records an assertion.
void SmartOrderBase::release() { markReleased(); }

CodeKey SmartOrderBase::getTradeCodeKey() const {
    if (!m_parent) {
        VX_ASSERT_FAIL();
        return {};
    }
    return m_parent->getTradeCodeKey();
}

std::shared_ptr<AccountBase> SmartOrderBase::getAccRef() const {
    if (!m_parent) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return m_parent->getAccRef();
}

InsertOrderInfo& SmartOrderBase::getInsertOrderInfo() {
    if (!m_parent) {
        VX_ASSERT_FAIL();
        // The defaults, fresh each time: nothing a caller changes here lasts.
        thread_local InsertOrderInfo scratch;
        scratch = InsertOrderInfo();
        return scratch;
    }
    return m_parent->getInsertOrderInfo();
}

const wchar_t* SmartOrderBase::updatePrice(bool force) {
    // The parameters may belong to an ancestor, so a price resolved here also holds for the other
    // nodes that share them.
    const wchar_t* failure = getInsertOrderInfo().updatePrice(getTradeCodeKey(), force);
    if (failure) Logs::getInstance().addErrorText(getLogType(), sourceOf(getAccRef()), failure);
    return failure;
}

bool SmartOrderBase::changeOrderToClose_rw(bool cancelOpening, uint32_t logType) {
    (void)cancelOpening;
    (void)logType;
    VX_ASSERT_FAIL();
    return false;
}

const InsertOrderInfo& SmartOrderBase::getInsertOrderInfo() const {
    if (!m_parent) {
        VX_ASSERT_FAIL();
        // One object can serve all callers here, since nobody can write through a const reference;
        // the other overload needs a fresh one.
        static const InsertOrderInfo defaults;
        return defaults;
    }
    return m_parent->getInsertOrderInfo();
}

void SmartOrderBase::onRtnOrder_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) {
    (void)final;
    (void)report;
    // The reported status of the final order decides what the report tells.
    const uint16_t childFlags = child.getFlags();
    if (childFlags & kAccepted) setFlags(kAccepted);
    // The else belongs to the kPlaced test alone: a child that is not yet placed should not be
    // reporting to a node that already counts as placed or all traded. Bits are only added here,
    // so an earlier state is never lost.
    if (childFlags & kPlaced) setFlags(kPlaced);
    else if (getFlags() & (kPlaced | kAllTraded)) VX_ASSERT_FAIL();
}

void SmartOrderBase::onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    (void)child;
    (void)final;
    (void)trade;
    setFlags(kTraded);
}

bool SmartOrderBase::onSubOrderFinished_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) {
    (void)errorId;
    (void)errorText;
    // A node with one child finishes with it and takes its final state.
    assignFlags(child.getFlags());
    // The copy replaces the whole word, own bits included. A child at 0xA6 (finished, all traded,
    // placed, accepted) makes this node 0xA6, and isEnd_s finds 0x80 set. A child without that bit
    // leads to false, and the routes then skip onFinished_rw.
    if (!isEnd_s()) {
        VX_ASSERT_FAIL();
        return false;
    }
    return true;
}

// This node has to settle its own state before the parent is called, because the parent reads
// these flags to decide whether it has finished too. A report from a child that ended earlier
// passes through the same steps, so onFinished_rw can run more than once for a node.
void SmartOrderBase::onRtnOrderRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const OrderInfo& report) {
    onRtnOrder_rw(child, final, report);
    if (child.isEnd_s() && onSubOrderFinished_rw(child, 0, {})) onFinished_rw();
    if (m_parent) m_parent->onRtnOrderRoute_rw(*this, final, report);
}

void SmartOrderBase::onRtnTradeRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    onRtnTrade_rw(child, final, trade);
    if (child.isEnd_s() && onSubOrderFinished_rw(child, 0, {})) onFinished_rw();
    if (m_parent) m_parent->onRtnTradeRoute_rw(*this, final, trade);
}

// A timeout changes no flags here and only climbs. `final` stays the order that timed out, while
// `child` is at each level the node directly below the receiver.
void SmartOrderBase::onOrderTimeOutRoute_rw(SmartOrderBase& child, FinalOrderBase& final) {
    (void)child;
    if (m_parent) m_parent->onOrderTimeOutRoute_rw(*this, final);
}

void SmartOrderBase::onSubOrderFinishedRoute_rw(SmartOrderBase& child, int errorId, std::wstring_view errorText) {
    // A node that still has work left ends the climb here, unlike the report routes, which go on
    // to the parent either way.
    if (!onSubOrderFinished_rw(child, errorId, errorText)) return;
    onFinished_rw();
    if (m_parent) m_parent->onSubOrderFinishedRoute_rw(*this, errorId, errorText);
}

bool SmartOrderBase::resume_rw(uint32_t logType) {
    (void)logType;
    VX_ASSERT_FAIL();
    return false;
}

void SmartOrderBase::closeAll_rw(bool closeFlag, uint32_t logType) {
    (void)closeFlag;
    (void)logType;
    VX_ASSERT_FAIL();
}

bool SmartOrderBase::genOrderEx_rw(AccSmartOrderBase& accNode, const RulePackage& package, size_t ruleIndex) {
    (void)accNode, (void)package, (void)ruleIndex;
    VX_ASSERT_FAIL();
    return false;
}

bool SmartOrderBase::loadOrder(AccSmartOrderBase& accNode, const JValue& obj) {
    (void)accNode;
    (void)obj;
    VX_ASSERT_FAIL();
    return false;
}

FieldValue SmartOrderBase::getValue(int field) const {
    switch (field) {
    case 24:
    case 65:
    case 8026: return FieldValue::ofInt(FVT_INT3, m_id);
    case 159:
    case 8027: return FieldValue::ofTime(FVT_TIME_OF_TIME, m_createTime);
    case 160:
    case 8062: return FieldValue::ofTime(FVT_DATE_OF_TIME, m_createTime);
    case 8019: return FieldValue::ofTime(FVT_DATETIME, m_createTime);
    case 8030: return FieldValue::ofFlags(getFlags());
    default: return FieldValue();
    }
}

const wchar_t* SmartOrderBase::getText(int field, ItemTextColor& cell) const {
    FieldValue value = getValue(field);
    if (value.getType() == 0) return nullptr;
    return cell.set(std::move(value));
}

CodeInfoBasePtr SmartOrderBase::getCodeInfoBase() const {
    const CodeKey code = getTradeCodeKey();
    return code ? code->getCodeInfoBase() : nullptr;
}

CodeInfoPtr SmartOrderBase::getCodeInfo() const {
    const CodeKey code = getTradeCodeKey();
    return code ? code->getCodeInfo() : nullptr;
}

std::shared_ptr<ArbCodeInfo> SmartOrderBase::getArbCode() const {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const TradeCodeKey* trade = root->getTradeCode().asTradeCodeKey();
    return trade ? CodeInfos::getInstance().getArbCodeInfo(trade->text()) : nullptr;
}

void SmartOrderBase::stopRootOrderUnsafe() {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VXLOG_ERR("stopRootOrderUnsafe failed");
        return;
    }
    SmartOrderBase* node = root->getOrder();
    if (!node) {
        VXLOG_ERR("stopRootOrderUnsafe failed 2");
        return;
    }
    // No lock is taken on the way: the caller already holds the root lock, and trying to take it
    // again would block.
    node->stop_rw();
}

int32_t SmartOrderBase::getRootID() const {
    // A root was built without a parent, so its m_root is empty and it falls through to its own
    // id. The same happens when the root part gives no node.
    if (m_root)
        if (SmartOrderBase* root = m_root->getOrder()) return root->getID();
    return m_id;
}

uint32_t SmartOrderBase::getLogType() const {
    if (!m_root) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return m_root->getLogType();
}

uint8_t SmartOrderBase::getCloseType() const {
    // A root answers with itself.
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return root->getRulePackage().getCloseType();
}

std::shared_ptr<AccGroup> SmartOrderBase::getAccGroupRef() const {
    if (!m_root) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return m_root->getAccGroupRef();
}

std::wstring SmartOrderBase::prefix() const { return fmt::format(L"[{}:{}]：", m_id, getRootID()); }

void SmartOrderBase::logErrorID(int errorId, std::wstring_view errorText) const {
    logErrorText(kLogTradeOrder, fmt::format(L"[错误号{}]{}", errorId, errorText));
}

namespace {

std::wstring cutLine(std::wstring line) {
    // The limit covers the prefix as well: "[12:7]：" takes 7 characters, which leaves 248 for the
    // text. A longer line is recorded as an assertion, and its beginning is still logged.
    if (line.size() > kMaxLine) {
        VX_ASSERT_FAIL();
        line.resize(kMaxLine);
    }
    return line;
}

}  // namespace

void SmartOrderBase::logErrorText(int32_t logType, std::wstring_view text) const {
    Logs::getInstance().addErrorText(logType, sourceOf(getAccRef()), cutLine(prefix() + std::wstring(text)));
}

void SmartOrderBase::logMsgText(int32_t logType, std::wstring_view text) const {
    Logs::getInstance().addLogText(logType, sourceOf(getAccRef()), cutLine(prefix() + std::wstring(text)));
}
