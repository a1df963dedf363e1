// Sending the exchange orders of final orders, and the registry that matches
// the broker's reports back to them: the requesting table (sent, waiting for
// the first report; by request id) and the ordering table (by order key).

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "Halvane/Logs/LogOrderInfo.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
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

}  // namespace

int32_t AccountBase::nextRequestID() { return TradeRequestBase::nextRequestId(); }

void AccountBase::prefetchSend() const {
    // Addresses only: the members are read under their locks later.
    __builtin_prefetch(&m_requestingLock, 1);
    __builtin_prefetch(&m_requesting, 1);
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
    {
        std::unique_lock lock(m_requestingLock);
        addFinalRequestingUnsafe(final);
        noteOrderSessionUnsafe(final->getSession());
    }
    const wchar_t* failure = doOrder(logType, final->getRootID(), final->getID(), *codeHolder, info, requestId);
    if (!failure) return true;
    {
        std::unique_lock lock(m_requestingLock);
        if (auto at = findRequestingUnsafe(requestId); at != m_requesting.end()) m_requesting.erase(at);
        final->setRequestID(0);
    }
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
        if (final->getSession() != std::pair<int32_t, int32_t>{0, 0}) noteOrderSession(final->getSession());
    } else {
        return;
    }
    std::lock_guard lock(m_restoredLock);
    m_restored.push_back(final);
}

void AccountBase::noteOrderSession(std::pair<int32_t, int32_t> session) {
    std::unique_lock lock(m_requestingLock);
    noteOrderSessionUnsafe(session);
}

void AccountBase::noteOrderSessionUnsafe(std::pair<int32_t, int32_t> session) {
    if (std::find(m_orderSessions.begin(), m_orderSessions.end(), session) == m_orderSessions.end())
        m_orderSessions.push_back(session);
}

std::vector<AccountBase::Requesting>::const_iterator AccountBase::findRequestingUnsafe(int32_t requestId) const {
    const auto at = std::lower_bound(m_requesting.begin(), m_requesting.end(), requestId,
                                     [](const Requesting& entry, int32_t id) { return entry.id < id; });
    return at != m_requesting.end() && at->id == requestId ? at : m_requesting.end();
}

std::vector<AccountBase::Requesting>::iterator AccountBase::findRequestingUnsafe(int32_t requestId) {
    const auto at = std::as_const(*this).findRequestingUnsafe(requestId);
    return m_requesting.begin() + (at - m_requesting.cbegin());
}

void AccountBase::addFinalRequesting(const std::shared_ptr<FinalOrderBase>& final) {
    std::unique_lock lock(m_requestingLock);
    addFinalRequestingUnsafe(final);
}

void AccountBase::addFinalRequestingUnsafe(const std::shared_ptr<FinalOrderBase>& final) {
    const int32_t id = final->getRequestID();
    // Ids grow: a new request goes at the end.
    if (m_requesting.empty() || m_requesting.back().id < id) {
        m_requesting.push_back({id, final});
        return;
    }
    const auto at = std::upper_bound(m_requesting.begin(), m_requesting.end(), id,
                                     [](int32_t value, const Requesting& entry) { return value < entry.id; });
    if (at != m_requesting.begin() && std::prev(at)->id == id) VX_ASSERT_FAIL();
    m_requesting.insert(at, {id, final});
}

void AccountBase::addFinalOrdering(const std::shared_ptr<FinalOrderBase>& final) {
    const int32_t key = final->getOrderKey();
    if (key == 0) VX_ASSERT_FAIL();
    {
        std::unique_lock lock(m_orderingLock);
        if (!m_ordering.emplace(key, final).second) VX_ASSERT_FAIL();
    }
    // Group orders keep the keys of their members' exchange orders.
    if (const std::shared_ptr<AccGroup> group = final->getAccGroupRef()) group->groupOrders().addFinalOrder(*final);
}

void AccountBase::delFinalOrder(const std::shared_ptr<FinalOrderBase>& final) {
    if (!final) {
        VX_ASSERT_FAIL();
        return;
    }
    if (const int32_t key = final->getOrderKey()) {
        std::unique_lock lock(m_orderingLock);
        auto it = m_ordering.find(key);
        if (it == m_ordering.end()) {
            VX_ASSERT_FAIL();
            return;
        }
        if (it->second != final) VX_ASSERT_FAIL();
        m_ordering.erase(it);
        return;
    }
    const int32_t id = final->getRequestID();
    if (id == 0) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(m_requestingLock);
    const auto at = findRequestingUnsafe(id);
    if (at == m_requesting.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    if (at->final != final) VX_ASSERT_FAIL();
    m_requesting.erase(at);
}

void AccountBase::endLostInserts() {
    using Session = std::pair<int32_t, int32_t>;
    const Session current{getFrontId(), getSessionId()};
    auto earlier = [&](const std::shared_ptr<FinalOrderBase>& f) {
        // A restored final order's session is not known: the restore matches it.
        const Session s = f->getSession();
        return s != Session{0, 0} && s != current;
    };
    {
        std::shared_lock lock(m_requestingLock);
        if (std::none_of(m_requesting.begin(), m_requesting.end(), [&](const Requesting& r) { return earlier(r.final); }))
            return;
    }
    // The day's orders as the broker answered them, by the request that sent each.
    std::set<std::tuple<int32_t, int32_t, int32_t>> booked;
    for (const std::shared_ptr<OrderInfo>& o : m_suit.orders().getOrderInfos())
        booked.emplace(o->frontId, o->sessionId, o->requestId);
    std::vector<std::shared_ptr<FinalOrderBase>> lost;
    {
        std::unique_lock lock(m_requestingLock);
        std::erase_if(m_requesting, [&](const Requesting& r) {
            const std::shared_ptr<FinalOrderBase>& f = r.final;
            const Session s = f->getSession();
            if (!earlier(f) || booked.count({s.first, s.second, f->getRequestID()}) != 0) return false;
            lost.push_back(f);
            return true;
        });
    }
    for (const std::shared_ptr<FinalOrderBase>& f : lost) {
        VXLOG_WARN("[CTP Trade] {} order request {} of session {},{} never reached the broker", getUserId(),
                   f->getRequestID(), f->getSession().first, f->getSession().second);
        // Out of the table, as a refused send leaves it.
        f->setRequestID(0);
        f->onOrderLostRoute();
    }
}

std::shared_ptr<FinalOrderBase> AccountBase::getFinalOrder(int32_t orderKey) const {
    std::shared_lock lock(m_orderingLock);
    auto it = m_ordering.find(orderKey);
    return it == m_ordering.end() ? nullptr : it->second;
}

std::shared_ptr<FinalOrderBase> AccountBase::findFinalOrder(int32_t requestId, int32_t orderKey) const {
    {
        std::shared_lock lock(m_requestingLock);
        const auto at = findRequestingUnsafe(requestId);
        if (at != m_requesting.end() && at->final) return at->final;
    }
    return getFinalOrder(orderKey);
}

int32_t AccountBase::getRootOrderID(int32_t orderKey) const {
    const std::shared_ptr<FinalOrderBase> final = getFinalOrder(orderKey);
    return final ? final->getRootID() : 0;
}

size_t AccountBase::requestingCount() const {
    std::shared_lock lock(m_requestingLock);
    return m_requesting.size();
}

size_t AccountBase::orderingCount() const {
    std::shared_lock lock(m_orderingLock);
    return m_ordering.size();
}

