// Rate, volume, notice and statement queries against the simulated broker:
// what each sends, and what the account or the caller is handed.

#include <gtest/gtest.h>

#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "e2e/ServiceAccount.h"
#include "VXQuotation/CodeInfos.h"

using namespace vxtest;

namespace {

// The text is stored byte for byte, so the caller passes it already in GBK. The fields not set
// here stay zero.
CTP_677::CThostFtdcTradingNoticeField notice(const std::string& gbkText) {
    CTP_677::CThostFtdcTradingNoticeField rec{};
    put(rec.BrokerID, "9999");
    put(rec.InvestorID, "u1");
    put(rec.FieldContent, gbkText);
    return rec;
}

// The front is given answers as raw record images. The size is passed because a string built from
// the pointer alone would end at the first zero byte, that is after the first short field.
template <class Rec>
std::string bytesOf(const Rec& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

}  // namespace

TEST_F(ServiceFixture, TradingNoticesAEmptyBAreHandedOnOnceAsAB) {
    ASSERT_TRUE(loginAndWait());
    // The empty record stands in the middle on purpose: it must neither end the text nor keep the
    // record after it from being joined, so A, nothing and B give AB.
    front.answer("ReqQryTradingNotice", "OnRspQryTradingNotice",
                 {bytesOf(notice("A")), bytesOf(notice("")), bytesOf(notice("B"))});
    ASSERT_TRUE(account->addRequest<ReqQryTradingNoticeRequest>());
    ASSERT_TRUE(eventually([&] { return service->noticesSeen().size() == 1; }));
    // Two time-outs leave room for a second hand-over, which a check made right after the first
    // would miss.
    std::this_thread::sleep_for(kTimeout * 2);
    EXPECT_EQ(service->noticesSeen(), std::vector<std::wstring>{L"AB"});
    auto rec = receivedOf("ReqQryTradingNotice").at(0).as<CTP_677::CThostFtdcQryTradingNoticeField>();
    EXPECT_EQ(textOf(rec.InvestorID), "u1");
}

TEST_F(ServiceFixture, NoticeAnswerWithoutRecordsPassesNothingOn) {
    ASSERT_TRUE(loginAndWait());
    ASSERT_TRUE(account->addRequest<ReqQryNoticeRequest>());
    // The count shows that the query went out, and the free slot that its answer has closed it.
    // Only then does the lack of a notice prove something.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryNotice") == 1 && !account->getCurrentRequest(0); }));
    std::this_thread::sleep_for(ms(50));
    EXPECT_TRUE(service->noticesSeen().empty());
    auto rec = receivedOf("ReqQryNotice").at(0).as<CTP_677::CThostFtdcQryNoticeField>();
    EXPECT_EQ(textOf(rec.BrokerID), "9999");
}

TEST_F(ServiceFixture, BrokerNoticesAreJoinedAndConvertedFromGbk) {
    front.broker().update("9999", "u1", [](simctp::SimAccount& a) { a.notices = {"今日", "休市"}; });
    ASSERT_TRUE(loginAndWait());
    ASSERT_TRUE(account->addRequest<ReqQryNoticeRequest>());
    ASSERT_TRUE(eventually([&] { return service->noticesSeen().size() == 1; }));
    // The two texts are joined with nothing between them, in the order the broker holds them.
    EXPECT_EQ(service->noticesSeen()[0], L"今日休市");
}

// A notice filling its whole field has no terminator: it is read to the
// field's end, never past it.
TEST_F(ServiceFixture, NoticeTextsWithoutTerminatorAreReadToTheFieldsEnd) {
    ASSERT_TRUE(loginAndWait());
    CTP_677::CThostFtdcTradingNoticeField full{};
    std::memset(full.FieldContent, 'x', sizeof full.FieldContent);
    front.answer("ReqQryTradingNotice", "OnRspQryTradingNotice", {bytesOf(full)});
    ASSERT_TRUE(account->addRequest<ReqQryTradingNoticeRequest>());
    ASSERT_TRUE(eventually([&] { return service->noticesSeen().size() == 1; }));
    // Each 'x' is one byte and becomes one wide character, so the length must equal the field's
    // size. A reader looking for a terminator would run on into what follows the field.
    EXPECT_EQ(service->noticesSeen()[0], std::wstring(sizeof full.FieldContent, L'x'));

    CTP_677::CThostFtdcTradingNoticeInfoField pushed{};
    std::memset(pushed.FieldContent, 'y', sizeof pushed.FieldContent);
    // The callback is called directly on the test's thread, so its notice is there without a wait.
    // It is the second one seen, after the query's.
    account->OnRtnTradingNotice(&pushed);
    EXPECT_EQ(service->noticesSeen().at(1), std::wstring(sizeof pushed.FieldContent, L'y'));
}

TEST_F(ServiceFixture, PushedTradingNoticeIsHandedOnAndEmptyOneIsNot) {
    ASSERT_TRUE(loginAndWait());
    // The empty notice is pushed first, so that the wait for the real one does not end the test
    // before the empty one has had its turn.
    front.pushTradingNotice("9999", "u1", "");
    front.pushTradingNotice("9999", "u1", "强平通知");
    ASSERT_TRUE(eventually([&] { return service->noticesSeen().size() == 1; }));
    std::this_thread::sleep_for(ms(50));
    EXPECT_EQ(service->noticesSeen(), std::vector<std::wstring>{L"强平通知"});
}

TEST_F(ServiceFixture, SettlementQuerySendsTheDayAndReturnsTheJoinedStatementOnce) {
    // Longer than one record's content: the broker cuts it at any byte.
    std::string statement;
    // In GBK the lines take 770 bytes: 10 lines of 12 and 50 of 13. Most characters take two
    // bytes, so a cut between records can fall inside one.
    for (int i = 0; i < 60; ++i) statement += "结算单第" + std::to_string(i) + "行\n";
    front.broker().update("9999", "u1", [&](simctp::SimAccount& a) { a.settlement = statement; });
    ASSERT_TRUE(loginAndWait());
    // The callback runs on another thread than the test, so the list it fills is guarded.
    std::mutex lock;
    std::vector<std::pair<std::string, bool>> seen;
    ASSERT_TRUE(account->addRequest<ReqQrySettlementInfoRequest>(
        "20240611", [&](CTP_677::CThostFtdcSettlementInfoField*, const std::string& text, bool timedOut) {
            std::lock_guard g(lock);
            seen.emplace_back(text, timedOut);
        }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard g(lock);
        return !seen.empty();
    }));
    std::this_thread::sleep_for(kTimeout * 2);
    std::lock_guard g(lock);
    ASSERT_EQ(seen.size(), 1u);
    // The caller gets the joined text still in GBK. Converting it only here, as a whole, keeps a
    // character that was cut between two records intact.
    EXPECT_EQ(to_utf8String(from_gbk(seen[0].first)), statement);
    EXPECT_FALSE(seen[0].second);
    auto rec = receivedOf("ReqQrySettlementInfo").at(0).as<CTP_677::CThostFtdcQrySettlementInfoField>();
    EXPECT_EQ(textOf(rec.TradingDay), "20240611");
    EXPECT_EQ(textOf(rec.AccountID), "u1");
}

TEST_F(ServiceFixture, SilentSettlementQueryHandsOverTheEmptyTextAtEachTimeout) {
    ASSERT_TRUE(loginAndWait());
    // With the front silent no answer can come, so a call that has no record, no text and the
    // time-out flag set is what the counter looks for.
    front.ignore("ReqQrySettlementInfo", -1);
    std::atomic<int> timeouts{0};
    ASSERT_TRUE(account->addRequest<ReqQrySettlementInfoRequest>(
        "20240611", [&](CTP_677::CThostFtdcSettlementInfoField* rec, const std::string& text, bool timedOut) {
            if (timedOut && !rec && text.empty()) ++timeouts;
        }));
    // A second time-out shows that the first does not end the request, so a caller must be ready
    // to be called more than once.
    EXPECT_TRUE(eventually([&] { return timeouts >= 2; }));
}

TEST_F(ServiceFixture, CommissionQueryChoosesTheOptionKindByTheWholeCode) {
    ASSERT_TRUE(loginAndWait());
    // The option's code begins with m2409, which has the form of a future's code. A choice made
    // from that beginning alone would send the future's query.
    ASSERT_TRUE(account->queryCommissionRate("m2409-C-3000"));
    ASSERT_TRUE(account->queryCommissionRate("rb2410"));
    ASSERT_TRUE(eventually([&] {
        return countOf("ReqQryOptionInstrCommRate") == 1 && countOf("ReqQryInstrumentCommissionRate") == 1;
    }));
    EXPECT_EQ(textOf(receivedOf("ReqQryOptionInstrCommRate")[0]
                         .as<CTP_677::CThostFtdcQryOptionInstrCommRateField>()
                         .InstrumentID),
              "m2409-C-3000");
    EXPECT_EQ(textOf(receivedOf("ReqQryInstrumentCommissionRate")[0]
                         .as<CTP_677::CThostFtdcQryInstrumentCommissionRateField>()
                         .InstrumentID),
              "rb2410");
}

TEST_F(ServiceFixture, MaxVolumeQueryCarriesItsFlagsAndAnswersTheBrokersVolume) {
    front.broker().setPrice("rb2410", 3500);
    ASSERT_TRUE(loginAndWait());
    ResultCalls<CTP_677::CThostFtdcQryMaxOrderVolumeField> calls;
    ASSERT_TRUE(account->addRequest<ReqQueryMaxOrderVolumeRequest>("rb2410", THOST_FTDC_D_Buy, THOST_FTDC_OF_Open,
                                                                   THOST_FTDC_HF_Speculation, calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    // One record type serves as both question and answer: the flags are checked in the record
    // sent, the volume in the one handed back.
    auto rec = receivedOf("ReqQryMaxOrderVolume").at(0).as<CTP_677::CThostFtdcQryMaxOrderVolumeField>();
    EXPECT_EQ(textOf(rec.InstrumentID), "rb2410");
    EXPECT_EQ(textOf(rec.InvestorID), "u1");
    EXPECT_EQ(textOf(rec.BrokerID), "9999");
    EXPECT_EQ(rec.Direction, THOST_FTDC_D_Buy);
    EXPECT_EQ(rec.OffsetFlag, THOST_FTDC_OF_Open);
    EXPECT_EQ(rec.HedgeFlag, THOST_FTDC_HF_Speculation);
    auto answer = calls.calls()[0];
    // The record may be absent in a call, so this is checked before its volume is read.
    ASSERT_TRUE(answer.hasRecord);
    EXPECT_GT(answer.rec.MaxVolume, 0);

    // The answer is then paired with the key of its code, which must equal the key that the
    // catalogue gives for the same text.
    MaxOrderVolumeInfo info = makeMaxOrderVolumeInfo(answer.rec);
    EXPECT_EQ(info.key, CodeInfos::getInstance().getTradeCodeKey("rb2410"));
    EXPECT_EQ(info.rec.MaxVolume, answer.rec.MaxVolume);
}

// A key that tests true does not mean that the instrument is known. It still carries the code's
// text, but getCodeInfo() gives nothing, so that result has to be checked before use.
TEST(MaxOrderVolumeInfoTest, UnknownCodeStillGetsAKeyThatResolvesToNothing) {
    CTP_677::CThostFtdcQryMaxOrderVolumeField rec{};
    put(rec.InstrumentID, "zz9999");
    rec.MaxVolume = 7;
    MaxOrderVolumeInfo info = makeMaxOrderVolumeInfo(rec);
    ASSERT_TRUE(info.key);
    ASSERT_TRUE(info.key.asTradeCodeKey());
    EXPECT_STREQ(info.key.asTradeCodeKey()->getTradeCode(), "zz9999");
    EXPECT_FALSE(info.key.getCodeInfo());
    EXPECT_EQ(info.rec.MaxVolume, 7);
}

TEST_F(ServiceFixture, MarginRateAndTradeCostQueriesNameTheInstrumentAndHedge) {
    ASSERT_TRUE(loginAndWait());
    // The margin rate query takes a catalogue key and the trade cost query a plain code, yet both
    // must put the code's text into the record.
    ASSERT_TRUE(account->addRequest<ReqQryInstrumentMarginRateRequest>(
        CodeInfos::getInstance().getTradeCodeKey("rb2410"), THOST_FTDC_HF_Hedge));
    ASSERT_TRUE(account->addRequest<ReqQryOptionInstrTradeCostRequest>("m2409-C-3000", THOST_FTDC_HF_Speculation));
    ASSERT_TRUE(eventually(
        [&] { return countOf("ReqQryInstrumentMarginRate") == 1 && countOf("ReqQryOptionInstrTradeCost") == 1; }));
    auto margin = receivedOf("ReqQryInstrumentMarginRate")[0].as<CTP_677::CThostFtdcQryInstrumentMarginRateField>();
    EXPECT_EQ(textOf(margin.InstrumentID), "rb2410");
    EXPECT_EQ(margin.HedgeFlag, THOST_FTDC_HF_Hedge);
    EXPECT_EQ(textOf(margin.InvestorID), "u1");
    auto cost = receivedOf("ReqQryOptionInstrTradeCost")[0].as<CTP_677::CThostFtdcQryOptionInstrTradeCostField>();
    EXPECT_EQ(textOf(cost.InstrumentID), "m2409-C-3000");
    EXPECT_EQ(cost.HedgeFlag, THOST_FTDC_HF_Speculation);
    // No price is passed to the request, so the field must go out as zero.
    EXPECT_EQ(cost.InputPrice, 0);
    EXPECT_EQ(textOf(cost.InvestorID), "u1");
}

// Options are margined by their trade cost; nothing is asked before the login.
TEST_F(ServiceFixture, MarginQueryAsksTheTradeCostOfAnOptionAndTheRateOfAFuture) {
    // This call is refused, not kept for later: the wait below expects exactly one margin rate
    // query, the one made after the login.
    EXPECT_FALSE(account->queryMarginRate(CodeInfos::getInstance().getTradeCodeKey("rb2410"), '1'));
    ASSERT_TRUE(loginAndLoad());
    ASSERT_TRUE(account->queryMarginRate(CodeInfos::getInstance().getTradeCodeKey("m2409-C-3000"), '1'));
    ASSERT_TRUE(account->queryMarginRate(CodeInfos::getInstance().getTradeCodeKey("rb2410"), '1'));
    ASSERT_TRUE(eventually(
        [&] { return countOf("ReqQryOptionInstrTradeCost") == 1 && countOf("ReqQryInstrumentMarginRate") == 1; }));
    EXPECT_EQ(textOf(receivedOf("ReqQryOptionInstrTradeCost")[0]
                         .as<CTP_677::CThostFtdcQryOptionInstrTradeCostField>()
                         .InstrumentID),
              "m2409-C-3000");
}

TEST_F(ServiceFixture, RefusedInstrumentQueriesAreLoggedAsSendFailed) {
    // The log is shared by the whole test program, so only the growth since this point is counted.
    const size_t before = Logs::getInstance().ordinary().size();
    EXPECT_FALSE(account->queryCommissionRate("m2409-C-3000"));
    EXPECT_FALSE(account->queryMaxOrderVolume("rb2410", '0', '0', '1'));
    auto& records = Logs::getInstance().ordinary();
    ASSERT_EQ(records.size(), before + 2);
    // The list gives its newest record first, so at(0) and at(1) are the two written by the calls
    // above.
    EXPECT_EQ(records.at(0)->text, L"发送失败");
    std::vector<int> types = {records.at(0)->type, records.at(1)->type};
    // Sorting frees the check from the order of the list: what matters is one record of each type.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{232, 236}));
}
