#pragma once
// What the account manager's tests share: a trade server every new account
// connects to by default (nobody listens there), and one run of the program
// over a store in a folder, whose counter starts as a fresh process's does.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace accmgr {

// The ids of the hub's pending events, taken.
inline std::vector<uint32_t> takeEvents() {
    std::vector<uint32_t> ids;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) ids.push_back(d.id);
    return ids;
}

// Collects the events posted until `id` is among them, or the bound passes;
// sorted, as posts from other threads come in any order.
inline std::vector<uint32_t> takeEventsUntil(uint32_t id) {
    std::vector<uint32_t> ids;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::find(ids.begin(), ids.end(), id) == ids.end() && std::chrono::steady_clock::now() < end) {
        const std::vector<uint32_t> more = takeEvents();
        ids.insert(ids.end(), more.begin(), more.end());
        if (more.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Installs the default trade server "S" of broker 9999; withdraw it with
// TradeServers::getInstance().setDefServerSource({}).
inline TradeServerInfoPtr installDefaultServer() {
    const std::string json = R"({"Name":"S","BrokerID":"9999","isAsset":false,"IPs":["tcp://127.0.0.1:1"]})";
    JDoc doc(json.data(), json.size());
    auto server = std::make_shared<TradeServerInfo>(JObj(doc.root()));
    TradeServers::getInstance().setServers({server});
    TradeServers::getInstance().setDefServerSource([server] { return server; });
    return server;
}

// One run of the program on the store in `dir`.
struct StoreRun {
    StoreRun(const vxtest::TempDir& dir, const char* password) : store(to_wide(dir.str())), password(password) {
        AccountMgr::setMaxAccID(0);
        mgr.attachStore(&store);
    }
    ~StoreRun() { mgr.clear(); }
    // The program login: the login account installed, then everything stored.
    AccountRef login() {
        auto acc = std::make_shared<Account>(1, "login", L"", password);
        mgr.setLoginAcc(acc);
        mgr.load(acc);
        return acc;
    }
    LocalData store;
    AccountMgr mgr;
    const char* password;
};

}  // namespace accmgr
