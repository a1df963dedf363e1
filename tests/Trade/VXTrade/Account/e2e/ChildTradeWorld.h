#pragma once
// The child's side of the kill -9 tests: the data folder the parent named,
// shortened timings, the trade server on the parent's simulated front, the
// codes folder, the application's trade side, and the local store of
// "<data>/acc" attached to the account manager.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "Account/e2e/AccountSimFixture.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {

class ChildTradeWorld {
public:
    ChildTradeWorld() {
        const std::string data = child::arg("VX_DATA");
        setenv("LOCALAPPDATA", data.c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        auto& t = TimingProfile::getInstance();
        t.tradeConnectWatchdog = ms(400);
        t.tradeReconnectPause = ms(300);
        t.tradeRequestTimeout = ms(3000);
        const std::string json = R"({"Name":"模拟","BrokerName":"模拟期货","BrokerID":"9999",)"
                                 R"("AuthCode":"0000000000000000","AppID":"client_halvane_1.0","ProductInfo":"halvane",)"
                                 R"("isAsset":false,"Dll":")" +
                                 dllValue(SIMCTPTRADER_677) + R"(","IPs":[")" + child::arg("VX_FRONT") + R"("]})";
        JDoc doc(json.data(), json.size());
        TradeServers::getInstance().setServers({std::make_shared<TradeServerInfo>(JObj(doc.root()))});
        TradeCodesReceiver::getInstance().setDataFolder(data + "/codes");
        TradeAppBase::set(&app);
        std::filesystem::create_directories(data + "/acc");
        store = std::make_unique<LocalData>(to_wideFromUtf8(data + "/acc"));
        AccountMgr::getInstance().attachStore(store.get());
    }
    ~ChildTradeWorld() {
        // The manager lets the store go before the store ends.
        AccountMgr::getInstance().attachStore(nullptr);
        AccountMgr::getInstance().clear();
        TradeAppBase::set(nullptr);
    }
    // Ends the child once its accounts stopped: what is global lets go in
    // order, the output is flushed, and no destructor of the process runs.
    [[noreturn]] static void exitQuietly() {
        LastOrderInfos::getInstance().clear();
        AccountMgr::getInstance().attachStore(nullptr);
        AccountMgr::getInstance().clear();
        TradeAppBase::set(nullptr);
        std::fflush(nullptr);
        std::_Exit(0);
    }
    ChildTradeWorld(const ChildTradeWorld&) = delete;
    ChildTradeWorld& operator=(const ChildTradeWorld&) = delete;

    RecordingTradeApp app;
    std::unique_ptr<LocalData> store;
};

// Whether "<data>/acc/local.db" holds the root's row, read as another process would.
inline bool rootRowStored(int32_t rootId) {
    const std::string path = child::arg("VX_DATA") + "/acc/local.db";
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM ORDERS WHERE ID=?;", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(stmt, 1, rootId);
            found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return found;
}

// Another connection takes the database's write lock: the store's saves
// fail busy from now on until the process ends, as in the gap a kill hits
// between a send and its early save. Null when it could not.
inline sqlite3* blockSaves() {
    const std::string path = child::arg("VX_DATA") + "/acc/local.db";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK)
        return db;
    sqlite3_close(db);
    return nullptr;
}

}  // namespace vxtest
