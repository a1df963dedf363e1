/*
 * Carries each call between the v6.7.7 side and the older library: requests go down through `api`,
 * and callbacks come up through `target()`. The lists in SimTraderGroups.h decide the treatment of
 * each name, and the macros here turn every entry into one method body. Requests defined here
 * return -1 when there is no `api`. Callbacks hand on the library's own pointer, hand on a widened
 * stack copy (null stays null), or raise an assertion and stop there.
 */
#include "Trade/VXTrade/TradeApi/Simulate/SimTrader.h"

#include <cstring>
#include <string>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/Simulate/SimRecordLayout.h"

namespace CTP_Sim {

// Acts on two callback names and ignores every other one without a trace. CTPTrader overrides both
// of those callbacks, and neither override comes through here.
void CThostFtdcTraderSpi::defaultErrRtn(const char* callback) {
    // The match is on the exact text, case included, so `callback` must be a valid string and not
    // null.
    if (std::strcmp(callback, "OnErrRtnOrderInsert") == 0 || std::strcmp(callback, "OnErrRtnOrderAction") == 0) {
        // File and line are the same for both callbacks, so this text is what tells the records
        // apart, for example "CTP_Sim::CThostFtdcTraderSpi::OnErrRtnOrderInsert".
        std::string name = std::string("CTP_Sim::CThostFtdcTraderSpi::") + callback;
        vx::log::assertRecord(__FILE__, __LINE__, name.c_str());
    }
}

// Requests: the v6.3.15 library reads the leading part of the same record.
#define CTP_SIM_PATCH_REQ(Name, Rec)                                                   \
    int CTPTrader::Name(CTP_677::CThostFtdc##Rec##Field* p, int nRequestID) {          \
        if (!api) return -1;                                                           \
        if (p) narrowInPlace(*p);                                                      \
        return api->Name(reinterpret_cast<CTP_Sim::CThostFtdc##Rec##Field*>(p), nRequestID); \
    }
// The caller's record is modified: whatever its narrow slots held is overwritten, while the wide
// fields stay as they were. With a 31-byte slot, a 40-character text leaves its first 30
// characters and a terminating zero. Without an `api` the method returns before touching the
// record, and a null record is passed on as null. An entry needs a Widened specialization for its
// record, or it does not compile.
CTP_SIM_PATCHED_REQUESTS(CTP_SIM_PATCH_REQ)
#undef CTP_SIM_PATCH_REQ

#define CTP_SIM_SAME_REQ(Name, Rec)                                                    \
    int CTPTrader::Name(CTP_677::CThostFtdc##Rec##Field* p, int nRequestID) {          \
        return api ? api->Name(p, nRequestID) : -1;                                    \
    }
CTP_SIM_SAME_REQUESTS(CTP_SIM_SAME_REQ)
#undef CTP_SIM_SAME_REQ

// Callbacks.
void CTPTrader::OnFrontConnected() { target()->OnFrontConnected(); }
void CTPTrader::OnFrontDisconnected(int nReason) { target()->OnFrontDisconnected(nReason); }
void CTPTrader::OnHeartBeatWarning(int nTimeLapse) { target()->OnHeartBeatWarning(nTimeLapse); }
void CTPTrader::OnRspError(CThostFtdcRspInfoField* info, int nRequestID, bool bIsLast) {
    target()->OnRspError(info, nRequestID, bIsLast);
}

// There is no cast, so an entry compiles only if the target accepts this very record type; a
// record that differs between the versions cannot slip into this group.
#define CTP_SIM_SAME_RSP(Name, Rec)                                                                 \
    void CTPTrader::Name(CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info, int nRequestID,   \
                         bool bIsLast) {                                                            \
        target()->Name(p, info, nRequestID, bIsLast);                                               \
    }
#define CTP_SIM_SAME_RTN(Name, Rec) \
    void CTPTrader::Name(CThostFtdc##Rec##Field* p) { target()->Name(p); }
#define CTP_SIM_SAME_ERR(Name, Rec) \
    void CTPTrader::Name(CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info) { target()->Name(p, info); }
// Each entry picks the macro that fits its signature: RTN carries a record alone, ERR adds the
// error info, and RSP also adds the request number and last flag. The converted and dropped lists
// take the same three forms, so a callback changes treatment by moving its entry; a name left in
// two lists would be defined twice.
CTP_SIM_SAME_CALLBACKS(CTP_SIM_SAME_RSP, CTP_SIM_SAME_RTN, CTP_SIM_SAME_ERR)
#undef CTP_SIM_SAME_ERR
#undef CTP_SIM_SAME_RTN
#undef CTP_SIM_SAME_RSP

// The converted record lives on this frame for the duration of the call.
#define CTP_SIM_WIDE(Rec) \
    CTP_677::CThostFtdc##Rec##Field wide;                                                          \
    CTP_677::CThostFtdc##Rec##Field* q = p ? widenInto(*p, wide) : nullptr;
#define CTP_SIM_CONVERT_RSP(Name, Rec)                                                              \
    void CTPTrader::Name(CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info, int nRequestID,   \
                         bool bIsLast) {                                                            \
        CTP_SIM_WIDE(Rec)                                                                           \
        target()->Name(q, info, nRequestID, bIsLast);                                               \
    }
#define CTP_SIM_CONVERT_RTN(Name, Rec)                                                              \
    void CTPTrader::Name(CThostFtdc##Rec##Field* p) {                                               \
        CTP_SIM_WIDE(Rec)                                                                           \
        target()->Name(q);                                                                          \
    }
#define CTP_SIM_CONVERT_ERR(Name, Rec)                                                              \
    void CTPTrader::Name(CThostFtdc##Rec##Field* p, CThostFtdcRspInfoField* info) {                 \
        CTP_SIM_WIDE(Rec)                                                                           \
        target()->Name(q, info);                                                                    \
    }
CTP_SIM_CONVERTED_CALLBACKS(CTP_SIM_CONVERT_RSP, CTP_SIM_CONVERT_RTN, CTP_SIM_CONVERT_ERR)
#undef CTP_SIM_CONVERT_ERR
#undef CTP_SIM_CONVERT_RTN
#undef CTP_SIM_CONVERT_RSP
#undef CTP_SIM_WIDE

#define CTP_SIM_DROP_RSP(Name, Rec) \
    void CTPTrader::Name(CThostFtdc##Rec##Field*, CThostFtdcRspInfoField*, int, bool) { VX_ASSERT_FAIL(); }
#define CTP_SIM_DROP_RTN(Name, Rec) \
    void CTPTrader::Name(CThostFtdc##Rec##Field*) { VX_ASSERT_FAIL(); }
#define CTP_SIM_DROP_ERR(Name, Rec) \
    void CTPTrader::Name(CThostFtdc##Rec##Field*, CThostFtdcRspInfoField*) { VX_ASSERT_FAIL(); }
CTP_SIM_DROPPED_CALLBACKS(CTP_SIM_DROP_RSP, CTP_SIM_DROP_RTN, CTP_SIM_DROP_ERR)
#undef CTP_SIM_DROP_ERR
#undef CTP_SIM_DROP_RTN
#undef CTP_SIM_DROP_RSP

}  // namespace CTP_Sim
