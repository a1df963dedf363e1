// Sending the exchange orders of final orders, and the account's use of its
// final-order registry (FinalOrderRegistry): filing, adoption, restore and the
// settling of requests lost with an earlier session.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "Halvane/Logs/LogOrderInfo.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "Trade/VXTrade/TradeRequest.h"

namespace {

char toCtpPriceType(PriceType type) {
    switch (type) {
    case PriceType::Market: return '1';
    case PriceType::FiveLevel: return 'G';
    case PriceType::Counter:
    case PriceType::Limit:
    case PriceType::Queue:
    case PriceType::Last:
    case PriceType::UpperLimit:
    case PriceType::LowerLimit:
    case PriceType::LimitBoard:
    case PriceType::QueueBoard: return '2';
    default: VX_ASSERT_FAIL(); return '2';
    }
}


// The order's own fields of an order-insert record, standard or asset layout.
template <class Rec>
void fillOrderEntry(Rec& rec, const InsertOrderInfo& info, double price, int32_t requestId) {
    rec.OrderPriceType = toCtpPriceType(info.priceType);
    rec.Direction = info.direction;
    rec.CombOffsetFlag[0] = info.offsetFlag;
    rec.CombHedgeFlag[0] = info.hedgeFlag;
    rec.LimitPrice = price;
    rec.VolumeTotalOriginal = info.volume;
    rec.TimeCondition = info.timeCondition;
    rec.VolumeCondition = info.volumeCondition;
    rec.ContingentCondition = '1';
    rec.ForceCloseReason = '0';
    rec.RequestID = requestId;
    rec.IsSwapOrder = info.swapOrder ? 1 : 0;
}

using Session = AccountBase::OrderSession;
constexpr Session kNoSession{0, 0};

constexpr const wchar_t* kNotJournalledText = L"本地保存失败，未下单";

int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int32_t AccountBase::nextRequestID() { return TradeRequestBase::nextRequestId(); }

void AccountBase::prefetchSend() const {
    // Addresses only: the members are read under their locks later.
    m_finals.prefetch();
    __builtin_prefetch(&sendLock(), 1);
}

bool AccountBase::order(uint32_t logType, const InsertOrderInfo& info, const CodeKey* codeHolder,
                        const std::shared_ptr<FinalOrderBase>& final) {
    if (!final || !codeHolder) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (final->getRequestID() == 0) final->setRequestID(nextRequestID());
    const int32_t requestId = final->getRequestID();
    // The session the order goes out on: its first report must come from it.
    final->setSession(getFrontId(), getSessionId());
    final->setSentAt(wallClockMs());
    // The tree with this request is on record before the library has it: a
    // kill right after the send finds it at the next start.
    if (!final->writeAhead_rw_w()) {
        final->setRequestID(0);
        Logs::getInstance().logError(static_cast<int32_t>(logType), final->getID(), logSource(), *codeHolder,
                                     toLogParams(*codeHolder, info), kNotJournalledText);
        return false;
    }
    m_finals.addSent(final);
    const wchar_t* failure = doOrder(logType, final->getRootID(), final->getID(), *codeHolder, info, requestId);
    if (!failure) return true;
    m_finals.withdrawSent(requestId, *final);
    return false;
}

const wchar_t* AccountBase::doOrder(uint32_t logType, int32_t rootId, int32_t finalId, const CodeKey& code,
                                    const InsertOrderInfo& info, int32_t requestId) {
    if (!code) return kNoCodeText;
    const wchar_t* failure = impl_doOrder(code, info, requestId);
    if (failure) {
        Logs::getInstance().logError(static_cast<int32_t>(logType), finalId, logSource(), code, toLogParams(code, info),
                                     failure);
        return failure;
    }
    Logs::getInstance().logOrder(static_cast<int32_t>(logType), rootId, finalId, logSource(), code,
                                 toLogParams(code, info));
    addRegQuote(code);
    return nullptr;
}

const wchar_t* AccountBase::impl_doOrder(const CodeKey& code, const InsertOrderInfo& info, int32_t requestId) {
    if (!code) return kNoCodeText;
    if (requestId == 0) VX_ASSERT_FAIL();
    double price = info.price;
    if (info.overPriceTicks != 0) {
        const CodeInfoBasePtr record = code->getCodeInfoBase();
        if (!record) return kNoCodeInfoText;
        price = adjustOverPrice(info.price, info.direction, info.overPriceTicks, record->priceTick);
    }
    const std::string tradeCode = tradeCodeOf(code);
    int result;
    // The record is filled under the send lock from what the instance was made for.
    std::unique_lock lock(sendLock());
    TraderApi* api = getApiUnsafe();
    if (!api) return kNotLogined;
    if (isAssetInstanceUnsafe()) {
        // An asset-management server names the investor itself: no ids, the remark.
        TradeAsset::CThostFtdcInputOrderFieldEx rec{};
        fillOrderEntry(rec.Order, info, price, requestId);
        trade_request::copyText(rec.Order.InstrumentID, tradeCode.c_str(), 30);
        trade_request::copyText(rec.Text, info.remark, 63);
        result = api->ReqAssetOrderInsert(&rec, requestId);
        lock.unlock();
        orderLog().logInsertAssetOrder(rec, result);
    } else {
        CTP_677::CThostFtdcInputOrderField rec;
        trade_request::fillRecordWith(rec, instanceBrokerIdUnsafe(), getUserId(), trade_request::Fill::Common);
        fillOrderEntry(rec, info, price, requestId);
        trade_request::copyText(rec.InstrumentID, tradeCode.c_str(), 80);
        result = api->ReqOrderInsert(&rec, requestId);
        lock.unlock();
        orderLog().logInsertOrder(rec, result);
    }
    return result != 0 ? kOrderSendFailedText : nullptr;
}

void AccountBase::addFinalOrder(const std::shared_ptr<FinalOrderBase>& final) {
    if (!final) {
        VX_ASSERT_FAIL();
        return;
    }
    if (final->getOrderKey() != 0) {
        addFinalOrdering(final);
        return;
    }
    final->setRequestID(nextRequestID());
    addFinalRequesting(final);
}

void AccountBase::readdFinalOrder(const std::shared_ptr<FinalOrderBase>& final) {
    if (!final) {
        VX_ASSERT_FAIL();
        return;
    }
    if (final->getOrderKey() != 0) {
        addFinalOrdering(final);
    } else if (final->getRequestID() != 0) {
        addFinalRequesting(final);
        if (final->getSession() != kNoSession) m_finals.noteSession(final->getSession());
    } else {
        return;
    }
    std::lock_guard lock(m_restoredLock);
    m_restored.push_back(final);
}

void AccountBase::addFinalRequesting(const std::shared_ptr<FinalOrderBase>& final) { m_finals.addRequesting(final); }

void AccountBase::addFinalOrdering(const std::shared_ptr<FinalOrderBase>& final) {
    m_finals.addOrdering(final);
    // Group orders keep the keys of their members' exchange orders.
    if (const std::shared_ptr<AccGroup> group = final->getAccGroupRef()) group->groupOrders().addFinalOrder(*final);
}

void AccountBase::delFinalOrder(const std::shared_ptr<FinalOrderBase>& final) { m_finals.remove(final); }

void AccountBase::settleLostInserts(int64_t askedAt) {
    if (askedAt <= 0) return;  // no order answer of this session yet
    const Session current{getFrontId(), getSessionId()};
    auto earlier = [&](const FinalOrderBase& f) {
        // A final order that does not know its session is left to its reports.
        const Session s = f.getSession();
        return s != kNoSession && s != current;
    };
    if (!m_finals.anyRequesting([&](const FinalOrderBase& f) { return earlier(f); })) return;
    // The broker could act on a request it received until the order time-out
    // after its send; an answer asked later that does not name it proves it lost.
    const int64_t grace = TimingProfile::getInstance().finalOrderTimeout.count();
    std::vector<std::shared_ptr<FinalOrderBase>> lost;
    int64_t askAgainAt = 0;
    {
        // No report is booked between the look at the books and the end of
        // the entries they do not name.
        std::lock_guard suit(m_suit.mutex());
        // The day's orders as the broker answered them, by the request that sent each.
        std::set<std::tuple<int32_t, int32_t, int32_t>> booked;
        for (const std::shared_ptr<OrderInfo>& o : m_suit.orders().getOrderInfos())
            booked.emplace(o->frontId, o->sessionId, o->requestId);
        lost = m_finals.takeRequestingIf([&](const std::shared_ptr<FinalOrderBase>& f) {
            const Session s = f->getSession();
            if (!earlier(*f) || booked.count({s.first, s.second, f->getRequestID()}) != 0) return false;
            const int64_t sentAt = f->getSentAt();
            const int64_t settledAt = sentAt > std::numeric_limits<int64_t>::max() - grace ? sentAt : sentAt + grace;
            if (askedAt < settledAt) {
                askAgainAt = askAgainAt == 0 ? settledAt : std::min(askAgainAt, settledAt);
                return false;
            }
            return true;
        });
    }
    if (askAgainAt != 0) askOrdersAt(askAgainAt);
    for (const std::shared_ptr<FinalOrderBase>& f : lost) {
        VXLOG_WARN("[CTP Trade] {} order request {} of session {},{} never reached the broker", getUserId(),
                   f->getRequestID(), f->getSession().first, f->getSession().second);
        // A report that comes after all still finds it.
        m_finals.addLost(f);
        // Out of the table, as a refused send leaves it.
        f->setRequestID(0);
        f->onOrderLostRoute();
    }
}

void AccountBase::noteOrderQuerySent(int32_t requestId) {
    const int64_t now = wallClockMs();
    std::lock_guard lock(m_orderQueryLock);
    // A send again after flow control counts from its last send.
    for (auto& [id, sentAt] : m_orderQueries) {
        if (id == requestId) {
            sentAt = now;
            return;
        }
    }
    m_orderQueries.emplace_back(requestId, now);
}

int64_t AccountBase::takeOrderQuery(int32_t requestId) {
    std::lock_guard lock(m_orderQueryLock);
    const auto at = std::find_if(m_orderQueries.begin(), m_orderQueries.end(),
                                 [&](const auto& q) { return q.first == requestId; });
    if (at == m_orderQueries.end()) return 0;
    const int64_t sentAt = at->second;
    m_orderQueries.erase(at);
    return sentAt;
}

void AccountBase::askOrdersAt(int64_t due) {
    std::lock_guard lock(m_orderQueryLock);
    // An earlier ask's answer settles what it can and asks again for the rest.
    if (m_lostCheckDue != 0 && m_lostCheckDue <= due) return;
    m_lostCheckDue = due;
    const uint64_t arm = ++m_lostCheckArm;
    const int64_t wait = std::clamp<int64_t>(due - wallClockMs() + 1, 0, std::numeric_limits<uint32_t>::max());
    std::weak_ptr<AccountBase> weak = std::static_pointer_cast<AccountBase>(weak_from_this().lock());
    m_lostCheckTimer = Timers::getInstance().startTimer(static_cast<uint32_t>(wait), [weak, arm] {
        if (const std::shared_ptr<AccountBase> self = weak.lock()) self->onLostCheckTimer(arm);
    });
}

void AccountBase::onLostCheckTimer(uint64_t arm) {
    {
        std::lock_guard lock(m_orderQueryLock);
        if (arm != m_lostCheckArm) return;  // asked for earlier meanwhile
        m_lostCheckDue = 0;
    }
    // Logged out: the next login's order answers decide.
    if (!isLogined()) return;
    if (!addRequest<trade_requests::QryOrder>())
        Logs::getInstance().addErrorText(trade_requests::QryOrder::kKind, logSource(), kSendFailed);
}

std::shared_ptr<FinalOrderBase> AccountBase::getFinalOrder(int32_t orderKey, OrderSession session) const {
    return m_finals.ofKey(orderKey, &session);
}

std::shared_ptr<FinalOrderBase> AccountBase::getFinalOrder(int32_t orderKey) const {
    // The booked record names the session; read before the table's lock.
    const std::shared_ptr<OrderInfo> order = m_suit.orders().getOrderInfo(orderKey);
    const Session session = order ? Session{order->frontId, order->sessionId} : kNoSession;
    return m_finals.ofKey(orderKey, order ? &session : nullptr);
}

std::shared_ptr<FinalOrderBase> AccountBase::findFinalOrder(int32_t requestId, int32_t orderKey) const {
    if (std::shared_ptr<FinalOrderBase> final = m_finals.ofRequest(requestId)) return final;
    return getFinalOrder(orderKey);
}

int32_t AccountBase::getRootOrderID(int32_t orderKey) const {
    const std::shared_ptr<FinalOrderBase> final = getFinalOrder(orderKey);
    return final ? final->getRootID() : 0;
}

size_t AccountBase::requestingCount() const { return m_finals.requestingCount(); }

size_t AccountBase::orderingCount() const { return m_finals.orderingCount(); }

