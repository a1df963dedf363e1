#pragma once
// The adapter template between TraderApi/TraderSpi and one library version, and the
// final adapters of v6.7.7 and v6.7.7 with SM login. Variant 1 (v6.3.15) converts
// records and is finished in Simulate/SimTrader.h.

#include <string>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeApi/Simulate/ThostFtdcTraderApi.h"
#include "Trade/VXTrade/TradeApi/TradeApi.h"

// Relays every v6.7.7 callback to the adapter's current target. The trader-offer
// answer and the answers v6.3.15 never had are accepted and dropped: the account
// layer does not know them.
template <class Adapter>
class CTP677Relay : public CTP_677::CThostFtdcTraderSpi {
    TraderSpi* to() { return static_cast<Adapter*>(this)->target(); }

public:
    void OnFrontConnected() override { to()->OnFrontConnected(); }
    void OnFrontDisconnected(int nReason) override { to()->OnFrontDisconnected(nReason); }
    void OnHeartBeatWarning(int nTimeLapse) override { to()->OnHeartBeatWarning(nTimeLapse); }
    void OnRspError(CTP_677::CThostFtdcRspInfoField* info, int id, bool last) override {
        to()->OnRspError(info, id, last);
    }

#define CTP_RELAY_RSP(Name, Rec)                                                               \
    void Name(CTP_677::CThostFtdc##Rec##Field* p, CTP_677::CThostFtdcRspInfoField* info, int id, \
              bool last) override {                                                            \
        to()->Name(p, info, id, last);                                                         \
    }
#define CTP_RELAY_RTN(Name, Rec) \
    void Name(CTP_677::CThostFtdc##Rec##Field* p) override { to()->Name(p); }
#define CTP_RELAY_ERR(Name, Rec)                                                               \
    void Name(CTP_677::CThostFtdc##Rec##Field* p, CTP_677::CThostFtdcRspInfoField* info) override { \
        to()->Name(p, info);                                                                   \
    }
#define CTP_DROP_RSP(Name, Rec) \
    void Name(CTP_677::CThostFtdc##Rec##Field*, CTP_677::CThostFtdcRspInfoField*, int, bool) override {}
    CTP_CALLBACKS_A(CTP_RELAY_RSP, CTP_RELAY_RTN, CTP_RELAY_ERR)
    CTP_CALLBACKS_677_MID(CTP_DROP_RSP, CTP_RELAY_RTN, CTP_RELAY_ERR)
    CTP_CALLBACKS_B(CTP_RELAY_RSP, CTP_RELAY_RTN, CTP_RELAY_ERR)
    CTP_CALLBACKS_C(CTP_RELAY_RSP, CTP_RELAY_RTN, CTP_RELAY_ERR)
    CTP_CALLBACKS_677_TAIL(CTP_DROP_RSP, CTP_RELAY_RTN, CTP_RELAY_ERR)
#undef CTP_DROP_RSP
#undef CTP_RELAY_ERR
#undef CTP_RELAY_RTN
#undef CTP_RELAY_RSP
};

// The library interfaces of each variant and the name assertion records use.
template <int V>
struct CTPVariant;
template <>
struct CTPVariant<1> {
    using LibApi = CTP_Sim::CThostFtdcTraderApi;
    template <class Adapter>
    using LibSpi = CTP_Sim::CThostFtdcTraderSpi;
    static constexpr const char* name = "CTP_Sim::CTPXXXTraderApi<1>";
};
template <>
struct CTPVariant<2> {
    using LibApi = CTP_677::CThostFtdcTraderApi;
    template <class Adapter>
    using LibSpi = CTP677Relay<Adapter>;
    static constexpr const char* name = "CTP_677::CTPXXXTraderApi<2>";
};
template <>
struct CTPVariant<3> {
    using LibApi = CTP_677_SM::CThostFtdcTraderApi;
    template <class Adapter>
    using LibSpi = CTP677Relay<Adapter>;
    static constexpr const char* name = "CTP_677_SM::CTPXXXTraderApi<3>";
};

// One adapter per variant: forwards each request to the library instance `api` it
// owns and, as the library's callback object, passes callbacks to `target()`.
template <int V>
class CTPXXXTraderApi : public TraderApi, public CTPVariant<V>::template LibSpi<CTPXXXTraderApi<V>> {
public:
    using LibApi = typename CTPVariant<V>::LibApi;
    using LibSpi = typename CTPVariant<V>::template LibSpi<CTPXXXTraderApi<V>>;

    CTPXXXTraderApi(std::shared_ptr<TraderSpi> spiIn, TradeAsset::CThostFtdcTraderApiEx* exIn)
        : TraderApi(std::move(spiIn), exIn) {}

    ~CTPXXXTraderApi() override {
        // Owners release first; a library left running would call into freed memory.
        if (api || ex) {
            assertNamed("~CTPXXXTraderApi");
            releaseAll();
        }
    }

    // Takes the library instance and registers the adapter's callback part with it;
    // from here on callbacks may arrive.
    void attach(LibApi* lib) {
        api = lib;
        if (api) api->RegisterSpi(static_cast<LibSpi*>(this));
    }

    void Release() override { releaseAll(); }
    void Init() override {
        if (api) api->Init();
    }
    int Join() override { return api ? api->Join() : -1; }
    const char* GetTradingDay() override { return api ? api->GetTradingDay() : ""; }
    void GetFrontInfo(CTP_677::CThostFtdcFrontInfoField* p) override {
        if constexpr (V != 1) {
            if (api) api->GetFrontInfo(p);
        } else {
            (void)p;
        }
    }
    void RegisterFront(char* address) override {
        if (api) api->RegisterFront(address);
    }
    void RegisterNameServer(char* address) override {
        if (api) api->RegisterNameServer(address);
    }
    void RegisterFensUserInfo(CTP_677::CThostFtdcFensUserInfoField* p) override {
        if (api) api->RegisterFensUserInfo(p);
    }
    void RegisterSpi(CTP_677::CThostFtdcTraderSpi* p) override {
        if (p != static_cast<CTP_677::CThostFtdcTraderSpi*>(spi.get())) assertNamed("RegisterSpi");
        if (api) api->RegisterSpi(static_cast<LibSpi*>(this));
    }
    void SubscribePrivateTopic(THOST_TE_RESUME_TYPE type) override {
        if (api) api->SubscribePrivateTopic(type);
    }
    void SubscribePublicTopic(THOST_TE_RESUME_TYPE type) override {
        if (api) api->SubscribePublicTopic(type);
    }
    int ReqAuthenticate(CTP_677::CThostFtdcReqAuthenticateField* p, int nRequestID) override {
        return api ? api->ReqAuthenticate(p, nRequestID) : -1;
    }
    int RegisterUserSystemInfo(CTP_677::CThostFtdcUserSystemInfoField* p) override {
        if constexpr (V == 1) {
            (void)p;
            return notConverted();
        } else {
            return api ? api->RegisterUserSystemInfo(p) : -1;
        }
    }
    int SubmitUserSystemInfo(CTP_677::CThostFtdcUserSystemInfoField* p) override {
        if constexpr (V == 1) {
            (void)p;
            return notConverted();
        } else {
            return api ? api->SubmitUserSystemInfo(p) : -1;
        }
    }

#define CTP_FORWARD_REQ(Name, Rec)                                                   \
    int Name(CTP_677::CThostFtdc##Rec##Field* p, int nRequestID) override {          \
        if constexpr (V == 1) {                                                      \
            (void)p;                                                                 \
            (void)nRequestID;                                                        \
            return notConverted();                                                   \
        } else {                                                                     \
            return api ? api->Name(p, nRequestID) : -1;                              \
        }                                                                            \
    }
    CTP_REQUESTS_677(CTP_FORWARD_REQ)
#undef CTP_FORWARD_REQ

    const char* GetSMCertAddr() override {
        if constexpr (V == 3) {
            return api ? api->GetSMCertAddr() : nullptr;
        } else {
            assertNamed("GetSMCertAddr");
            return nullptr;
        }
    }
    int ReqUserLoginSM(CTP_677_SM::CThostFtdcReqUserLoginSMField* p, int nRequestID) override {
        if constexpr (V == 3) {
            return api ? api->ReqUserLoginSM(p, nRequestID) : -1;
        } else {
            (void)p;
            (void)nRequestID;
            assertNamed("ReqUserLoginSM");
            return -5;
        }
    }
    int variant() const override { return V; }

protected:
    static void assertNamed(const char* op) {
        std::string name = std::string(CTPVariant<V>::name) + "::" + op;
        vx::log::assertRecord(__FILE__, __LINE__, name.c_str());
    }
    // Variant 1 converts every request in its final class; reaching here means a
    // request without a conversion.
    static int notConverted() {
        assertNamed("request");
        return -5;
    }
    // Extension first, then the library instance; both cleared, so a second call
    // does nothing.
    void releaseAll() {
        releaseEx();
        if (api) {
            auto* a = api;
            api = nullptr;
            a->Release();
        }
    }

    LibApi* api = nullptr;
};

namespace CTP_Sim {
template <int V>
using CTPXXXTraderApi = ::CTPXXXTraderApi<V>;
}  // namespace CTP_Sim

namespace CTP_677 {
template <int V>
using CTPXXXTraderApi = ::CTPXXXTraderApi<V>;

class CTPTrader final : public CTPXXXTraderApi<2> {
public:
    using CTPXXXTraderApi<2>::CTPXXXTraderApi;
};
}  // namespace CTP_677

namespace CTP_677_SM {
template <int V>
using CTPXXXTraderApi = ::CTPXXXTraderApi<V>;

class CTPTrader final : public CTPXXXTraderApi<3> {
public:
    using CTPXXXTraderApi<3>::CTPXXXTraderApi;
};
}  // namespace CTP_677_SM
