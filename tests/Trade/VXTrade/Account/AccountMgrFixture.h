#pragma once
// What the account manager's tests share: a trade server every new account
// connects to by default (nobody listens there), and one run of the program
// over a store in a folder, whose counter starts as a fresh process's does.

#include <memory>
#include <string>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/LocalData/LocalData.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace accmgr {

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
