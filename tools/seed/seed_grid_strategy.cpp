// Files one grid strategy of an account in the account folder's "local.db",
// as the program leaves it at its exit: the root built by the order engine
// from a buy-open request with a grid rule (its chain down to the final
// order, which was never sent), paused, and written by the store with the
// id counters. No shipped order panel offers the grid rule, so the screen
// script of the strategy monitor starts from this row: the program lists it
// at its next start, and "运行" sends its order.
// The grid steps by the instrument's tick, which the program learns from the
// broker at its login: the tool takes it, with the exchange, as arguments.
// Usage: seed_grid_strategy ACCOUNT_FOLDER ACCOUNT_ID TRADING_DAY CODE EXCHANGE TICK PRICE VOLUME
// Prints the strategy's id.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/Logs/TradingDay.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "VXQuotation/CodeInfos.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: seed_grid_strategy ACCOUNT_FOLDER ACCOUNT_ID TRADING_DAY CODE EXCHANGE TICK PRICE VOLUME\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) return usage();
    const int accountId = std::atoi(argv[2]), day = std::atoi(argv[3]), volume = std::atoi(argv[8]);
    const double tick = std::atof(argv[6]), price = std::atof(argv[7]);
    if (accountId <= 0 || day <= 0 || volume <= 0 || tick <= 0 || price <= 0 ||
        std::strlen(argv[5]) >= sizeof(CodeInfo::exchangeId))
        return usage();

    LocalData store(to_wideFromUtf8(argv[1]));
    if (!store.isOpen()) {
        std::fprintf(stderr, "cannot open %s/%s\n", argv[1], LocalData::kFileName);
        return 1;
    }
    // The counters as the program reads them at its start (a missing request
    // number seeded at random): the saved root writes them back, and a root
    // id must not repeat. The day's stored orders stay the program's own.
    LocalData::OwnerHooks hooks;
    hooks.findOrderOwner = [](int32_t) { return [](const JDoc&) {}; };
    hooks.loadArbOrder = [](const JDoc&) {};
    store.setOwnerHooks(std::move(hooks));
    store.loadOrders();
    // The row is filed under the broker's trading day, which the program
    // reads its orders back by.
    setTradingDaySource([day] { return day; });

    CodeInfos& infos = CodeInfos::getInstance();
    const CodeKey code = infos.getTradeCodeKey(std::string_view(argv[4]));
    auto record = std::make_shared<CodeInfo>(CIS_TRADE);
    record->tradeCodeKey = code;
    record->commodityType = CT_FUTURE;
    record->priceTick = tick;
    std::strcpy(record->exchangeId, argv[5]);
    {
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(code, record);
    }

    // The root files itself under its account, which the manager must know.
    const auto account = std::make_shared<Account>(static_cast<uint32_t>(accountId));
    AccountMgr::getInstance().addAcc(account, nullptr);
    InsertOrderInfoEx request(code, SelAccGroup(account));
    request.direction = '0';
    request.offsetFlag = '0';
    request.price = price;
    request.volume = volume;
    request.priceType = PriceType::Limit;
    // Part fills, from the order price, 5 ticks either way, one loop, one way.
    request.rules.addRule(std::make_shared<GridStrategyRule>(L"网格", true, GridStrategyRule::kOrderPrice, 5, 5, 1, true));
    auto root = std::make_shared<AccSmartOrder>(request, kLogGridStrategy);
    {
        std::unique_lock lock(root->rootLock());
        if (!root->genOrder_rw()) {
            std::fprintf(stderr, "the grid rule built no order\n");
            return 1;
        }
        // What the exit leaves of a running strategy (AccountBase::onExit).
        root->setRootAction_rw(RootSmartOrderBase::kRunning);
        root->setRootAction_rw(RootSmartOrderBase::kPaused);
    }
    store.addOrderRef(std::shared_ptr<StoredRootOrder>(root, static_cast<RootSmartOrderBase*>(root.get())));
    store.shutdown();
    std::printf("%d\n", root->getID());
    {
        std::unique_lock lock(root->rootLock());
        root->release();
    }
    return 0;
}
