// The broker's order and trade reports on the account's library thread, in a
// fixed order: the order log (the binding wrote it), the books, the order
// lists, and only once the account is ready (its positions generated) the
// order tree: the final order that sent the exchange order.
//
// A first report is matched to a final order by its request id only when it
// comes from the session the request went out on: another terminal of the
// same investor numbers its requests too, and its order must not be routed
// into our tree. Later reports and trades find it by the order key and that
// session: a broker started again numbers its keys afresh, and a final order
// restored from an earlier run must not take a new order of the same key.

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "Halvane/Logs/LogOrderInfo.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountTexts.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/EventSound.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"

namespace {

// Smart-order types of spread orders and their parts (the RC order is 344).
constexpr uint16_t kSpreadOrderTypeFirst = 336;
constexpr uint16_t kSpreadOrderTypeLast = 344;

LogRtnOrder logRecord(const CTP_677::CThostFtdcOrderField& rec) {
    LogRtnOrder r;
    r.instrumentId.assign(rec.InstrumentID, strnlen(rec.InstrumentID, sizeof rec.InstrumentID));
    r.direction = rec.Direction;
    r.offsetFlag = rec.CombOffsetFlag[0];
    r.hedgeFlag = rec.CombHedgeFlag[0];
    r.priceType = rec.OrderPriceType;
    r.submitStatus = rec.OrderSubmitStatus;
    r.limitPrice = rec.LimitPrice;
    r.volumeTotalOriginal = rec.VolumeTotalOriginal;
    r.volumeTraded = rec.VolumeTraded;
    r.statusMsg = to_utf8String(from_gbk(std::string_view(rec.StatusMsg, strnlen(rec.StatusMsg, sizeof rec.StatusMsg))));
    r.brokerOrderSeq = rec.BrokerOrderSeq;
    return r;
}

// The order's date and insert time as seconds of the local zone.
int64_t listTime(const OrderInfo& order) {
    if (order.insertDate <= 0 || order.insertTime < 0) return 0;
    const TimePoint100ns t = zonedTimeFromDateTime(static_cast<uint32_t>(order.insertDate),
                                                   static_cast<uint32_t>(order.insertTime));
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

void AccountBase::OnRtnOrder(CTP_677::CThostFtdcOrderField* p) {
    TradeBase::OnRtnOrder(p);
    if (!p) return;  // the binding recorded it
    if (p->OrderSubmitStatus != '0' && p->OrderSubmitStatus != '3' && p->OrderSubmitStatus != '4') VX_ASSERT_FAIL();
    if (p->BrokerOrderSeq == 0) VX_ASSERT_FAIL();
    if (p->OrderStatus == '2' || p->OrderStatus == '4') VX_ASSERT_FAIL();
    onRtnOrder(*p);
}

void AccountBase::onRtnOrder(const CTP_677::CThostFtdcOrderField& rec) {
    if (auto self = std::dynamic_pointer_cast<AccKey>(shared_from_this())) LastOrderInfos::getInstance().add(self, rec);
    else VX_ASSERT_FAIL();
    const std::shared_ptr<FinalOrderBase> final = finalOfReport(rec);
    Logs::getInstance().logRtnOrder(final ? final->getRootID() : 0, final ? final->getID() : 0, logSource(),
                                    logRecord(rec), !isReady());
    // An order without its key cannot be booked or listed: it names no record.
    if (rec.BrokerOrderSeq == 0) return;
    const std::shared_ptr<OrderInfo> before = m_suit.orders().getOrderInfo(rec.BrokerOrderSeq);
    const int64_t beforeTime = before ? listTime(*before) : 0;
    // The suit books it and moves the frozen volume of a ready account's positions.
    const std::shared_ptr<OrderInfo> order = m_suit.onRtnOrder(rec).record;
    if (order) {
        const OrderListKey next{OrderListKey::kExchange, order->orderKey, listTime(*order)};
        const OrderListKey previous = before ? OrderListKey{OrderListKey::kExchange, order->orderKey, beforeTime} : next;
        onOrderKeyChanging(previous, next, *order);
    }
    if (!isReady()) return;
    if (order) routeRtnOrder(order);
    queryMoney();
    if (rec.CombOffsetFlag[0] > '0' || rec.IsSwapOrder) queryPositions();
    postEvent(kMsgOrdersChanged);
}

void AccountBase::routeRtnOrder(const std::shared_ptr<OrderInfo>& order) {
    doRtnOrder(order);
    onRtnOrderChangeVolume(*order);
    // A closing order shrinks the watchers of the position it closes.
    if (order->offsetFlag > '0' && order->status != OrderStatus::StatusUnknown) stopProfitLosses().onCloseOrder(*order);
}

void AccountBase::doRtnOrder(const std::shared_ptr<OrderInfo>& order) {
    if (order->orderKey == 0) VX_ASSERT_FAIL();
    // Before the tree: a caller waiting on the callback under its root lock is
    // not blocked by the routing of the same report.
    const SyncCancelCallback callback = takeSyncCancel(order->orderKey);
    if (callback) {
        SyncCancelResult r{nullptr, nullptr, order.get()};
        callback(&r);
    }
    onRtnFinalOrder(order);
    m_orderNotifys.onRtnOrder(order, order->orderKey);
}

std::shared_ptr<FinalOrderBase> AccountBase::finalOfReport(const CTP_677::CThostFtdcOrderField& rec) const {
    return m_finals.ofReport(rec.RequestID, rec.BrokerOrderSeq, {rec.FrontID, rec.SessionID});
}

void AccountBase::onRtnFinalOrder(const std::shared_ptr<OrderInfo>& order) {
    const int32_t key = order->orderKey;
    const FinalOrderRegistry::Linked linked = m_finals.linkReport(key, order->requestId, {order->frontId, order->sessionId});
    // Typed at another terminal or at the broker, its final order is gone,
    // or a final order of an earlier run holds only the same key.
    if (!linked.final) return;
    const std::shared_ptr<FinalOrderBase>& final = linked.final;
    // Ended as lost on proof, yet the broker had it: the report and its
    // trades still reach the order and its root.
    if (linked.fromLost)
        VXLOG_WARN("[CTP Trade] {} order request {} ended as lost was reported as order {}", getUserId(),
                   order->requestId, key);
    // The exchange order of a group order: the group learns its key.
    if (linked.linkedNow)
        if (const std::shared_ptr<AccGroup> group = final->getAccGroupRef()) group->groupOrders().addFinalOrder(*final);
    const std::shared_ptr<RootSmartOrderBase> root = final->getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("onRtnOrderRoute no root");
    } else {
        std::unique_lock lock(root->rootLock());
        final->onRtnOrderRoute_rw(*order);
    }
    int32_t unset = 0;
    order->sourceLogType.compare_exchange_strong(unset, static_cast<int32_t>(final->getLogType()));
}

void AccountBase::OnRspOrderInsert(CTP_677::CThostFtdcInputOrderField* p, CThostFtdcRspInfoField* info,
                                   int requestId, bool isLast) {
    event_sound::play(event_sound::kOrderRefused);
    if (!info || info->ErrorID == 0 || !isLast) VX_ASSERT_FAIL();
    if (requestId == 0 || !p || p->RequestID != requestId) VX_ASSERT_FAIL();
    if (!info || info->ErrorID == 0) {
        // Nothing refused: the final order waits on for its report.
        return;
    }
    if (refuseInsert(requestId, *info)) return;
    LogBrokerError e;
    e.errorId = info->ErrorID;
    e.errorMsg = to_utf8String(account_texts::errorText(*info));
    Logs::getInstance().logError(Logs::RequestId{requestId}, logSource(), &e);
}

std::shared_ptr<FinalOrderBase> AccountBase::takeFinalRequesting(int32_t requestId) {
    return m_finals.takeRequesting(requestId);
}

bool AccountBase::refuseInsert(int32_t requestId, const CThostFtdcRspInfoField& info) {
    const std::shared_ptr<FinalOrderBase> final = takeFinalRequesting(requestId);
    if (!final) return false;
    final->onErrOrderInsertRoute(info.ErrorID, account_texts::errorText(info));
    return true;
}

void AccountBase::OnRspQryOrder(CTP_677::CThostFtdcOrderField* p, CThostFtdcRspInfoField* info, int requestId,
                                bool isLast) {
    TradeBase::OnRspQryOrder(p, info, requestId, isLast);
    if ((!info || info->ErrorID == 0) && p) {
        if (p->BrokerOrderSeq == 0) VX_ASSERT_FAIL();
        if (p->OrderStatus == '2' || p->OrderStatus == '4') VX_ASSERT_FAIL();
        onRtnOrder(*p);
    }
    if (!isLast) return;
    const int64_t askedAt = takeOrderQuery(requestId);
    if ((!info || info->ErrorID == 0) && askedAt != 0) {
        m_answeredOrderQueryAt.store(askedAt);
        settleLostInserts(askedAt);
    }
    postEvent(kMsgOrdersChanged);
}

void AccountBase::onTraded(const CTP_677::CThostFtdcTradeField& trade) {
    // The suit books it and, once the positions are generated, applies it to
    // them; before that it answers null and the replay at onInitialized routes
    // what was booked.
    if (const std::shared_ptr<TradedInfo> booked = m_suit.onTraded(trade)) onTradeBooked(booked);
}

void AccountBase::onTradeBooked(const std::shared_ptr<TradedInfo>& trade) {
    const std::shared_ptr<FinalOrderBase> final = onRtnTradeRoute(trade);
    // After the order tree, the group order: a trade of a group order's
    // exchange order joins the group's trades.
    if (const std::shared_ptr<AccGroup> group = getGroup()) group->onAccTraded(*this, *trade);
    // A spread order books its own legs' trades; every other trade may
    // repair or trim the spread positions holding this account's legs. The
    // start-up replay runs before the account is ready: the registry aligns
    // the account once after it.
    // The tree's root decides: rule nodes may stand between a leg and its
    // final orders.
    const std::shared_ptr<RootSmartOrderBase> root = final ? final->getRootRef() : nullptr;
    const SmartOrderBase* top = root ? root->getOrder() : nullptr;
    const bool spreadLeg = top && top->getType() >= kSpreadOrderTypeFirst && top->getType() <= kSpreadOrderTypeLast;
    if (spreadLeg || !isReady()) return;
    if (ArbPositions::getInstance().details().onAccTraded_rs(*this, *trade, trade->volume))
        CompanyMsgCenter::getInstance()._post(kMsgSpreadPositionsChanged);
}

std::shared_ptr<FinalOrderBase> AccountBase::onRtnTradeRoute(const std::shared_ptr<TradedInfo>& trade) {
    // A trade names no session: its order's record does.
    const std::shared_ptr<OrderInfo> order = trade->getOrderInfo();
    const std::shared_ptr<FinalOrderBase> final =
        order ? getFinalOrder(trade->orderKey, {order->frontId, order->sessionId}) : getFinalOrder(trade->orderKey);
    if (final) final->onRtnTradeRoute(*trade);
    return final;
}

void AccountBase::catchUpRestored() {
    routeRestored();
    // A restored request that went out before the program ended may never
    // have reached the broker: the session's order answer decides, as at a
    // login (a later one when that answer came too early).
    settleLostInserts(m_answeredOrderQueryAt.load());
}

void AccountBase::routeRestored() {
    // Under the suit mutex, as the replay: generation replays and turns ready
    // under it, and no report is booked meanwhile. Not ready here means the
    // replay is still to come and finds these final orders filed.
    std::lock_guard suit(m_suit.mutex());
    std::vector<std::shared_ptr<FinalOrderBase>> restored;
    {
        std::lock_guard lock(m_restoredLock);
        restored.swap(m_restored);
    }
    if (!isReady() || restored.empty()) return;
    // A final order restored before its first report learns its key from the
    // report of its request id, as in the replay. Sets, so that a whole day's
    // restored orders take one walk over the booked reports.
    std::unordered_set<int32_t> keys, requestIds;
    for (const std::shared_ptr<FinalOrderBase>& final : restored) {
        if (const int32_t key = final->getOrderKey(); key != 0) keys.insert(key);
        else requestIds.insert(final->getRequestID());
    }
    std::vector<std::shared_ptr<OrderInfo>> orders = m_suit.orders().getOrderInfos();
    for (auto it = orders.rbegin(); it != orders.rend(); ++it)
        if (keys.count((*it)->orderKey) != 0 || requestIds.count((*it)->requestId) != 0) doRtnOrder(*it);
    // The trades into the order tree only: the group's trades and the spread
    // positions took every booked trade at the replay. Keys learnt from the
    // reports above count too.
    for (const std::shared_ptr<FinalOrderBase>& final : restored)
        if (const int32_t key = final->getOrderKey(); key != 0) keys.insert(key);
    for (const std::shared_ptr<TradedInfo>& trade : m_suit.trades().getTradedInfos(TradedInfos::kAll))
        if (keys.count(trade->orderKey) != 0) onRtnTradeRoute(trade);
}

void AccountBase::replayBooked() {
    std::vector<std::shared_ptr<OrderInfo>> orders = m_suit.orders().getOrderInfos();
    for (auto it = orders.rbegin(); it != orders.rend(); ++it) doRtnOrder(*it);
    for (const std::shared_ptr<TradedInfo>& trade : m_suit.trades().getTradedInfos(TradedInfos::kAll))
        onTradeBooked(trade);
}
