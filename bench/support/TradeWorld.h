#pragma once
// What the benchmarks of an account's books share: a private data folder, a
// trade server the accounts bind to, the trading day, and instruments of the
// catalogue linked by hand.

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/Json.h"
#include "bench/support/ScratchDir.h"

namespace vxbench {

inline constexpr uint32_t kTradingDay = 20240612;

// The data folder under the run's scratch folder, one default trade server
// and the trading day.
inline void setUpTradeWorld(const std::string& scratchName) {
    setenv("LOCALAPPDATA", scratchDir(scratchName).c_str(), 1);
    PathConfig::getInstance().chooseDataRoot();
    PathConfig::getInstance().setDataRoot();
    std::string json = R"({"Name":"Sim","BrokerID":"9999","isAsset":false,"IPs":["tcp://127.0.0.1:1"]})";
    JDoc doc(json.data(), json.size());
    auto server = std::make_shared<TradeServerInfo>(JObj(doc.root()));
    TradeServers::getInstance().setServers({server});
    TradeServers::getInstance().setDefServerSource([server] { return server; });
    TradeDates::getInstance().startNewTradingDayUnsafe(kTradingDay);
}

// A DCE instrument of multiplier 10 in the catalogue; with a quote market,
// linked to its quote key there as the catalogue links an instrument that
// both fronts list (its trend is kept under that key).
inline CodeKey addInstrument(const std::string& code, uint8_t kind = CT_FUTURE, int32_t quoteMarket = 0) {
    CodeInfos& infos = CodeInfos::getInstance();
    CodeKey key = infos.getTradeCodeKey(code);
    auto info = std::make_shared<CodeInfo>(CIS_TRADE);
    info->tradeCodeKey = key;
    if (quoteMarket) info->vxCodeKey = CodeKey(std::make_shared<VXCodeKey>(quoteMarket, code));
    info->volumeMultiple = 10;
    info->commodityType = kind;
    std::strcpy(info->exchangeId, "DCE");
    std::unique_lock lock(infos.keyLock());
    infos.linkCodeInfoUnsafe(key, info);
    return key;
}

// A quote pushed into the quotation facade, which positions then read through
// the program's own lookup: the path a live quote takes, not a test stand-in.
inline QuoteDataPtr pushQuote(const CodeKey& key, double last, uint8_t source = QS_CTP_MD) {
    static const bool installed = [] {
        TradeQuotes::useQuotation();
        return true;
    }();
    (void)installed;
    auto q = std::make_shared<QuoteData>(source);
    q->codeKey = key;
    q->tradingDay = static_cast<int32_t>(kTradingDay);
    q->lastPrice = last;
    q->volume = 1;
    q->preSettlementPrice = 3000;
    q->settlementPrice = 3000;
    q->askBid[0] = {5, 5, last - 1, last + 1};
    VXQuotation::getInstance().onQuoteDataPush(q);
    return q;
}

// A CTP text field holding `s`, cut to fit.
template <size_t N>
void put(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// The broker's report of a 2-lot limit buy that opens on DCE today: accepted
// and resting, or with `allTraded` all traded.
inline CTP_677::CThostFtdcOrderField dayOrder(const std::string& code, int brokerOrderSeq, double price,
                                              bool allTraded) {
    CTP_677::CThostFtdcOrderField r{};
    put(r.InvestorID, "u1");
    put(r.InstrumentID, code);
    put(r.ExchangeID, "DCE");
    put(r.InsertDate, "20240612");
    put(r.InsertTime, "09:30:00");
    r.BrokerOrderSeq = brokerOrderSeq;
    r.Direction = '0';
    r.CombOffsetFlag[0] = '0';
    r.CombHedgeFlag[0] = '1';
    r.OrderPriceType = '2';
    r.TimeCondition = '3';
    r.VolumeCondition = '1';
    r.LimitPrice = price;
    r.VolumeTotalOriginal = 2;
    r.VolumeTraded = allTraded ? 2 : 0;
    r.VolumeTotal = allTraded ? 0 : 2;
    r.OrderSubmitStatus = '3';
    r.OrderStatus = allTraded ? '0' : '3';
    return r;
}

// A fill of one DCE lot today, as the broker reports it: an opening buy or,
// with `close`, a closing sell.
inline CTP_677::CThostFtdcTradeField dayFill(const std::string& tradeId, const std::string& code, bool close,
                                             double price, int brokerOrderSeq) {
    CTP_677::CThostFtdcTradeField r{};
    put(r.InvestorID, "u1");
    put(r.TradeID, tradeId);
    put(r.InstrumentID, code);
    put(r.ExchangeID, "DCE");
    put(r.TradeDate, "20240612");
    put(r.TradingDay, "20240612");
    put(r.TradeTime, "09:30:00");
    r.Direction = close ? '1' : '0';
    r.OffsetFlag = close ? '1' : '0';
    r.HedgeFlag = '1';
    r.Volume = 1;
    r.Price = price;
    r.BrokerOrderSeq = brokerOrderSeq;
    r.TradeType = '0';
    return r;
}

// The broker's detail of a long position opened yesterday.
inline CTP_677::CThostFtdcInvestorPositionDetailField yesterdayDetail(const std::string& code, int tradeId,
                                                                     double openPrice) {
    CTP_677::CThostFtdcInvestorPositionDetailField r{};
    put(r.InstrumentID, code);
    put(r.ExchangeID, "DCE");
    put(r.OpenDate, "20240611");
    put(r.TradingDay, "20240612");
    put(r.TradeID, std::to_string(tradeId));
    r.HedgeFlag = '1';
    r.Direction = '0';
    r.Volume = 2;
    r.OpenPrice = openPrice;
    r.LastSettlementPrice = 3000;
    r.TradeType = '0';
    return r;
}

// Member n of a group: an account holding `positions` long positions of
// yesterday on the instruments codeOf(25 n), codeOf(25 n + 1), ... (wrapping
// at `instruments`), generated as the end of its start-up queries would.
template <class CodeOf>
std::shared_ptr<Account> memberHolding(int n, const std::string& user, int positions, int instruments,
                                       CodeOf codeOf) {
    auto acc = std::make_shared<Account>(static_cast<uint32_t>(1000 + n), user.c_str(), L"", "pw");
    LocalPositionSuit& suit = acc->positionSuit();
    for (int p = 0; p < positions; ++p) {
        const int i = (n * 25 + p) % instruments;
        suit.dposInfos().onQryData(yesterdayDetail(codeOf(i), n * positions + p + 1, 3000 + n));
    }
    suit.dposInfos().onReceiveFinishing();
    std::unique_lock lock(suit.positions().lock());
    suit.positions().generateUnsafe(suit.dposInfos().getAll(), {});
    return acc;
}

// The suit's positions generated from the broker's details, as at the end of
// an account's start-up queries.
inline void generateFrom(LocalPositionSuit& suit,
                         const std::vector<CTP_677::CThostFtdcInvestorPositionDetailField>& details) {
    for (const auto& r : details) suit.onRspQryDetailPosition(&r, false);
    suit.onRspQryDetailPosition(nullptr, true);
    std::lock_guard lock(suit.mutex());
    suit.setQueriesDoneUnsafe(true);
    suit.doGenerateUnsafe();
}

}  // namespace vxbench
