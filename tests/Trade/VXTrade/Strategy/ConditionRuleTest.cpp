// Condition orders without a broker: their stored form, description, report
// values and export line, their triggers (price counts, a condition already
// true, time, trading phases, the manual trigger) and the registry's lists,
// ids, expiry, deletion, start-all, loading and saving. Sending against the
// simulated broker is ConditionOrdersSimTest's.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/Triggers/TimeTriggers.h"
#include "Halvane/Triggers/Triggers.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/VXQuotation.h"
#include "Position/BooksFixture.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"

namespace {

using vxtest::AssertCounter;

template <class F>
bool within(F&& cond, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Seconds of a local time (TZ of the test).
int64_t localSeconds(int y, int mo, int d, int h, int mi, int s) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

class ConditionRulesTest : public ::testing::Test, public books::BooksEnv {
protected:
    void SetUp() override {
        setUpBooks();
        LocalIds::reset();
        vxtest::emptyConditionRules();
        registry().setTimeTriggers(&timeTriggers);
        registry().setClock([this] { return clock.load(); });
        // Two decimals, product "p", an exchange that keeps no today's position apart.
        code = addInstrument("p2501", "DCE", 10, CT_FUTURE, 2,
                             [](CodeInfo& info) { info.productKey = infos().getTradeCodeKey(std::string_view("p")); });
    }
    void TearDown() override {
        AccountMgr::getInstance().attachStore(nullptr);
        store.reset();
        vxtest::emptyConditionRules();
        registry().setTimeTriggers(nullptr);
        registry().setClock({});
        tearDownBooks();
    }
    static ConditionRules& registry() { return ConditionRules::getInstance(); }
    std::deque<ConditionRuleRef> listOf(ConditionRules::List list) {
        std::shared_lock lock(registry().lock());
        return registry().getRulesUnsafe(list);
    }

    // A limit buy of 2 lots at 3500 for the test's account.
    ConditionRuleRef newRule(uint8_t triggerType) {
        auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID()));
        rule->codeKey = code;
        rule->hedge = '1';
        rule->direction = '0';
        rule->offset = '0';
        rule->priceType = static_cast<uint8_t>(PriceType::Limit);
        rule->price = 3500;
        rule->volume = 2;
        rule->triggerType = triggerType;
        rule->tradingDay = kToday;
        return rule;
    }
    static QuoteDataPtr quote(const CodeKey& key, double last, double volume) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key;
        q->tradingDay = static_cast<int32_t>(kToday);
        q->volume = volume;
        q->lastPrice = last;
        return q;
    }
    // The user log's records of a type written since `mark` (newest first).
    static std::vector<std::wstring> textsOfType(int32_t type, const Logs::LogMsgPtr& mark) {
        std::vector<std::wstring> out;
        auto& file = Logs::getInstance().ordinary();
        for (size_t i = 0; i < file.size(); ++i) {
            Logs::LogMsgPtr r = file.at(i);
            if (!r || r == mark) break;
            if (r->type == type) out.push_back(r->text);
        }
        return out;
    }
    static Logs::LogMsgPtr logMark() { return Logs::getInstance().ordinary().at(0); }

    static constexpr uint32_t kToday = books::kDay;
    std::atomic<int64_t> clock{localSeconds(2024, 10, 14, 10, 0, 0)};
    TimeTriggers timeTriggers{[this] { return clock.load(); }};
    CodeKey code;  // p2501
    vxtest::TempDir storeFolder;
    std::unique_ptr<LocalData> store;
};

// ---------------------------------------------------------------------------
// The stored form

// What "cr0" element 0 holds for each price, and what reads back: a limit
// price as a real, an invalid limit price as the integer 0 (no price type,
// no price), any other price type as its number without a price.
TEST_F(ConditionRulesTest, StoredPriceReadsBackByItsKind) {
    struct Case {
        PriceType type;
        double price;
        const char* element;
        uint8_t backType;
        double backPrice;
    } cases[] = {
        {PriceType::Limit, 3500.5, "3500.5", 3, 3500.5},
        {PriceType::Limit, INVALID_VALUE, "0", 0, INVALID_VALUE},
        {PriceType::Market, 3500, "1", 1, INVALID_VALUE},
        {PriceType::Counter, INVALID_VALUE, "2", 2, INVALID_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        auto rule = newRule(ConditionRule::kTriggerPrice);
        rule->priceType = static_cast<uint8_t>(c.type);
        rule->price = c.price;
        JDocMut doc;
        doc.create();
        rule->save(doc);
        const std::string text = JsonText(doc).text();
        EXPECT_NE(text.find(std::string("\"cr0\":[") + c.element + ","), std::string::npos) << text;
        JDoc back(text.c_str(), text.size());
        auto loaded = ConditionRule::load(back.root(), kToday);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->priceType, c.backType);
        EXPECT_EQ(loaded->price, c.backPrice);
    }
}

// Every field survives its stored form; a rule saved running reads back paused.
TEST_F(ConditionRulesTest, StoredRuleReadsBackWholeAndNeverRunning) {
    auto rule = newRule(ConditionRule::kTriggerPrice);
    rule->setKey(7, 1728871200);
    rule->triggerPriceType = 2;
    rule->compareType = ConditionRule::kLessEqual;
    rule->triggerPrice = 3490.5;
    rule->triggerCount = 3;
    rule->triggerTime = 93000;
    rule->takeProfit = 5;
    rule->stopLoss = 6;
    rule->stopLossFloat = 2;
    rule->takeProfitPriceType = 3;
    rule->stopLossPriceType = 5;
    rule->validity = ConditionRule::kValidAlways;
    rule->offset = '3';
    rule->rulePackage.setCloseType(RulePackage::kCloseYesterdayFirst);
    rule->setState(ConditionRule::kRunning);
    rule->setLeftState(ConditionRule::kRunning);
    JDocMut doc;
    doc.create();
    rule->save(doc);
    const std::string text = JsonText(doc).text();
    // The keys in their order.
    EXPECT_LT(text.find("\"crk0\""), text.find("\"cr0\""));
    EXPECT_LT(text.find("\"cr0\""), text.find("\"ck\""));
    EXPECT_LT(text.find("\"ck\""), text.find("\"agk0\""));
    EXPECT_LT(text.find("\"agk0\""), text.find("\"rp0\""));
    JDoc back(text.c_str(), text.size());
    auto r = ConditionRule::load(back.root(), 20241011);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getID(), 7);
    EXPECT_EQ(r->getCreateTime(), 1728871200);
    EXPECT_EQ(r->tradingDay, 20241011u);
    EXPECT_EQ(r->getAccGroupKey(), rule->getAccGroupKey());
    EXPECT_EQ(r->codeKey, code);
    EXPECT_EQ(r->price, 3500);
    EXPECT_EQ(r->volume, 2u);
    EXPECT_EQ(r->direction, '0');
    EXPECT_EQ(r->offset, '3');
    EXPECT_EQ(r->hedge, '1');
    EXPECT_EQ(r->triggerType, ConditionRule::kTriggerPrice);
    EXPECT_EQ(r->triggerPriceType, 2);
    EXPECT_EQ(r->compareType, ConditionRule::kLessEqual);
    EXPECT_EQ(r->triggerPrice, 3490.5);
    EXPECT_EQ(r->triggerCount, 3u);
    EXPECT_EQ(r->triggerTime, 93000u);
    EXPECT_EQ(r->takeProfit, 5u);
    EXPECT_EQ(r->stopLoss, 6u);
    EXPECT_EQ(r->stopLossFloat, 2u);
    EXPECT_EQ(r->takeProfitPriceType, 3);
    EXPECT_EQ(r->stopLossPriceType, 5);
    EXPECT_EQ(r->validity, ConditionRule::kValidAlways);
    EXPECT_EQ(r->rulePackage.getCloseType(), RulePackage::kCloseYesterdayFirst);
    EXPECT_EQ(r->getState(), ConditionRule::kPaused);
    EXPECT_EQ(r->getLeftState(), ConditionRule::kRunning) << "the start page runs it again";
}

// A short "cr0" keeps the defaults of the missing elements, an ill-typed
// element keeps its field's default, and a form without "cr0" is no rule.
TEST_F(ConditionRulesTest, ShortOrIllTypedStoredFormKeepsDefaults) {
    const std::string shortForm = R"({"crk0":[3,100],"cr0":[3400.0,4,49],"agk0":1,"agk2":2})";
    JDoc a(shortForm.c_str(), shortForm.size());
    auto r = ConditionRule::load(a.root(), kToday);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->price, 3400);
    EXPECT_EQ(r->volume, 4u);
    EXPECT_EQ(r->direction, '1');
    EXPECT_EQ(r->triggerPriceType, 5);
    EXPECT_EQ(r->compareType, ConditionRule::kGreaterEqual);
    EXPECT_EQ(r->triggerPrice, INVALID_VALUE);
    EXPECT_EQ(r->stopLossPriceType, 2);
    EXPECT_EQ(r->getState(), ConditionRule::kPaused);

    const std::string illTyped = R"({"cr0":["x",-4,"1",3,1.5,1,5,1,"p"]})";
    JDoc b(illTyped.c_str(), illTyped.size());
    r = ConditionRule::load(b.root(), kToday);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->priceType, 3);
    EXPECT_EQ(r->price, 0);  // not a number: limit type, price 0
    EXPECT_EQ(r->volume, 0u);
    EXPECT_EQ(r->direction, 0);
    EXPECT_EQ(r->hedge, 0);  // a real where a byte belongs
    EXPECT_EQ(r->triggerPrice, INVALID_VALUE);

    AssertCounter asserts;
    const std::string none = R"({"crk0":[1,1]})";
    JDoc c(none.c_str(), none.size());
    EXPECT_FALSE(ConditionRule::load(c.root(), kToday));
    EXPECT_EQ(asserts.delta(), 1u);
}

// ---------------------------------------------------------------------------
// Description, report values, export line

TEST_F(ConditionRulesTest, DescriptionOfEachTriggerType) {
    struct Case {
        uint8_t type;
        const wchar_t* condition;
    } cases[] = {
        {ConditionRule::kTriggerPrice, L"最新价 连续2笔 >= 3500.00"},
        {ConditionRule::kTriggerOpen, L"开盘时"},
        {ConditionRule::kTriggerTime, L"时间到达 09:05:07"},
        {ConditionRule::kTriggerPreOrder, L"预埋"},
        {ConditionRule::kTriggerCallAuction, L"集合竞价时"},
        {ConditionRule::kTriggerContinuous, L"连续交易时"},
    };
    for (const Case& c : cases) {
        auto rule = newRule(c.type);
        rule->setKey(12, 0);
        rule->triggerCount = 2;
        rule->triggerPrice = 3500;
        rule->triggerTime = 90507;
        EXPECT_EQ(rule->getDescribe(), std::wstring(L"[12]  投机 买开仓 数量：2 价格：3500.00 触发条件：") +
                                           c.condition + L" 有效期：当日有效");
    }
    // Stop levels, the split's description, a market price, a close today
    // first on an instrument that keeps today's position apart (rb2410).
    auto rule = newRule(ConditionRule::kTriggerPreOrder);
    rule->setKey(13, 0);
    rule->codeKey = rb;  // SHFE
    rule->offset = '1';
    rule->priceType = static_cast<uint8_t>(PriceType::Market);
    rule->stopLoss = 0;
    rule->takeProfit = 5;
    rule->rulePackage.addRule(std::make_shared<OrderRuleSplit>(L"拆", OrderRuleSplit::kFixed, 3));
    EXPECT_EQ(rule->getDescribe(), L"[13]  投机 买平仓 (平今优先) 数量：2 价格：市价 触发条件：预埋 止损止盈：0 / 0 / 5 拆 3手/次 间隔0.5秒 "
                                   L"有效期：当日有效");
}

// A description past the log's 255 characters is cut in the record, once
// recorded; the rule's own text stays whole.
TEST_F(ConditionRulesTest, LongDescriptionIsCutInLogRecords) {
    auto rule = newRule(ConditionRule::kTriggerPreOrder);
    rule->rulePackage.addRule(std::make_shared<OrderRuleSplit>(std::wstring(300, L'拆'), OrderRuleSplit::kFixed, 3));
    ASSERT_GT(rule->getDescribe().size(), 300u);
    const auto mark = logMark();
    AssertCounter asserts;
    EXPECT_EQ(registry().addRule(rule, 3314, true), L"");
    EXPECT_GE(asserts.delta(), 1u);
    const auto started = textsOfType(3314, mark);
    ASSERT_FALSE(started.empty());
    for (const std::wstring& text : started) EXPECT_EQ(text.size(), 255u);
}

TEST_F(ConditionRulesTest, ReportValuesAndStateColours) {
    auto rule = newRule(ConditionRule::kTriggerPrice);
    rule->setKey(3, 1728871200);
    struct Case {
        int field;
        int32_t type;
        const wchar_t* text;  // null: not compared
    } cases[] = {
        {129, FVT_OWNED_WTEXT, L"3500.00"},
        {130, FVT_UINT, L"2"},
        {235, FVT_DATETIME, nullptr},
        {248, FVT_DATE, nullptr},
        {348, FVT_HEDGE, L"投机"},
        {8001, FVT_CONDITION_STATE, L"已暂停"},
        {8034, FVT_OWNED_WTEXT, L"买开仓"},
        {8035, FVT_INVALID, nullptr},
        {8036, FVT_EMPTY, nullptr},
        {8058, FVT_WTEXT, L"当日有效"},
        {8156, FVT_WTEXT, L""},
        {9999, FVT_EMPTY, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ItemTextColor cell;
        rule->getCell(c.field, cell);
        EXPECT_EQ(cell.value.getType(), c.type);
        if (c.text) EXPECT_STREQ(cell.text, c.text);
    }
    // Only a take-profit of 5: stop loss, trailing amount, take profit.
    rule->takeProfit = 5;
    EXPECT_EQ(std::wstring(rule->getValue(8035).getWText()), L"0 / 0 / 5");

    struct Colour {
        uint8_t state;
        uint32_t colour;
        uint64_t asserts;
    } colours[] = {{0, 0xFF000000, 0}, {1, 0xFFD47800, 0}, {2, 0xFF00B8F0, 0}, {3, 0xFF000000, 0}, {7, 0xFF000000, 1}};
    for (const Colour& c : colours) {
        rule->setState(c.state);
        ItemTextColor cell;
        AssertCounter asserts;
        rule->getCell(8001, cell);
        EXPECT_EQ(cell.color, c.colour) << int(c.state);
        if (c.asserts == 0) EXPECT_EQ(asserts.delta(), 0u) << int(c.state);
        else EXPECT_GE(asserts.delta(), c.asserts) << int(c.state);
    }
    rule->setState(ConditionRule::kPaused);
}

// The 28 fields of the export line, with the prices and times of each kind.
TEST_F(ConditionRulesTest, ExportLineHas28FieldsAndItsNumberForms) {
    auto rule = newRule(ConditionRule::kTriggerTime);
    rule->setKey(9, localSeconds(2024, 10, 14, 9, 1, 2));
    rule->triggerTime = 93000;
    rule->triggerPrice = 3510;
    const auto fields = [](const std::wstring& line) {
        std::vector<std::wstring> out;
        size_t start = 0;
        for (size_t tab; (tab = line.find(L'\t', start)) != std::wstring::npos; start = tab + 1)
            out.push_back(line.substr(start, tab - start));
        EXPECT_EQ(start, line.size()) << "every field ends with a tab";
        return out;
    };
    auto f = fields(rule->toHistoryLine());
    ASSERT_EQ(f.size(), 28u);
    EXPECT_EQ(f[0], L"9");
    EXPECT_EQ(f[1], L"2024-10-14 09:01:02");
    EXPECT_EQ(f[2], std::to_wstring(account->getID()));
    EXPECT_EQ(f[3], L"u1");
    EXPECT_EQ(f[4], L"p2501");
    EXPECT_EQ(f[5], L"平今优先");
    EXPECT_EQ(f[6], L"3500");
    EXPECT_EQ(f[7], L"2");
    EXPECT_EQ(f[11], L"时间触发");
    EXPECT_EQ(f[12], L"最新价");
    EXPECT_EQ(f[13], L">=");
    EXPECT_EQ(f[14], L"3510");
    EXPECT_EQ(f[16], L"09:30:00");
    EXPECT_EQ(f[22], L"当日有效");
    EXPECT_EQ(f[23], L"已暂停");
    EXPECT_EQ(f[24], L"0");

    struct Price {
        PriceType type;
        double price;
        const wchar_t* text;
    } prices[] = {{PriceType::Limit, 3500.0, L"3500"},
                  {PriceType::Limit, 3500.123456789, L"3500.123457"},
                  {PriceType::Limit, INVALID_VALUE, L"--"},
                  {PriceType::Market, 3500, L"市价"}};
    for (const Price& p : prices) {
        rule->priceType = static_cast<uint8_t>(p.type);
        rule->price = p.price;
        EXPECT_EQ(fields(rule->toHistoryLine())[6], p.text);
    }
    rule->triggerTime = 0xFFFFFFFF;
    EXPECT_EQ(fields(rule->toHistoryLine())[16], L"--");

    // A group's rule and an instrument that does not resolve: no line.
    rule->accGroupKey = SelAccGroupKey(SelAccGroupKeyView::kGroup, account->getID());
    EXPECT_EQ(rule->toHistoryLine(), L"");
    rule->accGroupKey = SelAccGroupKey(SelAccGroupKeyView::kAccount, account->getID());
    rule->codeKey = CodeInfos::getInstance().getOrNewTradeCodeKey("zz9999");
    EXPECT_EQ(rule->toHistoryLine(), L"");
}

// ---------------------------------------------------------------------------
// Triggers

// Count 2 on the last price: a quote without a new trade neither counts nor
// resets; the second qualifying quote with new volume fires, once.
TEST_F(ConditionRulesTest, PriceRuleCountsOnlyQuotesWithNewTrades) {
    auto rule = newRule(ConditionRule::kTriggerPrice);
    rule->triggerCount = 2;
    rule->triggerPrice = 3500;
    const auto mark = logMark();
    ASSERT_EQ(registry().addRule(rule, 3314, true), L"");
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    EXPECT_NE(rule->getTriggerID(), 0);
    QuoteTriggers& quotes = QuoteTriggers::getInstance();
    quotes.onQuote(quote(code, 3500, 10));  // 1
    quotes.onQuote(quote(code, 3400, 10));  // no new trade: ignored, no reset
    quotes.onQuote(quote(code, INVALID_VALUE, 10.5));  // no price: nothing changes
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    quotes.onQuote(quote(code, 3501, 11));  // 2: fires
    EXPECT_EQ(rule->getState(), ConditionRule::kStopped);
    EXPECT_EQ(rule->getTriggerID(), 0);
    EXPECT_NE(rule->getOrderTime(), 0);
    quotes.onQuote(quote(code, 3600, 12));
    EXPECT_EQ(textsOfType(kLogConditionFired, mark).size(), 1u);
    EXPECT_EQ(listOf(ConditionRules::kFinishedRules), std::deque<ConditionRuleRef>{rule});
    EXPECT_TRUE(listOf(ConditionRules::kRules).empty());
    EXPECT_TRUE(listOf(ConditionRules::kRunningRules).empty());
}

// True on the current quote at start: no trigger is kept and the rule fires
// from a pool thread, never on the starting thread that holds its lock.
TEST_F(ConditionRulesTest, ConditionTrueAtStartFiresFromThePool) {
    // An instrument of its own: the stored snapshot stays for the process.
    const CodeKey held = addInstrument("p2505", "DCE", 10, CT_FUTURE, 2);
    auto stored = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    stored->codeKey = held;
    stored->tradingDay = static_cast<int32_t>(kToday);
    stored->volume = 5;
    stored->lastPrice = 3600;
    ASSERT_TRUE(VXQuotation::getInstance().onQuoteDataPush(stored));
    auto rule = newRule(ConditionRule::kTriggerPrice);
    rule->codeKey = held;
    rule->triggerPrice = 3500;
    ASSERT_EQ(registry().addRule(rule, 3314, true), L"");
    EXPECT_EQ(rule->getTriggerID(), 0);
    EXPECT_TRUE(within([&] { return rule->getState() == ConditionRule::kStopped; }));
    EXPECT_TRUE(vxtest::drainPool());
}

// A rule for 09:00:00 started at 10:00 fires the next day at 09:00:00.
TEST_F(ConditionRulesTest, TimeRuleFiresAtItsTimeOfTheNextDay) {
    auto rule = newRule(ConditionRule::kTriggerTime);
    rule->triggerTime = 90000;
    ASSERT_EQ(registry().addRule(rule, 3314, true), L"");
    EXPECT_EQ(timeTriggers.size(), 1u);
    clock = localSeconds(2024, 10, 14, 23, 59, 59);
    timeTriggers.tick();
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    clock = localSeconds(2024, 10, 15, 8, 59, 59);
    timeTriggers.tick();
    EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
    clock = localSeconds(2024, 10, 15, 9, 0, 0);
    timeTriggers.tick();
    // The registry's own once-a-second tick may have taken it first.
    EXPECT_TRUE(within([&] { return rule->getState() == ConditionRule::kStopped; }));
    EXPECT_EQ(timeTriggers.size(), 0u);
}

// Each phase rule fires on its own status change of the product only.
TEST_F(ConditionRulesTest, PhaseRulesFireOnTheirStatusChange) {
    const CodeKey product = code.getCodeInfo()->productKey;
    ASSERT_TRUE(product);
    struct Change {
        char from, to;
        bool trading;
        bool open, auction, continuous;
    } changes[] = {
        {'1', '3', true, true, true, false},
        {'3', '2', false, false, false, true},
        {'6', '2', true, true, false, true},
        {'2', '6', false, false, false, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(std::string(1, c.from) + c.to);
        auto open = newRule(ConditionRule::kTriggerOpen);
        auto auction = newRule(ConditionRule::kTriggerCallAuction);
        auto continuous = newRule(ConditionRule::kTriggerContinuous);
        for (const auto& r : {open, auction, continuous}) ASSERT_EQ(registry().addRule(r, 3314, true), L"");
        Triggers::getInstance().onTradeStatusChanged(product, c.from, c.to,
                                                      c.trading ? std::optional<bool>(true) : std::nullopt);
        EXPECT_EQ(open->getState() == ConditionRule::kStopped, c.open);
        EXPECT_EQ(auction->getState() == ConditionRule::kStopped, c.auction);
        EXPECT_EQ(continuous->getState() == ConditionRule::kStopped, c.continuous);
        registry().delRules({open, auction, continuous});  // the unfired ones; the others are finished
    }
    vxtest::emptyConditionRules();
    EXPECT_EQ(Triggers::getInstance().openSet.size(), 0u);
}

// A pre-placed rule runs without a trigger and is sent only by hand, once;
// a paused rule is sent by hand too. Pause, resume and start answer by state.
TEST_F(ConditionRulesTest, PrePlacedGoesOnlyByHandAndStatesAnswer) {
    auto rule = newRule(ConditionRule::kTriggerPreOrder);
    ASSERT_EQ(registry().addRule(rule, 3314, true), L"");
    EXPECT_EQ(rule->getTriggerID(), 0);
    EXPECT_EQ(rule->start(3314), L"状态错误");
    EXPECT_EQ(rule->resume(), L"");  // running: nothing to do
    rule->pause(3331);
    EXPECT_EQ(rule->getState(), ConditionRule::kPaused);
    EXPECT_EQ(listOf(ConditionRules::kPausedRules), std::deque<ConditionRuleRef>{rule});
    EXPECT_TRUE(rule->orderNow());
    EXPECT_EQ(rule->getState(), ConditionRule::kStopped);
    EXPECT_FALSE(rule->orderNow());
    EXPECT_EQ(rule->resume(), L"状态错误");
    AssertCounter asserts;
    rule->pause(3331);  // a finished rule: a record, nothing else
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(rule->getState(), ConditionRule::kStopped);
}

// ---------------------------------------------------------------------------
// Registry

// Bad rules: none is listed, each is deleted, the answer says why.
TEST_F(ConditionRulesTest, RulesThatCannotStartAreNotKept) {
    struct Case {
        const char* what;
        std::function<void(ConditionRule&)> spoil;
        const wchar_t* answer;
        uint8_t state;
    } cases[] = {
        {"account", [](ConditionRule& r) { r.accGroupKey = SelAccGroupKey(SelAccGroupKeyView::kAccount, 999); },
         L"没有找到账号信息", ConditionRule::kPaused},
        {"instrument", [](ConditionRule& r) { r.codeKey = CodeKey(); }, L"没有找到合约信息", ConditionRule::kPaused},
        {"type 9", [](ConditionRule& r) { r.triggerType = 9; }, L"未知的条件类型", ConditionRule::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rule = newRule(ConditionRule::kTriggerPrice);
        c.spoil(*rule);
        EXPECT_EQ(registry().addRule(rule, 3314, true), c.answer);
        EXPECT_EQ(rule->getState(), c.state);
        EXPECT_TRUE(rule->isDeleted());
        EXPECT_TRUE(listOf(ConditionRules::kRules).empty());
        EXPECT_TRUE(listOf(ConditionRules::kRunningRules).empty());
        EXPECT_TRUE(listOf(ConditionRules::kPausedRules).empty());
    }
    EXPECT_EQ(registry().addRule(nullptr, 3314, true), L"参数错误");
}

// A price rule of comparison 0 or trigger price type 3 (the limit price,
// which no quote moves) runs without a trigger and waits for the user.
TEST_F(ConditionRulesTest, PriceRuleWithoutValidComparisonWaitsForTheUser) {
    struct Case {
        const char* what;
        uint8_t compareType;
        uint8_t triggerPriceType;
    } cases[] = {{"comparison 0", 0, 5}, {"trigger price type 3", ConditionRule::kGreaterEqual, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rule = newRule(ConditionRule::kTriggerPrice);
        rule->compareType = c.compareType;
        rule->triggerPriceType = c.triggerPriceType;
        rule->triggerPrice = 3500;
        AssertCounter asserts;
        EXPECT_EQ(registry().addRule(rule, 3314, true), L"");
        EXPECT_GE(asserts.delta(), 1u);
        EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
        EXPECT_EQ(rule->getTriggerID(), 0);
        EXPECT_EQ(QuoteTriggers::getInstance().size(), 0u);
        // A quote that would meet it fires nothing.
        QuoteTriggers::getInstance().onQuote(quote(code, 3600, 100));
        EXPECT_EQ(rule->getState(), ConditionRule::kRunning);
        EXPECT_EQ(rule->getOrderTime(), 0);
        ASSERT_TRUE(registry().delRule(rule));
    }
}

// Values an import may bring from a file, out of every range: the rule
// describes, reports, exports, stores and starts without harm, each unknown
// text writing its record.
TEST_F(ConditionRulesTest, OutOfRangeImportedValuesAreHarmless) {
    auto rule = newRule(ConditionRule::kTriggerTime);
    rule->priceType = 99;
    rule->direction = 'x';
    rule->offset = 'y';
    rule->hedge = 'z';
    rule->validity = 9;
    rule->triggerTime = 256199;
    rule->triggerCount = 0xFFFFFFFF;
    rule->triggerPriceType = 77;
    rule->compareType = 5;
    rule->triggerPrice = std::numeric_limits<double>::quiet_NaN();
    rule->takeProfitPriceType = 200;
    rule->volume = 0xFFFFFFFF;
    AssertCounter asserts;
    EXPECT_FALSE(rule->getDescribe().empty());
    for (int field : {129, 130, 348, 8001, 8033, 8034, 8035, 8058, 8156}) {
        ItemTextColor cell;
        rule->getCell(field, cell);
    }
    EXPECT_FALSE(rule->toHistoryLine().empty());
    EXPECT_FALSE(rule->isExpired());
    JDocMut doc;
    doc.create();
    rule->save(doc);
    const std::string text = JsonText(doc).text();
    JDoc back(text.c_str(), text.size());
    auto loaded = ConditionRule::load(back.root(), kToday);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->volume, 0xFFFFFFFFu);
    EXPECT_EQ(loaded->triggerTime, 256199u);
    EXPECT_GT(asserts.delta(), 0u);
    // A time of day past 23:59:59 still arms a trigger of the clock.
    EXPECT_EQ(registry().addRule(rule, 3362, true), L"");
    EXPECT_NE(rule->getTriggerID(), 0);
    rule->pause(3331);
    EXPECT_EQ(timeTriggers.size(), 0u);
}

// Ids come from one counter that skips 0; two rules of one second order by
// id; a clock set back sorts the later rule first, with a record.
TEST_F(ConditionRulesTest, IdsAndKeyOrderOfNewRules) {
    LocalIds::ConditionID.store(-2);
    auto a = newRule(ConditionRule::kTriggerPreOrder);
    auto b = newRule(ConditionRule::kTriggerPreOrder);
    auto c = newRule(ConditionRule::kTriggerPreOrder);
    EXPECT_EQ(registry().addRule(a, 3362, false), L"");
    EXPECT_EQ(registry().addRule(b, 3362, false), L"");
    EXPECT_EQ(a->getID(), -1);
    EXPECT_EQ(b->getID(), 1);
    clock = clock.load() - 60;
    AssertCounter asserts;
    EXPECT_EQ(registry().addRule(c, 3362, false), L"");
    EXPECT_EQ(asserts.delta(), 2u);  // the live list and the paused list
    EXPECT_EQ(listOf(ConditionRules::kRules), (std::deque<ConditionRuleRef>{c, a, b}));
    EXPECT_EQ(listOf(ConditionRules::kPausedRules), (std::deque<ConditionRuleRef>{c, a, b}));
    EXPECT_EQ(registry().getRule(ConditionRules::kRules, {b->getCreateTime(), b->getID()}), b);
    std::set<ConditionRules::Key> keys{{a->getCreateTime(), a->getID()}, {1, 42}};
    EXPECT_TRUE(registry().dropMissingKeys(keys));
    EXPECT_EQ(keys.size(), 1u);
}

// startAll starts the others when one account is gone, and says so.
TEST_F(ConditionRulesTest, StartAllGoesOnPastARuleWithoutItsAccount) {
    auto good = newRule(ConditionRule::kTriggerPreOrder);
    auto orphan = newRule(ConditionRule::kTriggerPreOrder);
    auto other = newRule(ConditionRule::kTriggerPreOrder);
    for (const auto& r : {good, orphan, other}) ASSERT_EQ(registry().addRule(r, 3314, true), L"");
    registry().stop();  // as at the shutdown: all left running
    orphan->accGroupKey = SelAccGroupKey(SelAccGroupKeyView::kAccount, 999);
    const auto mark = logMark();
    EXPECT_FALSE(registry().startAll());
    EXPECT_EQ(good->getState(), ConditionRule::kRunning);
    EXPECT_EQ(other->getState(), ConditionRule::kRunning);
    EXPECT_EQ(orphan->getState(), ConditionRule::kPaused);
    EXPECT_EQ(listOf(ConditionRules::kRunningRules), (std::deque<ConditionRuleRef>{good, other}));
    EXPECT_EQ(listOf(ConditionRules::kPausedRules), std::deque<ConditionRuleRef>{orphan});
    const auto texts = textsOfType(kLogUserStartPage, mark);
    const std::wstring failure = L"[" + std::to_wstring(orphan->getID()) + L"] 条件单启动失败：没有找到账号信息";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), failure), 1);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::wstring& t) { return t.starts_with(L"运行条件单："); }),
              2);
}

// The start page's "运行" restores what the trader left: a rule suspended by
// the shutdown runs again, one they paused or imported paused stays paused.
// The shutdown changes nothing of what is stored.
TEST_F(ConditionRulesTest, StartAllRestoresWhatTheTraderLeft) {
    auto running = newRule(ConditionRule::kTriggerPreOrder);
    auto paused = newRule(ConditionRule::kTriggerPreOrder);
    auto imported = newRule(ConditionRule::kTriggerPreOrder);
    ASSERT_EQ(registry().addRule(running, 3314, true), L"");
    ASSERT_EQ(registry().addRule(paused, 3314, true), L"");
    ASSERT_EQ(registry().addRule(imported, 3362, false), L"");
    EXPECT_EQ(registry().pauseRules({paused}, 3331), L"");
    registry().stop();
    for (const auto& r : {running, paused, imported}) EXPECT_EQ(r->getState(), ConditionRule::kPaused);
    EXPECT_EQ(running->getLeftState(), ConditionRule::kRunning) << "suspended, not paused by the trader";
    EXPECT_EQ(paused->getLeftState(), ConditionRule::kPaused);
    JDocMut stored;
    stored.create();
    running->save(stored);
    const std::string text = JsonText(stored).text();
    const auto back = ConditionRule::load(JDoc(text.c_str(), text.size()).root(), kToday);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getLeftState(), ConditionRule::kRunning) << "stored as left, not as suspended";
    EXPECT_TRUE(registry().startAll());
    EXPECT_EQ(running->getState(), ConditionRule::kRunning);
    EXPECT_EQ(paused->getState(), ConditionRule::kPaused);
    EXPECT_EQ(imported->getState(), ConditionRule::kPaused);
    EXPECT_EQ(listOf(ConditionRules::kRunningRules), std::deque<ConditionRuleRef>{running});
}

// A store that cannot write (closed here; a full disk is LocalData's test):
// an add is not listed, armed or counted as taken and says so; a firing
// sends nothing; a resume is undone; a pause stays. Each answer says so.
TEST_F(ConditionRulesTest, WhatTheStoreCannotWriteIsToldAndSendsNothing) {
    store = std::make_unique<LocalData>(to_wideFromUtf8(storeFolder.str()));
    AccountMgr::getInstance().attachStore(store.get());
    auto fired = newRule(ConditionRule::kTriggerPreOrder);
    auto resumed = newRule(ConditionRule::kTriggerPreOrder);
    auto paused = newRule(ConditionRule::kTriggerPrice);
    paused->triggerPrice = 1e6;
    ASSERT_EQ(registry().addRule(fired, 3314, true), L"");
    ASSERT_EQ(registry().addRule(resumed, 3362, false), L"");
    ASSERT_EQ(registry().addRule(paused, 3314, true), L"");
    store->shutdown();

    auto added = newRule(ConditionRule::kTriggerPrice);
    added->triggerPrice = 1e6;
    EXPECT_EQ(registry().addRule(added, 3314, true), ConditionRules::kAddNotSaved);
    EXPECT_EQ(added->getTriggerID(), 0) << "not armed";
    EXPECT_EQ(listOf(ConditionRules::kRules), (std::deque<ConditionRuleRef>{fired, resumed, paused}));

    EXPECT_TRUE(fired->orderNow());
    EXPECT_EQ(fired->getRootOrder(), nullptr) << "no order left";
    EXPECT_EQ(fired->getOrderResult(), ConditionRule::kResultFailed);
    EXPECT_EQ(fired->getMessage(), ConditionRule::kFireNotSaved);

    EXPECT_EQ(registry().resumeRules({resumed}), ConditionRules::kResumeNotSaved);
    EXPECT_EQ(resumed->getState(), ConditionRule::kPaused);
    EXPECT_EQ(resumed->getLeftState(), ConditionRule::kPaused);

    EXPECT_EQ(registry().pauseRules({paused}, 3331), ConditionRules::kPauseNotSaved);
    EXPECT_EQ(paused->getState(), ConditionRule::kPaused);
    EXPECT_EQ(paused->getTriggerID(), 0);
}

// Deleting: an empty vector does nothing; clear leaves the finished rules;
// deleted rules are in no list and are deleted once.
TEST_F(ConditionRulesTest, DeletionLeavesNoListAndClearKeepsFinished) {
    EXPECT_FALSE(registry().delRules({}));
    auto running = newRule(ConditionRule::kTriggerPreOrder);
    auto paused = newRule(ConditionRule::kTriggerPreOrder);
    auto fired = newRule(ConditionRule::kTriggerPreOrder);
    ASSERT_EQ(registry().addRule(running, 3314, true), L"");
    ASSERT_EQ(registry().addRule(paused, 3362, false), L"");
    ASSERT_EQ(registry().addRule(fired, 3314, true), L"");
    ASSERT_TRUE(fired->orderNow());
    EXPECT_TRUE(registry().delRule(running));
    EXPECT_TRUE(running->isDeleted());
    EXPECT_EQ(running->getState(), ConditionRule::kPaused);
    EXPECT_TRUE(listOf(ConditionRules::kRunningRules).empty());
    EXPECT_FALSE(registry().delRule(std::make_shared<ConditionRule>(SelAccGroupKey())));  // id 0
    registry().clear();
    EXPECT_TRUE(paused->isDeleted());
    EXPECT_TRUE(listOf(ConditionRules::kRules).empty());
    EXPECT_TRUE(listOf(ConditionRules::kPausedRules).empty());
    EXPECT_EQ(listOf(ConditionRules::kFinishedRules), std::deque<ConditionRuleRef>{fired});
    EXPECT_TRUE(registry().delFinishedRules({fired}));
    EXPECT_TRUE(fired->isDeleted());
    EXPECT_TRUE(listOf(ConditionRules::kFinishedRules).empty());
}

// The user deletes a rule that fired after the grid showed it: it stays
// finished, not deleted, beside the live rule deleted with it, and no
// assertion record is written (the race is the user's, not a broken call).
TEST_F(ConditionRulesTest, DeletingARuleThatJustFiredLeavesItFinished) {
    auto fired = newRule(ConditionRule::kTriggerPreOrder);
    auto live = newRule(ConditionRule::kTriggerPreOrder);
    ASSERT_EQ(registry().addRule(fired, 3314, true), L"");
    ASSERT_EQ(registry().addRule(live, 3314, true), L"");
    ASSERT_TRUE(fired->orderNow());
    AssertCounter asserts;
    EXPECT_TRUE(registry().delRules({fired, live}));
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(fired->getState(), ConditionRule::kStopped);
    EXPECT_FALSE(fired->isDeleted());
    EXPECT_EQ(listOf(ConditionRules::kFinishedRules), std::deque<ConditionRuleRef>{fired});
    EXPECT_TRUE(live->isDeleted());
    EXPECT_TRUE(listOf(ConditionRules::kRules).empty());
}

// A day switch removes expired day rules (running ones paused with log type
// 4, all deleted, in no list) and keeps permanent ones.
TEST_F(ConditionRulesTest, DaySwitchExpiresDayRules) {
    auto dayRunning = newRule(ConditionRule::kTriggerPreOrder);
    auto dayPaused = newRule(ConditionRule::kTriggerPreOrder);
    auto always = newRule(ConditionRule::kTriggerPreOrder);
    always->validity = ConditionRule::kValidAlways;
    ASSERT_EQ(registry().addRule(dayRunning, 3314, true), L"");
    ASSERT_EQ(registry().addRule(dayPaused, 3362, false), L"");
    ASSERT_EQ(registry().addRule(always, 3314, true), L"");
    TradeDates::getInstance().startNewTradingDayUnsafe(kToday + 1);
    TradeDates::getInstance().joinSwitchWorker();
    registry().onNewTradingDay();
    EXPECT_EQ(listOf(ConditionRules::kRules), std::deque<ConditionRuleRef>{always});
    EXPECT_EQ(listOf(ConditionRules::kRunningRules), std::deque<ConditionRuleRef>{always});
    EXPECT_TRUE(listOf(ConditionRules::kPausedRules).empty());
    EXPECT_TRUE(dayRunning->isDeleted());
    EXPECT_TRUE(dayPaused->isDeleted());
    EXPECT_EQ(dayRunning->getState(), ConditionRule::kPaused);
    EXPECT_EQ(dayRunning->getLastLogType(), kLogDaySwitch);
    EXPECT_FALSE(always->isDeleted());
}

// "Conditions.json": two live rules and one finished, keys in their order.
TEST_F(ConditionRulesTest, SaveWritesLiveFinishedAndTheCounter) {
    auto a = newRule(ConditionRule::kTriggerPreOrder);
    auto b = newRule(ConditionRule::kTriggerPreOrder);
    auto c = newRule(ConditionRule::kTriggerPreOrder);
    for (const auto& r : {a, b, c}) ASSERT_EQ(registry().addRule(r, 3362, false), L"");
    ASSERT_TRUE(c->orderNow());
    vxtest::TempDir folder;
    ASSERT_TRUE(registry().saveTo(folder.str().c_str()));
    JDoc doc;
    ASSERT_TRUE(doc.load((folder / "Conditions.json").c_str()));
    EXPECT_EQ(doc["crs0"].toArr().size(), 2u);
    EXPECT_EQ(doc["crs1"].toArr().size(), 1u);
    EXPECT_EQ(doc["crs3"].toInt(), 1);
    EXPECT_EQ(doc["crs2"].toInt(), c->getID());
    const std::string text = vxtest::readFile(folder / "Conditions.json");
    EXPECT_LT(text.find("crs0"), text.find("crs1"));
    EXPECT_LT(text.find("crs1"), text.find("crs3"));
    EXPECT_LT(text.find("crs3"), text.find("crs2"));
}

// Through "local.db": a running rule comes back paused, a finished one
// finished, a deleted one not at all, and the counter goes on.
TEST_F(ConditionRulesTest, LoadBringsRulesBackPausedOrFinished) {
    store = std::make_unique<LocalData>(to_wideFromUtf8(storeFolder.str()));
    AccountMgr::getInstance().attachStore(store.get());
    auto running = newRule(ConditionRule::kTriggerPreOrder);
    auto fired = newRule(ConditionRule::kTriggerPreOrder);
    auto gone = newRule(ConditionRule::kTriggerPreOrder);
    for (const auto& r : {running, fired, gone}) ASSERT_EQ(registry().addRule(r, 3314, true), L"");
    ASSERT_TRUE(fired->orderNow());
    ASSERT_TRUE(registry().delRule(gone));
    store->saveAll();
    const int32_t last = ConditionRules::getLastID();
    vxtest::emptyConditionRules();
    LocalIds::reset();

    EXPECT_TRUE(registry().load());
    auto live = listOf(ConditionRules::kRules);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->getID(), running->getID());
    EXPECT_EQ(live[0]->getState(), ConditionRule::kPaused);
    EXPECT_EQ(listOf(ConditionRules::kPausedRules), live);
    auto finished = listOf(ConditionRules::kFinishedRules);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->getID(), fired->getID());
    EXPECT_EQ(finished[0]->getState(), ConditionRule::kStopped);
    EXPECT_EQ(ConditionRules::getLastID(), last);
    auto next = newRule(ConditionRule::kTriggerPreOrder);
    ASSERT_EQ(registry().addRule(next, 3362, false), L"");
    EXPECT_EQ(next->getID(), last + 1);
}

}  // namespace
