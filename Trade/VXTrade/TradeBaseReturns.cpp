// The library returns the binding handles itself before, or instead of, the
// account: order and trade reports (written to the order log first), the
// margin-monitoring-centre token, the transfer and bank-balance results, and
// the answers to the direct commands.

#include <cstddef>
#include <cstring>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeBase.h"

namespace {

// An error answer of a transfer echoes the request; the caller is always handed
// the result record, whose leading fields the request shares.
template <class To, class From>
To widenEcho(const From& from, size_t sharedBytes) {
    To to{};
    std::memcpy(&to, &from, sharedBytes);
    return to;
}

// The shared length runs to the end of the last common field: its offset plus its size. If that
// field began at byte 1000 and took 1 byte, 1001 bytes would be copied.
constexpr size_t kTransferShared =
    offsetof(CTP_677::CThostFtdcReqTransferField, TransferStatus) + sizeof(TThostFtdcTransferStatusType);
constexpr size_t kQueryAccountShared =
    offsetof(CTP_677::CThostFtdcReqQueryAccountField, TID) + sizeof(TThostFtdcTIDType);
// The copy is byte by byte, so a library update that shifts the last shared field in just one of
// the two records has to stop the build. Equal offsets of that field are what is checked, not each
// field before it.
static_assert(offsetof(CTP_677::CThostFtdcRspTransferField, TransferStatus) ==
              offsetof(CTP_677::CThostFtdcReqTransferField, TransferStatus));
static_assert(offsetof(CTP_677::CThostFtdcNotifyQueryAccountField, TID) ==
              offsetof(CTP_677::CThostFtdcReqQueryAccountField, TID));

// Missing info counts as success, as does info with ErrorID 0.
bool isError(const CThostFtdcRspInfoField* info) { return info && info->ErrorID != 0; }

}  // namespace

// The report is only written to the order log here; nothing is passed on to the request queue.
void TradeBase::OnRtnOrder(CTP_677::CThostFtdcOrderField* p) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    m_orderLog.logRtnOrder(*p);
}

void TradeBase::OnRtnTrade(CTP_677::CThostFtdcTradeField* p) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    // The log entry is written before the account's handler runs, so the trade is on record
    // whatever the handler does with it.
    m_orderLog.logRtnTrade(*p);
    onTradeReturn(p);
}

void TradeBase::OnRspQryTrade(CTP_677::CThostFtdcTradeField* p, CThostFtdcRspInfoField* info, int requestId,
                              bool isLast) {
    // The queue is told first, then the log, then the account's hook. An answer without a record
    // skips only the log: the queue and onQueriedTrade still get the null pointer together with
    // isLast, so they can see the end of an empty result and must cope with null.
    onRspQryData(216, p, info, requestId, isLast);
    if (p) m_orderLog.logRtnTrade(*p);
    onQueriedTrade(p, info, requestId, isLast);
}

// Body of the callbacks that are logged and then forwarded under their kind. The log call gets the
// same four arguments as the queue, including a null record or an error, so its methods have to
// accept both.
#define TRADEBASE_DEF_LOGGED(Name, Rec, Kind, Log)                                                        \
    void TradeBase::Name(CTP_677::CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info, int requestId, \
                         bool isLast) {                                                                   \
        m_orderLog.Log(p, info, requestId, isLast);                                                       \
        onRspQryData(Kind, p, info, requestId, isLast);                                                   \
    }
TRADEBASE_LOGGED(TRADEBASE_DEF_LOGGED)
#undef TRADEBASE_DEF_LOGGED

CTP_677::CThostFtdcCFMMCTradingAccountTokenField TradeBase::getToken() const {
    // A copy is returned under the lock because OnRtnCFMMCTradingAccountToken can overwrite the
    // member from the library's thread at any moment.
    std::lock_guard lock(m_apiLock);
    return m_token;
}

void TradeBase::OnRtnCFMMCTradingAccountToken(CTP_677::CThostFtdcCFMMCTradingAccountTokenField* p) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    // Storing the token and answering the request happen under one lock, so whoever sees the
    // answer finds the new token in getToken(). The lock is already held, hence the Unsafe form of
    // the forward.
    std::lock_guard lock(m_apiLock);
    m_token = *p;
    // The return carries no request id: it goes to whichever token request is current.
    onRspQryDataUnsafe(223, p, nullptr, 0, true);
}

// On an error, kind 223 is forwarded with the query record instead of the token record, so a
// receiver of this kind must look at info before it reads the record as a token.
void TradeBase::OnRspQueryCFMMCTradingAccountToken(CTP_677::CThostFtdcQueryCFMMCTradingAccountTokenField* p,
                                                   CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    // Success is told by the token return.
    if (isError(info)) onRspQryData(223, p, info, requestId, isLast);
}

// Hands a transfer or balance return to the queue as a complete, final answer. No error info goes
// with it, so the outcome has to be read from the record itself.
void TradeBase::onTransferReturn(int kind, void* record, int requestId) {
    std::lock_guard lock(m_apiLock);
    onRspQryDataUnsafe(kind, record, nullptr, requestId, true);
}

void TradeBase::OnRtnFromBankToFutureByFuture(CTP_677::CThostFtdcRspTransferField* p) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    // The return has no request id argument; the id inside the record links it to the request.
    // Kind 204 is also used by the error answer below, so either path answers the same request.
    onTransferReturn(204, p, p->RequestID);
}

void TradeBase::OnRtnFromFutureToBankByFuture(CTP_677::CThostFtdcRspTransferField* p) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    onTransferReturn(205, p, p->RequestID);
}

void TradeBase::OnRtnQueryBankBalanceByFuture(CTP_677::CThostFtdcNotifyQueryAccountField* p) {
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    onTransferReturn(230, p, p->RequestID);
}

// A transfer is answered on one of two paths: success by the return, failure here. Forwarding a
// success from here too would answer the request before its result is known.
void TradeBase::OnRspFromBankToFutureByFuture(CTP_677::CThostFtdcReqTransferField* p, CThostFtdcRspInfoField* info,
                                              int requestId, bool isLast) {
    if (!isError(info)) return;  // the result comes by the return
    auto rsp = p ? widenEcho<CTP_677::CThostFtdcRspTransferField>(*p, kTransferShared)
                 : CTP_677::CThostFtdcRspTransferField{};
    // rsp is a local, so the pointer is valid only during this call. When the library sent no
    // record the queue gets null, not the zeroed substitute.
    onRspQryData(204, p ? &rsp : nullptr, info, requestId, isLast);
}

void TradeBase::OnRspFromFutureToBankByFuture(CTP_677::CThostFtdcReqTransferField* p, CThostFtdcRspInfoField* info,
                                              int requestId, bool isLast) {
    if (!isError(info)) return;
    auto rsp = p ? widenEcho<CTP_677::CThostFtdcRspTransferField>(*p, kTransferShared)
                 : CTP_677::CThostFtdcRspTransferField{};
    onRspQryData(205, p ? &rsp : nullptr, info, requestId, isLast);
}

// Same split as for the transfers, with the balance records: the echo is copied up to and
// including TID, and the balance fields behind it stay zero.
void TradeBase::OnRspQueryBankAccountMoneyByFuture(CTP_677::CThostFtdcReqQueryAccountField* p,
                                                   CThostFtdcRspInfoField* info, int requestId, bool isLast) {
    if (!isError(info)) return;
    auto rsp = p ? widenEcho<CTP_677::CThostFtdcNotifyQueryAccountField>(*p, kQueryAccountShared)
                 : CTP_677::CThostFtdcNotifyQueryAccountField{};
    onRspQryData(230, p ? &rsp : nullptr, info, requestId, isLast);
}

// The answers to the direct commands did not come through the request queue, so record and request
// id are dropped. Only the kind, the error info and the end mark are passed on, with kinds 206 to
// 209 telling the four commands apart.
void TradeBase::OnRspExecOrderInsert(CTP_677::CThostFtdcInputExecOrderField*, CThostFtdcRspInfoField* info, int,
                                     bool isLast) {
    onDirectAnswer(206, info, isLast);
}

void TradeBase::OnRspExecOrderAction(CTP_677::CThostFtdcInputExecOrderActionField*, CThostFtdcRspInfoField* info,
                                     int, bool isLast) {
    onDirectAnswer(207, info, isLast);
}

void TradeBase::OnRspOptionSelfCloseInsert(CTP_677::CThostFtdcInputOptionSelfCloseField*,
                                           CThostFtdcRspInfoField* info, int, bool isLast) {
    onDirectAnswer(208, info, isLast);
}

void TradeBase::OnRspOptionSelfCloseAction(CTP_677::CThostFtdcInputOptionSelfCloseActionField*,
                                           CThostFtdcRspInfoField* info, int, bool isLast) {
    onDirectAnswer(209, info, isLast);
}
