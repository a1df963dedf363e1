#pragma once
// A test account that, like the real account, hands the trade front's exchange,
// product and instrument answers to the trade-code receiver, so that a login
// followed by the download fills the instrument catalogue.

#include <atomic>
#include <chrono>
#include <thread>

#include "e2e/TestAccount.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"

namespace vxtest {

// The account's overrides of the list answers hand them to the receiver.
class CodesAccount : public TestAccount {
public:
    using TestAccount::TestAccount;

    void OnRspQryExchange(CTP_677::CThostFtdcExchangeField* p, CThostFtdcRspInfoField* info, int requestId,
                          bool isLast) override {
        TradeCodesReceiver::getInstance().OnRspQryExchange(this, p, info, requestId, isLast);
        TradeBase::OnRspQryExchange(p, info, requestId, isLast);
    }
    void OnRspQryProduct(CTP_677::CThostFtdcProductField* p, CThostFtdcRspInfoField* info, int requestId,
                         bool isLast) override {
        TradeCodesReceiver::getInstance().OnRspQryProduct(this, p, info, requestId, isLast);
        TradeBase::OnRspQryProduct(p, info, requestId, isLast);
    }
    void OnRspQryInstrument(CTP_677::CThostFtdcInstrumentField* p, CThostFtdcRspInfoField* info, int requestId,
                            bool isLast) override {
        TradeCodesReceiver::getInstance().OnRspQryInstrument(this, p, info, requestId, isLast);
        TradeBase::OnRspQryInstrument(p, info, requestId, isLast);
    }
    void onTradeCodesReceived() override {
        // Stands for a slow store of a long list, on the thread of the answer.
        if (int hold = holdMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(hold));
        ++received;
    }

    std::atomic<int> received{0};
    std::atomic<int> holdMs{0};
};

}  // namespace vxtest
