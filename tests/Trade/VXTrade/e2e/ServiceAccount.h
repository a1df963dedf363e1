#pragma once
// An account whose trading notices, trade returns and password changes are
// recorded, with a fixture that logs it in against a funded simulated account
// with three contracted banks, and loads the trade front's instrument list when
// asked.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "e2e/CodesAccount.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "support/TestSupport.h"

namespace vxtest {

template <size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

class ServiceAccount : public CodesAccount {
public:
    using CodesAccount::CodesAccount;

    void onTradingNotice(std::shared_ptr<const std::wstring> text) override {
        std::lock_guard g(m_lock);
        notices.push_back(text ? *text : L"(null)");
    }
    // Whether the order log held the trade when the account was told of it.
    void onTradeReturn(CTP_677::CThostFtdcTradeField* trade) override {
        std::string id = textOf(trade->TradeID);
        bool logged = orderLog().pendingBytes().find(id) != std::string::npos;
        std::lock_guard g(m_lock);
        tradeReturns.push_back({id, logged});
    }
    void onPasswordChanged(const char* newPassword) override {
        {
            std::lock_guard g(m_lock);
            ++passwordChanges;
        }
        TradeBase::onPasswordChanged(newPassword);
    }
    std::string password() const {
        std::shared_lock lock(passwordLock());
        SecretChars<41>::Plain plain(passwordUnsafe());
        return plain.c_str();
    }
    std::vector<std::wstring> noticesSeen() const {
        std::lock_guard g(m_lock);
        return notices;
    }

    struct TradeReturn {
        std::string tradeId;
        bool loggedFirst;
    };
    mutable std::mutex m_lock;
    std::vector<std::wstring> notices;
    std::vector<TradeReturn> tradeReturns;
    int passwordChanges = 0;
};

class ServiceFixture : public TradeBaseFixture {
protected:
    void SetUp() override {
        TradeBaseFixture::SetUp();
        simctp::SimAccount a;
        a.brokerId = "9999";
        a.investorId = "u1";
        a.password = "secret";
        a.name = "张三";
        a.money.preBalance = 1000000;
        a.banks = {{"003", "0001", "6222000000000001", "建设银行", 50000},
                   {"004", "0002", "6222000000000002", "中国银行", 100},
                   {"005", "0003", "6222000000000003", "农业银行", 0}};
        front.broker().addAccount(a);
        TradeCodesReceiver::getInstance().setDataFolder(codesFolder.str());
        makeAccount();
        service = std::make_shared<ServiceAccount>("u1", "secret", "模拟");
        account = service;
    }
    void TearDown() override {
        TradeCodesReceiver::getInstance().clear();
        CTPTradeStatusesGlobal::getInstance().reset();
        service.reset();
        TradeBaseFixture::TearDown();
    }

    // Logs in and loads the trade front's instrument list into the catalogue.
    bool loginAndLoad() {
        if (!loginAndWait()) return false;
        CTPTradeStatusesGlobal::getInstance().onTradeAccLogined(service);
        return eventually([&] { return service->received >= 1; });
    }

    simctp::SimMoney money() { return front.broker().account("9999", "u1")->money; }

    TempDir codesFolder;
    std::shared_ptr<ServiceAccount> service;
};

// The calls of a callback, kept for the test thread. The callbacks handed out
// share the log's state: an account may still end a request after the test's
// log went out of scope (a release ends what is in flight), and that call must
// land in live memory.
template <class Call>
class CallLog {
public:
    std::vector<Call> calls() const {
        std::lock_guard g(m_state->lock);
        return m_state->calls;
    }
    bool waitFor(size_t n) const {
        return eventually([&] { return calls().size() >= n; });
    }

protected:
    struct State {
        void record(Call c) {
            std::lock_guard g(lock);
            calls.push_back(std::move(c));
        }
        std::mutex lock;
        std::vector<Call> calls;
    };
    std::shared_ptr<State> state() const { return m_state; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

template <class Rec>
struct ResultCall {
    bool hasRecord = false;
    Rec rec{};
    int errorId = 0;
    std::wstring errorText;
    bool timedOut = false;
};

// The calls of a request's callback, copied for the test thread: the records
// live only for the call.
template <class Rec>
class ResultCalls : public CallLog<ResultCall<Rec>> {
public:
    using Call = ResultCall<Rec>;
    trade_request::ResultCallback<Rec> callback() {
        return [state = this->state()](Rec* rec, CThostFtdcRspInfoField* info, bool timedOut) {
            Call c;
            c.hasRecord = rec != nullptr;
            if (rec) c.rec = *rec;
            c.errorId = info ? info->ErrorID : 0;
            if (info)
                c.errorText = from_gbk(std::string_view(info->ErrorMsg, strnlen(info->ErrorMsg, sizeof info->ErrorMsg)));
            c.timedOut = timedOut;
            state->record(std::move(c));
        };
    }
};

template <class Rec>
struct ListCall {
    std::vector<Rec> records;
    int errorId = 0;
    bool timedOut = false;
};

template <class Rec>
class ListCalls : public CallLog<ListCall<Rec>> {
public:
    using Call = ListCall<Rec>;
    trade_request::ListCallback<Rec> callback() {
        return [state = this->state()](const std::vector<std::shared_ptr<const Rec>>& list,
                                       CThostFtdcRspInfoField* info, bool timedOut) {
            Call c;
            for (const auto& r : list) c.records.push_back(*r);
            c.errorId = info ? info->ErrorID : 0;
            c.timedOut = timedOut;
            state->record(std::move(c));
        };
    }
};

}  // namespace vxtest
