// The start-up of all accounts as the program runs it, across a kill: the
// first process loads the manager, logs every account in (a disabled one
// stays offline), trades on one account and leaves a group order resting, and
// is killed with SIGKILL. While it is down the broker fills the rest of the
// order and a manual trade is typed at another terminal. The second process
// loads the manager and the stored orders before the logins, as the program
// does: accounts, group, default selection and counter come back, the
// positions are generated from the broker's answers and equal its books, and
// the fills made while down reach the restored final order once.
//
// The login account logs in before the stored orders load, so its start-up
// replay of what the broker answered may run before or after its own restored
// orders exist: a second scenario forces each order in turn.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "Account/e2e/ChildTradeWorld.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "VXQuotation/CodeInfos.h"
#include "support/ChildProcess.h"

namespace vxtest {
namespace {

// ---- the children's side ----

CodeKey rb() { return CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410"); }

// Logged in with the start-up answered and the positions generated.
bool started(const AccountRef& a) {
    return eventually([&] { return a->isLogined() && a->positionSuit().isGenerated(); }, ms(20000));
}

int32_t longVolume(const AccountRef& a) {
    const LocalPosInfoPtr pos = a->getPosInfo(PosKey(rb(), DirectionType::Buy, HedgeType::Speculation));
    return pos ? static_cast<int32_t>(pos->getVolume()) : 0;
}

// An opening limit order on rb2410: direction '0' buys, '1' sells.
InsertOrderInfoEx limitOpen(const SelAccGroup& target, char direction, double price, int volume) {
    InsertOrderInfoEx r;
    r.code = rb();
    r.target = target;
    r.direction = direction;
    r.offsetFlag = '0';
    r.price = price;
    r.volume = volume;
    r.priceType = PriceType::Limit;
    return r;
}

InsertOrderInfoEx buy(const SelAccGroup& target, double price, int volume) {
    return limitOpen(target, '0', price, volume);
}

// One investor's positions as "<instrument> <L|S> <volume>" in key order,
// comma separated: the form both the child's books and the broker's take.
using Book = std::map<std::pair<std::string, char>, int64_t>;
std::string bookText(const Book& book) {
    std::string out;
    for (const auto& [key, volume] : book) {
        if (volume == 0) continue;
        if (!out.empty()) out += ",";
        out += key.first + " " + key.second + " " + std::to_string(volume);
    }
    return out;
}

// The positions the account generated from the broker's answers.
std::string ownBook(const AccountRef& a) {
    Book book;
    for (size_t i = 0; i < a->getPosInfoCount(0); ++i) {
        const LocalPosInfoPtr pos = a->getPosInfoByIndex(0, i);
        if (!pos) continue;
        book[{pos->getTradeCode(), pos->direction == DirectionType::Buy ? 'L' : 'S'}] +=
            static_cast<int64_t>(pos->getVolume());
    }
    return bookText(book);
}

// The program's login: the login account (id 1) logs in first, which tells
// the trading day; then the manager loads.
AccountRef loginAndLoad() {
    auto login = std::make_shared<Account>(1, "u0", "secret", "", "模拟", false, 1.0, 1.0);
    AccountMgr& mgr = AccountMgr::getInstance();
    mgr.setLoginAcc(login);
    login->login();
    if (!eventually([&] { return login->isLogined(); }, ms(20000))) return nullptr;
    mgr.load(login);
    return login;
}

// Buys 3 at 3500 against 1 offered: 1 lot fills, 2 rest. The final order
// once it has its key and the lot, else null.
std::shared_ptr<FinalOrderBase> buyPartlyFilled(const AccountRef& a) {
    InsertOrderInfoEx request = buy(SelAccGroup(a), 3500, 3);
    auto root = TradeOrders::startOrder(request, 3306);
    if (!root) return nullptr;
    auto* node = static_cast<AccSmartOrder*>(root->getOrder());
    auto final = std::static_pointer_cast<FinalOrderBase>(node->getChild());
    const bool partly = eventually(
        [&] { return node->recorder().getTradedVolume() == 1 && final->getOrderKey() != 0; }, ms(20000));
    return partly ? final : nullptr;
}

// Commits what is pending, tells the parent, and waits for SIGKILL.
void saveAndAwaitTheKill(ChildTradeWorld& c, const std::string& line) {
    c.store->saveAll();
    child::report(line);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    FAIL() << "not killed";
}

[[noreturn]] void endChild() {
    for (size_t i = 0; const AccountRef a = AccountMgr::getInstance().getAccRefByIndex(i); ++i) a->stop();
    LastOrderInfos::getInstance().clear();
    // Ends at once: the library's threads are not waited for in a child.
    std::fflush(nullptr);
    std::_Exit(0);
}

TEST(StartStopChild, LogsAllInTradesAndIsKilled) {
    CHILD_ONLY();
    ChildTradeWorld c;
    auto& mgr = AccountMgr::getInstance();
    ASSERT_TRUE(loginAndLoad());
    auto u1 = std::make_shared<Account>(AccountMgr::newAccID(), "u1", "secret", "", "模拟", false, 1.0, 1.0);
    auto u2 = std::make_shared<Account>(AccountMgr::newAccID(), "u2", "secret", "", "模拟", false, 1.0, 1.0);
    auto u3 = std::make_shared<Account>(AccountMgr::newAccID(), "u3", "secret", "", "模拟", true, 1.0, 1.0);
    auto group = mgr.newAccGroup(L"组一");
    mgr.addAcc(u1, nullptr);
    mgr.addAcc(u2, group);
    mgr.addAcc(u3, nullptr);
    ASSERT_TRUE(mgr.setDefSelAccGroup(SelAccGroup(group)));
    mgr.login();
    ASSERT_TRUE(started(u1) && started(u2));
    EXPECT_FALSE(u3->isLogined());

    // u1 buys 3 against 1 offered; the group leaves a bid of u2 resting.
    const auto final = buyPartlyFilled(u1);
    ASSERT_TRUE(final);
    InsertOrderInfoEx together = buy(SelAccGroup(group), 3490, 1);
    auto groupRoot = TradeOrders::startOrder(together, 3306);
    ASSERT_TRUE(groupRoot);
    ASSERT_TRUE(eventually([&] { return u2->orderingCount() == 1; }, ms(20000)));
    saveAndAwaitTheKill(c, "saved " + std::to_string(final->getOrderKey()) + " " + std::to_string(groupRoot->getID()) +
                               " " + std::to_string(AccountMgr::getMaxAccID()));
}

TEST(StartStopChild, StartsAsTheProgramDoes) {
    CHILD_ONLY();
    ChildTradeWorld c;
    auto& mgr = AccountMgr::getInstance();
    ASSERT_TRUE(loginAndLoad());
    const AccountRef u1 = mgr.getAccRefByUserID("u1");
    const AccountRef u2 = mgr.getAccRefByUserID("u2");
    const AccountRef u3 = mgr.getAccRefByUserID("u3");
    const AccGroupRef group = mgr.getAccGroupRefByName(L"组一");
    ASSERT_TRUE(u1 && u2 && u3 && group);
    const SelAccGroupKey def = mgr.getDefSelKey();
    child::report("loaded " + std::to_string(mgr.getAccCount()) + " " + std::to_string(group->getAccCount()) +
                  " " + std::to_string(u3->isDisabled()) + " " + std::to_string(def.getType()) + " " +
                  std::to_string(def.getID() == group->getID()) + " " + std::to_string(AccountMgr::getMaxAccID()));

    // The stored orders before the logins: reports find their roots at once.
    c.store->loadOrders();
    const auto final = u1->getFinalOrder(std::stoi(child::arg("VX_SEQ")));
    ASSERT_TRUE(final);
    auto* node = static_cast<AccSmartOrder*>(final->getRootRef()->getOrder());
    const auto groupOrder = group->groupOrders().findOrder(std::stoi(child::arg("VX_GROUP_ORDER")));
    child::report("restored " + std::to_string(node->recorder().getTradedVolume()) + " " +
                  std::to_string(groupOrder != nullptr) + " " + std::to_string(u2->orderingCount()));

    mgr.login();
    ASSERT_TRUE(started(u1) && started(u2));
    ASSERT_TRUE(eventually([&] { return final->isEnd_s(); }, ms(20000)));
    // Give a second delivery of the same fills the time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child::report("started " + std::to_string(node->recorder().getTradedVolume()) + " " +
                  std::to_string((final->getFlags() & SmartOrderBase::kAllTraded) != 0) + " " +
                  std::to_string(longVolume(u1)) + " " + std::to_string(longVolume(u2)) + " " +
                  std::to_string(u3->isLogined()));
    child::report("books " + ownBook(u1) + " | " + ownBook(u2));
    {
        std::unique_lock lock(final->getRootRef()->rootLock());
        node->release();
    }
    endChild();
}

// The login account trades and is killed: a second account sells 1 into the
// bid, filled at once; the login account buys 3 against 1 offered and leaves
// 2 resting, and its group leaves a bid of 1 resting below.
TEST(StartStopChild, TheLoginAccountTradesAndIsKilled) {
    CHILD_ONLY();
    ChildTradeWorld c;
    auto& mgr = AccountMgr::getInstance();
    const AccountRef login = loginAndLoad();
    ASSERT_TRUE(login);
    auto u1 = std::make_shared<Account>(AccountMgr::newAccID(), "u1", "secret", "", "模拟", false, 1.0, 1.0);
    mgr.addAcc(u1, nullptr);
    mgr.login();
    ASSERT_TRUE(started(login) && started(u1));
    InsertOrderInfoEx sell = limitOpen(SelAccGroup(u1), '1', 3480, 1);
    auto sold = TradeOrders::startOrder(sell, 3306);
    ASSERT_TRUE(sold);
    auto* soldNode = static_cast<AccSmartOrder*>(sold->getOrder());
    ASSERT_TRUE(eventually([&] { return soldNode->recorder().getTradedVolume() == 1; }, ms(20000)));
    const auto final = buyPartlyFilled(login);
    ASSERT_TRUE(final);
    const AccGroupRef group = mgr.newAccGroup(L"组一");
    mgr.setAccsToGroup({login}, group);
    InsertOrderInfoEx together = buy(SelAccGroup(group), 3490, 1);
    const auto groupRoot = TradeOrders::startOrder(together, 3306);
    ASSERT_TRUE(groupRoot);
    auto* groupNode = static_cast<GroupSmartOrderBase*>(groupRoot->getOrder());
    std::shared_ptr<FinalOrderBase> member;
    ASSERT_TRUE(eventually(
        [&] {
            std::shared_lock lock(groupRoot->rootLock());
            if (groupNode->membersUnsafe().empty()) return false;
            member = std::static_pointer_cast<FinalOrderBase>(groupNode->membersUnsafe()[0]->getChild());
            return member && member->getOrderKey() != 0;
        },
        ms(20000)));
    saveAndAwaitTheKill(c, "saved " + std::to_string(final->getOrderKey()) + " " +
                               std::to_string(member->getOrderKey()));
}

// The restart with the login account's replay forced before ("replay") or
// after ("store") its stored orders load; either way the fills made while
// down reach its restored final order once.
TEST(StartStopChild, TheLoginAccountRestartsWithItsOrder) {
    CHILD_ONLY();
    ChildTradeWorld c;
    // The answer the parent delays is waited for, not asked again.
    TimingProfile::getInstance().tradeRequestTimeout = ms(10000);
    auto& mgr = AccountMgr::getInstance();
    const AccountRef login = loginAndLoad();
    ASSERT_TRUE(login);
    if (child::arg("VX_FIRST") == "replay")
        ASSERT_TRUE(eventually([&] { return login->positionSuit().isGenerated(); }, ms(20000)));
    const bool replayedBefore = login->positionSuit().isGenerated();
    c.store->loadOrders();
    const bool replayedAfter = login->positionSuit().isGenerated();
    const auto final = login->getFinalOrder(std::stoi(child::arg("VX_SEQ")));
    const auto member = login->getFinalOrder(std::stoi(child::arg("VX_GROUP_SEQ")));
    ASSERT_TRUE(final && member);
    auto* node = static_cast<AccSmartOrder*>(final->getRootRef()->getOrder());
    child::report("loaded " + std::to_string(replayedBefore) + " " + std::to_string(replayedAfter));

    mgr.login();
    const AccountRef u1 = mgr.getAccRefByUserID("u1");
    ASSERT_TRUE(u1);
    ASSERT_TRUE(started(login) && started(u1));
    ASSERT_TRUE(eventually([&] { return final->isEnd_s() && member->isEnd_s(); }, ms(20000)))
        << node->recorder().getTradedVolume() << " " << member->isEnd_s();
    // Give a second delivery of the same fills the time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child::report("started " + std::to_string(node->recorder().getTradedVolume()) + " " +
                  std::to_string((final->getFlags() & SmartOrderBase::kAllTraded) != 0) + " " +
                  std::to_string((member->getFlags() & SmartOrderBase::kAllTraded) != 0));
    child::report("books " + ownBook(login) + " | " + ownBook(u1));
    {
        std::unique_lock lock(final->getRootRef()->rootLock());
        node->release();
    }
    endChild();
}

// ---- the parent's side ----

class StartStopRestartTest : public AccountSimFixture {
protected:
    // The broker's own book of the investor: what it answers to a position
    // query of the investor, outside any session of the accounts.
    std::string brokerBook(const std::string& user) {
        simctp::SimSession s;
        s.loggedIn = true;
        s.brokerId = "9999";
        s.userId = user;
        CTP_677::CThostFtdcQryInvestorPositionField q{};
        std::strcpy(q.BrokerID, "9999");
        std::strcpy(q.InvestorID, user.c_str());
        const auto replies = front.broker().answer(s, "ReqQryInvestorPosition", 1,
                                                   std::string(reinterpret_cast<const char*>(&q), sizeof q), false);
        EXPECT_TRUE(replies) << user;
        Book book;
        for (const simctp::Reply& r : replies ? *replies : std::vector<simctp::Reply>{}) {
            if (!r.hasRecord) continue;
            CTP_677::CThostFtdcInvestorPositionField rec;
            std::memcpy(&rec, r.record.data(), sizeof rec);
            book[{std::string(rec.InstrumentID, strnlen(rec.InstrumentID, sizeof rec.InstrumentID)),
                  rec.PosiDirection == '2' ? 'L' : 'S'}] += rec.Position;
        }
        return bookText(book);
    }
};

TEST_F(StartStopRestartTest, AccountsGroupOrdersAndFillsWhileDownComeBackReconciled) {
    for (const char* user : {"u0", "u3", "u9"}) addInvestor(user);
    front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    const std::map<std::string, std::string> env{{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}};

    ChildProcess first("StartStopChild.LogsAllInTradesAndIsKilled", env);
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int seq = 0, groupOrder = 0, counter = 0;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d %d", &seq, &groupOrder, &counter), 3) << *saved;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    // While it is down: u9 sells 3, two of them to u1's resting bid; then u2
    // buys the third at another terminal.
    front.insertForeignOrder("9999", "u9", 7, foreignOrder("u9", '1', 3500, 3, 1));
    front.insertForeignOrder("9999", "u2", 5, foreignOrder("u2", '0', 3500, 1, 2));

    auto env2 = env;
    env2["VX_SEQ"] = std::to_string(seq);
    env2["VX_GROUP_ORDER"] = std::to_string(groupOrder);
    ChildProcess second("StartStopChild.StartsAsTheProgramDoes", env2);
    const auto loaded = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(loaded) << second.output();
    // The login account and three stored accounts; the group with u2; u3
    // disabled; the group as the default; the counter.
    EXPECT_EQ(*loaded, "loaded 4 1 1 2 1 " + std::to_string(counter));
    const auto restored = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(restored) << second.output();
    EXPECT_EQ(*restored, "restored 1 1 1") << "u1's root with its one lot, the group order and u2's final order";
    const auto start = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(start) << second.output();
    // u1's order traded all 3 once; positions as the broker books them: u1
    // long 3, u2 long 1 (its group bid still rests); u3 stayed offline.
    EXPECT_EQ(*start, "started 3 1 3 1 0");
    const auto books = second.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(books) << second.output();
    EXPECT_EQ(*books, "books " + brokerBook("u1") + " | " + brokerBook("u2"));
    EXPECT_EQ(*books, "books rb2410 L 3 | rb2410 L 1") << "the broker's books as the scenario makes them";
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
}

// The login account holds a stored order and a group order the broker filled
// while the program was down. It logs in before the stored orders load, so
// its start-up replay of the broker's answers may come first (it then books
// the fills before their final orders exist) or after. Each order is forced
// on a copy of the same data folder: the restored orders end all traded, the
// single one with 3 lots, the one from before the kill and the two while down
// each counted once, and both accounts' positions equal the broker's books.
TEST_F(StartStopRestartTest, TheLoginAccountsFillsWhileDownReachItsRestoredOrderWhicheverLoadsFirst) {
    for (const char* user : {"u0", "u9"}) addInvestor(user);
    front.broker().setBook("rb2410", {{3480, 4}}, {{3500, 1}}, 3800, 3200);
    TempDir data;
    ChildProcess first("StartStopChild.TheLoginAccountTradesAndIsKilled",
                       {{"VX_DATA", data.str()}, {"VX_FRONT", front.address()}});
    ASSERT_TRUE(first.started());
    const auto saved = first.nextLine(std::chrono::seconds(60));
    ASSERT_TRUE(saved) << first.output();
    int seq = 0, groupSeq = 0;
    ASSERT_EQ(std::sscanf(saved->c_str(), "saved %d %d", &seq, &groupSeq), 2) << *saved;
    first.kill9();
    EXPECT_EQ(first.wait(), -SIGKILL);

    // While it is down: u9 sells the three lots the login account's bids
    // still wait for (two at 3500, its group's one at 3490); u1 sells one more
    // into the bid at another terminal.
    front.insertForeignOrder("9999", "u9", 7, foreignOrder("u9", '1', 3490, 3, 1));
    front.insertForeignOrder("9999", "u1", 5, foreignOrder("u1", '1', 3480, 1, 2));
    const std::string books = "books " + brokerBook("u0") + " | " + brokerBook("u1");
    EXPECT_EQ(books, "books rb2410 L 4 | rb2410 S 2") << "the broker's books as the scenario makes them";

    struct Case {
        const char* first;  // what the restart runs first
        const char* loaded;  // the login account's positions generated before and after the load
    };
    const Case cases[] = {{"replay", "loaded 1 1"}, {"store", "loaded 0 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        TempDir copy;
        std::filesystem::copy(data.path(), copy.path(), std::filesystem::copy_options::recursive);
        // The login account's last start-up answer waits, so that the stored
        // orders load first.
        if (std::string(c.first) == "store") front.delay("ReqQryInvestorPositionCombineDetail", 3000);
        ChildProcess second("StartStopChild.TheLoginAccountRestartsWithItsOrder",
                            {{"VX_DATA", copy.str()},
                             {"VX_FRONT", front.address()},
                             {"VX_SEQ", std::to_string(seq)},
                             {"VX_GROUP_SEQ", std::to_string(groupSeq)},
                             {"VX_FIRST", c.first}});
        const auto loaded = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(loaded) << second.output();
        EXPECT_EQ(*loaded, c.loaded) << "the order of the two was not the one forced";
        const auto start = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(start) << second.output();
        EXPECT_EQ(*start, "started 3 1 1") << "3 lots once each, the single order and the group's all traded";
        const auto own = second.nextLine(std::chrono::seconds(60));
        ASSERT_TRUE(own) << second.output();
        EXPECT_EQ(*own, books);
        EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.output();
    }
}

// Every account of the manager at once, in this process: after a resume each
// drops its library instance and logs in again once the reconnect pause of
// the timing profile has passed; a code-table download from the trade front
// regenerates every account's positions, one from the own quote server none.
TEST_F(StartStopRestartTest, ReconnectAllAndCodesUpdatedReachEveryAccount) {
    auto& mgr = AccountMgr::getInstance();
    std::vector<std::shared_ptr<Account>> both;
    for (const auto& [id, user] : {std::pair<uint32_t, const char*>{2, "u1"}, {3, "u2"}}) {
        both.push_back(makeAccount(id, user));
        mgr.addAcc(both.back(), nullptr);
    }
    mgr.setLoginAcc(both[0]);
    mgr.login();
    for (const auto& a : both)
        ASSERT_TRUE(eventually([&] { return a->isLogined() && a->positionSuit().isGenerated(); })) << a->getUserId();

    for (const bool fromQuoteServer : {true, false}) {
        SCOPED_TRACE(fromQuoteServer ? "own quote server" : "trade front");
        for (const auto& a : both) a->positionSuit().setGenerated(false);
        mgr.onCodesUpdated(fromQuoteServer);
        for (const auto& a : both) EXPECT_EQ(a->positionSuit().isGenerated(), !fromQuoteServer);
    }

    TimingProfile::getInstance().tradeReconnectPause = ms(300);
    const auto logins = [&] {
        const std::vector<std::string> names = front.requests();
        return std::count(names.begin(), names.end(), "ReqUserLogin");
    };
    const auto loginsBefore = logins();
    const auto asked = std::chrono::steady_clock::now();
    mgr.reconnectAll();
    for (const auto& a : both) EXPECT_FALSE(a->isLogined()) << a->getUserId() << ": its instance is dropped at once";
    // The new logins wait for the pause (5 s in the program, shortened here).
    ASSERT_TRUE(eventually([&] { return logins() > loginsBefore; }));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, ms(300));
    for (const auto& a : both) EXPECT_TRUE(eventually([&] { return a->isLogined(); })) << a->getUserId();
    EXPECT_EQ(logins(), loginsBefore + 2) << "each account logged in once more";
    mgr.setLoginAcc(nullptr);
}

}  // namespace
}  // namespace vxtest
