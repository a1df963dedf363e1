#pragma once
// The one trader interface (TraderApi) and the one callback interface (TraderSpi)
// the trade gateway is written against, whatever version of the broker's CTP trader
// library sits underneath. The adapters of CTP/CTPXXXTrader.h and
// Simulate/SimTrader.h implement TraderApi for each supported version.

#include <atomic>
#include <memory>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiEx.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"

// Receives every callback of a trader library. Every callback does nothing here;
// the account's binding overrides them.
class TraderSpi : public CTP_677::CThostFtdcTraderSpi, public TradeAsset::CThostFtdcTraderSpiEx {
public:
    ~TraderSpi() override = default;

    // The shared inert sink that adapters call during teardown; made once, lives
    // until program exit.
    static const std::shared_ptr<TraderSpi>& inert();
};

// Request interface of one library instance, plus the operations only some library
// versions offer. Owned by the account's binding; `Release` ends the library
// instance, after which no callback arrives.
class TraderApi : public CTP_677::CThostFtdcTraderApi, public TradeAsset::CThostFtdcTraderSpiEx {
public:
    TraderApi(std::shared_ptr<TraderSpi> spi, TradeAsset::CThostFtdcTraderApiEx* ex);
    TraderApi(const TraderApi&) = delete;
    TraderApi& operator=(const TraderApi&) = delete;
    ~TraderApi() override;

    // The certificate server's address, or null when the library has no SM login.
    virtual const char* GetSMCertAddr() = 0;
    // Sends the SM-certificate login; -5 when the library has no SM login.
    virtual int ReqUserLoginSM(CTP_677_SM::CThostFtdcReqUserLoginSMField* p, int nRequestID) = 0;
    // 1 v6.3.15, 2 v6.7.7, 3 v6.7.7 with SM login.
    virtual int variant() const = 0;

    // The extension's callback goes to the bound callback object unchanged.
    void OnRspQryInsertor(TradeAsset::CThostFtdcInsertorField* p, CTP_Shared::CThostFtdcRspInfoField* info,
                          int nRequestID, bool bIsLast) override;

    // Binds every further callback to `next` (the inert sink at teardown) and
    // returns the previous object, which the caller keeps alive until `Release` has
    // returned: a callback running now may still be inside it.
    std::shared_ptr<TraderSpi> replaceSpi(std::shared_ptr<TraderSpi> next);

    // The asset-management extension of this instance; null without one.
    TradeAsset::CThostFtdcTraderApiEx* extension() const { return ex; }
    // An order through the extension; -5 when this instance has none.
    int ReqAssetOrderInsert(TradeAsset::CThostFtdcInputOrderFieldEx* p, int nRequestID) {
        return ex ? ex->ReqOrderInsert(p, nRequestID) : -5;
    }

    // The object callbacks go to at this moment.
    TraderSpi* target() const { return m_target.load(std::memory_order_acquire); }

    // Adapters that exist now in the process: a library module is not freed at
    // exit while an instance of it may still be releasing on another thread.
    static int liveCount();

protected:
    // Releases the extension object, once.
    void releaseEx();

    std::shared_ptr<TraderSpi> spi;
    TradeAsset::CThostFtdcTraderApiEx* ex = nullptr;

private:
    // What callbacks read: one pointer-sized atomic, so a swap during a running
    // callback is safe; `spi` keeps the object alive.
    std::atomic<TraderSpi*> m_target;
};
