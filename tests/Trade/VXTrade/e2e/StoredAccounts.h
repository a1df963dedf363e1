#pragma once
// An account manager over the accounts store in a folder, as the program
// keeps it: the program's login account (id 1, "login") is set before any
// stored row is written or read. Tests write rows with one manager and read
// them back with a fresh one, as a restart does.

#include <memory>

#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"

namespace vxtest {

// Attaches the store and sets the login account, which it returns.
inline std::shared_ptr<Account> attachWithLoginAccount(AccountMgr& mgr, LocalData& store) {
    mgr.attachStore(&store);
    auto login = std::make_shared<Account>(1, "login", L"", "loginpw");
    mgr.setLoginAcc(login);
    return login;
}

// The restart: the stored rows loaded into `mgr`; the account of `user`
// (empty when no row holds it).
inline AccountRef reloadAccount(AccountMgr& mgr, LocalData& store, const char* user) {
    mgr.load(attachWithLoginAccount(mgr, store));
    return mgr.getAccRefByUserID(user);
}

}  // namespace vxtest
