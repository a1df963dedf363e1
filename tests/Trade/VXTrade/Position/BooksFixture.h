#pragma once
// An account's books under test: a catalogue with SHFE and DCE futures, a DCE
// combination and a DCE option, quotes the tests set, one account known to the
// account manager, and the trading day 20240612. Report builders fill the
// fields the broker always sends.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Halvane/AudioPlayer.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXUtility/Json/Json.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

namespace books {

using namespace CTP_677;

template <size_t N>
void put(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

inline constexpr int32_t kDay = 20240612;

struct Order {
    int seq = 1;
    const char* code = "rb2410";
    char direction = '0';
    char offset = '0';
    char submit = '3';
    char status = '3';
    int volume = 5;
    int traded = 0;
    double price = 3500;
    const char* time = "09:30:00";
    const char* exchange = "SHFE";
    const char* sysId = "      1001";
    char priceType = '2';
};

inline CThostFtdcOrderField orderReport(const Order& o) {
    CThostFtdcOrderField r{};
    put(r.InvestorID, "u1");
    put(r.InstrumentID, o.code);
    put(r.ExchangeID, o.exchange);
    put(r.OrderRef, "7");
    put(r.OrderLocalID, "   77");
    put(r.OrderSysID, o.sysId);
    put(r.InsertDate, "20240612");
    put(r.InsertTime, o.time);
    r.RequestID = 3;
    r.BrokerOrderSeq = o.seq;
    r.Direction = o.direction;
    r.CombOffsetFlag[0] = o.offset;
    r.CombHedgeFlag[0] = '1';
    r.OrderPriceType = o.priceType;
    r.TimeCondition = '3';
    r.VolumeCondition = '1';
    r.LimitPrice = o.price;
    r.VolumeTotalOriginal = o.volume;
    r.VolumeTraded = o.traded;
    r.VolumeTotal = o.volume - o.traded;
    r.OrderSubmitStatus = o.submit;
    r.OrderStatus = o.status;
    return r;
}

struct Trade {
    const char* id = "       1";
    const char* code = "rb2410";
    char direction = '0';
    char offset = '0';
    int volume = 1;
    double price = 3500;
    const char* time = "09:30:00";
    const char* exchange = "SHFE";
    int seq = 1;
    char type = '0';
};

inline CThostFtdcTradeField tradeReport(const Trade& t) {
    CThostFtdcTradeField r{};
    put(r.InvestorID, "u1");
    put(r.TradeID, t.id);
    put(r.InstrumentID, t.code);
    put(r.ExchangeID, t.exchange);
    put(r.TradeDate, "20240612");
    put(r.TradingDay, "20240612");
    put(r.TradeTime, t.time);
    r.Direction = t.direction;
    r.OffsetFlag = t.offset;
    r.HedgeFlag = '1';
    r.Volume = t.volume;
    r.Price = t.price;
    r.BrokerOrderSeq = t.seq;
    r.TradeType = t.type;
    return r;
}

// Yesterday's opening held today, as the detail answer reports it.
struct Detail {
    const char* code = "m2409";
    char direction = '0';
    int volume = 1;
    const char* id = "       1";
    const char* exchange = "DCE";
    double openPrice = 3000;
    double settlement = 3010;
};

inline CThostFtdcInvestorPositionDetailField detailReport(const Detail& d) {
    CThostFtdcInvestorPositionDetailField r{};
    put(r.InstrumentID, d.code);
    put(r.InvestorID, "u1");
    put(r.ExchangeID, d.exchange);
    put(r.OpenDate, "20240611");
    put(r.TradingDay, "20240612");
    put(r.TradeID, d.id);
    r.HedgeFlag = '1';
    r.Direction = d.direction;
    r.Volume = d.volume;
    r.OpenPrice = d.openPrice;
    r.LastSettlementPrice = d.settlement;
    r.TradeType = '0';
    return r;
}

// The set-up, usable beside another fixture (the simulated broker's).
class BooksEnv {
public:
    void setUpBooks() {
        // Sounds earlier tests of the process requested are not this test's.
        AudioPlayer::getInstance().clearQueued();
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        PathConfig& paths = PathConfig::getInstance();
        ASSERT_TRUE(paths.chooseDataRoot());
        ASSERT_TRUE(paths.setDataRoot());
        std::string json = R"({"Name":"Sim","BrokerID":"9999","isAsset":false,"IPs":["tcp://127.0.0.1:1"]})";
        JDoc doc(json.data(), json.size());
        auto server = std::make_shared<TradeServerInfo>(JObj(doc.root()));
        TradeServers::getInstance().setServers({server});
        TradeServers::getInstance().setDefServerSource([server] { return server; });
        // A day an earlier test of the process left is not this test's.
        TradeDates::getInstance().reset();
        TradeDates::getInstance().startNewTradingDayUnsafe(kDay);
        TradeQuotes::setLookup([this](const CodeKey& key) -> QuoteDataPtr {
            auto found = quotes.find(key);
            return found == quotes.end() ? nullptr : found->second;
        });
        rb = addInstrument("rb2410", "SHFE", 10, CT_FUTURE, 0);
        m09 = addInstrument("m2409", "DCE", 10, CT_FUTURE, 0);
        m01 = addInstrument("m2501", "DCE", 10, CT_FUTURE, 0);
        combo = addInstrument("SP m2409&m2501", "DCE", 10, CT_COMBINATION, 0);
        option = addInstrument("m2409-C-3000", "DCE", 10, CT_OPTION, 1);
        account = std::make_shared<Account>(AccountMgr::newAccID(), userId.c_str(), L"", "pw");
        AccountMgr::getInstance().addAcc(account, nullptr);
        // The account is the default selection, as the first account of a
        // fresh start is: the manager keeps the default key of an earlier
        // test's account over its clear().
        AccountMgr::getInstance().setDefSelAccGroup(SelAccGroup(account));
    }
    void tearDownBooks() {
        // Positions watch their instruments: let go before the quote
        // registry's statics do.
        if (account) account->unregAll();
        // A stop watcher's armed lines are triggers in the process's
        // registry, which outlives the account: stopping withdraws them.
        if (account)
            for (const StopProfitLossRef& spl : account->stopProfitLosses().getSPLs())
                spl->stop(kLogUserAccDelete);
        AccountMgr::getInstance().clear();
        TradeQuotes::setLookup(nullptr);
        TradeServers::getInstance().setDefServerSource({});
        // The records and spreads the test filed are the process's catalogue:
        // the next test starts from an empty one.
        infos().reset();
    }

    static CodeInfos& infos() { return CodeInfos::getInstance(); }
    // `edit` may change the record before it is published (order-volume limits).
    CodeKey addInstrument(const char* code, const char* exchange, int32_t multiple, uint8_t kind, uint8_t decimals,
                          const std::function<void(CodeInfo&)>& edit = {}) {
        CodeKey key = infos().getTradeCodeKey(std::string_view(code));
        auto info = std::make_shared<CodeInfo>(CIS_TRADE);
        info->tradeCodeKey = key;
        info->volumeMultiple = multiple;
        info->commodityType = kind;
        std::strcpy(info->exchangeId, exchange);
        info->useHistory = std::string_view(exchange) == "SHFE" || std::string_view(exchange) == "INE";
        info->priceDecimals = decimals;
        if (edit) edit(*info);
        std::unique_lock lock(infos().keyLock());
        infos().linkCodeInfoUnsafe(key, info);
        return key;
    }
    void setQuote(const CodeKey& key, double last) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->lastPrice = last;
        q->volume = 1;
        q->preSettlementPrice = last;
        q->askBid[0] = {5, 5, last - 1, last + 1};
        quotes[key] = q;
    }
    // Rates in money per contract: open 1, close 2, close today 3 (by volume).
    void addRates(const CodeKey& key) {
        account->addCommissionRate(std::make_shared<CommissionRateInfo>(key, 0, 0, 0, 1, 2, 3));
    }

    LocalPositionSuit& suit() { return account->positionSuit(); }

    vxtest::TempDir dir;
    std::string userId = "u1";  // the account's trading user, as reports name it
    std::map<CodeKey, QuoteDataPtr> quotes;
    CodeKey rb, m09, m01, combo, option;
    std::shared_ptr<Account> account;
};

class BooksTest : public ::testing::Test, public BooksEnv {
protected:
    void SetUp() override { setUpBooks(); }
    void TearDown() override { tearDownBooks(); }
};

}  // namespace books
