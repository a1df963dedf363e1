// The binding's default for every callback of the trader library that is not
// part of the connection: answers forwarded to the request queue under their
// kind, returns that only count as activity, and the callbacks the system has
// no use for, which only leave an "assert" record naming themselves.

#include <string.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeBase.h"

#define TRADEBASE_DEF_FWD(Name, Rec, Kind)                                                                    \
    void TradeBase::Name(CTP_677::CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info, int requestId,     \
                         bool isLast) {                                                                       \
        onRspQryData(Kind, p, info, requestId, isLast);                                                       \
    }
#define TRADEBASE_DEF_RSP(Name, Rec)                                                                          \
    void TradeBase::Name(CTP_677::CThostFtdc##Rec##Field*, CThostFtdcRspInfoField*, int, bool) {              \
        VX_ASSERT_FAIL();                                                                                     \
    }
#define TRADEBASE_DEF_RTN(Name, Rec) \
    void TradeBase::Name(CTP_677::CThostFtdc##Rec##Field*) { VX_ASSERT_FAIL(); }
#define TRADEBASE_DEF_ERR(Name, Rec) \
    void TradeBase::Name(CTP_677::CThostFtdc##Rec##Field*, CThostFtdcRspInfoField*) { VX_ASSERT_FAIL(); }

TRADEBASE_FORWARDED(TRADEBASE_DEF_FWD)
TRADEBASE_ASSERTED(TRADEBASE_DEF_RSP, TRADEBASE_DEF_RTN, TRADEBASE_DEF_ERR)

// Instrument statuses and trading notices keep a long query alive: the front is
// busy sending, not silent.
void TradeBase::noteActivity() {
    std::lock_guard lock(m_apiLock);
    stampActivityUnsafe();
}

void TradeBase::beginAnswer(int step) {
    std::lock_guard lock(m_apiLock);
    m_answering += step;
    stampActivityUnsafe();
}

void TradeBase::OnRtnInstrumentStatus(CTP_677::CThostFtdcInstrumentStatusField* p) {
    noteActivity();
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    const TradeStatusReport report = toStatusReport(*p);
    m_statuses.onStatus(report);
    CTPTradeStatusesGlobal::getInstance().onStatus(this, report);
}

void TradeBase::OnRtnTradingNotice(CTP_677::CThostFtdcTradingNoticeInfoField* p) {
    {
        std::lock_guard lock(m_apiLock);
        stampActivityUnsafe();
    }
    if (!p) {
        VX_ASSERT_FAIL();
        return;
    }
    // The content may fill its field without a terminator.
    std::string_view content(p->FieldContent, strnlen(p->FieldContent, sizeof p->FieldContent));
    if (!content.empty()) onTradingNotice(std::make_shared<const std::wstring>(from_gbk(content)));
}
