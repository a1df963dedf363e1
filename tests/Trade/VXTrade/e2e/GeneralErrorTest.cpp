// The library's general error callback, in the binding and in the account: an
// error reaches only the request whose id it names. "Not ready" (90) sends an
// in-flight query again once, never a transfer the broker has seen; an error
// naming no request, or one not in flight, ends and repeats nothing.

#include <gtest/gtest.h>

#include "Halvane/Logs/Logs.h"
#include "e2e/ServiceAccount.h"
#include "Trade/VXTrade/TradeAccountRequests.h"

using namespace vxtest;
using trade_requests::QryTradingAccount;

namespace {

enum class Target { Query, Transfer };
enum class IdOf { Current, None, NeverSent };
enum class Callback { Binding, Account };

struct Case {
    const char* what;
    Target target;
    bool hasInfo;
    int errorId;
    IdOf id;
    bool isLast;
    int times;
    // The same for both callbacks.
    int resends;
    bool closed;
    // Per callback: assertion records, and the account's broker-error records (200).
    uint64_t bindingAsserts;
    uint64_t accountAsserts;
    size_t accountRecords;
};

// clang-format off
const Case kCases[] = {
    // what                           target            info  id    which             last   n  re closed  asserts b/a  records
    {"not last",                      Target::Query,    true, 90,   IdOf::Current,    false, 1, 0, false,  0, 0,        0},
    {"no error record",               Target::Query,    false, 0,   IdOf::Current,    true,  1, 0, false,  1, 1,        0},
    {"90 for the query in flight",    Target::Query,    true, 90,   IdOf::Current,    true,  1, 1, false,  0, 0,        0},
    {"90 twice for one id",           Target::Query,    true, 90,   IdOf::Current,    true,  2, 1, false,  0, 0,        0},
    {"90 without a request id",       Target::Query,    true, 90,   IdOf::None,       true,  1, 0, false,  0, 0,        0},
    {"90 for an id never sent",       Target::Query,    true, 90,   IdOf::NeverSent,  true,  1, 0, false,  0, 0,        0},
    {"90 for the transfer in flight", Target::Transfer, true, 90,   IdOf::Current,    true,  1, 0, true,   0, 0,        0},
    {"90 without id under a transfer",Target::Transfer, true, 90,   IdOf::None,       true,  1, 0, false,  0, 0,        0},
    // The queue's follow-up asserts on the kind 0 of a general error it closes.
    {"login error for the query",     Target::Query,    true, 4101, IdOf::Current,    true,  1, 0, true,   1, 1,        1},
    {"other error for the query",     Target::Query,    true, 31,   IdOf::Current,    true,  1, 0, true,   2, 2,        1},
    {"other error without an id",     Target::Query,    true, 31,   IdOf::None,       true,  1, 0, false,  1, 1,        1},
    {"other error not last",          Target::Query,    true, 31,   IdOf::Current,    false, 1, 0, false,  0, 0,        1},
    {"other error for a transfer",    Target::Transfer, true, 31,   IdOf::Current,    true,  1, 0, true,   2, 2,        1},
};
// clang-format on

class GeneralErrorTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // No time-out gets in the way of counting the sends.
        TimingProfile::getInstance().tradeRequestTimeout = ms(60000);
        front.ignore("ReqQryTradingAccount", -1);
        front.ignore("ReqFromBankToFutureByFuture", -1);
    }

    // A new account, logged in, with nothing queued.
    void freshLogin() {
        if (service) service->stop();
        service = std::make_shared<ServiceAccount>("u1", "secret", "模拟");
        account = service;
        ASSERT_TRUE(loginAndWait());
    }

    size_t sentWithId(const std::string& name, int requestId) const {
        size_t n = 0;
        for (const auto& r : receivedOf(name)) n += r.requestId == requestId ? 1 : 0;
        return n;
    }

    // The account's records of one type written since the list held `mark` records.
    size_t recordsSince(size_t mark, int32_t type) const {
        auto& list = Logs::getInstance().ordinary();
        size_t n = 0;
        for (size_t i = 0; i + mark < list.size(); ++i)
            if (auto r = list.at(i); r && r->type == type && r->source == service->getShowName()) ++n;
        return n;
    }
};

TEST_F(GeneralErrorTest, EachPathOfBothCallbacksReachesOnlyTheRequestItNames) {
    for (Callback callback : {Callback::Binding, Callback::Account}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(callback == Callback::Binding ? "binding: " : "account: ") + c.what);
            freshLogin();
            ResultCalls<CTP_677::CThostFtdcRspTransferField> heard;
            TradeRequestPtr request;
            if (c.target == Target::Query)
                request = std::make_shared<QryTradingAccount>();
            else
                request = std::make_shared<ReqFromBankToFutureByFutureRequest>(10, "6222000000000001", "", "", "003",
                                                                               "0001", heard.callback());
            const std::string name = c.target == Target::Query ? "ReqQryTradingAccount" : "ReqFromBankToFutureByFuture";
            const size_t before = receivedOf(name).size();
            {
                std::lock_guard lock(service->apiLock());
                service->addRequestUnsafe(request);
            }
            const int id = request->requestId();
            ASSERT_TRUE(eventually([&] { return sentWithId(name, id) == 1; }));

            CThostFtdcRspInfoField info{};
            info.ErrorID = c.errorId;
            trade_request::copyText(info.ErrorMsg, to_gbk(L"查询未就绪，请稍后重试").c_str());
            const int named = c.id == IdOf::Current ? id : c.id == IdOf::None ? 0 : TradeRequestBase::nextRequestId();
            const size_t mark = Logs::getInstance().ordinary().size();
            AssertCounter asserts;
            for (int i = 0; i < c.times; ++i) {
                if (callback == Callback::Binding)
                    service->TradeBase::OnRspError(c.hasInfo ? &info : nullptr, named, c.isLast);
                else
                    service->OnRspError(c.hasInfo ? &info : nullptr, named, c.isLast);
            }
            EXPECT_EQ(asserts.delta(), callback == Callback::Binding ? c.bindingAsserts : c.accountAsserts);
            if (c.resends > 0) ASSERT_TRUE(eventually([&] { return sentWithId(name, id) == 1u + c.resends; }));
            // Room for a wrong re-send to go out: several re-send pauses.
            std::this_thread::sleep_for(kResend * 4);
            EXPECT_EQ(sentWithId(name, id), 1u + c.resends);
            EXPECT_EQ(receivedOf(name).size() - before, 1u + c.resends) << "nothing else was sent";
            EXPECT_EQ(service->getCurrentRequest(0) == nullptr, c.closed);
            auto calls = heard.calls();
            if (c.target == Target::Transfer && c.closed) {
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].errorId, c.errorId);
                EXPECT_FALSE(calls[0].timedOut);
            } else {
                EXPECT_TRUE(calls.empty());
            }
            EXPECT_EQ(recordsSince(mark, 200), callback == Callback::Account ? c.accountRecords : 0u);
            service->stop();
        }
    }
}

}  // namespace
