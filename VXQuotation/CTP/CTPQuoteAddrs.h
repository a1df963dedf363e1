#pragma once
// The market-data fronts of the server file, probed through the market-data
// library itself: a probe creates a library instance, registers the front and
// starts it, and the front counts as answering once the library reports it
// connected (no login is sent). The first answer of a pass wakes the idle
// market-data client; while no front answers, a new pass starts a retry pause
// after the previous one ended.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "Halvane/Configure/TradeServerInfo/CTPAddrs.h"
#include "Include/Thread/Timer.h"
#include "VXQuotation/CTP/ThostFtdcMdApi.h"

class CTPQuoteAddrs : public CTPAddrs {
public:
    // The front probe through a library instance.
    class CTPPing final : public NetPing, public CThostFtdcMdSpi {
    public:
        CTPPing();
        ~CTPPing() override;
        bool start(const CTPAddr& addr) override;
        void close() override;
        void OnFrontConnected() override;

    private:
        void releaseApi();

        std::mutex m_mutex;  // guards the fields below
        std::condition_variable m_wake;
        CThostFtdcMdApi* m_api = nullptr;
        bool m_connected = false;
        bool m_closed = false;
    };

    static CTPQuoteAddrs& getInstance();
    ~CTPQuoteAddrs() override;

    // Fills the list from the configuration's market-data fronts, once.
    void loadFromConfigs();

protected:
    void onPingsFinished() override;
    void onPingSuccess(const CTPAddrPtr& addr) override;
    std::unique_ptr<NetPing> newPing() override;

private:
    CTPQuoteAddrs() = default;

    std::once_flag m_loaded;
    Timer m_retryTimer;
};
