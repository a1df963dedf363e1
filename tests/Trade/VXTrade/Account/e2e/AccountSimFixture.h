#pragma once
// Real accounts against a simulated trade front with the timing profile
// shortened: two funded investors "u1" and "u2" at broker 9999, a trade server
// record naming the front, the UI message hub and the user log read back, and
// a recording application trade side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Halvane/AudioPlayer.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXTiming.h"
#include "e2e/SimSupport.h"
#include "e2e/TestAccount.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/TradeAppBase.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace vxtest {

// An order of investor `investor` at broker 9999 (on rb2410 unless told), as
// another terminal types it (front.insertForeignOrder).
inline CTP_677::CThostFtdcInputOrderField foreignOrder(const char* investor, char direction, double price, int volume,
                                                        int requestId = 0, const char* code = "rb2410",
                                                        char offset = '0') {
    CTP_677::CThostFtdcInputOrderField o{};
    std::strcpy(o.BrokerID, "9999");
    std::strcpy(o.InvestorID, investor);
    std::strcpy(o.InstrumentID, code);
    o.Direction = direction;
    o.CombOffsetFlag[0] = offset;
    o.CombHedgeFlag[0] = '1';
    o.OrderPriceType = '2';
    o.LimitPrice = price;
    o.VolumeTotalOriginal = volume;
    o.TimeCondition = '3';
    o.VolumeCondition = '1';
    o.RequestID = requestId;
    return o;
}

// The application's trade side: UI tasks run at once, settlement hand-overs kept.
class RecordingTradeApp : public TradeAppBase {
public:
    struct Settlement {
        std::string userId;
        bool automatically;
    };
    std::vector<Settlement> settlements() const {
        std::lock_guard g(m_lock);
        return m_settlements;
    }
    // (user id, notice) of the notices that reached the UI thread.
    std::vector<std::pair<std::string, std::wstring>> notices() const {
        std::lock_guard g(m_lock);
        return m_notices;
    }
    // The roots whose out-of-hours offer reached the UI thread.
    std::vector<std::shared_ptr<RootSmartOrderBase>> offers() const {
        std::lock_guard g(m_lock);
        return m_offers;
    }

protected:
    void queueUiTask(UiTask task) override { task(); }
    void addSettlementAccount(const std::shared_ptr<AccountBase>& account, bool automatically) override {
        std::lock_guard g(m_lock);
        m_settlements.push_back({account->getUserId(), automatically});
    }
    void confirmConvertToConditionRule(const std::shared_ptr<RootSmartOrderBase>& root) override {
        std::lock_guard g(m_lock);
        m_offers.push_back(root);
    }
    void addTradingNotice(const std::shared_ptr<AccountBase>& account,
                          const std::shared_ptr<const std::wstring>& notice) override {
        std::lock_guard g(m_lock);
        m_notices.emplace_back(account->getUserId(), *notice);
    }

private:
    mutable std::mutex m_lock;
    std::vector<Settlement> m_settlements;
    std::vector<std::shared_ptr<RootSmartOrderBase>> m_offers;
    std::vector<std::pair<std::string, std::wstring>> m_notices;
};

// The binding fixture's front, data folder and shortened timings; the request
// time-out is longer here, so that a delayed answer is not sent again.
class AccountSimFixture : public TradeBaseFixture {
protected:
    void SetUp() override {
        // Before any thread logs, and gone only after every account stopped:
        // the logger's sink list is not guarded against changes while in use.
        diag = std::make_unique<RecordCapture>();
        TradeBaseFixture::SetUp();
        TimingProfile::getInstance().tradeRequestTimeout = ms(3000);
        front.setTradingDay("20240612");
        for (const char* user : {"u1", "u2"}) addInvestor(user);
        // The base's trade server record on the front; its binding-only account is not used.
        TradeBaseFixture::makeAccount();
        account.reset();
        TradeCodesReceiver::getInstance().setDataFolder(codesFolder.str());
        TradeAppBase::set(&app);
        // The player never starts here: sounds an earlier test asked for
        // would still wait, and a repeated one joins them instead of queuing.
        AudioPlayer::getInstance().clearQueued();
    }

    void TearDown() override {
        // The holders of shared account references first.
        AccountMgr::getInstance().clear();
        TradeCodesReceiver::getInstance().clear();
        CTPTradeStatusesGlobal::getInstance().reset();
        for (auto& a : accounts) finish(a);
        accounts.clear();
        TradeAppBase::set(nullptr);
        TradeBaseFixture::TearDown();
        diag.reset();
    }

    // A funded investor of broker 9999 with the password "secret".
    void addInvestor(const char* user) {
        simctp::SimAccount a;
        a.brokerId = "9999";
        a.investorId = user;
        a.password = "secret";
        a.money.preBalance = 1000000;
        front.broker().addAccount(a);
    }

    std::shared_ptr<Account> makeAccount(uint32_t id, const char* user, const char* password = "secret") {
        auto a = std::make_shared<Account>(id, user, password, "", "模拟", false, 1.0, 1.0);
        accounts.push_back(a);
        return a;
    }
    // Stops the account and ends it on this thread: the releaser holds it until
    // its library instance is gone, and its end writes to the diagnostic log.
    template <class A>
    void finish(std::shared_ptr<A>& a) {
        if (!a) return;
        a->stop();
        // An answer still being delivered may make it the status table's source
        // again, or queue a hub event that holds it.
        EXPECT_TRUE(eventually([&] {
            CTPTradeStatusesGlobal::getInstance().reset();
            // The recent-order history holds the accounts its reports name.
            LastOrderInfos::getInstance().clear();
            deliveries();
            return a.use_count() == 1;
        })) << a->getAccountID() << " is still held " << a.use_count() - 1 << " times elsewhere";
        a.reset();
    }
    static bool waitLogined(const AccountBase& a) {
        return eventually([&] { return a.isLogined(); });
    }

    // Names of the requests one session sent, in order.
    std::vector<std::string> sessionRequests(int sessionId) const {
        std::vector<std::string> out;
        for (const auto& r : front.received())
            if (r.sessionId == sessionId) out.push_back(r.name);
        return out;
    }
    // Every delivery of the hub so far, in posting order.
    std::vector<MsgDelivery> deliveries() {
        std::lock_guard g(m_deliveriesLock);
        // Kept by key only: a delivery holds its account, which each test ends.
        for (auto& d : CompanyMsgCenter::getInstance().takePending()) {
            d.accRef.reset();
            m_deliveries.push_back(std::move(d));
        }
        return m_deliveries;
    }
    // Ids posted for one account, in order.
    std::vector<uint32_t> accountEvents(const AccountBase& a) {
        std::vector<uint32_t> ids;
        for (const auto& d : deliveries())
            if (d.acc.kind == a.getType() && d.acc.id == static_cast<int32_t>(a.getID())) ids.push_back(d.id);
        return ids;
    }
    bool waitEvent(const AccountBase& a, uint32_t id, size_t times = 1) {
        return eventually([&] {
            auto ids = accountEvents(a);
            return static_cast<size_t>(std::count(ids.begin(), ids.end(), id)) >= times;
        });
    }

    // The user log's records of one account in this test (oldest first).
    std::vector<Logs::LogMsgPtr> records(const AccountBase& a) const {
        std::vector<Logs::LogMsgPtr> out;
        const std::wstring source = a.getShowName();
        const std::vector<Logs::LogMsgPtr> added = m_log.get();
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            if ((*it)->source == source) out.push_back(*it);
        return out;
    }
    std::vector<Logs::LogMsgPtr> recordsOfType(const AccountBase& a, int32_t type) const {
        auto all = records(a);
        std::erase_if(all, [&](const Logs::LogMsgPtr& r) { return r->type != type; });
        return all;
    }

    TempDir codesFolder;
    RecordingTradeApp app;
    std::unique_ptr<RecordCapture> diag;  // the diagnostic log of the whole test
    std::vector<std::shared_ptr<Account>> accounts;

private:
    NewLogRecords m_log;
    std::mutex m_deliveriesLock;
    std::vector<MsgDelivery> m_deliveries;
};

}  // namespace vxtest
