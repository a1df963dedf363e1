#pragma once
// The books' account with a store, a tradable instrument "rb2501" (tick 1,
// last 3500) and positions opened by fills, for the stop-profit/loss dialog
// and the start-up confirmation. Message boxes are answered from inside
// their loops by events posted before the call that opens them.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Account/TradableCodes.h"
#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/LogTypes.h"
#include "Include/VXFunctions.h"
#include "ReportGridFixture.h"
#include "Trade/VXTrade/Position/LocalDPosInfos.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace splfix {

// A line of a watcher: volume, stop-loss, take-profit.
struct Line {
    uint32_t volume;
    double loss = INVALID_VALUE;
    double profit = INVALID_VALUE;
};

class StopPLTest : public reportgrid::ReportGridTest {
protected:
    void SetUp() override {
        ReportGridTest::SetUp();
        suit().setGenerated(true);
        store = std::make_unique<LocalData>(to_wideFromUtf8(folder.str()));
        AccountMgr::getInstance().attachStore(store.get());
        tradable.setUpMarket();
        code = addInstrument("rb2501", "SHFE", 10, CT_FUTURE, 0, [](CodeInfo& info) {
            info.priceTick = 1;
            info.productKey = CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb"));
        });
        tradable.addQuoteSide(code);
        tradable.status("09:00:00");
        setQuote(code, 3500);
    }
    void TearDown() override {
        account->stopProfitLosses().clearAll(kLogUserStopProfitLoss);
        AccountMgr::getInstance().attachStore(nullptr);
        store.reset();
        tradable.tearDown();
        ReportGridTest::TearDown();
    }

    // A position of `volume` lots opened by one fill at 3500.
    LocalPosInfoPtr openPosition(char direction, int volume) {
        books::Trade t{.id = direction == '0' ? "11" : "12", .code = "rb2501", .direction = direction,
                       .volume = volume};
        auto trade = suit().trades().onTrade(books::tradeReport(t), nullptr);
        EXPECT_TRUE(trade);
        if (!trade) return nullptr;
        auto detail = suit().dposInfos().onOpenTraded(*trade);
        suit().positions().onOpenTraded(detail, static_cast<uint32_t>(volume));
        return account->getPosInfo(posKey(direction));
    }
    PosKey posKey(char direction) const {
        return PosKey(code, static_cast<DirectionType>(direction), HedgeType::Speculation);
    }
    // A watcher of the position with these lines, neither listed nor stored.
    StopProfitLossRef makeWatcher(char direction, const std::vector<Line>& lines) {
        auto spl = std::make_shared<StopProfitLoss>(AccKey(static_cast<int32_t>(account->getID())), posKey(direction));
        for (const Line& l : lines) {
            StopProfitLossInfoRef e = spl->addInfo(l.volume);
            std::unique_lock lock(spl->lock());
            e->loss.price = l.loss;
            e->profit.price = l.profit;
        }
        return spl;
    }
    // Listed unstarted and stored together, as the start-up loads them.
    void listWatchers(const std::vector<StopProfitLossRef>& spls) {
        account->stopProfitLosses().loadStored(spls);
        for (const StopProfitLossRef& spl : spls) saveSPLSoon(spl);
        store->saveAll();
    }
    StopProfitLossRef listWatcher(char direction, const std::vector<Line>& lines) {
        StopProfitLossRef spl = makeWatcher(direction, lines);
        listWatchers({spl});
        return spl;
    }
    static std::vector<Line> linesOf(const StopProfitLoss& spl) {
        std::vector<Line> out;
        const auto entries = spl.getEntries();
        std::shared_lock lock(spl.lock());
        for (const auto& e : entries) out.push_back({e->volume, e->loss.price, e->profit.price});
        return out;
    }
    // The watchers the store holds for the account after a flush.
    std::vector<StopProfitLossRef> stored() {
        store->saveAll();
        const AccKey acc(static_cast<int32_t>(account->getID()));
        return store->loadSPLs(acc.getAccountID(),
                               [&](const JDoc& doc) { return StopProfitLoss::fromStored(acc, doc.root()); });
    }

    static HeadlessPlatform& hp() { return static_cast<HeadlessPlatform&>(UIPlatform::get()); }
    // The next message box records its text and closes with `result`.
    void answerBox(int result) {
        app->uiThread().post([this, result] {
            VXWnd* top = vxtest::topWnd(hp());
            auto* box = top ? dynamic_cast<DlgConfirmBase*>(top->getRoot()) : nullptr;
            if (!box) {
                boxes.push_back("(no box)");
                return;
            }
            std::wstring text;
            if (auto* one = dynamic_cast<DlgConfirmSingleLineBase*>(box)) text = one->text() ? one->text() : L"";
            if (auto* many = dynamic_cast<DlgConfirmMultiLineBase*>(box))
                for (const auto& [p, n] : many->lines()) text.append(p, static_cast<size_t>(n));
            boxes.push_back(to_utf8String(text));
            top->closeWnd(result);
            top->destroyWnd();
        });
    }

    vxtest::TempDir folder;
    std::unique_ptr<LocalData> store;
    vxtest::TradableCodes tradable;
    CodeKey code;
    std::vector<std::string> boxes;
};

}  // namespace splfix
