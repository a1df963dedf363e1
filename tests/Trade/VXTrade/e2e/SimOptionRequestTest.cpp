// Option requests beside orders through the simulated trader library: exercise
// cancels, self-close requests and requests for quote, each with its returns,
// refusals and query.

#include <gtest/gtest.h>

#include <string>

#include "e2e/SimOrderSupport.h"

using vxtest::put;
using vxtest::SimOrders;
using vxtest::SpiEvent;
using namespace CTP_677;

namespace {

constexpr const char* kCall = "m2409-C-3000";

// The results of every return of that name, in arrival order ('n' pending, '0'
// done, 'c' cancelled).
template <class Rec>
std::string resultsOf(const vxtest::Session& s, const std::string& name) {
    std::string out;
    for (const auto& e : s.spi->events())
        if (e.name == name) out += e.as<Rec>().ExecResult;
    return out;
}

}  // namespace

// A pending exercise is cancelled by its system id: the cancelled return ends
// it and frees its volume; a second cancel and one of an unknown request are
// refused; only what is still pending settles.
TEST_F(SimOrders, ExerciseCancelEndsThePendingRequest) {
    front.broker().setBook(kCall, {}, {{120, 10}});
    auto s = login("u1");
    insert(*s, {.instrument = kCall, .price = 120, .volume = 2, .ref = "1"}, 1);
    auto exercise = [&](int id) {
        CThostFtdcInputExecOrderField in{};
        put(in.BrokerID, "9999");
        put(in.InstrumentID, kCall);
        put(in.ExecOrderRef, std::to_string(id));
        in.Volume = 2;
        in.OffsetFlag = THOST_FTDC_OF_Close;
        in.HedgeFlag = THOST_FTDC_HF_Speculation;
        in.ActionType = '1';
        in.PosiDirection = THOST_FTDC_PD_Long;
        ASSERT_EQ(s->api->ReqExecOrderInsert(&in, id), 0);
        sync(*s);
    };
    exercise(10);
    SpiEvent accepted;
    ASSERT_TRUE(s->spi->waitFor("OnRtnExecOrder", &accepted, 2));
    std::string sysId = vxtest::get(accepted.as<CThostFtdcExecOrderField>().ExecOrderSysID);
    struct Cancel {
        const char* what;
        std::string sysId;
        int errorId;  // 0: cancelled
    };
    const Cancel cancels[] = {{"pending", sysId, 0},
                              {"already cancelled", sysId, simctp::SimBroker::kCancelFinished},
                              {"unknown", "      999999", simctp::SimBroker::kCancelNotFound}};
    int id = 20;
    for (const Cancel& c : cancels) {
        SCOPED_TRACE(c.what);
        CThostFtdcInputExecOrderActionField action{};
        put(action.BrokerID, "9999");
        put(action.ExchangeID, "DCE");
        put(action.ExecOrderSysID, c.sysId);
        action.ActionFlag = THOST_FTDC_AF_Delete;
        size_t answers = s->spi->count("OnRspExecOrderAction");
        ASSERT_EQ(s->api->ReqExecOrderAction(&action, ++id), 0);
        sync(*s);
        if (c.errorId) {
            SpiEvent e;
            ASSERT_TRUE(s->spi->waitFor("OnRspExecOrderAction", &e, answers + 1));
            EXPECT_EQ(e.errorId, c.errorId);
        } else {
            EXPECT_EQ(s->spi->count("OnRspExecOrderAction"), answers);
        }
    }
    exercise(11);  // the cancel gave the volume back
    front.finishExercises();
    sync(*s);
    EXPECT_EQ(resultsOf<CThostFtdcExecOrderField>(*s, "OnRtnExecOrder"), "nncnn0");
}

// Volume 0 is Dalian's "abandon every held lot": taken for an abandon, refused
// as a bad field for an exercise.
TEST_F(SimOrders, DalianTakesAnAbandonOfVolumeZeroOnly) {
    front.broker().setBook(kCall, {}, {{120, 10}});
    auto s = login("u1");
    insert(*s, {.instrument = kCall, .price = 120, .volume = 2, .ref = "1"}, 1);
    struct Case {
        char action;
        bool taken;
    };
    const Case cases[] = {{'2', true}, {'1', false}};
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CThostFtdcInputExecOrderField in{};
        put(in.BrokerID, "9999");
        put(in.InstrumentID, kCall);
        put(in.ExecOrderRef, std::to_string(++id));
        in.Volume = 0;
        in.OffsetFlag = THOST_FTDC_OF_Close;
        in.HedgeFlag = THOST_FTDC_HF_Speculation;
        in.ActionType = c.action;
        in.PosiDirection = THOST_FTDC_PD_Long;
        const size_t returns = s->spi->count("OnRtnExecOrder");
        const size_t refusals = s->spi->count("OnRspExecOrderInsert");
        ASSERT_EQ(s->api->ReqExecOrderInsert(&in, id), 0);
        sync(*s);
        if (c.taken) {
            EXPECT_TRUE(s->spi->waitFor("OnRtnExecOrder", nullptr, returns + 1));
            EXPECT_EQ(s->spi->count("OnRspExecOrderInsert"), refusals);
        } else {
            SpiEvent e;
            ASSERT_TRUE(s->spi->waitFor("OnRspExecOrderInsert", &e, refusals + 1));
            EXPECT_EQ(e.errorId, simctp::SimBroker::kBadField);
        }
    }
}

// A self-close request is reported submitted, then accepted and pending; a
// cancel by front, session and reference ends it; the exchange settles another;
// the query shows both final states. Bad requests get the answer and the error
// return.
TEST_F(SimOrders, SelfCloseRequestsReportCancelAndQuery) {
    auto s = login("u1");
    auto selfClose = [&](const char* instrument, int volume, char flag, int id) {
        CThostFtdcInputOptionSelfCloseField in{};
        put(in.BrokerID, "9999");
        put(in.InstrumentID, instrument);
        put(in.OptionSelfCloseRef, std::to_string(id));
        in.Volume = volume;
        in.HedgeFlag = THOST_FTDC_HF_Speculation;
        in.OptSelfCloseFlag = flag;
        EXPECT_EQ(s->api->ReqOptionSelfCloseInsert(&in, id), 0);
        sync(*s);
    };
    struct Bad {
        const char* what;
        const char* instrument;
        int volume;
        char flag;
        int errorId;
    };
    const Bad bad[] = {{"unknown instrument", "zz9999", 1, '1', simctp::SimBroker::kNoInstrument},
                       {"a future", "m2409", 1, '1', simctp::SimBroker::kBadField},
                       {"zero volume", kCall, 0, '1', simctp::SimBroker::kBadField},
                       {"unknown flag", kCall, 1, '9', simctp::SimBroker::kBadField}};
    int id = 0;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        selfClose(b.instrument, b.volume, b.flag, ++id);
        SpiEvent answer, error;
        ASSERT_TRUE(s->spi->waitFor("OnRspOptionSelfCloseInsert", &answer, static_cast<size_t>(id)));
        ASSERT_TRUE(s->spi->waitFor("OnErrRtnOptionSelfCloseInsert", &error, static_cast<size_t>(id)));
        EXPECT_EQ(answer.errorId, b.errorId);
        EXPECT_EQ(answer.requestId, id);
        EXPECT_EQ(error.errorId, b.errorId);
    }
    EXPECT_EQ(s->spi->count("OnRtnOptionSelfClose"), 0u);

    selfClose(kCall, 2, '1', 10);
    selfClose(kCall, 1, '2', 11);
    SpiEvent first;
    ASSERT_TRUE(s->spi->waitFor("OnRtnOptionSelfClose", &first, 1));
    const auto& submitted = first.as<CThostFtdcOptionSelfCloseField>();
    CThostFtdcInputOptionSelfCloseActionField action{};
    put(action.BrokerID, "9999");
    put(action.OptionSelfCloseRef, "10");
    action.FrontID = submitted.FrontID;
    action.SessionID = submitted.SessionID;
    action.ActionFlag = THOST_FTDC_AF_Delete;
    ASSERT_EQ(s->api->ReqOptionSelfCloseAction(&action, 12), 0);
    sync(*s);
    front.finishExercises();
    sync(*s);
    EXPECT_EQ(resultsOf<CThostFtdcOptionSelfCloseField>(*s, "OnRtnOptionSelfClose"), "nnnnc0");
    auto queried = query<CThostFtdcOptionSelfCloseField>(*s, &TraderApi::ReqQryOptionSelfClose,
                                                         "OnRspQryOptionSelfClose", 13);
    ASSERT_EQ(queried.size(), 2u);
    EXPECT_EQ(queried[0].ExecResult, THOST_FTDC_OER_Canceled);
    EXPECT_EQ(queried[1].ExecResult, THOST_FTDC_OER_OK);
    EXPECT_EQ(queried[1].OptSelfCloseFlag, '2');
}

// A request for quote the exchange takes gets no answer (the binding takes any
// answer without error for a fault); the for-quote query shows it accepted.
// Refusals answer with the error and the error return, and add no record.
TEST_F(SimOrders, RequestForQuoteIsTakenSilentlyAndQueried) {
    auto s = login("u1");
    auto forQuote = [&](const char* instrument, const char* ref, int id) {
        CThostFtdcInputForQuoteField in{};
        put(in.BrokerID, "9999");
        put(in.InstrumentID, instrument);
        put(in.ForQuoteRef, ref);
        EXPECT_EQ(s->api->ReqForQuoteInsert(&in, id), 0);
        sync(*s);
    };
    forQuote(kCall, "1", 1);
    EXPECT_EQ(s->spi->count("OnRspForQuoteInsert"), 0u);
    struct Bad {
        const char* what;
        const char* instrument;
        const char* ref;
        int errorId;
    };
    const Bad bad[] = {{"unknown instrument", "zz9999", "2", simctp::SimBroker::kNoInstrument},
                       {"a future", "m2409", "3", simctp::SimBroker::kBadField},
                       {"repeated reference", kCall, "1", simctp::SimBroker::kDuplicateOrder}};
    int id = 1;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        forQuote(b.instrument, b.ref, ++id);
        SpiEvent answer;
        ASSERT_TRUE(s->spi->waitFor("OnRspForQuoteInsert", &answer, static_cast<size_t>(id - 1)));
        EXPECT_EQ(answer.errorId, b.errorId);
        EXPECT_EQ(answer.requestId, id);
        EXPECT_EQ(s->spi->count("OnErrRtnForQuoteInsert"), static_cast<size_t>(id - 1));
    }
    // A scripted exchange refusal: taken silently at the front, kept refused
    // with the exchange's text; the next request is accepted again.
    front.broker().refuseNextForQuote("exchange busy");
    forQuote(kCall, "5", ++id);
    forQuote(kCall, "6", ++id);
    EXPECT_EQ(s->spi->count("OnRspForQuoteInsert"), std::size(bad));
    auto queried = query<CThostFtdcForQuoteField>(*s, &TraderApi::ReqQryForQuote, "OnRspQryForQuote", 10);
    ASSERT_EQ(queried.size(), 3u);
    EXPECT_EQ(vxtest::get(queried[0].ForQuoteRef), "1");
    EXPECT_EQ(vxtest::get(queried[0].InstrumentID), kCall);
    EXPECT_EQ(queried[0].ForQuoteStatus, 'b');
    EXPECT_EQ(vxtest::get(queried[0].ExchangeID), "DCE");
    EXPECT_EQ(vxtest::get(queried[1].ForQuoteRef), "5");
    EXPECT_EQ(queried[1].ForQuoteStatus, 'c');
    EXPECT_EQ(vxtest::get(queried[1].StatusMsg), "exchange busy");
    EXPECT_EQ(queried[2].ForQuoteStatus, 'b');
}
