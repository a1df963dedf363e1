#pragma once
// The month-roll panel against the simulated broker: u1 holds 10 lots of
// m2409, one m2409 call and 10 lots of rb2410 from yesterday; the broker
// lists rb2411, the next month, after rb2410; books on both months of both
// varieties. The panel's form keeps the roots it starts and what each roll
// was; the hub's deliveries are handed to the frame by the test.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Account/e2e/OrdersSimFixture.h"
#include "Account/e2e/PushedBook.h"
#include "Account/e2e/SimHoldings.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "TradeUI/DlgTrade/DlgTransMonth.h"
#include "VXQuotation/VXQuotation.h"
#include "tools/sim/ctp_trader/SimInstruments.h"
#include "tools/sim/ctp_trader/SimRecords.h"
#include "tests/TradeUI/DlgTrade/e2e/GateSimFixture.h"
#include "tests/TradeUI/DlgTrade/e2e/RelinkedRecord.h"

namespace vxtest {

// The panel's form that keeps the roots it starts, for the tear-down to
// release (a waiting spread roll is no plain order the account lets go of).
class KeepingForm : public DlgSubTradeTransMonth {
public:
    using DlgSubTradeTransMonth::DlgSubTradeTransMonth;
    std::vector<std::shared_ptr<AccSmartOrder>>* kept = nullptr;
    // Each roll the form started: its volume and the position it rolls.
    std::vector<std::pair<int32_t, CodeKey>> started;

protected:
    bool startOrder(InsertOrderInfoEx& order) override {
        const auto root = TradeOrders::startOrder(order, kLogUserTransMonth);
        if (root) started.emplace_back(order.volume, getSelPosCode());
        if (root && kept)
            kept->push_back(std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this()));
        return root != nullptr;
    }
};
using KeepingRollFrame = DlgTransMonthT<KeepingForm>;

class TransMonthSimFixture : public GateSimTest {
protected:
    void SetUp() override {
        GateSimTest::SetUp();
        front.broker().setBook("m2409", {{3000, 20}}, {{3010, 20}}, 3600, 2700);
        front.broker().setBook("m2501", {{2940, 20}}, {{2950, 20}}, 3600, 2700);
        // SHFE keeps yesterday's positions apart: its roll closes them as such.
        front.broker().setBook("rb2410", {{3498, 20}}, {{3500, 20}}, 3800, 3200);
        front.broker().setBook("rb2411", {{3440, 20}}, {{3450, 20}}, 3800, 3200);
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 10, 3100, "      12"});
        hold(u1, {"m2409-C-3000", "DCE", THOST_FTDC_D_Buy, 1, 50, "      13"});
        hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 10, 3400, "      14"});
        front.broker().addAccount(u1);
        TradeQuotes::setLookup([](const CodeKey& k) { return VXQuotation::getInstance().getQuoteData(k); });
    }
    void TearDown() override {
        if (frame && account) logOut(*frame, account);
        frame.reset();
        account.reset();
        TradeQuotes::setLookup(nullptr);
        // The books carry a trading day and a growing volume: left in the
        // service, they would make a later test's undated snapshot of the same
        // instruments look older and be dropped.
        VXQuotation::getInstance().clearSnapshots();
        GateSimTest::TearDown();
    }
    static void pushBook(const char* code, double bid, double ask) { pushQuoteBook(key(code), bid, ask); }
    // The front pushes a variety (m of DCE, rb of SHFE) into this status;
    // true once the program knows it.
    bool varietyStatus(const char* exchange, const char* product, char status) {
        front.pushInstrumentStatus(exchange, product, status);
        const CodeKey variety = key(product);
        return eventually([&] {
            auto known = CTPTradeStatusesGlobal::getInstance().getVarietyStatus(variety);
            return known && known->status == status;
        });
    }
    // u1 logged in with its positions, the books pushed, both varieties in
    // continuous trading, and the panel on u1 with both account combos
    // following the group.
    DlgSubTradeTransMonth& open() {
        account = readyWithPositions(2, "u1");
        pushBook("m2409", 3000, 3010);
        pushBook("m2501", 2940, 2950);
        pushBook("rb2410", 3498, 3500);
        pushBook("rb2411", 3440, 3450);
        EXPECT_TRUE(varietyStatus("DCE", "m", '2'));
        EXPECT_TRUE(varietyStatus("SHFE", "rb", '2'));
        frame = std::make_unique<KeepingRollFrame>();
        frame->subPanel().kept = &roots;
        frame->setRect({0, 0, 900, 380});
        frame->setGroupSelAccGroup(SelAccGroup(account));
        frame->onUserWndMsg(kMsgSelAccChanged, nullptr);
        return frame->subPanel();
    }
    // Chooses the position row of `code` as the user would.
    static bool choosePosition(DlgSubTradeTransMonth& sub, const char* code) {
        auto& list = sub.positionGroup().code.dropList();
        for (int32_t row = 0; row < list.getRowCount(); ++row)
            if (list.getRowText(row) == to_wideFromUtf8(code)) {
                sub.positionGroup().code.selectRow(row);
                return sub.getSelPosKey().code == key(code);
            }
        return false;
    }
    static std::wstring destText(DlgSubTradeTransMonth& sub) {
        auto& list = sub.destGroup().code.dropList();
        return list.getRowText(list.getCurRow());
    }
    // Position `code` chosen, the first destination row chosen.
    static void chooseRoll(DlgSubTradeTransMonth& sub, const char* code = "m2409") {
        ASSERT_TRUE(choosePosition(sub, code));
        ASSERT_GT(sub.destGroup().code.dropList().getRowCount(), 0);
        sub.destGroup().code.selectRow(0);
        ASSERT_TRUE(sub.getDestCode());
    }
    // The volumes of the orders on `code` that open (offset '0') or, with
    // any other offset, close.
    std::vector<int> sent(const char* code, char offset) {
        std::vector<int> v;
        for (const auto& o : front.broker().orders())
            if (std::string_view(o.InstrumentID) == code && (o.CombOffsetFlag[0] == '0') == (offset == '0'))
                v.push_back(o.VolumeTotalOriginal);
        return v;
    }
    // The simulator's reference instrument list without `gone`, merged as
    // the day's download merges it.
    static void listWithout(const char* gone) {
        auto codes = std::make_shared<TradeCodeInfos>();
        for (const simctp::SimExchange& e : simctp::simExchanges()) {
            CTP_677::CThostFtdcExchangeField rec{};
            simctp::setText(rec.ExchangeID, e.id);
            simctp::setText(rec.ExchangeName, to_gbk(to_wide(e.name)));
            codes->addExchange(rec);
        }
        codes->sortExchanges();
        const auto list = simctp::simInstruments(0);
        for (const auto& p : simctp::simProducts(list)) codes->varietys().addProduct(p);
        TradeCodeTemps temps;
        for (const auto& rec : list)
            if (simctp::textOf(rec.InstrumentID) != gone) codes->addInstrument(temps, rec);
        codes->onInstrumentFinished(temps);
        const std::vector<CodeInfoPtr> records = codes->records();
        CodeInfos& infos = CodeInfos::getInstance();
        infos.onCTPCodesUpdated(infos.getTradeCodesDay(), std::move(codes), records);
    }
    static int longOf(const AccountBase& a, const char* code) {
        const auto p = a.getPosInfo(PosKey(key(code), DirectionType::Buy, HedgeType::Speculation));
        return p ? p->getVolume() : 0;
    }

    std::shared_ptr<Account> account;
    std::unique_ptr<KeepingRollFrame> frame;
};

}  // namespace vxtest
