/*
 * Provides three fake library instances, one per record layout, whose overrides append a LibCall
 * to a CallLog and mostly answer with its settable result. Two macros produce the shared
 * overrides; they are expanded inside namespaces whose alias L picks the layout, so the same text
 * implements three different interfaces. RegisterSpi keeps the callback pointer in spi, which lets
 * a test play the library and call back into the adapter. A release list can be shared between a
 * fake library and FakeEx, so a test can read the order in which the two were ended.
 */
#pragma once
// In-process stand-ins for a trader library instance of each layout: they record
// every call (name, record pointer, request id) and return a settable result.

#include <string>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "Trade/VXTrade/TradeApi/Simulate/ThostFtdcTraderApi.h"

namespace vxtest {

// Holds the record by address, not by content, so a test can prove that the caller's own record
// was passed on. The address is meant for comparison and must not be read once that record is
// gone.
struct LibCall {
    std::string name;
    const void* record;
    int requestId;
};

struct CallLog {
    std::vector<LibCall> calls;
    // The test owns the list, so it has to outlive the last Release of the fake that points at it.
    std::vector<std::string>* releases = nullptr;  // shared release order, optional
    // Stays in force until changed: with -2 set here, each int call that goes through record()
    // returns -2.
    int result = 0;
    const char* certAddr = "smk://cert.example:443";
    int record(const char* name, const void* p, int id) {
        calls.push_back({name, p, id});
        return result;
    }
    // Points into the vector, so the next recorded call may invalidate it. It is null while
    // nothing has been recorded.
    const LibCall* last() const { return calls.empty() ? nullptr : &calls.back(); }
};

// #Name turns the method name into the logged text, so a test compares against the exact spelling
// of the interface method. L is resolved where the macro is expanded, not here.
#define FAKE_REQ(Name, Rec) \
    int Name(L::CThostFtdc##Rec##Field* p, int id) override { return log.record(#Name, p, id); }
// Needs members named log and spi and an alias L at the place of expansion. Calls without a
// request id log 0 there, except the two Subscribe calls, which put the resume type in that slot.
// GetTradingDay answers a fixed day and leaves no entry.
#define FAKE_HEAD                                                                                    \
    void Release() override {                                                                        \
        log.record("Release", nullptr, 0);                                                           \
        if (log.releases) log.releases->push_back("api");                                            \
    }                                                                                                \
    void Init() override { log.record("Init", nullptr, 0); }                                         \
    int Join() override { return log.record("Join", nullptr, 0); }                                  \
    const char* GetTradingDay() override { return "20240611"; }                                      \
    void RegisterFront(char* a) override { log.record("RegisterFront", a, 0); }                      \
    void RegisterNameServer(char* a) override { log.record("RegisterNameServer", a, 0); }            \
    void RegisterFensUserInfo(L::CThostFtdcFensUserInfoField* p) override {                          \
        log.record("RegisterFensUserInfo", p, 0);                                                    \
    }                                                                                                \
    void RegisterSpi(L::CThostFtdcTraderSpi* p) override {                                           \
        log.record("RegisterSpi", p, 0);                                                             \
        spi = p;                                                                                     \
    }                                                                                                \
    void SubscribePrivateTopic(THOST_TE_RESUME_TYPE t) override { log.record("SubscribePrivateTopic", nullptr, t); } \
    void SubscribePublicTopic(THOST_TE_RESUME_TYPE t) override { log.record("SubscribePublicTopic", nullptr, t); }   \
    int ReqAuthenticate(L::CThostFtdcReqAuthenticateField* p, int id) override {                     \
        return log.record("ReqAuthenticate", p, id);                                                 \
    }                                                                                                \
    int RegisterUserSystemInfo(L::CThostFtdcUserSystemInfoField* p) override {                       \
        return log.record("RegisterUserSystemInfo", p, 0);                                           \
    }                                                                                                \
    int SubmitUserSystemInfo(L::CThostFtdcUserSystemInfoField* p) override {                         \
        return log.record("SubmitUserSystemInfo", p, 0);                                             \
    }

namespace fake677 {
namespace L = CTP_677;
struct Lib : CTP_677::CThostFtdcTraderApi {
    CallLog log;
    L::CThostFtdcTraderSpi* spi = nullptr;
    FAKE_HEAD
    void GetFrontInfo(L::CThostFtdcFrontInfoField* p) override { log.record("GetFrontInfo", p, 0); }
    // The list macro applies FAKE_REQ to its entries, so the request overrides follow the list
    // instead of being spelled out here.
    CTP_REQUESTS_677(FAKE_REQ)
};
}  // namespace fake677

namespace fakeSM {
namespace L = CTP_677_SM;
struct Lib : CTP_677_SM::CThostFtdcTraderApi {
    CallLog log;
    L::CThostFtdcTraderSpi* spi = nullptr;
    // Leaves no log entry, so last() still shows the request made before it.
    const char* GetSMCertAddr() override { return log.certAddr; }
    FAKE_HEAD
    void GetFrontInfo(L::CThostFtdcFrontInfoField* p) override { log.record("GetFrontInfo", p, 0); }
    CTP_REQUESTS_677(FAKE_REQ)
    int ReqUserLoginSM(L::CThostFtdcReqUserLoginSMField* p, int id) override {
        return log.record("ReqUserLoginSM", p, id);
    }
};
}  // namespace fakeSM

namespace fakeSim {
namespace L = CTP_Sim;
// Draws its requests from two lists and, unlike the two fakes above, overrides no GetFrontInfo.
struct Lib : CTP_Sim::CThostFtdcTraderApi {
    CallLog log;
    L::CThostFtdcTraderSpi* spi = nullptr;
    FAKE_HEAD
    CTP_REQUESTS_A(FAKE_REQ)
    CTP_REQUESTS_B(FAKE_REQ)
};
}  // namespace fakeSim

#undef FAKE_HEAD
#undef FAKE_REQ

// An extension object that notes its release in the shared order.
struct FakeEx : TradeAsset::CThostFtdcTraderApiEx {
    std::vector<std::string>* releases = nullptr;
    TradeAsset::CThostFtdcTraderSpiEx* spi = nullptr;
    int releaseCount = 0;
    // A repeated release shows up twice: as a count of 2 and as a second "ex" in the shared list.
    void Release() override {
        ++releaseCount;
        if (releases) releases->push_back("ex");
    }
    void RegisterSpi(TradeAsset::CThostFtdcTraderSpiEx* p) override { spi = p; }
    int ReqQryInsertor(TradeAsset::CThostFtdcQryInsertorField*, int) override { return 0; }
    int ReqOrderInsert(TradeAsset::CThostFtdcInputOrderFieldEx*, int) override { return 0; }
};

}  // namespace vxtest
