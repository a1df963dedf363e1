// Exercise and self-close records: what a pending request freezes, what its
// final result frees, one record per request in exchange and local-id order,
// and the self-close list that keeps every report.

#include <gtest/gtest.h>

#include "Include/VXFunctions.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/ForQuoteInfo.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"

using namespace books;

namespace {

// Builds CTP exercise and self-close reports by hand, books them in the suit's exec-order records
// and checks what comes back. onExecOrder returns the record with the change in frozen lots, while
// onOptSelfClose returns the record alone. A record's key holds the exchange and the local id, so
// a second report with the same pair updates the first one's record instead of adding another.
// Unless told otherwise, a report asks to execute 3 lots of a long DCE option.
CThostFtdcExecOrderField execReport(const char* local, char result, char action = '1', int volume = 3,
                                    const char* exchange = "DCE") {
    CThostFtdcExecOrderField r{};
    put(r.InstrumentID, "m2409-C-3000");
    put(r.ExchangeID, exchange);
    put(r.ExecOrderRef, "1");
    put(r.ExecOrderLocalID, local);
    r.Volume = volume;
    r.ActionType = action;
    r.PosiDirection = '2';
    r.HedgeFlag = '1';
    r.OffsetFlag = '1';
    r.CloseFlag = '0';
    r.OrderSubmitStatus = '3';
    r.ExecResult = result;
    return r;
}

// The local id is fixed, so repeated calls report one and the same request. Volume is 4 so that a
// frozen volume of 0 can't come from an empty request.
CThostFtdcOptionSelfCloseField selfCloseReport(char result) {
    CThostFtdcOptionSelfCloseField r{};
    put(r.InstrumentID, "m2409-C-3000");
    put(r.ExchangeID, "DCE");
    put(r.OptionSelfCloseRef, "2");
    put(r.OptionSelfCloseLocalID, "  9");
    r.Volume = 4;
    r.OptSelfCloseFlag = '1';
    r.HedgeFlag = '1';
    r.ExecResult = result;
    return r;
}

class ExecOrderInfosTest : public BooksTest {
protected:
    ExecOrderInfos& execs() { return suit().execOrders(); }
};

// 'n' (pending) freezes execute and abandon requests alike; the final result frees it.
TEST_F(ExecOrderInfosTest, PendingRequestFreezesUntilItsResult) {
    // frozenChange is the difference each report makes, not the total held: request 1 holds 3,
    // still 3, then 0 lots, which gives 3, 0 and -3.
    struct Step {
        const char* local;
        char result, action;
        int frozenChange;
        bool revocable;
    } steps[] = {
        {"  1", 'n', '1', 3, true},
        {"  1", 'n', '1', 0, true},
        {"  1", '2', '1', -3, false},
        {"  2", 'n', '2', 3, true},  // abandon
        {"  2", 'c', '2', -3, false},
    };
    for (const Step& s : steps) {
        auto [record, change] = execs().onExecOrder(execReport(s.local, s.result, s.action));
        EXPECT_EQ(change, s.frozenChange) << s.local << s.result;
        EXPECT_EQ(record->isRevocable(), s.revocable);
        EXPECT_TRUE(record->closeAfterExercise);
        EXPECT_EQ(record->codeKey, option);
    }
    EXPECT_EQ(execs().getExecOrderInfos().size(), 2u) << "one record per request";
    EXPECT_TRUE(execs().getRevocableExecOrderInfos().empty());
}

TEST_F(ExecOrderInfosTest, SelfCloseNeverFreezesAndListsEveryReport) {
    execs().onOptSelfClose(selfCloseReport('n'));
    auto last = execs().onOptSelfClose(selfCloseReport('0'));
    EXPECT_EQ(last->getFrozenVolume(), 0);
    EXPECT_EQ(execs().getExecOrderInfos().size(), 1u);
    EXPECT_EQ(execs().getSelfCloseList().size(), 2u);
    // Clearing the suit empties the records by request but leaves the self-close list, so the two
    // must not be emptied together.
    suit().clear();
    EXPECT_TRUE(execs().getExecOrderInfos().empty());
    EXPECT_EQ(execs().getSelfCloseList().size(), 2u) << "a new trading day keeps the self-close list";
}

TEST_F(ExecOrderInfosTest, OrderedByExchangeThenLocalIdDescending) {
    execs().onExecOrder(execReport("  1", 'n'));
    execs().onExecOrder(execReport("  3", 'n'));
    execs().onExecOrder(execReport("  2", 'n', '1', 3, "SHFE"));
    std::vector<std::string> order;
    for (const auto& r : execs().getRevocableExecOrderInfos())
        order.push_back(std::string(r->getKey().exchangeID) + r->getKey().localID);
    // Both parts of the key sort descending: SHFE comes before DCE, and within DCE local id 3
    // before 1. The ids are padded to equal width, so comparing them as text agrees with their
    // numbers.
    EXPECT_EQ(order, (std::vector<std::string>{"SHFE  2", "DCE  3", "DCE  1"}));
}

TEST_F(ExecOrderInfosTest, UnexpectedResultsAndShortPositionsAreRecorded) {
    vxtest::AssertCounter asserts;
    auto [record, change] = execs().onExecOrder(execReport("  1", 'a'));
    EXPECT_EQ(change, 0) << "an unknown result holds nothing";
    EXPECT_GE(asserts.delta(), 1u);
    auto shortRec = execReport("  2", 'n');
    shortRec.PosiDirection = '3';
    // A fresh counter starts here so that the records written for the unknown result above don't
    // count towards this one.
    vxtest::AssertCounter more;
    EXPECT_EQ(execs().onExecOrder(shortRec).second, 3) << "booked all the same";
    EXPECT_EQ(more.delta(), 1u);
}

TEST_F(ExecOrderInfosTest, RequestForQuoteRecord) {
    CThostFtdcForQuoteField rec{};
    // Thirteen characters fill the CTP field to its last byte with no terminator. The record must
    // cut the text to twelve and end it itself, or reading it would run into the next field.
    std::memcpy(rec.ForQuoteRef, "1234567890123", 13);  // no room for the end
    put(rec.InstrumentID, "m2409-C-3000");
    put(rec.InsertTime, "09:30:00");
    // CTP sends status text in GBK; the record is expected to hold it as wide text.
    put(rec.StatusMsg, to_gbk(L"已经提交"));
    rec.ForQuoteStatus = 'a';
    ForQuoteInfo info(rec);
    EXPECT_STREQ(info.forQuoteRef, "123456789012");
    EXPECT_STREQ(info.instrumentId, "m2409-C-3000");
    EXPECT_STREQ(info.insertTime, "09:30:00");
    EXPECT_EQ(info.status, 'a');
    EXPECT_EQ(info.statusMsg, L"已经提交");
    EXPECT_FALSE(info.exchange) << "no trade-front list loaded";
}

}  // namespace
