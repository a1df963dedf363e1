#pragma once
// Once per trading day the trade front's exchanges, products and instruments
// are downloaded through a logged-in account's binding, built into a trade
// code catalogue, written as the flat contract table of "database.db" for the
// account-report program, and handed to the instrument catalogue.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/Thread/Timer.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"

class TradeBase;

class TradeCodesReceiver {
public:

    // The account a restart continues with (the login account, else the first
    // logged-in one); empty when none.
    using LoginAccountFn = std::function<std::shared_ptr<TradeBase>()>;

    static TradeCodesReceiver& getInstance();
    TradeCodesReceiver(const TradeCodesReceiver&) = delete;
    TradeCodesReceiver& operator=(const TradeCodesReceiver&) = delete;

    void start(TradeBase* account);
    // The caller holds mutex().
    void startUnsafe(TradeBase* account);
    // Forgets the download in progress and the day last loaded: the shutdown,
    // after which a new start (a test of the same process) loads again.
    void clear();

    void OnRspQryExchange(TradeBase* account, CTP_677::CThostFtdcExchangeField* p, CTP_Shared::CThostFtdcRspInfoField* info,
                          int requestId, bool isLast);
    void OnRspQryProduct(TradeBase* account, CTP_677::CThostFtdcProductField* p, CTP_Shared::CThostFtdcRspInfoField* info,
                         int requestId, bool isLast);
    void OnRspQryInstrument(TradeBase* account, CTP_677::CThostFtdcInstrumentField* p, CTP_Shared::CThostFtdcRspInfoField* info,
                            int requestId, bool isLast);

    void setLoginAccountSource(LoginAccountFn fn);
    // Folder holding "ams-data"; empty: the executable's folder.
    void setDataFolder(std::string folder);
    // "<folder>/ams-data/database.db"; the folders are created.
    std::string databasePath() const;

    std::mutex& mutex() { return mutex_; }
    int32_t getLoadedDay() const;
    bool isLoading() const;

    // Dalian combinations (class "3" at "DCE") come with the product code of
    // the pair: it loses every digit and "F" from its first digit or "F" on.
    static void fixCombinationProduct(CTP_677::CThostFtdcInstrumentField& rec);

    // The catalogue's trade-side hooks: varieties, exchange names, hedge texts.
    static void registerServices();

private:
    TradeCodesReceiver() { registerServices(); }

    void clearUnsafe();
    // Drops the attempt after a failure; the watchdog's next run starts again
    // with the login account.
    void abandon();
    // Restarts a dropped or silent download.
    void onWatchdog();
    // True when the answer belongs to the download in progress.
    bool acceptUnsafe(TradeBase* account, bool assertOther);
    void logError(const TradeBase* account, std::wstring_view text) const;
    void logRspError(const TradeBase* account, const CTP_Shared::CThostFtdcRspInfoField& info) const;
    // The common opening of the exchange and instrument answers: an answer of this
    // download carrying a record; anything else is recorded and ends the attempt.
    bool acceptRecord(TradeBase* account, bool assertOther, const CTP_Shared::CThostFtdcRspInfoField* info,
                      const void* record, const wchar_t* missingText);
    void completeUnsafe(TradeBase* account);
    void writeDatabase(const TradeCodeInfos& codes) const;

    mutable std::mutex mutex_;
    TradeCodeTemps temps_;
    TradeBase* account_ = nullptr;
    std::weak_ptr<TradeBase> accountRef_;
    std::shared_ptr<TradeCodeInfos> codes_;
    int32_t loadedDay_ = 0;
    Timer watchdog_;
    std::chrono::steady_clock::time_point lastAnswer_{};
    std::string folder_;
    std::mutex sourceLock_;  // taken alone
    LoginAccountFn loginAccount_;
};
