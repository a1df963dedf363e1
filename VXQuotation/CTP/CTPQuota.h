#pragma once
// The CTP market-data library and one connection attempt to one of its fronts.
//
// The library is loaded once for the life of the process from the program's
// folder. Every connect attempt of the market-data client (VXQuotaCTP) gets a
// VXQuotaCTPPrivate of its own, which owns the library instance and receives
// its callbacks; after the attempt ends the instance is released and the
// object destroyed on a pool task, so no callback of an old connection can
// touch the client's current state: the client checks the reporting object's
// identity before it acts.
//
// Lock order: the client's mutex before an instance mutex; callbacks take the
// instance mutex first and release it before calling into the client.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "VXQuotation/CTP/MdRecorder.h"
#include "VXQuotation/CTP/ThostFtdcMdApi.h"

namespace CTPQuota {

// File name of the library in the program's folder.
inline constexpr const char* kLibraryFile = "thostmduserapi_se.so";

// Loads the library (a path relative to the program's folder) and finds its
// factory; false when it cannot be loaded or has no factory. Loaded once: later
// calls answer the first result.
bool loadDLL(const std::string& file = kLibraryFile);
// "加载CTP行情库失败，{}" with the library's file name: the start-up error.
std::wstring loadFailureText(const std::string& file = kLibraryFile);
// A new library instance with its flow files in the Cache folder; null without
// a loaded factory or when the library refuses.
CThostFtdcMdApi* createApi();

class VXQuotaCTPPrivate final : public CThostFtdcMdSpi {
public:
    VXQuotaCTPPrivate();
    ~VXQuotaCTPPrivate();
    VXQuotaCTPPrivate(const VXQuotaCTPPrivate&) = delete;
    VXQuotaCTPPrivate& operator=(const VXQuotaCTPPrivate&) = delete;

    std::mutex& mutex() { return m_mutex; }
    // Creates the instance, registers this object and the front (its proxy
    // form when the proxy is on) and starts it. Caller holds mutex().
    bool connectUnsafe(const char* address);
    // Ends the attempt: the instance is taken from this object and released,
    // with the object itself, on a pool task. `owner` is the client's owning
    // pointer to this object.
    void release(std::unique_ptr<VXQuotaCTPPrivate>& owner);

    bool subscribeMarketData(char* ids[], int count);
    bool unSubscribeMarketData(char* ids[], int count);

    int tradingDay() const { return m_tradingDay; }
    MdRecorder& recorder() { return m_recorder; }

    void OnFrontConnected() override;
    void OnFrontDisconnected(int nReason) override;
    void OnRspUserLogin(CTP_677::CThostFtdcRspUserLoginField* rec, CTP_677::CThostFtdcRspInfoField* info,
                        int requestId, bool isLast) override;
    void OnRspUserLogout(CTP_677::CThostFtdcUserLogoutField* rec, CTP_677::CThostFtdcRspInfoField* info,
                         int requestId, bool isLast) override;
    void OnRspError(CTP_677::CThostFtdcRspInfoField* info, int requestId, bool isLast) override;
    void OnRspSubMarketData(CThostFtdcSpecificInstrumentField* rec, CTP_677::CThostFtdcRspInfoField* info,
                            int requestId, bool isLast) override;
    void OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* rec, CTP_677::CThostFtdcRspInfoField* info,
                              int requestId, bool isLast) override;
    void OnRtnDepthMarketData(CTP_677::CThostFtdcDepthMarketDataField* rec) override;

private:
    bool sendIds(bool subscribe, char* ids[], int count);

    std::mutex m_mutex;  // guards m_api
    CThostFtdcMdApi* m_api = nullptr;
    // The instance's address, kept for the capture after m_api is cleared; set
    // before the instance's thread starts.
    const void* m_instanceId = nullptr;
    MdRecorder m_recorder;
    int m_tradingDay = 0;
};

}  // namespace CTPQuota
