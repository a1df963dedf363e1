// Rule templates: the name order, the typed lists, deletion by name, the
// factory of stored rules, the rule id counter, and the RULES rows that come
// back after a restart.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Strategy/RuleTestSupport.h"
#include "support/TestSupport.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"

namespace ruletest {
namespace {


// Number of 1039 deliveries waiting in the hub; takes them.
int takeChangedEvents() {
    int n = 0;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending()) n += d.id == kMsgRuleTemplatesChanged;
    return n;
}


class OrderRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.path());
        store = std::make_unique<LocalData>(to_wideFromUtf8(folder.str()));
        LocalIds::RuleID.store(0);
        takeChangedEvents();
    }

    // The next start: the same folder, a fresh store and fresh templates.
    void restart() {
        store->shutdown();
        store = std::make_unique<LocalData>(to_wideFromUtf8(folder.str()));
        LocalIds::RuleID.store(0);
        rules = std::make_unique<OrderRules>(store.get());
        rules->load();
    }

    vxtest::TempDir folder;
    std::unique_ptr<LocalData> store;
    std::unique_ptr<OrderRules> rules;

    OrderRules& fresh() {
        rules = std::make_unique<OrderRules>(store.get());
        return *rules;
    }
    // The ids of the templates not deleted that a start right now would
    // load: a copy of the folder as a kill would leave it (the database and
    // the journal, which the copy's store replays).
    // The journal's thread renames files (a spare taken as the next
    // generation, a folded one kept as the spare) and the timer commits, so a
    // file-by-file copy is taken again until the folder did not change under it.
    std::vector<int32_t> storedIds() {
        const vxtest::TempDir copy;
        for (int attempt = 0; attempt < 100 && !copyUnchanged(copy.path()); ++attempt) {
            std::filesystem::remove_all(copy.path());
            std::filesystem::create_directories(copy.path());
        }
        LocalData afterKill(to_wideFromUtf8(copy.str()));
        auto ids = afterKill.loadRules([](const JDoc& d) { return d["or1"].toInt(); });
        afterKill.shutdown();
        return ids;
    }
    using Listing = std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>>;
    Listing listing() const {
        Listing files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.path(), ec)) {
            std::error_code sizeError, timeError;
            files[e.path().filename().string()] = {e.file_size(sizeError), e.last_write_time(timeError)};
        }
        return files;
    }
    bool copyUnchanged(const std::filesystem::path& to) const {
        const Listing before = listing();
        for (const auto& [name, stamp] : before) {
            std::error_code ec;
            std::filesystem::copy(folder.path() / name, to / name, ec);
            if (ec) return false;
        }
        return listing() == before;
    }
};

// Names compare as UTF-16 code units: a character above U+FFFF (two
// surrogates from 0xD800) sorts before U+E000, unlike its code point.
TEST(RuleNameOrder, ComparesUtf16CodeUnitsWithPrefixFirst) {
    struct Case {
        std::wstring a, b;
        bool less;
    } cases[] = {
        {L"A", L"a", true},          {L"a", L"A", false},           {L"A", L"AB", true},
        {L"AB", L"A", false},        {L"A", L"A", false},           {L"", L"A", true},
        {L"\U00010000", L"\uE000", true}, {L"\uE000", L"\U00010000", false}, {L"\uD7FF", L"\U00010000", true},
        {L"\U00010000", L"\U00010001", true}, {L"网格", L"网格2", true},
    };
    for (const Case& c : cases) EXPECT_EQ(lessRuleName(c.a, c.b), c.less) << to_utf8String(c.a) << " < " << to_utf8String(c.b);
}

TEST_F(OrderRulesTest, TemplatesKeepNameOrderAndADuplicateNameIsRecordedAndKept) {
    OrderRules& list = fresh();
    vxtest::AssertCounter asserts;
    for (const wchar_t* name : {L"b", L"A", L"a"}) list.addRule(rule<kSplit>(name));
    EXPECT_EQ(asserts.delta(), 0u);
    auto second = rule<kLine>(L"A");
    list.addRule(second);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(names(list.getRules()), (std::vector<std::wstring>{L"1:A", L"4:A", L"1:a", L"1:b"}));
    EXPECT_EQ(takeChangedEvents(), 1);  // coalesced while pending

    EXPECT_EQ(list.findRule(L"a")->getName(), L"a");
    EXPECT_EQ(list.findRule(L"c"), nullptr);
    EXPECT_EQ(list.lowerBound(L"B"), list.getRules().end());
    EXPECT_EQ(list.lowerBound(L"A"), list.getRules().begin());
    EXPECT_TRUE(list.hasRuleName(L"b"));
    EXPECT_FALSE(list.hasRuleName(L"B"));
    EXPECT_EQ(asserts.delta(), 1u);
}

// The automatic split rule's name is never free: the dialogs' check says so,
// and a template that slipped past it is refused with one record.
TEST_F(OrderRulesTest, TheSystemSplitNameIsAlwaysTakenAndNeverATemplate) {
    OrderRules& list = fresh();
    EXPECT_TRUE(list.hasRuleName(L"_系统拆单_"));
    EXPECT_FALSE(list.hasRuleName(L"_系统拆单"));
    vxtest::AssertCounter asserts;
    list.addRule(rule<kSplit>(L"_系统拆单_"));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(list.getRules().empty());
    EXPECT_TRUE(list.getTypedRules(OrderRules::kSplitRules).empty());
    EXPECT_EQ(store->pendingCount(), 0u);
    list.addRule(rule<kSplit>(L"_系统拆单"));
    EXPECT_EQ(list.getRules().size(), 1u);
}

TEST_F(OrderRulesTest, TypedListsHoldTheirTypesOrderedByTypeThenName) {
    OrderRules& list = fresh();
    list.addRule(rule<kSplit>(L"Z"));
    list.addRule(std::make_shared<OrderRulePursue>(L"A", 1, 2, 500, PriceType::Counter, 0));
    list.addRule(rule<kGrid>(L"G"));
    list.addRule(rule<kLine>(L"L"));
    list.addRule(rule<kSPL>(L"S"));
    list.addRule(std::make_shared<OrderRulePingPong>(L"P", true, OrderRulePingPong::BasePriceType::OrderPrice, 1, 1, 1));
    list.addRule(rule<kReverse>(L"R"));
    list.addRule(rule<kSplit>(L"A"));
    using V = std::vector<std::wstring>;
    EXPECT_EQ(names(list.getTypedRules(OrderRules::kSplitRules)), (V{L"1:A", L"1:Z"}));
    EXPECT_EQ(names(list.getTypedRules(OrderRules::kSplitPursueRules)), (V{L"1:A", L"1:Z", L"2:A"}));
    EXPECT_EQ(names(list.getTypedRules(OrderRules::kGridRules)), (V{L"101:G"}));
    EXPECT_EQ(names(list.getTypedRules(OrderRules::kOrderRules)), (V{L"1:A", L"1:Z", L"2:A", L"4:L", L"5:S"}));
    EXPECT_EQ(list.getRules().size(), 8u);

    // Same type and name in a typed list: recorded, both kept.
    vxtest::AssertCounter asserts;
    list.addRule(rule<kGrid>(L"G"));
    EXPECT_EQ(asserts.delta(), 2u);  // the name list and the grid list
    EXPECT_EQ(list.getTypedRules(OrderRules::kGridRules).size(), 2u);
}

// Every change outlives a kill when the call returns (a template that came
// back after a kill would ride on the next order with its lock on).
TEST_F(OrderRulesTest, DeletionGoesByNameFlagsTheRuleAndWritesItUnlessItHasNoId) {
    OrderRules& list = fresh();
    auto split = rule<kSplit>(L"S");
    auto line = rule<kLine>(L"L");
    EXPECT_TRUE(list.addRule(split));
    EXPECT_TRUE(list.addRule(line));
    EXPECT_EQ(storedIds(), (std::vector<int32_t>{split->getID(), line->getID()})) << "written at once";
    takeChangedEvents();

    vxtest::AssertCounter asserts;
    EXPECT_TRUE(list.delRule(line));
    EXPECT_TRUE(line->isDeleted());
    EXPECT_EQ(names(list.getRules()), (std::vector<std::wstring>{L"1:S"}));
    EXPECT_EQ(names(list.getTypedRules(OrderRules::kOrderRules)), (std::vector<std::wstring>{L"1:S"}));
    EXPECT_EQ(storedIds(), std::vector<int32_t>{split->getID()});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (store->pendingCount() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(store->pendingCount(), 0u) << "the early write's fold leaves nothing for the periodic write";
    EXPECT_EQ(takeChangedEvents(), 1);
    EXPECT_EQ(asserts.delta(), 0u);

    // Never added: a record, the lists stay, the rule is flagged deleted.
    auto stranger = rule<kSplit>(L"X");
    list.delRule(stranger);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(stranger->isDeleted());
    EXPECT_EQ(list.getRules().size(), 1u);
    // A clone has no row: nothing is written for it.
    list.delRule(split->clone());
    EXPECT_EQ(storedIds(), std::vector<int32_t>{split->getID()});
    EXPECT_TRUE(list.getRules().empty());  // by name: the template went with it
    EXPECT_TRUE(list.getTypedRules(OrderRules::kSplitRules).empty());

    // An empty pointer: a record, no list work, the event all the same.
    takeChangedEvents();
    EXPECT_FALSE(list.addRule(nullptr));
    EXPECT_FALSE(list.delRule(nullptr));
    EXPECT_EQ(asserts.delta(), 3u);
    EXPECT_EQ(takeChangedEvents(), 1);
}

// A store that cannot write: an added template is not listed, a deleted one
// stays listed and undeleted, a changed one waits for the periodic write;
// each answer is false.
TEST_F(OrderRulesTest, WhatTheStoreCannotWriteLeavesTheListAsItWas) {
    OrderRules& list = fresh();
    auto kept = rule<kSplit>(L"S");
    ASSERT_TRUE(list.addRule(kept));
    takeChangedEvents();
    store->shutdown();
    EXPECT_FALSE(list.addRule(rule<kLine>(L"L")));
    EXPECT_FALSE(list.delRule(kept));
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_EQ(names(list.getRules()), (std::vector<std::wstring>{L"1:S"}));
    EXPECT_EQ(names(list.getTypedRules(OrderRules::kSplitRules)), (std::vector<std::wstring>{L"1:S"}));
    EXPECT_EQ(takeChangedEvents(), 0) << "nothing changed";
    EXPECT_FALSE(list.saveRule(kept));
    EXPECT_EQ(store->pendingCount(), 1u);
}

TEST_F(OrderRulesTest, TemplatesAndTheIdCounterComeBackAfterARestart) {
    OrderRules& list = fresh();
    LocalIds::RuleID.store(40);
    auto pursue = std::make_shared<OrderRulePursue>(L"追单", 2, 3, 1500, PriceType::Last, 9);
    auto pingpong = std::make_shared<OrderRulePingPong>(L"乒乓", false, OrderRulePingPong::BasePriceType::TradePrice,
                                                        4, 5, 6);
    auto doomed = std::make_shared<OrderRulePursue>(L"删", 0, 0, 500, PriceType::Counter, 0);
    auto renamed = std::make_shared<OrderRulePursue>(L"old", 1, 1, 500, PriceType::Counter, 0);
    for (const auto& r : std::vector<OrderRuleRef>{pursue, pingpong, doomed, renamed}) list.addRule(r);
    EXPECT_EQ(pursue->getID(), 41);
    EXPECT_EQ(renamed->getID(), 44);
    list.delRule(doomed);
    // A rename: out under the old name, back under the new one, one row.
    list.delRule(renamed);
    renamed->setName(L"new");
    list.addRule(renamed);
    // A clone rides on an order: id 0, never a row.
    auto clone = pursue->clone();
    EXPECT_EQ(clone->getID(), 0);
    list.addRule(clone);
    EXPECT_NE(jsonOf([&](JObjMut& o) { clone->save(o); }).find(R"("or1":0)"), std::string::npos);
    store->saveAll();

    restart();
    EXPECT_EQ(LocalIds::RuleID.load(), 44);
    EXPECT_EQ(names(rules->getRules()), (std::vector<std::wstring>{L"2:new", L"3:乒乓", L"2:追单"}));
    EXPECT_EQ(names(rules->getTypedRules(OrderRules::kSplitPursueRules)),
              (std::vector<std::wstring>{L"2:new", L"2:追单"}));
    auto back = std::dynamic_pointer_cast<OrderRulePursue>(rules->findRule(L"追单"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getID(), 41);
    EXPECT_FALSE(back->isDeleted());
    std::wstring a, b;
    pursue->getDescribe(a);
    back->getDescribe(b);
    EXPECT_EQ(a, b);
    auto pp = std::dynamic_pointer_cast<OrderRulePingPong>(rules->findRule(L"乒乓"));
    ASSERT_TRUE(pp);
    EXPECT_FALSE(pp->onPartFill);
    EXPECT_EQ(pp->loops, 6u);
    // Loading queued nothing.
    EXPECT_EQ(store->pendingCount(), 0u);
}

// Rows that do not rebuild are skipped with one record each; the others load.
TEST_F(OrderRulesTest, BadRowsAreSkippedWithOneRecordEach) {
    store->exec(R"(INSERT INTO RULES (ID,JSON) VALUES
        (1,'{"or0":"good","or1":1,"j":2,"ru0":[1,2,300,3,4]}'),
        (2,'{"or0":"unknown","or1":2,"j":7}'),
        (3,'{"or0":"no type","or1":3}'),
        (4,'{"or0":"text type","or1":4,"j":"2"}'),
        (5,'{"or0":"real type","or1":5,"j":2.0}'),
        (6,'{"or0":"also good","or1":6,"j":3,"rpp0":[true,1,2,3,4]}'),
        (7,'{"or0":"_系统拆单_","or1":7,"j":2,"ru0":[1,2,300,3,4]}'))");
    store->exec(R"(INSERT INTO PARAMS (NAME,INT0) VALUES ('RuleID',7))");
    vxtest::AssertCounter asserts;
    restart();
    EXPECT_EQ(asserts.delta(), 5u);
    EXPECT_EQ(names(rules->getRules()), (std::vector<std::wstring>{L"3:also good", L"2:good"}));
    EXPECT_EQ(LocalIds::RuleID.load(), 7);
}

// A rule object carrying another type's key reads its defaults after one record.
TEST(OrderRuleFactory, AnotherTypesKeysGiveTheDefaultsWithOneRecord) {
    const std::string text = R"({"or0":"p","or1":3,"j":2,"rpp0":[false,1,2,3,4]})";
    JDoc doc(text.data(), text.size());
    vxtest::AssertCounter asserts;
    auto pursue = std::dynamic_pointer_cast<OrderRulePursue>(OrderRuleStrategyBase::createOrderRule(doc.root()));
    ASSERT_TRUE(pursue);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(pursue->getID(), 3);
    EXPECT_EQ(pursue->interval, 500u);
    EXPECT_EQ(pursue->count, 0u);

    const std::string pp = R"({"j":3,"ru0":[1,2,3,4,5]})";
    JDoc ppDoc(pp.data(), pp.size());
    auto pingpong = std::dynamic_pointer_cast<OrderRulePingPong>(OrderRuleStrategyBase::createOrderRule(ppDoc.root()));
    ASSERT_TRUE(pingpong);
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_TRUE(pingpong->onPartFill);
    EXPECT_EQ(pingpong->getName(), L"");
    EXPECT_EQ(pingpong->getID(), 0);
}

// "or1" is an id only as a non-negative integer; "or0" a name only as text.
TEST(OrderRuleJson, StoredIdAndNameReadOnlyFromTheirTypes) {
    struct Case {
        const char* json;
        int32_t id;
        const wchar_t* name;
    } cases[] = {
        {R"({"j":2,"or0":"n","or1":7,"ru0":[]})", 7, L"n"},
        {R"({"j":2,"or0":5,"or1":-7,"ru0":[]})", 0, L""},
        {R"({"j":2,"or1":7.0,"ru0":[]})", 0, L""},
        {R"({"j":2,"or1":"7","ru0":[]})", 0, L""},
        {R"({"j":2,"or1":4294967295,"ru0":[]})", -1, L""},
    };
    for (const Case& c : cases) {
        JDoc doc(c.json, strlen(c.json));
        auto r = OrderRuleStrategyBase::createOrderRule(doc.root());
        ASSERT_TRUE(r) << c.json;
        EXPECT_EQ(r->getID(), c.id) << c.json;
        EXPECT_EQ(r->getName(), c.name) << c.json;
    }
}

TEST(OrderRuleIds, ANewRuleNeverTakesIdZero) {
    LocalIds::RuleID.store(-1);
    auto r = rule<kSplit>(L"x");
    EXPECT_EQ(r->getID(), 1);
    EXPECT_EQ(rule<kSplit>(L"y")->getID(), 2);
    const std::string json = jsonOf([&](JObjMut& o) { r->save(o); });
    EXPECT_EQ(json, R"({"or0":"x","or1":1,"j":1,"tv":0})");
    EXPECT_EQ(r->clone()->getID(), 0);
    EXPECT_EQ(r->clone()->getName(), L"x");
}

TEST(OrderRuleDescribe, PursueAndPingPongLines) {
    OrderRulePursue pursue(L"追", 2, 3, 1500, PriceType::Counter, 10);
    OrderRulePingPong pingpong(L"乒", false, OrderRulePingPong::BasePriceType::TradePrice, 4, 5, 6);
    std::wstring a = L">", b;
    pursue.getDescribe(a);
    pingpong.getDescribe(b);
    EXPECT_EQ(a, L">追 以 对手价 超2价委托 次数3 间隔1.5秒 不超过10个价位");
    EXPECT_EQ(b, L"乒 以成交价为基准 多单止盈4个价位 空单止盈5个价位 循环6次 全部成交时触发");

    InsertOrderInfo info;
    std::wstring reason;
    info.offsetFlag = '0';
    EXPECT_TRUE(pingpong.checkInfo(info, reason));
    info.offsetFlag = '1';
    EXPECT_FALSE(pingpong.checkInfo(info, reason));
    EXPECT_EQ(reason, L"不支持平仓");
    reason.clear();
    EXPECT_TRUE(pursue.checkInfo(info, reason));
    EXPECT_TRUE(reason.empty());
}

}  // namespace
}  // namespace ruletest
