// The account services against the simulated broker: transfers between bank
// and futures account, password changes, the contracted banks and the token,
// with a broker that answers, refuses, stays silent or answers too late.

#include <gtest/gtest.h>

#include "e2e/ServiceAccount.h"
#include "Trade/VXTrade/TradeAccountRequests.h"
#include "tools/sim/ctp_trader/SimControl.h"

using namespace vxtest;
using CTP_677::CThostFtdcReqTransferField;
using CTP_677::CThostFtdcRspTransferField;

// Checks one transfer at three places: the record the front received, the money the simulated
// broker booked and the single callback. The other transfer tests lean on these basics and check
// only what differs for them.
TEST_F(ServiceFixture, BankToFuturesTransferSendsTheRecordAndMovesTheMoneyOnce) {
    ASSERT_TRUE(loginAndWait());
    ResultCalls<CThostFtdcRspTransferField> calls;
    // Bank id and branch one character over their widths: cut, as the fields hold.
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(1000.5, "6222000000000001", "fundpw",
                                                                        "bankpw", "0031", "00012",
                                                                        calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    auto sent = receivedOf("ReqFromBankToFutureByFuture");
    ASSERT_EQ(sent.size(), 1u);
    auto rec = sent[0].as<CThostFtdcReqTransferField>();
    EXPECT_EQ(textOf(rec.TradeCode), "202001");
    // 1000.5 has an exact binary form, so comparing doubles with EXPECT_EQ holds here and for the
    // deposits below.
    EXPECT_EQ(rec.TradeAmount, 1000.5);
    EXPECT_EQ(rec.SecuPwdFlag, '1');
    EXPECT_EQ(textOf(rec.CurrencyID), "CNY");
    // The record keeps three characters of "0031" and four of "00012", so the fourth and the fifth
    // are dropped without an error and the transfer still goes through.
    EXPECT_EQ(textOf(rec.BankID), "003");
    EXPECT_EQ(textOf(rec.BankBranchID), "0001");
    EXPECT_EQ(textOf(rec.Password), "fundpw");
    EXPECT_EQ(textOf(rec.BankPassWord), "bankpw");
    EXPECT_EQ(textOf(rec.UserID), "u1");
    EXPECT_EQ(textOf(rec.AccountID), "u1");
    // The id travels inside the record as well as beside it. The transfer returns carry no
    // separate request id argument, so the record's own RequestID is what an answer can be matched
    // by.
    EXPECT_EQ(rec.RequestID, sent[0].requestId);
    EXPECT_EQ(rec.VerifyCertNoFlag, '1');
    EXPECT_EQ(rec.IdCardType, '1');
    EXPECT_EQ(rec.CustType, '0');
    EXPECT_EQ(money().deposit, 1000.5);

    // Two more time-outs pass before the calls are counted, so a second callback, or a time-out
    // reported for a request already answered, would show up here.
    std::this_thread::sleep_for(kTimeout * 2);
    auto seen = calls.calls();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].hasRecord);
    EXPECT_FALSE(seen[0].timedOut);
    EXPECT_EQ(seen[0].errorId, 0);
    EXPECT_EQ(seen[0].rec.TradeAmount, 1000.5);
    EXPECT_EQ(seen[0].rec.ErrorID, 0);
}

// The opposite direction differs from the one above in its trade code, 202002 against 202001, and
// in the security flag.
TEST_F(ServiceFixture, FuturesToBankTransferLeavesTheSecurityFlagEmpty) {
    ASSERT_TRUE(loginAndWait());
    ResultCalls<CThostFtdcRspTransferField> calls;
    ASSERT_TRUE(account->addRequest<ReqFromFutureToBankByFutureRequest>(1000.5, "6222000000000001", "fundpw",
                                                                        "bankpw", "003", "0001",
                                                                        calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    auto rec = receivedOf("ReqFromFutureToBankByFuture").at(0).as<CThostFtdcReqTransferField>();
    EXPECT_EQ(textOf(rec.TradeCode), "202002");
    // This is the zero byte, not the character '0'; the transfer from bank to futures sends '1' in
    // the same field.
    EXPECT_EQ(rec.SecuPwdFlag, 0);
    EXPECT_EQ(money().withdraw, 1000.5);
}

// The broker's refusal arrives as the request's own answer echoing the request:
// the caller still gets a result record, and the error.
TEST_F(ServiceFixture, RefusedTransferReachesTheCallerWithTheError) {
    ASSERT_TRUE(loginAndWait());
    ResultCalls<CThostFtdcRspTransferField> calls;
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(1e9, "6222000000000001", "", "", "003",
                                                                        "0001", calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    auto seen = calls.calls().at(0);
    EXPECT_EQ(seen.errorId, simctp::SimBroker::kBankShort);
    // A refusal fills both halves of the callback: the error says why, and the echoed record tells
    // the caller which transfer it was.
    EXPECT_TRUE(seen.hasRecord);
    EXPECT_EQ(seen.rec.TradeAmount, 1e9);
    EXPECT_EQ(money().deposit, 0);
}

// The control's "bank" command reads back what transfers moved: each bank
// line's balance, the account's deposits, withdrawals and available funds; a
// refused transfer moves nothing.
TEST_F(ServiceFixture, BankCommandReportsWhatTheTransfersMoved) {
    ASSERT_TRUE(loginAndWait());
    // The control works directly on the fixture's front, so its commands read the same broker
    // state that the account's transfers change.
    simctp::SimControl control(front);
    const std::string before = control.execute("bank 9999 u1");
    EXPECT_EQ(before,
              "003 6222000000000001 50000.00\n004 6222000000000002 100.00\n005 6222000000000003 0.00\n"
              "ok 0.00 0.00 1000000.00");
    // One collector takes the callbacks of all three transfers, so the waits count up from 1 to 3
    // and each transfer has ended before the next is added.
    ResultCalls<CThostFtdcRspTransferField> calls;
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(1000.5, "6222000000000001", "", "", "003",
                                                                        "0001", calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    ASSERT_TRUE(account->addRequest<ReqFromFutureToBankByFutureRequest>(200, "6222000000000002", "", "", "004",
                                                                        "0002", calls.callback()));
    ASSERT_TRUE(calls.waitFor(2));
    // More than the bank holds: refused, nothing moves.
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(301, "6222000000000002", "", "", "004",
                                                                        "0002", calls.callback()));
    ASSERT_TRUE(calls.waitFor(3));
    EXPECT_EQ(calls.calls().at(2).errorId, simctp::SimBroker::kBankShort);
    EXPECT_EQ(control.execute("bank 9999 u1"),
              "003 6222000000000001 48999.50\n004 6222000000000002 300.00\n005 6222000000000003 0.00\n"
              "ok 1000.50 200.00 1000800.50");
}

TEST_F(ServiceFixture, BankBalanceQueryAnswersTheBanksMoney) {
    ASSERT_TRUE(loginAndWait());
    ResultCalls<CTP_677::CThostFtdcNotifyQueryAccountField> calls;
    ASSERT_TRUE(account->addRequest<ReqQueryBankAccountMoneyByFutureRequest>("6222000000000002", "fundpw",
                                                                             "bankpw", "004", "0002",
                                                                             calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.calls()[0].rec.BankUseAmount, 100);
    auto rec = receivedOf("ReqQueryBankAccountMoneyByFuture").at(0).as<CTP_677::CThostFtdcReqQueryAccountField>();
    EXPECT_EQ(textOf(rec.BankID), "004");
    // Unlike the two transfers, the balance query goes out without a trade code.
    EXPECT_EQ(textOf(rec.TradeCode), "");
    EXPECT_EQ(textOf(rec.CurrencyID), "CNY");
    EXPECT_EQ(rec.RequestID, receivedOf("ReqQueryBankAccountMoneyByFuture")[0].requestId);
}

// Follows a password change to each place that keeps the login password: the record sent, the
// broker's account and the service that stores it for the next login. A refused change must leave
// the stored one alone, or the next login would fail.
TEST_F(ServiceFixture, AcceptedLoginPasswordChangeIsKeptRefusedOneIsNot) {
    struct Case {
        const char* oldPassword;
        int errorId;
        const char* kept;
    };
    // The refused case has to come first: it leaves "secret" in force, which the second case then
    // gives as the correct old password. The other way round, the broker would already hold
    // "n3wpass".
    for (Case c : {Case{"wrong", simctp::SimBroker::kBadPassword, "secret"}, Case{"secret", 0, "n3wpass"}}) {
        SCOPED_TRACE(c.oldPassword);
        // The second pass uses the session of the first if it is still up and logs in only when it
        // is not.
        if (!account->isLogined()) ASSERT_TRUE(loginAndWait());
        ResultCalls<CTP_677::CThostFtdcUserPasswordUpdateField> calls;
        ASSERT_TRUE(account->addRequest<ReqUserPasswordUpdateRequest>(c.oldPassword, "n3wpass", calls.callback()));
        ASSERT_TRUE(calls.waitFor(1));
        EXPECT_EQ(calls.calls()[0].errorId, c.errorId);
        // The follow-up runs after the callback, once the lock is free.
        ASSERT_TRUE(eventually([&] { return !account->getCurrentRequest(0); }));
        // An empty request slot does not prove that the follow-up has finished, and in the refused
        // case there is no event to wait for. The pause gives a store, right or wrong, time to
        // happen.
        std::this_thread::sleep_for(ms(50));
        EXPECT_EQ(service->password(), c.kept);
        // The front keeps the records of both passes, so the last one is the one sent in this
        // pass.
        auto rec = receivedOf("ReqUserPasswordUpdate").back().as<CTP_677::CThostFtdcUserPasswordUpdateField>();
        EXPECT_EQ(textOf(rec.OldPassword), c.oldPassword);
        EXPECT_EQ(textOf(rec.NewPassword), "n3wpass");
        EXPECT_EQ(textOf(rec.UserID), "u1");
    }
    // Counted over both passes: the refused change must not have reached the service at all.
    EXPECT_EQ(service->passwordChanges, 1);
    EXPECT_EQ(front.broker().account("9999", "u1")->password, "n3wpass");
}

TEST_F(ServiceFixture, FundsPasswordChangeChangesNothingInTheBinding) {
    ASSERT_TRUE(loginAndWait());
    ResultCalls<CTP_677::CThostFtdcTradingAccountPasswordUpdateField> calls;
    ASSERT_TRUE(account->addRequest<ReqTradingAccountPasswordUpdateRequest>("", "fund2", calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.calls()[0].errorId, 0);
    auto rec = receivedOf("ReqTradingAccountPasswordUpdate").at(0)
                   .as<CTP_677::CThostFtdcTradingAccountPasswordUpdateField>();
    EXPECT_EQ(textOf(rec.AccountID), "u1");
    EXPECT_EQ(textOf(rec.CurrencyID), "CNY");
    // The broker holds the funds password apart from the login password. Only the login password
    // is bound to the stored account, so the service must see neither a new value nor a change.
    EXPECT_EQ(front.broker().account("9999", "u1")->fundPassword, "fund2");
    EXPECT_EQ(service->password(), "secret");
    EXPECT_EQ(service->passwordChanges, 0);
}

TEST_F(ServiceFixture, ContractBankQueryCallsBackOnceWithTheThreeInOrder) {
    ASSERT_TRUE(loginAndWait());
    ListCalls<CTP_677::CThostFtdcContractBankField> calls;
    ASSERT_TRUE(account->addRequest<ReqQryContractBankRequest>(calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    // The three banks are gathered into one callback. The wait would expose a callback for each
    // record, or a time-out after the last one.
    std::this_thread::sleep_for(kTimeout * 2);
    auto seen = calls.calls();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].records.size(), 3u);
    EXPECT_EQ(textOf(seen[0].records[0].BankID), "003");
    EXPECT_EQ(textOf(seen[0].records[1].BankID), "004");
    EXPECT_EQ(textOf(seen[0].records[2].BankID), "005");
    EXPECT_FALSE(seen[0].timedOut);
    auto rec = receivedOf("ReqQryContractBank").at(0).as<CTP_677::CThostFtdcQryContractBankField>();
    EXPECT_EQ(textOf(rec.BrokerID), "9999");
    EXPECT_EQ(textOf(rec.BankID), "");
}

TEST_F(ServiceFixture, TransferSerialQueryNamesNoBank) {
    ASSERT_TRUE(loginAndWait());
    ListCalls<CTP_677::CThostFtdcTransferSerialField> calls;
    ASSERT_TRUE(account->addRequest<ReqQryTransferSerialRequest>("003", calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    auto rec = receivedOf("ReqQryTransferSerial").at(0).as<CTP_677::CThostFtdcQryTransferSerialField>();
    // The caller names "003", but the record leaves the bank id empty and names only the account.
    EXPECT_EQ(textOf(rec.BankID), "");
    EXPECT_EQ(textOf(rec.AccountID), "u1");
}

TEST_F(ServiceFixture, TokenReturnWithoutRequestIdReachesTheTokenRequestAndIsKept) {
    front.broker().setToken("TOKEN-42");
    ASSERT_TRUE(loginAndWait());
    // The callback may run on a thread other than the test's, so the list is touched only under
    // this lock.
    std::mutex lock;
    std::vector<std::pair<std::string, bool>> seen;
    ASSERT_TRUE(account->addRequest<ReqQueryCFMMCTradingAccountTokenRequest>(
        [&](CTP_677::CThostFtdcCFMMCTradingAccountTokenField* t, bool timedOut) {
            std::lock_guard g(lock);
            // The text is copied inside the callback, so the test does not rely on the record
            // outliving the call. A missing record becomes "(null)" and fails the comparison below
            // instead of crashing.
            seen.emplace_back(t ? textOf(t->Token) : "(null)", timedOut);
        }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard g(lock);
        return !seen.empty();
    }));
    std::lock_guard g(lock);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"TOKEN-42", false}}));
    // Besides handing the token to the caller, the account keeps it, so it can be read again
    // without another request.
    EXPECT_EQ(textOf(account->getToken().Token), "TOKEN-42");
    EXPECT_EQ(textOf(account->getToken().AccountID), "u1");
}

// Transfers and password changes: a time-out does not say whether the broker
// acted, so they are reported once and never sent again.
TEST_F(ServiceFixture, SilentBrokerTimesATransferOrPasswordChangeOutOnce) {
    ASSERT_TRUE(loginAndWait());
    RecordCapture records;
    // The front still records a request that it ignores, which is why the counts below can prove
    // that no second copy arrived.
    front.ignore("ReqFromBankToFutureByFuture", -1);
    front.ignore("ReqUserPasswordUpdate", -1);
    ResultCalls<CThostFtdcRspTransferField> transfer;
    ResultCalls<CTP_677::CThostFtdcUserPasswordUpdateField> password;
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(10, "6222000000000001", "", "", "003",
                                                                        "0001", transfer.callback()));
    ASSERT_TRUE(account->addRequest<ReqUserPasswordUpdateRequest>("secret", "other", password.callback()));
    ASSERT_TRUE(transfer.waitFor(1) && password.waitFor(1));
    // A re-send would follow the time-out, so three further time-outs pass before the requests and
    // callbacks are counted.
    std::this_thread::sleep_for(kTimeout * 3);
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 1u);
    EXPECT_EQ(countOf("ReqUserPasswordUpdate"), 1u);
    // The size check protects the index and also fails the test when a second callback came in.
    for (bool timedOut : {transfer.calls().size() == 1 && transfer.calls()[0].timedOut,
                          password.calls().size() == 1 && password.calls()[0].timedOut})
        EXPECT_TRUE(timedOut);
    // 204 is the kind of the transfer and 202 that of the password change; each may log its
    // time-out just once.
    EXPECT_EQ(records.count("[CTP Trade] req timeout 204"), 1);
    EXPECT_EQ(records.count("[CTP Trade] req timeout 202"), 1);
    // Without an answer the change counts as not made, so the stored password stays as it was.
    EXPECT_EQ(service->password(), "secret");
}

// The broker's result after the time-out finds the request closed: the caller
// heard the time-out and hears nothing more.
TEST_F(ServiceFixture, TransferResultAfterTheTimeoutIsDropped) {
    ASSERT_TRUE(loginAndWait());
    // The answer is held back for three time-outs, so the request is sure to be closed when it
    // arrives.
    front.delay("ReqFromBankToFutureByFuture", static_cast<int>(kTimeout.count() * 3));
    ResultCalls<CThostFtdcRspTransferField> calls;
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(10, "6222000000000001", "", "", "003",
                                                                        "0001", calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    // The callback waited for above is the time-out. The deposit then proves that the broker did
    // carry out the transfer, so a caller must not read a time-out as a refusal.
    ASSERT_TRUE(eventually([&] { return money().deposit == 10; }));
    // Four time-outs outlast the delay of three, so the late result has come in even if the money
    // was booked before the delay began.
    std::this_thread::sleep_for(kTimeout * 4);
    auto seen = calls.calls();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].timedOut);
}

TEST_F(ServiceFixture, TransferReturnWithAnotherRequestsIdIsIgnored) {
    ASSERT_TRUE(loginAndWait());
    front.ignore("ReqFromBankToFutureByFuture", -1);
    ResultCalls<CThostFtdcRspTransferField> calls;
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(10, "6222000000000001", "", "", "003",
                                                                        "0001", calls.callback()));
    // The stray id is derived from the real one, which the test can read only once the front has
    // the request.
    ASSERT_TRUE(eventually([&] { return countOf("ReqFromBankToFutureByFuture") == 1; }));
    CThostFtdcRspTransferField stray{};
    stray.RequestID = receivedOf("ReqFromBankToFutureByFuture")[0].requestId + 1;
    // Both returns are called straight on the account, in the way the library would deliver them,
    // and both directions are tried against the one open transfer.
    account->OnRtnFromBankToFutureByFuture(&stray);
    account->OnRtnFromFutureToBankByFuture(&stray);
    ASSERT_TRUE(calls.waitFor(1));
    // The request ended by its own time-out, so neither stray return was taken for its answer.
    EXPECT_TRUE(calls.calls()[0].timedOut);
}

// A return without a record cannot be matched or shown: one assertion each,
// nothing handed on.
TEST_F(ServiceFixture, ReturnsWithoutARecordAreAssertedAndDropped) {
    ASSERT_TRUE(loginAndWait());
    RecordCapture records;
    account->OnRtnOrder(nullptr);
    account->OnRtnTrade(nullptr);
    account->OnRtnFromBankToFutureByFuture(nullptr);
    account->OnRtnFromFutureToBankByFuture(nullptr);
    account->OnRtnQueryBankBalanceByFuture(nullptr);
    account->OnRtnCFMMCTradingAccountToken(nullptr);
    account->OnRtnTradingNotice(nullptr);
    // Seven returns were called with null, so exactly seven assertions are expected: a return that
    // stays silent fails here just as one that asserts twice.
    EXPECT_EQ(records.count("warning assert"), 7);
    EXPECT_TRUE(service->tradeReturns.empty());
    EXPECT_TRUE(service->noticesSeen().empty());
    EXPECT_EQ(account->orderLog().pendingBytes(), "");
}

TEST_F(ServiceFixture, TokenWithoutATokenRequestIsKeptAndMatchesNothing) {
    ASSERT_TRUE(loginAndWait());
    CTP_677::CThostFtdcCFMMCTradingAccountTokenField token{};
    put(token.Token, "LATE");
    // The account keeps the token whether or not a request is waiting for one.
    account->OnRtnCFMMCTradingAccountToken(&token);
    EXPECT_EQ(textOf(account->getToken().Token), "LATE");
    EXPECT_FALSE(account->getCurrentRequest(0));
}

// A query sent again after its time-out keeps its id; the second copy's late
// "not ready" arrives while the transfer queued behind it is in flight. It
// names the query, so the transfer is not sent again and the money moves once.
TEST_F(ServiceFixture, StrayNotReadyOfAResentQueryLeavesTheTransferAlone) {
    // The transfer's answer must come well within its time-out.
    const ms timeout(600);
    // With 600 ms, the first copy's answer is due after 1200 ms, while the second copy goes out at
    // about 600 ms. The longer time-out is set before the login, so it is in force for all
    // requests of this test.
    TimingProfile::getInstance().tradeRequestTimeout = timeout;
    ASSERT_TRUE(loginAndWait());
    // The first copy is answered after the time-out sent the second; the
    // second is answered "not ready"; the transfer's answer takes a few
    // re-send pauses, long enough for a wrong re-send to go out.
    front.delay("ReqQryTradingAccount", static_cast<int>(timeout.count() * 2));
    front.failWith("ReqQryTradingAccount", 90, "CTP:查询未就绪，请稍后重试");
    // The transfer has to be still in flight when the stray "not ready" arrives; an answer sent at
    // once would close it first and the test would prove nothing.
    front.delay("ReqFromBankToFutureByFuture", static_cast<int>(kResend.count() * 4));
    // The test keeps its own reference so that it can compare the query's id with the ids the
    // front received.
    auto query = std::make_shared<trade_requests::QryTradingAccount>();
    {
        // addRequestUnsafe leaves the locking to its caller, so the api lock is held around it.
        std::lock_guard lock(account->apiLock());
        account->addRequestUnsafe(query);
    }
    // The transfer may be added only after the query is on its way; otherwise it might not queue
    // behind it.
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryTradingAccount") == 1; }));
    ResultCalls<CThostFtdcRspTransferField> calls;
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(1000.5, "6222000000000001", "fundpw",
                                                                        "bankpw", "003", "0001", calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    // The query went twice under one id; the 90 came back for it.
    auto queries = receivedOf("ReqQryTradingAccount");
    ASSERT_GE(queries.size(), 2u);
    EXPECT_EQ(queries[1].requestId, query->requestId());
    ASSERT_TRUE(eventually([&] { return !account->getCurrentRequest(0); }));
    // A wrong re-send would go out after the re-send pause, so four pauses pass before the
    // transfers are counted.
    std::this_thread::sleep_for(kResend * 4);
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 1u);
    EXPECT_EQ(money().deposit, 1000.5);
    auto seen = calls.calls();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].errorId, 0);
    EXPECT_FALSE(seen[0].timedOut);
}

// Five wait per kind: the two oldest of seven transfers queued behind a slow
// query give way, and their callers hear that they were not sent.
TEST_F(ServiceFixture, SevenTransfersBehindASlowQueryEachHearAnAnswerOrAFailure) {
    ASSERT_TRUE(loginAndWait());
    // Left without an answer, the query occupies the account, and the transfers added below pile
    // up instead of going out.
    front.ignore("ReqQryInvestor");
    auto slow = std::make_shared<trade_requests::QryInvestor>();
    {
        std::lock_guard lock(account->apiLock());
        account->addRequestUnsafe(slow);
    }
    ASSERT_TRUE(eventually([&] { return countOf("ReqQryInvestor") == 1; }));
    std::vector<std::unique_ptr<ResultCalls<CThostFtdcRspTransferField>>> calls;
    // The amounts run from 10 to 16, one for each transfer, so an answer can be traced to its
    // request. The transfers of 10 and 11 are the oldest and give way.
    for (int i = 0; i < 7; ++i) {
        // Each collector is held by pointer, so a growing vector does not move one whose callback
        // is already registered.
        calls.push_back(std::make_unique<ResultCalls<CThostFtdcRspTransferField>>());
        // The result is true for all seven, also for the two that are dropped later: it says that
        // the request was accepted into the queue, not that it was sent.
        ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(
            10 + i, "6222000000000001", "", "", "003", "0001", calls.back()->callback()));
    }
    // The slow query's answer lets the five waiting go.
    account->OnRspQryInvestor(nullptr, nullptr, slow->requestId(), true);
    for (auto& c : calls) ASSERT_TRUE(c->waitFor(1));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        auto seen = calls[i]->calls();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].timedOut);
        // A dropped transfer hears error -1 with its own text and no time-out flag, so its caller
        // knows that no money moved and may safely ask again.
        if (i < 2) {
            EXPECT_EQ(seen[0].errorId, -1);
            EXPECT_EQ(seen[0].errorText, L"同类请求过多，未发送");
        } else {
            EXPECT_EQ(seen[0].errorId, 0);
            EXPECT_EQ(seen[0].rec.TradeAmount, 10 + i);
        }
    }
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 5u);
    // 12 + 13 + 14 + 15 + 16 = 70: exactly the five newest were booked.
    EXPECT_EQ(money().deposit, 12 + 13 + 14 + 15 + 16);
}

// The link drops between a transfer's send and its answer, whether or not the
// broker acted on it: its caller hears a failure, one queued behind it hears
// that it was not sent, and after the new login neither goes out again.
TEST_F(ServiceFixture, LinkDroppedUnderATransferEndsItWithAFailureAndNeverSendsItAgain) {
    struct Case {
        const char* what;
        bool brokerActs;
        double deposit;
    };
    for (Case c : {Case{"dropped on receipt", false, 0}, Case{"dropped after the broker acted", true, 1000.5}}) {
        SCOPED_TRACE(c.what);
        if (!account->isLogined()) ASSERT_TRUE(loginAndWait());
        // The login count, the sent requests and the deposit all run on through both cases, so
        // each pass notes its starting values and compares differences.
        const int logins = account->count("logined");
        const size_t sentBefore = countOf("ReqFromBankToFutureByFuture");
        const double depositBefore = money().deposit;
        // disconnectAfter lets the broker book the transfer before the link drops; disconnectOn
        // drops it on receipt, before anything is booked.
        if (c.brokerActs) front.disconnectAfter("ReqFromBankToFutureByFuture");
        else front.disconnectOn("ReqFromBankToFutureByFuture");
        ResultCalls<CThostFtdcRspTransferField> first, second;
        {
            // Queued together: the second waits behind the first.
            std::lock_guard lock(account->apiLock());
            // Without the lock around both calls, the drop could be handled between them, and the
            // second transfer would meet a broken link instead of waiting behind the first.
            ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(
                1000.5, "6222000000000001", "", "", "003", "0001", first.callback()));
            ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(
                7, "6222000000000001", "", "", "003", "0001", second.callback()));
        }
        ASSERT_TRUE(first.waitFor(1) && second.waitFor(1));
        EXPECT_EQ(first.calls()[0].errorId, -1);
        // The account cannot tell the two cases apart, so the text is the same in both: the result
        // is unknown. The second transfer never left, and its text says so.
        EXPECT_EQ(first.calls()[0].errorText, L"连接断开，结果未知");
        EXPECT_EQ(second.calls()[0].errorId, -1);
        EXPECT_EQ(second.calls()[0].errorText, L"连接断开，未发送");
        // The test does not call login here: the account comes back by itself, and only after that
        // could a transfer kept by mistake go out.
        ASSERT_TRUE(account->waitFor("logined", logins + 1));
        std::this_thread::sleep_for(kResend * 4);
        // The one request is the first transfer; the second must not reach the front before or
        // after the new login.
        EXPECT_EQ(countOf("ReqFromBankToFutureByFuture") - sentBefore, 1u);
        EXPECT_EQ(money().deposit - depositBefore, c.deposit);
        EXPECT_EQ(first.calls().size(), 1u);
        EXPECT_EQ(second.calls().size(), 1u);
    }
}

// A refusal by the library's own flow control never left the process: that
// transfer alone is sent again, and the money moves once.
TEST_F(ServiceFixture, TransferRefusedByTheLibraryBeforeSendingGoesOutOnce) {
    ASSERT_TRUE(loginAndWait());
    // The library's send call returns -3 for the first two attempts and lets the third through.
    ASSERT_TRUE(front.refuse("ReqFromBankToFutureByFuture", -3, 2));
    ResultCalls<CThostFtdcRspTransferField> calls;
    ASSERT_TRUE(account->addRequest<ReqFromBankToFutureByFutureRequest>(1000.5, "6222000000000001", "", "", "003",
                                                                        "0001", calls.callback()));
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.calls()[0].errorId, 0);
    // The account tried three times, but the front saw one request: refused calls do not get that
    // far.
    EXPECT_EQ(countOf("ReqFromBankToFutureByFuture"), 1u);
    EXPECT_EQ(money().deposit, 1000.5);
    auto sends = account->sends();
    // The account's list holds its sends of every kind, such as the login's own, so only the
    // transfers, kind 204, are kept.
    std::erase_if(sends, [](const TestAccount::Send& s) { return s.kind != 204; });
    ASSERT_EQ(sends.size(), 3u);
    // The first attempt is the original; the two that follow must be marked as re-sends of it.
    EXPECT_TRUE(sends[1].resend && sends[2].resend);
}
