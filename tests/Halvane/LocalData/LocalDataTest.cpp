/*
 * Runs the store against a real SQLite file in a temporary folder, and checks it from two sides:
 * what its own loaders give back, and what a separate raw connection reads from the tables. A
 * typical case queues objects with the add calls, writes them with saveAll or shutdown, opens a
 * second store on the same file and compares what it loads. Manager plays the owner of accounts,
 * groups and orders, and its hooks feed what the store asks for and collect what the store hands
 * out. The id counters in LocalIds are shared by the whole process, so the cases that depend on a
 * counter set it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include <sys/stat.h>

#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/Logs/Logs.h"
#include "LocalDataTestSupport.h"
#include "TestOwners.h"
#include "VXQuotation/ArbCodeInfo.h"

using namespace ldtest;

namespace {

// Accounts and groups as the account manager would hold them.
struct Manager {
    // Looked up by the findGroup hook. A group must be put here before accounts are loaded, or its
    // accounts find no group.
    std::map<int32_t, std::shared_ptr<TestGroup>> groups;
    std::map<int32_t, std::vector<std::string>> ordersByOwner;  // account or group id -> payloads
    std::vector<std::string> arbOrders;
    std::vector<size_t> loadedAtEnd;  // orders handed out when each load said it ended
    // Ids that still have an owner. An order of an id outside this set gets an empty function from
    // findOrderOwner, as if its account were gone.
    std::set<int32_t> owners;
    std::pair<int32_t, int32_t> defSel{1, 1};

    // The lambdas hold a pointer to this object, so it must outlive the store's use of them; the
    // cases declare the manager before the store. They read the fields at the time of the call, so
    // a case can change groups or owners after it has set the hooks.
    LocalData::OwnerHooks hooks() {
        LocalData::OwnerHooks h;
        h.defaultSelection = [this] { return defSel; };
        h.findGroup = [this](int32_t id) -> std::shared_ptr<StoredGroup> {
            auto it = groups.find(id);
            return it == groups.end() ? nullptr : it->second;
        };
        h.findOrderOwner = [this](int32_t id) -> std::function<void(const JDoc&)> {
            if (!owners.count(id)) return nullptr;
            return [this, id](const JDoc& d) { ordersByOwner[id].push_back(TestOrder(d).payload); };
        };
        h.loadArbOrder = [this](const JDoc& d) { arbOrders.push_back(TestOrder(d).payload); };
        // Records the total handed out so far, not just the fact of the call. An end reported too
        // early shows as a smaller number, and an end reported twice as a second entry.
        h.ordersLoaded = [this] {
            size_t n = arbOrders.size();
            for (const auto& [id, list] : ordersByOwner) n += list.size();
            loadedAtEnd.push_back(n);
        };
        return h;
    }
};

}  // namespace

// Covers an empty folder: the schema must be complete, the counters must have their starting
// values, and opening the file again must add nothing to the schema.
TEST_F(StoreTest, FirstRunCreatesEveryTableAndIndexAndCountersStartAtTheirDefaults) {
    auto store = open();
    ASSERT_TRUE(store->isOpen());
    for (const char* name : {"PARAMS", "ORDERS", "GROUPS", "ACCOUNTS", "BLOCKS", "ARBCODES", "RULES",
                             "POSITIONS", "CONDITIONS_v1", "STOP_PROFIT_LOSS", "idx_Orders_1", "idx_Accounts_1"}) {
        EXPECT_EQ(queryInt(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name='") + name + "'"), 1) << name;
    }
    EXPECT_EQ(store->loadRuleID(), 0);
    EXPECT_FALSE(store->loadAccID());
    EXPECT_FALSE(store->loadDefAccID());
    // The argument is the value to expect when nothing is stored: 100 comes back here, while the
    // full round trip below passes 100 too and gets the stored 101.
    EXPECT_EQ(store->loadBlockID(100), 100);
    EXPECT_EQ(store->loadConditionID(), 0);
    // An earlier case of the process may have left a value here. Starting from zero makes the
    // check below prove that loadOrders itself set the counter.
    LocalIds::RequestID = 0;
    store->loadOrders();
    EXPECT_EQ(LocalIds::OrderLID.load(), 0);
    EXPECT_NE(LocalIds::RequestID.load(), 0);  // time times a pseudo-random number
    // A second start on the same file changes nothing.
    const int64_t entries = queryInt("SELECT COUNT(*) FROM sqlite_master");
    // The first store has to be closed explicitly: in the next line open() builds the new store
    // before the assignment destroys the old one, so both objects exist for a moment.
    store->shutdown();
    store = open();
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM sqlite_master"), entries);
}

// Each row gives a start value and the ids the two functions must return. From -1 the next value
// is 0, which is skipped, so take gives 1; takeAccId skips that 1 as well and gives 2. From 41
// there is nothing to skip and both give 42.
TEST(LocalIdsTest, TakingSkipsZeroAndTheAccountCounterAlsoSkipsOne) {
    const struct {
        int32_t start;
        int32_t id;
        int32_t accId;
    } cases[] = {{-1, 1, 2}, {0, 1, 2}, {1, 2, 2}, {41, 42, 42}};
    for (const auto& c : cases) {
        LocalIds::RuleID = c.start;
        EXPECT_EQ(LocalIds::take(LocalIds::RuleID), c.id) << c.start;
        LocalIds::AccID = c.start;
        EXPECT_EQ(LocalIds::takeAccId(), c.accId) << c.start;
    }
}

// The first half fills a store and closes it, then the raw connection checks a few columns. The
// second half opens a fresh store on the file, sets the hooks again and compares each kind with
// what was saved. The ids and values differ between kinds, so a mixed-up table or column shows.
TEST_F(StoreTest, EveryKindIsSavedAndLoadedBackByAFreshStore) {
    Manager mgr;
    auto store = open();
    store->setOwnerHooks(mgr.hooks());

    auto group = std::make_shared<TestGroup>(7, L"组甲", true);
    mgr.groups[7] = group;
    auto acc = std::make_shared<TestAccount>(5, "8800123", std::string(40, 'p').c_str());
    acc->nick = L"昵称";
    acc->server = L"电信一";
    acc->multiple = 1.5;
    acc->scale = 2.5;
    acc->group = group;
    auto login = std::make_shared<TestAccount>(1, "login", "pw");
    login->nick = L"登录";
    // The login account has no group and keeps the default factors, while account 5 has a group, a
    // server and factors of its own, so both a full and a sparse row are read back.
    store->addAccGroupRef(group);
    store->addAccRef(acc);
    store->addAccRef(login);
    // Differs from the manager's initial pair of 1 and 1, so reading back 2 and 7 later shows that
    // the hook's current value was stored.
    mgr.defSel = {2, 7};

    // The second argument decides who gets the order back: 5 is an account, 7 is a group, and 0
    // has no owner and comes back through loadArbOrder.
    store->addOrderRef(std::make_shared<TestOrder>(11, 5, "acc order"));
    store->addOrderRef(std::make_shared<TestOrder>(12, 7, "group order"));
    store->addOrderRef(std::make_shared<TestOrder>(13, 0, "spread order"));
    // Position 21 still has a volume of 3 in total and in its first leg, so it must load again.
    // Position 22 is zero in the total and in both legs, so its row is expected to be marked
    // deleted and not loaded.
    store->addArbDPosRef(std::make_shared<TestArbDPos>(21, 20240101, 3, std::vector<int32_t>{3, 0}));
    store->addArbDPosRef(std::make_shared<TestArbDPos>(22, 20240102, 0, std::vector<int32_t>{0, 0}));
    store->addBlockRef(std::make_shared<TestBlock>(101, L"自选一", 2, "rb2405"));
    store->addRuleRef(std::make_shared<TestRule>(31, 0.5));
    store->addRuleRef(std::make_shared<TestRule>(0, 0.5));  // never stored
    auto cond = std::make_shared<TestCondition>(41, 20240102);
    cond->validity = 1;
    cond->state = 3;
    store->addConditionRef(cond);
    // A row is identified by account, code, direction and hedge type together. The first two
    // objects agree in all four, so the later one replaces the earlier; the third differs in the
    // account. Three adds therefore leave two rows.
    store->addSPLRef(std::make_shared<TestSPL>(5, "rb2405", '2', '1', "first"));
    store->addSPLRef(std::make_shared<TestSPL>(5, "rb2405", '2', '1', "last"));  // same position
    store->addSPLRef(std::make_shared<TestSPL>(6, "rb2405", '2', '1', "other account"));

    // The counters are saved along with the objects. They are set by hand because the objects
    // above got fixed ids instead of taking them from the counters.
    LocalIds::OrderLID = 13;
    LocalIds::RequestID = 77;
    LocalIds::RuleID = 31;
    LocalIds::AccID = 7;
    LocalIds::BlockID = 101;
    LocalIds::ArbDPosID = 22;
    LocalIds::ConditionID = 41;
    store->shutdown();
    store.reset();
    // Only these two are cleared, because loadOrders puts their stored values back into the
    // counters themselves. The others are checked through the return values of their load
    // functions.
    for (auto* c : {&LocalIds::OrderLID, &LocalIds::RequestID}) c->store(0);

    EXPECT_DOUBLE_EQ(queryReal("SELECT MULTIPLE FROM ACCOUNTS WHERE ID=5"), 1.5);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM RULES"), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM STOP_PROFIT_LOSS"), 2);
    EXPECT_EQ(queryInt("SELECT DELETED FROM POSITIONS WHERE ID=22"), 1);  // nothing left open
    EXPECT_EQ(queryInt("SELECT FINISHED FROM CONDITIONS_v1 WHERE ID=41"), 1);

    // A fresh store, as at the next start.
    store = open();
    mgr.groups.clear();
    // Both ids need an owner before loadOrders runs, or their orders would have nowhere to go.
    mgr.owners = {5, 7};
    store->setOwnerHooks(mgr.hooks());

    auto groups = store->getGroups([](int32_t id, const char* name, bool m) {
        return std::make_shared<TestGroup>(id, to_wideFromUtf8(name), m);
    });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->name, L"组甲");
    EXPECT_TRUE(groups[0]->multiple);
    // The hook has to find the loaded group before getAccounts runs, since the account rows refer
    // to it by id. The check further down compares pointers, so account 5 must end up with this
    // very object.
    mgr.groups[7] = groups[0];

    // Stands for the account the user has just logged in with. The stored row with the same id 1
    // must be merged into this object instead of producing a second one through the factory.
    auto newLogin = std::make_shared<TestAccount>(1, "login-now", "pw-now");
    auto accounts = store->getAccounts(newLogin, [](const LocalData::AccountRow& r) {
        auto a = std::make_shared<TestAccount>(r.id, r.userId, r.password);
        a->nick = to_wideFromUtf8(r.nickname);
        a->server = to_wideFromUtf8(r.tradeServer);
        a->multiple = r.multiple;
        a->scale = r.scale;
        a->disabled = r.disabled;
        a->group = r.group;
        return a;
    });
    ASSERT_EQ(accounts.size(), 2u);  // ordered by group id, then id
    EXPECT_EQ(accounts[0], newLogin);
    EXPECT_EQ(newLogin->nick, L"登录");
    EXPECT_EQ(newLogin->userId, "login-now");  // the login keeps what the login gave it
    EXPECT_EQ(newLogin->plainPassword(), "pw-now");
    EXPECT_EQ(accounts[1]->userId, "8800123");
    EXPECT_EQ(accounts[1]->plainPassword(), std::string(40, 'p'));
    EXPECT_EQ(accounts[1]->nick, L"昵称");
    EXPECT_EQ(accounts[1]->server, L"电信一");
    EXPECT_DOUBLE_EQ(accounts[1]->multiple, 1.5);
    EXPECT_DOUBLE_EQ(accounts[1]->scale, 2.5);
    EXPECT_EQ(accounts[1]->group.lock(), groups[0]);

    store->loadOrders();
    EXPECT_EQ(LocalIds::OrderLID.load(), 13);
    EXPECT_EQ(LocalIds::RequestID.load(), 77);
    EXPECT_EQ(mgr.ordersByOwner[5], std::vector<std::string>{"acc order"});
    EXPECT_EQ(mgr.ordersByOwner[7], std::vector<std::string>{"group order"});  // a group's order survives
    EXPECT_EQ(mgr.arbOrders, std::vector<std::string>{"spread order"});
    // One order for account 5, one for group 7 and one spread order make 3. The single entry shows
    // that the end was reported once.
    EXPECT_EQ(mgr.loadedAtEnd, std::vector<size_t>{3}) << "one end, after every order";

    auto positions = store->loadArbDPosInfos([](const JDoc& d) { return std::make_shared<TestArbDPos>(d); });
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0]->id, 21);
    EXPECT_EQ(positions[0]->legs, (std::vector<int32_t>{3, 0}));

    auto blocks = store->loadBlocks([](int32_t id, uint8_t type, std::wstring name, const char* json, size_t len) {
        auto b = std::make_shared<TestBlock>(id, std::move(name), type, std::string(json, len));
        return b;
    });
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->name, L"自选一");
    // The loader passes the stored JSON text as it is and this factory keeps it whole, so the
    // comparison is with the complete object and not just the code.
    EXPECT_EQ(blocks[0]->codes, R"({"codes":"rb2405"})");

    auto rules = store->loadRules([](const JDoc& d) { return std::make_shared<TestRule>(d); });
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_DOUBLE_EQ(rules[0]->value, 0.5);
    auto conds = store->loadConditions([](int32_t day, const JDoc& d) { return std::make_shared<TestCondition>(day, d); });
    ASSERT_EQ(conds.size(), 1u);
    EXPECT_EQ(conds[0]->id, 41);
    // The factory's result type decides what the loader returns, so here the tags come back as
    // plain strings. Only the tag of account 5 is expected, in its later version.
    auto spls = store->loadSPLs(5, [](const JDoc& d) { return str(d, "tag"); });
    EXPECT_EQ(spls, std::vector<std::string>{"last"});

    EXPECT_EQ(store->loadRuleID(), 31);
    EXPECT_EQ(store->loadAccID(), 7);
    EXPECT_EQ(store->loadDefAccID(), std::make_pair(2, 7));
    EXPECT_EQ(store->loadBlockID(100), 101);
    EXPECT_EQ(store->loadArbDPosID(), 22);
    EXPECT_EQ(store->loadConditionID(), 41);
}

namespace {

// One stored kind: its table, how an object is stored, how it is removed
// (changed and removed before the same save, where the kind allows both), and
// how many objects of it a fresh store loads.
struct StoredKind {
    const char* table;
    // The functions capture the case's objects by reference and queue the same object again after
    // changing it. They therefore have to run in order: add, save, remove, save.
    std::function<void(LocalData&)> add;
    std::function<void(LocalData&)> remove;
    std::function<size_t(LocalData&, Manager&)> loaded;
};

}  // namespace

// Runs the same steps over every kind in the table: store one object, remove it, and check that
// its row stays in the file with the deleted mark and that a fresh store does not load it. A new
// kind of stored object needs only another entry.
TEST_F(StoreTest, RemovedObjectsOfEveryKindAreMarkedNeverDeletedAndStayDeletedAfterReopening) {
    auto acc = std::make_shared<TestAccount>(5, "u", "p");
    auto group = std::make_shared<TestGroup>(7, L"g", false);
    auto rule = std::make_shared<TestRule>(31, 1);
    auto order = std::make_shared<TestOrder>(11, 5, "o");
    auto cond = std::make_shared<TestCondition>(41, 20240102);
    auto block = std::make_shared<TestBlock>(101, L"b", 2, "rb2405");
    auto pos = std::make_shared<TestArbDPos>(21, 20240102, 3, std::vector<int32_t>{3, 0});
    auto spl = std::make_shared<TestSPL>(5, "rb2405", '2', '1', "t");
    const std::string spreadJson = R"({"h":"spread"})";
    JDoc spreadDoc(spreadJson.data(), spreadJson.size());
    auto spread = std::make_shared<ArbCodeInfo>(3, JObj(spreadDoc.root()));

    const StoredKind kinds[] = {
        {"ACCOUNTS", [&](LocalData& s) { s.addAccRef(acc); },
         [&](LocalData& s) {
             // Queues a change and a deletion of the same account before one save. The deletion
             // must win, whatever the save does with the change.
             s.addAccRef(acc);
             s.delAccRef(acc);
         },
         [](LocalData& s, Manager&) {
             return s.getAccounts(std::shared_ptr<TestAccount>(), [](const LocalData::AccountRow& r) {
                          return std::make_shared<TestAccount>(r.id, r.userId, r.password);
                      }).size();
         }},
        {"GROUPS", [&](LocalData& s) { s.addAccGroupRef(group); }, [&](LocalData& s) { s.delAccGroupRef(group); },
         [](LocalData& s, Manager&) {
             return s.getGroups([](int32_t id, const char* name, bool m) {
                          return std::make_shared<TestGroup>(id, to_wideFromUtf8(name), m);
                      }).size();
         }},
        {"RULES", [&](LocalData& s) { s.addRuleRef(rule); },
         [&](LocalData& s) {
             // Rules have no delete call of their own: the object is marked and queued again like
             // any change, and the save picks up the mark. Conditions, blocks and stop entries
             // work the same way.
             rule->deleted = true;
             s.addRuleRef(rule);
         },
         [](LocalData& s, Manager&) {
             return s.loadRules([](const JDoc& d) { return std::make_shared<TestRule>(d); }).size();
         }},
        {"ORDERS", [&](LocalData& s) { s.addOrderRef(order); },
         [&](LocalData& s) {
             // For an order the released state takes the place of a deleted mark.
             order->released = true;
             s.addOrderRef(order);
         },
         [](LocalData& s, Manager& mgr) {
             s.loadOrders();
             // Indexing the map creates an empty list when nothing was loaded for account 5, so
             // the size is 0 then and not an error.
             return mgr.ordersByOwner[5].size();
         }},
        {"CONDITIONS_v1", [&](LocalData& s) { s.addConditionRef(cond); },
         [&](LocalData& s) {
             cond->deleted = true;
             s.addConditionRef(cond);
         },
         [](LocalData& s, Manager&) {
             return s.loadConditions([](int32_t day, const JDoc& d) { return std::make_shared<TestCondition>(day, d); })
                 .size();
         }},
        {"BLOCKS", [&](LocalData& s) { s.addBlockRef(block); },
         [&](LocalData& s) {
             block->deleted = true;
             s.addBlockRef(block);
         },
         [](LocalData& s, Manager&) {
             return s.loadBlocks([](int32_t id, uint8_t type, std::wstring name, const char* json, size_t len) {
                          return std::make_shared<TestBlock>(id, std::move(name), type, std::string(json, len));
                      }).size();
         }},
        {"POSITIONS", [&](LocalData& s) { s.addArbDPosRef(pos); },
         [&](LocalData& s) {
             pos->remain = 0;  // nothing left open: the position is gone
             pos->legs = {0, 0};
             s.addArbDPosRef(pos);
         },
         [](LocalData& s, Manager&) {
             return s.loadArbDPosInfos([](const JDoc& d) { return std::make_shared<TestArbDPos>(d); }).size();
         }},
        {"STOP_PROFIT_LOSS", [&](LocalData& s) { s.addSPLRef(spl); },
         [&](LocalData& s) {
             spl->deleted = true;
             s.addSPLRef(spl);
         },
         [](LocalData& s, Manager&) { return s.loadSPLs(5, [](const JDoc& d) { return str(d, "tag"); }).size(); }},
        {"ARBCODES", [&](LocalData& s) { s.addArbCodeInfo(spread); },
         [&](LocalData& s) {
             // The spread's registration ended: the record of its id is deleted.
             auto gone = std::make_shared<ArbCodeInfo>();
             // A newly made record counts as deleted, and the shared id directs it to the row of
             // the registered spread.
             gone->id = spread->getId();
             s.addArbCodeInfo(gone);
         },
         [](LocalData& s, Manager&) { return s.loadArbCodes().size(); }},
    };

    Manager mgr;
    auto store = open();
    store->setOwnerHooks(mgr.hooks());
    for (const StoredKind& k : kinds) k.add(*store);
    // The rows must be in the file before the removal. Otherwise an object could be added and
    // removed within one save, and the marks below would not show that an existing row was
    // changed.
    store->saveAll();
    for (const StoredKind& k : kinds)
        EXPECT_EQ(queryInt(std::string("SELECT DELETED FROM ") + k.table), 0) << k.table;
    // No saveAll follows, so the removals reach the file only if shutdown writes what is still
    // queued.
    for (const StoredKind& k : kinds) k.remove(*store);
    store->shutdown();

    for (const StoredKind& k : kinds) {
        // The count shows that the row was kept and the next query that it was marked. With one
        // row per table the query needs no condition, and an empty table would give -1 instead of
        // 1.
        EXPECT_EQ(queryInt(std::string("SELECT COUNT(*) FROM ") + k.table), 1) << k.table;
        EXPECT_EQ(queryInt(std::string("SELECT DELETED FROM ") + k.table), 1) << k.table;
    }
    store = open();
    // Account 5 must have an owner again. Without one its order would be missing for that reason,
    // and the count of 0 would say nothing about the mark.
    mgr.owners = {5};
    store->setOwnerHooks(mgr.hooks());
    for (const StoredKind& k : kinds) EXPECT_EQ(k.loaded(*store, mgr), 0u) << k.table;
}

// An object whose JSON form cannot be written (a value that is not finite) is
// not stored as an empty text: its row is not written at all, and it is saved
// with the next save once it can be written.
TEST_F(StoreTest, AnObjectWithoutAJsonFormIsNeverStoredAsEmptyTextByAnyWriter) {
    auto rule = std::make_shared<TestRule>(31, std::nan(""));
    auto order = std::make_shared<TestOrder>(11, 5, "o");
    auto cond = std::make_shared<TestCondition>(41, 20240102);
    auto block = std::make_shared<TestBlock>(101, L"b", 2, "rb2405");
    auto pos = std::make_shared<TestArbDPos>(21, 20240102, 3, std::vector<int32_t>{3, 0});
    auto spl = std::make_shared<TestSPL>(5, "rb2405", '2', '1', "t");
    // The rule is not in this list because its own value is already not a number, which has the
    // same effect.
    for (bool* flag : {&order->unwritable, &cond->unwritable, &block->unwritable, &pos->unwritable, &spl->unwritable})
        *flag = true;
    const struct {
        const char* table;
        std::function<void(LocalData&)> add;
        // Makes the object writable without queuing it again, so the second save can succeed only
        // if the store kept the object after the first one failed to write it.
        std::function<void()> mend;
    } writers[] = {
        {"RULES", [&](LocalData& s) { s.addRuleRef(rule); }, [&] { rule->value = 0.5; }},
        {"ORDERS", [&](LocalData& s) { s.addOrderRef(order); }, [&] { order->unwritable = false; }},
        {"CONDITIONS_v1", [&](LocalData& s) { s.addConditionRef(cond); }, [&] { cond->unwritable = false; }},
        {"BLOCKS", [&](LocalData& s) { s.addBlockRef(block); }, [&] { block->unwritable = false; }},
        {"POSITIONS", [&](LocalData& s) { s.addArbDPosRef(pos); }, [&] { pos->unwritable = false; }},
        {"STOP_PROFIT_LOSS", [&](LocalData& s) { s.addSPLRef(spl); }, [&] { spl->unwritable = false; }},
    };
    auto store = open();
    for (const auto& w : writers) w.add(*store);
    store->saveAll();
    for (const auto& w : writers)
        EXPECT_EQ(queryInt(std::string("SELECT COUNT(*) FROM ") + w.table), 0) << w.table;

    for (const auto& w : writers) w.mend();
    store->saveAll();
    for (const auto& w : writers) {
        EXPECT_EQ(queryInt(std::string("SELECT COUNT(*) FROM ") + w.table), 1) << w.table;
        // An empty text has length 0 and an empty object, written as two braces, has length 2.
        // Anything under 3 therefore means a row without content.
        EXPECT_EQ(queryInt(std::string("SELECT COUNT(*) FROM ") + w.table + " WHERE LENGTH(JSON) < 3"), 0)
            << w.table;
    }
}

TEST_F(StoreTest, ThePasswordIsNotInTheFileInPlainText) {
    auto store = open();
    const std::string password = "Plain-Pass-1234567890";
    store->addAccRef(std::make_shared<TestAccount>(5, "8800123", password.c_str()));
    store->shutdown();
    store.reset();
    const std::string bytes = vxtest::readFile(dbPath());
    // Proves that the row's text can be found in the raw bytes at all. Without it the next check
    // would also pass on an empty file.
    ASSERT_NE(bytes.find("8800123"), std::string::npos);  // the row is there
    EXPECT_EQ(bytes.find(password), std::string::npos);
}

// Orders and conditions get their day in different ways. An order carries none, and the case
// expects the trading day at the time of the save to count; a condition brings its own.
TEST_F(StoreTest, TheLoadersFilterByTradingDayAndAccount) {
    Manager mgr;
    mgr.owners = {5};
    auto store = open();
    store->setOwnerHooks(mgr.hooks());
    store->addOrderRef(std::make_shared<TestOrder>(1, 5, "yesterday"));
    store->addOrderRef(std::make_shared<TestOrder>(2, 9, "account gone"));
    auto earlier = std::make_shared<TestCondition>(41, 20240101);
    // Of the three conditions, 41 is from the day before with validity 0 and must be left out on
    // 20240102. 42 is just as old but its validity of 1 keeps it, and 43 belongs to a later day.
    auto earlierAlways = std::make_shared<TestCondition>(42, 20240101);
    earlierAlways->validity = 1;
    auto later = std::make_shared<TestCondition>(43, 20240103);
    later->state = 3;  // finished conditions still load
    for (auto& c : {earlier, earlierAlways, later}) store->addConditionRef(c);
    // Set after the orders were queued but before they are saved. Orders 1 and 2 were added while
    // the day was still 20240102 and yet must count as those of 20240101.
    setTradingDaySource([] { return 20240101; });
    store->saveAll();
    store->addOrderRef(std::make_shared<TestOrder>(3, 5, "today"));
    setTradingDaySource([] { return 20240102; });
    store->saveAll();

    // Counts from its creation on and is not reset by reading, so the later figure of 1 is a total
    // over both loads.
    vxtest::AssertCounter asserts;
    store->loadOrders();
    EXPECT_EQ(mgr.ordersByOwner[5], std::vector<std::string>{"today"});
    EXPECT_EQ(asserts.delta(), 0u);  // the order of a gone account was yesterday's
    auto conds = store->loadConditions([](int32_t day, const JDoc& d) { return std::make_shared<TestCondition>(day, d); });
    std::vector<int32_t> ids;
    for (auto& c : conds) ids.push_back(c->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{42, 43}));

    setTradingDaySource([] { return 20240101; });
    // Removes today's order from the first load, so the list holds only what the second load hands
    // out.
    mgr.ordersByOwner.clear();
    store->loadOrders();
    EXPECT_EQ(mgr.ordersByOwner[5], std::vector<std::string>{"yesterday"});
    EXPECT_EQ(asserts.delta(), 1u);  // account 9 is gone: skipped
}

// A day's orders queued in any order are written in id order (the order the
// engine inserts rows in, read back by rowid), so one save of a whole day
// extends the key indexes at one end; and every row loads back once.
TEST_F(StoreTest, ABatchOfOrdersIsWrittenInIdOrderAndLoadsBackWhole) {
    Manager mgr;
    mgr.owners = {5};
    auto store = open();
    store->setOwnerHooks(mgr.hooks());
    constexpr int kOrders = 3000;
    std::vector<std::shared_ptr<TestOrder>> orders;
    // Made newest first, so the objects' addresses run against their ids.
    for (int id = kOrders; id >= 1; --id) orders.push_back(std::make_shared<TestOrder>(id, 5, std::to_string(id)));
    // Queued from 3000 down to 1, so neither the order of the calls nor the likely order of the
    // addresses matches the ids. Only sorting by id gives the expected rows.
    for (const auto& o : orders) store->addOrderRef(o);
    store->saveAll();
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ORDERS"), kOrders);
    // Pairs each row with the one inserted right after it and counts the pairs whose id falls. If
    // id 5 were followed by id 4, that pair would count as one; a sorted batch gives 0.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ORDERS a JOIN ORDERS b ON b.rowid = a.rowid + 1 WHERE b.ID < a.ID"), 0)
        << "a row written after a higher id";
    store->loadOrders();
    const std::vector<std::string>& loaded = mgr.ordersByOwner[5];
    ASSERT_EQ(loaded.size(), static_cast<size_t>(kOrders));
    // Loading runs against the order of writing: 3000 comes first and 1 last. With the size check
    // above, both ends show that the whole range came back.
    EXPECT_EQ(loaded.front(), std::to_string(kOrders)) << "newest first";
    EXPECT_EQ(loaded.back(), "1");
}

// Separates three reactions: calls that are refused with a report, calls that are ignored without
// one, and an empty order that is accepted into the queue and reported only when it is written.
TEST_F(StoreTest, QueueOperationsRefuseWhatTheyCannotStore) {
    auto store = open();
    LocalData::OwnerHooks hooks;
    // Only account 5 counts as held, so the add of account 9 below must be refused although the
    // object itself is complete.
    hooks.isHeldAccount = [](int32_t id) { return id == 5; };
    store->setOwnerHooks(hooks);
    vxtest::AssertCounter asserts;
    store->addAccRef(nullptr);
    store->delAccRef(nullptr);
    store->addAccGroupRef(nullptr);
    store->delAccGroupRef(nullptr);
    store->addBlockRef(nullptr);
    store->addArbCodeInfo(nullptr);
    store->addAccRef(std::make_shared<TestAccount>(9, "not held", ""));
    // Six null arguments and the account that is not held make seven reports.
    EXPECT_EQ(asserts.delta(), 7u);
    store->addRuleRef(nullptr);
    store->addRuleRef(std::make_shared<TestRule>(0, 1));
    store->addSPLRef(nullptr);
    EXPECT_EQ(asserts.delta(), 7u);  // ignored quietly
    EXPECT_EQ(store->pendingCount(), 0u);

    // An empty order is queued; the writer reports and skips it.
    store->addOrderRef(nullptr);
    store->addOrderRef(std::make_shared<TestOrder>(3, 5, "o"));
    store->saveAll();
    // The counter is a running total: the seven from above plus one for the empty order. The order
    // queued behind it must still be written.
    EXPECT_EQ(asserts.delta(), 8u);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ORDERS"), 1);
}

TEST_F(StoreTest, SpreadInstrumentsRoundTrip) {
    auto store = open();
    // A registered spread (a new, unregistered one counts as deleted).
    const std::string json = R"({"h":"螺纹价差"})";
    JDoc doc(json.data(), json.size());
    auto arb = std::make_shared<ArbCodeInfo>(3, JObj(doc.root()));
    store->addArbCodeInfo(arb);
    // The counter is stored by shutdown apart from the spread itself, and is set here because the
    // spread got its id directly.
    LocalIds::ArbCodeID = 3;
    store->shutdown();
    store = open();
    auto arbs = store->loadArbCodes();
    ASSERT_EQ(arbs.size(), 1u);
    EXPECT_EQ(arbs[0]->getId(), 3u);
    // The name comes from the key h of the JSON text, so this checks the key as well as the
    // conversion of the Chinese characters.
    EXPECT_EQ(arbs[0]->name, L"螺纹价差");
    EXPECT_EQ(store->loadArbCodeID(), 3);
}

// A spread modified before its first save is a second record with the same
// id: the row holds the modification whichever record lies higher in memory.
TEST_F(StoreTest, ASpreadModifiedBeforeItsSaveStoresTheModification) {
    auto store = open();
    auto spread = [](const char* name) {
        const std::string json = std::string(R"({"h":")") + name + R"("})";
        JDoc doc(json.data(), json.size());
        return std::make_shared<ArbCodeInfo>(3, JObj(doc.root()));
    };
    auto first = spread("C3");
    auto second = spread("C3M");
    // The older version at the higher address, as the save once wrote last.
    if (std::less<const ArbCodeInfo*>()(first.get(), second.get())) {
        std::swap(first, second);
        first->name = L"C3";
        second->name = L"C3M";
    }
    store->addArbCodeInfo(first);
    store->addArbCodeInfo(second);
    // The second record must have replaced the first in the queue. Two pending entries would leave
    // the result to the order in which they are written.
    EXPECT_EQ(store->pendingCount(), 1u);
    store->saveAll();
    auto arbs = store->loadArbCodes();
    ASSERT_EQ(arbs.size(), 1u);
    EXPECT_EQ(arbs[0]->name, L"C3M");
}

// The store holds scrambled passwords: the file and its journal are private to
// the user whatever the umask, and a file an older version made readable to
// others is narrowed when it is opened.
TEST_F(StoreTest, TheStoreAndItsJournalArePrivateToTheUser) {
    // Under this mask a file created in the usual way would be readable by everyone, so the 0600
    // below has to come from the store and not from the environment.
    const mode_t oldMask = ::umask(022);
    auto store = open();
    store->addAccRef(std::make_shared<TestAccount>(5, "8800123", "pw"));
    store->saveAll();
    struct stat st {};
    ASSERT_EQ(::stat(dbPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A writer in the middle of a transaction: the journal exists now.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Starting the transaction takes the write lock, but the journal appears only when a page is
    // about to change. The delete provides that change, which is why an account was saved first.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM ACCOUNTS;", nullptr, nullptr, nullptr), SQLITE_OK);
    struct stat journal {};
    const std::string journalPath = dbPath() + "-journal";
    // Looked at before the rollback, since ending the transaction removes the journal. The result
    // is asserted only after the connection is closed, so that a failure does not leave the file
    // locked.
    const bool hasJournal = ::stat(journalPath.c_str(), &journal) == 0;
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_TRUE(hasJournal);
    EXPECT_EQ(journal.st_mode & 0777, 0600u);

    store->shutdown();
    store.reset();
    // Recreates the state of a file that others can read. The store is gone by now, so only the
    // next opening can bring the mode back to 0600.
    ASSERT_EQ(::chmod(dbPath().c_str(), 0644), 0);
    store = open();
    ASSERT_EQ(::stat(dbPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::umask(oldMask);
}
