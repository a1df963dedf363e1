// The stored account-or-group key, and the money block: the broker's answer,
// the local recalculation, group sums, and the report cells with absent values.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "Trade/VXTrade/Account/MoneyInfo.h"
#include "Trade/VXTrade/Account/SelAccGroupKey.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "VXUtility/Json/Json.h"

namespace {

JDoc parse(const std::string& text) { return JDoc(text.data(), text.size()); }

std::wstring shown(const FieldValue& v) {
    wchar_t buf[FieldStyle::kBufChars];
    uint32_t color = 0;
    const wchar_t* text = FieldStyle::toText(v, buf, color);
    return text ? text : L"<null>";
}

CTP_677::CThostFtdcTradingAccountField answer() {
    CTP_677::CThostFtdcTradingAccountField r{};
    r.PreBalance = 1000000;
    r.Deposit = 5000;
    r.Withdraw = 1000;
    r.CloseProfit = 300;
    r.PositionProfit = -200;
    r.Commission = 12.5;
    r.CurrMargin = 80000;
    r.FrozenMargin = 1000;
    r.FrozenCommission = 3;
    r.Balance = 1004087.5;
    r.Available = 923084.5;
    std::strcpy(r.TradingDay, "20240612");
    return r;
}

}  // namespace

TEST(SelAccGroupKeyTest, StoredMembersCountOnlyAsNonNegativeIntegers) {
    struct Case {
        const char* json;
        int32_t type;
        uint32_t id;
    } cases[] = {
        {R"({"agk0":1,"agk2":7})", 1, 7},
        {R"({"agk0":2,"agk2":4294967295})", 2, 4294967295u},
        {R"({"agk0":-1,"agk2":7})", 0, 7},
        {R"({"agk0":1.0,"agk2":7})", 0, 7},
        {R"({"agk0":"1","agk2":-3})", 0, 0},
        {R"({"agk0":1,"agk2":4294967296})", 1, 0},
        {R"({"agk0":true})", 0, 0},
        {R"({})", 0, 0},
        {R"([1,7])", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const JDoc doc = parse(c.json);
        ASSERT_TRUE(doc.isValid());
        const SelAccGroupKey key(doc.root());
        EXPECT_EQ(key.getType(), c.type);
        EXPECT_EQ(key.getID(), c.id);
    }
}

TEST(SelAccGroupKeyTest, WrittenKeyReadsBackAndComparesByKindAndId) {
    JDocMut doc;
    doc.create();
    JObjMut sel = doc.addObj("sel");
    SelAccGroupKey(SelAccGroupKeyView::kGroup, 12).toJson(sel);
    const JsonText text(doc);
    ASSERT_TRUE(text.isValid());
    const std::string stored = text.text();
    const JDoc back = parse(stored);
    const SelAccGroupKey key(back["sel"]);
    EXPECT_EQ(key, SelAccGroupKey(2, 12));
    EXPECT_FALSE(key == SelAccGroupKey(1, 12));
    EXPECT_FALSE(key == SelAccGroupKey(2, 13));
}

TEST(MoneyInfoTest, FreshBlockShowsTheBrokersAvailableUntilARecalcIsValid) {
    MoneyInfo m;
    EXPECT_FALSE(isValidNumber(m.get(MoneyInfo::kCalcBalance)));
    MoneyInfo::Sums none;  // no positions: the position sums are absent
    EXPECT_TRUE(m.update(answer(), none));
    EXPECT_EQ(m.getTradingDay(), 20240612);
    // The broker's position profit stands in for the missing position sum, and
    // the missing close-profit sum for the broker's: the local balance is valid.
    EXPECT_DOUBLE_EQ(m.getBalance(), 1000000 + 5000 - 1000 + 300 - 200 - 12.5);
    EXPECT_DOUBLE_EQ(m.getValue(93, false).getDouble(), 1004087.5 - 80000 - 1000 - 3);
    // Field 98 is a plain sum with the absent option market value.
    EXPECT_EQ(shown(m.getValue(98, false)), L"--");
    EXPECT_EQ(shown(m.getValue(97, false)), L"1004087.5");
    // The same answer again, within 1e-6 everywhere: no change, no money event.
    auto again = answer();
    again.Balance += 1e-7;
    EXPECT_FALSE(m.update(again, none));
}

TEST(MoneyInfoTest, BrokerAnswerWithNaNOrHugeAmountsLeavesThoseFieldsAbsent) {
    MoneyInfo m;
    MoneyInfo::Sums sums;
    ASSERT_TRUE(m.update(answer(), sums));
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        SCOPED_TRACE(bad);
        auto r = answer();
        r.Available = bad;
        r.CurrMargin = bad;
        m.update(r, sums);
        EXPECT_EQ(m.get(MoneyInfo::kAvailable), INVALID_VALUE);
        EXPECT_EQ(shown(m.getValue(152, false)), L"--");
        // The local available is absent too, so field 93 shows a dash, and the
        // risk ratio with it.
        EXPECT_EQ(shown(m.getValue(93, false)), L"--");
        EXPECT_EQ(shown(m.getValue(345, false)), L"--");
        EXPECT_FALSE(m.update(r, sums));  // absent stays absent: no change
    }
}

TEST(MoneyInfoTest, RiskRatioAndItsReciprocalWithZeroMarginShowsADash) {
    MoneyInfo m;
    auto r = answer();
    m.update(r, {});
    const double balance = m.getBalance();
    EXPECT_DOUBLE_EQ(m.getValue(345, false).getDouble(), 80000 * 100 / balance);
    EXPECT_DOUBLE_EQ(m.getValue(345, true).getDouble(), balance * 100 / 80000);
    r.CurrMargin = 0;
    m.update(r, {});
    EXPECT_EQ(shown(m.getValue(345, true)), L"--");
    EXPECT_TRUE(m.getValue(12345, false).isEmpty());
}

TEST(MoneyInfoTest, GroupSumSkipsAbsentMembersAndTakesTheFirstValidOne) {
    MoneyInfo group, absent1, absent2, valid;
    group.add(absent1);
    group.add(absent2);
    EXPECT_FALSE(isValidNumber(group.get(MoneyInfo::kCalcBalance)));
    valid.update(answer(), {});
    group.add(valid);
    EXPECT_DOUBLE_EQ(group.get(MoneyInfo::kCalcBalance), valid.get(MoneyInfo::kCalcBalance));
    group.add(valid);
    EXPECT_DOUBLE_EQ(group.get(MoneyInfo::kCalcBalance), 2 * valid.get(MoneyInfo::kCalcBalance));
    EXPECT_DOUBLE_EQ(group.get(MoneyInfo::kPreBalance), 2000000);
    EXPECT_EQ(group.getTradingDay(), 0);  // the trading day is not summed
}

// The library's thread writes the block while another reads it.
TEST(MoneyInfoTest, ReadersSeeWholeValuesWhileTheBlockIsWritten) {
    MoneyInfo m;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        auto r = answer();
        for (int i = 0; !stop; ++i) {
            r.Available = i % 2 ? 1.5 : 2.5;
            m.update(r, {});
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const double v = m.get(MoneyInfo::kAvailable);
        ASSERT_TRUE(v == 0 || v == 1.5 || v == 2.5) << v;
    }
    stop = true;
    writer.join();
}

// A snapshot's fields all come from one answer, however the writes interleave
// with the copy; a group's reset and sums are seen only whole.
TEST(MoneyInfoTest, SnapshotNeverMixesTwoAnswers) {
    MoneyInfo m, group;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        auto r = answer();
        for (int i = 0; !stop; ++i) {
            r.CurrMargin = r.FrozenMargin = r.Commission = r.WithdrawQuota = i % 2 ? 1 : 2;
            m.update(r, {});
            MoneyInfo::WriteScope sums(group);
            group.reset();
            group.add(m);
        }
    });
    // The group's first sum, within a bound.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (group.snapshot().get(MoneyInfo::kPreBalance) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    int mixed = 0, partial = 0;
    for (int i = 0; i < 20000; ++i) {
        const MoneyInfo::Snapshot s = m.snapshot();
        const double margin = s.get(MoneyInfo::kCurrMargin);
        if (s.get(MoneyInfo::kFrozenMargin) != margin || s.get(MoneyInfo::kCommission) != margin ||
            s.get(MoneyInfo::kWithdrawQuota) != margin)
            ++mixed;
        // Between the group's reset and its sum the pre-balance is 0.
        if (group.snapshot().get(MoneyInfo::kPreBalance) == 0) ++partial;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(partial, 0);
}
