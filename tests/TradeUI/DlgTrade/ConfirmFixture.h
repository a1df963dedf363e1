#pragma once
// One account's books (the position and order tests' set-up) under the headless
// toolkit, for the order gate and its risk checks: an instrument with tick 1 and
// exchange maxima 500 limit / 100 market, one with tick 0.1, settings loaded from a
// "Trade" object, money and margin set by hand, and boxes answered and recorded.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "tests/Trade/VXTrade/Position/BooksFixture.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace confirmtest {

using namespace books;
using vxtest::BoxRecorder;
using vxtest::SeenBox;

// A float of margin per order whatever its price: the margin check's arithmetic
// without the broker's rate formula.
class FixedMargin : public MarginRateInfo {
public:
    FixedMargin(CodeKey key, double margin) : MarginRateInfo(std::move(key), '1'), m_margin(margin) {}
    std::optional<double> getMargin(double, uint32_t, char) const override { return m_margin; }

private:
    double m_margin;
};

// Members are public: the case tables' lambdas reach them through the fixture.
class ConfirmFixture : public vxtest::BoxFixture, public BooksEnv {
public:
    void SetUp() override { setUpAll(); }
    void TearDown() override {
        tearDownHub();
        vxtest::BoxFixture::TearDown();
    }

    // Fresh books and settings for the next case of a table.
    void fresh() {
        tearDownHub();
        quotes.clear();
        seen.clear();
        setUpAll();
    }

    // The books, then the hub's window groups and held tasks: a group keeps
    // the account selection it was made with and a held task names this
    // case's account, so a panel of the next case would show this account.
    void tearDownHub() {
        tearDownBooks();
        CompanyMsgCenter::getInstance().stop();
        CompanyMsgCenter::getInstance().takePending();
    }

    void setUpAll() {
        setUpBooks();
        ag = addInstrument("ag2512", "SHFE", 15, CT_FUTURE, 0, [](CodeInfo& i) {
            i.priceTick = 1;
            i.maxLimitOrderVolume = 500;
            i.maxMarketOrderVolume = 100;
            i.productKey = infos().getTradeCodeKey(std::string_view("ag"));
        });
        sc = addInstrument("sc2512", "INE", 1000, CT_FUTURE, 1, [](CodeInfo& i) {
            i.priceTick = 0.1;
            i.productKey = infos().getTradeCodeKey(std::string_view("sc"));
        });
        settings("{}");
    }

    // The user's "Trade" settings, read the way the program reads them.
    void settings(const std::string& trade) {
        const std::string path = (dir.path() / "Global.json").string();
        std::ofstream(path) << R"({"Trade":)" << trade << "}";
        ASSERT_TRUE(Configs::getInstance().loadGlobal(path.c_str()));
    }

    // Pre-balance, position profit, current and frozen margin.
    void money(double preBalance, double positionProfit, double currMargin = 0, double frozenMargin = 0) {
        CThostFtdcTradingAccountField r{};
        r.PreBalance = preBalance;
        r.PositionProfit = positionProfit;
        r.CurrMargin = currMargin;
        r.FrozenMargin = frozenMargin;
        account->moneyInfo().update(r, MoneyInfo::Sums{});
    }

    // A book of one level, the last price and the day's volume.
    void book(const CodeKey& key, double bid, double ask, int bidVolume = 10, int askVolume = 10,
              double last = 3600, double dayVolume = 50000) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key;
        q->lastPrice = last;
        q->preSettlementPrice = last;
        q->volume = dayVolume;
        q->askBid[0] = {bidVolume, askVolume, bid, ask};
        quotes[key] = q;
    }

    // Yesterday's position of ag2512, generated as at login.
    void position(char direction, int volume) {
        const auto r = detailReport({.code = "ag2512", .direction = direction, .volume = volume, .exchange = "SHFE"});
        suit().onRspQryDetailPosition(&r, false);
        suit().onRspQryDetailPosition(nullptr, true);
        infos().onCTPCodesUpdated(kDay, std::make_shared<TradeCodeInfos>(), {});
        std::lock_guard lock(suit().mutex());
        suit().setQueriesDoneUnsafe(true);
        suit().doGenerateUnsafe();
    }

    // A live order of ag2512 in the book, numbered `seq`.
    void resting(int seq, char direction, char offset, int volume, double price, char priceType = '2',
                 char status = '3') {
        const std::string& sysId = m_sysIds.emplace_back(std::to_string(5000 + seq));
        suit().onRtnOrder(orderReport({.seq = seq, .code = "ag2512", .direction = direction, .offset = offset,
                                       .status = status, .volume = volume, .price = price, .exchange = "SHFE",
                                       .sysId = sysId.c_str(), .priceType = priceType}));
    }

    InsertOrderInfoEx order(char direction, char offset, int volume, double price,
                            PriceType priceType = PriceType::Limit) {
        InsertOrderInfoEx o(ag, SelAccGroup(account));
        o.direction = direction;
        o.offsetFlag = offset;
        o.volume = volume;
        o.price = price;
        o.priceType = priceType;
        return o;
    }

    void answerBoxes(std::vector<std::wstring> captions) { m_boxes.answer(std::move(captions)); }
    size_t boxesLeft() const { return m_boxes.left(); }

    BoxRecorder m_boxes{*hp};
    std::deque<std::string> m_sysIds;  // the reports' exchange ids, alive while they are read
    std::vector<SeenBox>& seen = m_boxes.seen;
    CodeKey ag, sc;
};

}  // namespace confirmtest
