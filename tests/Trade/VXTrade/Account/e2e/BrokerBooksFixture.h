#pragma once
// Accounts whose books are held against the simulated broker's own answers:
// yesterday's holdings put into the broker's investor records, and the
// comparisons of the account's positions, detail positions and money with
// what the broker answers to the same queries.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "Account/e2e/AccountSimFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "e2e/SimOrderSupport.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "VXQuotation/CodeInfos.h"

namespace vxtest {

using namespace CTP_677;

template <size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A combination of yesterday over two leg details.
inline void holdCombination(simctp::SimAccount& a, const Holding& leg0, const Holding& leg1, const char* combo) {
    int legId = 0;
    for (const Holding* h : {&leg0, &leg1}) {
        hold(a, *h);
        CThostFtdcInvestorPositionCombineDetailField c{};
        put(c.TradingDay, "20240612");
        put(c.OpenDate, "20240611");
        put(c.ExchangeID, h->exchange);
        put(c.BrokerID, "9999");
        put(c.InvestorID, a.investorId);
        put(c.ComTradeID, leg0.tradeId);
        put(c.TradeID, h->tradeId);
        put(c.InstrumentID, h->instrument);
        c.HedgeFlag = THOST_FTDC_HF_Speculation;
        c.Direction = h->direction;
        c.TotalAmt = h->volume;
        c.LegID = legId++;
        c.LegMultiple = 1;
        put(c.CombInstrumentID, combo);
        a.combineDetails.push_back(c);
    }
}

// The broker's answer to a query of the investor's own (broker and investor
// ids filled), asked outside any session of the account.
template <class Query>
std::optional<std::vector<simctp::Reply>> brokerAnswerOf(simctp::SimBroker& broker, const AccountBase& a,
                                                         const char* request) {
    simctp::SimSession s;
    s.loggedIn = true;
    s.brokerId = "9999";
    s.userId = a.getUserId();
    Query q{};
    put(q.BrokerID, "9999");
    put(q.InvestorID, a.getUserId());
    return broker.answer(s, request, 1, std::string(reinterpret_cast<const char*>(&q), sizeof q), false);
}

// The broker's positions of the investor, by key, as its answer gives them
// (a SHFE position's today and earlier records made one).
inline std::vector<std::shared_ptr<AccPosInfo>> brokerPositionsOf(simctp::SimBroker& broker, const AccountBase& a) {
    positions::PositionLists<AccPosInfo> lists;
    auto replies = brokerAnswerOf<CThostFtdcQryInvestorPositionField>(broker, a, "ReqQryInvestorPosition");
    EXPECT_TRUE(replies);
    for (const auto& r : replies ? *replies : std::vector<simctp::Reply>{}) {
        if (!r.hasRecord) continue;
        CThostFtdcInvestorPositionField rec;
        std::memcpy(&rec, r.record.data(), sizeof rec);
        AccPosInfo::addPosInfo(lists, a, rec);
    }
    return lists.listUnsafe(0);
}

class BrokerBooksSim : public AccountSimFixture {
protected:
    void TearDown() override {
        for (auto& a : accounts)
            if (a) a->stop();
        AccountSimFixture::TearDown();
    }

    std::shared_ptr<Account> logIn(uint32_t id, const char* user) {
        auto a = makeAccount(id, user);
        AccountMgr::getInstance().addAcc(a, nullptr);
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        return a;
    }
    size_t countEvent(const AccountBase& a, uint32_t id) {
        auto ids = accountEvents(a);
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }
    template <class Query>
    std::optional<std::vector<simctp::Reply>> brokerAnswer(const AccountBase& a, const char* request) {
        return brokerAnswerOf<Query>(front.broker(), a, request);
    }
    std::vector<std::shared_ptr<AccPosInfo>> brokerPositions(const AccountBase& a) {
        return brokerPositionsOf(front.broker(), a);
    }
    // Every broker position has a local one of equal volumes and freezes;
    // local positions the broker does not list are combinations only.
    // Volumes of every broker position equal the local ones (the last trade
    // may still be on its way into the positions).
    bool equalsBroker(AccountBase& a) {
        for (const auto& b : brokerPositions(a)) {
            LocalPosInfoPtr local = a.getPosInfo(*b);
            if (!local || local->getVolume() != b->getVolume() || local->getAvailable() != b->getAvailable())
                return false;
        }
        return true;
    }
    void expectEqualToBroker(AccountBase& a, const std::string& when) {
        eventually([&] { return equalsBroker(a); });
        const auto broker = brokerPositions(a);
        size_t matched = 0;
        for (const auto& b : broker) {
            LocalPosInfoPtr local = a.getPosInfo(*b);
            ASSERT_TRUE(local) << when << ": " << b->getTradeCode() << " " << char(b->direction);
            EXPECT_EQ(local->getVolume(), b->getVolume()) << when << ": " << b->getTradeCode();
            if (b->split) {
                EXPECT_EQ(local->tdVolume, b->tdVolume) << when << ": " << b->getTradeCode();
                EXPECT_EQ(local->ydVolume, b->ydVolume) << when << ": " << b->getTradeCode();
            }
            EXPECT_EQ(local->getAvailable(), b->getAvailable()) << when << ": " << b->getTradeCode();
            ++matched;
        }
        for (size_t i = 0; i < a.getPosInfoCount(0); ++i) {
            LocalPosInfoPtr local = a.getPosInfoByIndex(0, i);
            const bool listed = std::any_of(broker.begin(), broker.end(),
                                            [&](const auto& b) { return PosKey::compare(*b, *local) == 0; });
            if (!listed) EXPECT_NE(std::string(local->getTradeCode()).find('&'), std::string::npos) << when;
        }
        EXPECT_EQ(matched, broker.size()) << when;
        expectDetailsEqualToBroker(a, when);
    }
    // Every detail the broker still holds is a local detail of the same
    // volume, and the local details hold no more than the broker's.
    void expectDetailsEqualToBroker(AccountBase& a, const std::string& when) {
        auto replies = brokerAnswer<CThostFtdcQryInvestorPositionDetailField>(a, "ReqQryInvestorPositionDetail");
        ASSERT_TRUE(replies);
        uint64_t brokerVolume = 0;
        for (const auto& r : *replies) {
            if (!r.hasRecord) continue;
            CThostFtdcInvestorPositionDetailField rec;
            std::memcpy(&rec, r.record.data(), sizeof rec);
            if (rec.Volume == 0) continue;
            brokerVolume += rec.Volume;
            CodeKey code = CodeInfos::getInstance().getTradeCodeKey(std::string_view(textOf(rec.InstrumentID)));
            auto local = a.positionSuit().dposInfos().findExact(
                DPosKey(PosKey(code, static_cast<DirectionType>(rec.Direction), HedgeType::Speculation),
                        static_cast<uint32_t>(std::stoul(textOf(rec.OpenDate))), textOf(rec.TradeID).c_str()));
            ASSERT_TRUE(local) << when << ": detail " << textOf(rec.InstrumentID) << textOf(rec.TradeID);
            EXPECT_EQ(local->getVolume(), static_cast<uint32_t>(rec.Volume))
                << when << ": detail " << textOf(rec.InstrumentID) << textOf(rec.TradeID);
        }
        uint64_t localVolume = 0;
        for (const auto& d : a.positionSuit().dposInfos().getAll()) localVolume += d->getVolume();
        EXPECT_EQ(localVolume, brokerVolume) << when;
    }
    bool generated(const AccountBase& a) { return const_cast<AccountBase&>(a).positionSuit().isGenerated(); }

    // Sends an order through the account's own library instance.
    void send(AccountBase& a, const OrderSpec& o) {
        auto in = inputOrder(o);
        put(in.InvestorID, a.getUserId());
        put(in.UserID, a.getUserId());
        std::lock_guard lock(a.apiLock());
        ASSERT_TRUE(a.getApiUnsafe());
        ASSERT_EQ(a.getApiUnsafe()->ReqOrderInsert(&in, TradeRequestBase::nextRequestId()), 0);
    }
    // Waits until the account has booked as many trades as the broker made of it.
    bool tradesArrived(AccountBase& a) {
        return eventually([&] {
            size_t own = 0;
            for (const auto& t : front.broker().trades()) own += textOf(t.InvestorID) == a.getUserId();
            return a.positionSuit().trades().size() == own;
        });
    }
    // The account's record of the order reached the status and the broker's traded volume.
    bool ordersSettled(AccountBase& a, int32_t seq, OrderStatus status) {
        return eventually([&] {
            auto rec = a.positionSuit().orders().getOrderInfo(seq);
            auto all = front.broker().orders();
            auto it = std::find_if(all.begin(), all.end(), [&](const auto& o) { return o.BrokerOrderSeq == seq; });
            return rec && it != all.end() && rec->status == status && rec->tradedVolume == it->VolumeTraded;
        });
    }
    // One order of a scripted session: sent, settled in the expected state,
    // its fills booked, and then the books compared with the broker's.
    struct Step {
        const char* name;
        OrderSpec order;
        OrderStatus status;
    };
    template <size_t N>
    void play(AccountBase& a, const Step (&steps)[N]) {
        for (const Step& s : steps) {
            const size_t sent = front.broker().orders().size();
            send(a, s.order);
            ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == sent + 1; })) << s.name;
            ASSERT_TRUE(ordersSettled(a, lastSeq(), s.status)) << s.name;
            ASSERT_TRUE(tradesArrived(a)) << s.name;
            expectEqualToBroker(a, s.name);
        }
    }
    int32_t lastSeq() {
        auto all = front.broker().orders();
        return all.empty() ? 0 : all.back().BrokerOrderSeq;
    }
    // The broker's trading-account answer for the investor.
    CThostFtdcTradingAccountField brokerMoney(const AccountBase& a) {
        CThostFtdcTradingAccountField rec{};
        auto replies = brokerAnswer<CThostFtdcQryTradingAccountField>(a, "ReqQryTradingAccount");
        for (const auto& r : replies ? *replies : std::vector<simctp::Reply>{})
            if (r.hasRecord) std::memcpy(&rec, r.record.data(), sizeof rec);
        return rec;
    }
    // The broker's fields of the money block equal the broker's answer now.
    bool moneyEqualsBroker(const AccountBase& a) {
        const CThostFtdcTradingAccountField b = brokerMoney(a);
        const MoneyInfo& m = a.getMoneyInfo();
        const std::pair<MoneyInfo::Field, double> fields[] = {
            {MoneyInfo::kBalance, b.Balance},           {MoneyInfo::kAvailable, b.Available},
            {MoneyInfo::kCurrMargin, b.CurrMargin},     {MoneyInfo::kFrozenMargin, b.FrozenMargin},
            {MoneyInfo::kCommission, b.Commission},     {MoneyInfo::kFrozenCommission, b.FrozenCommission},
            {MoneyInfo::kCloseProfit, b.CloseProfit},   {MoneyInfo::kPreBalance, b.PreBalance},
        };
        return std::all_of(std::begin(fields), std::end(fields),
                           [&](const auto& f) { return std::abs(m.get(f.first) - f.second) < 1e-6; });
    }
    void expectMoneyEqualToBroker(const AccountBase& a, const std::string& when) {
        EXPECT_TRUE(eventually([&] { return moneyEqualsBroker(a); })) << when << ": balance "
                                                                        << a.getMoneyInfo().get(MoneyInfo::kBalance)
                                                                        << " broker " << brokerMoney(a).Balance;
    }
};

}  // namespace vxtest
