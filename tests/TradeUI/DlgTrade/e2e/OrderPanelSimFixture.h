#pragma once
// An order panel of the futures family against the simulated broker: one
// account logged in at the simulated front, the headless toolkit, the built-in
// theme, a book on rb2410 the form prices from and the broker matches
// against, and boxes answered and recorded.

#include <memory>

#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "tests/TradeUI/DlgTrade/e2e/GateSimFixture.h"

namespace vxtest {

class OrderPanelSimFixture : public GateSimTest {
protected:
    void SetUp() override {
        GateSimTest::SetUp();
        // Enough on the ask for the whole order to fill at once.
        front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 5}}, 3800, 3200);
        // The form prices from the same book the broker matches against.
        quote = std::make_shared<QuoteData>(QS_CTP_MD);
        quote->codeKey = key("rb2410");
        quote->lastPrice = 3499;
        quote->preSettlementPrice = 3490;
        quote->askBid[0] = {4, 5, 3498, 3500};
        m_book = quote->askBid[0];
        m_last = quote->lastPrice;
        TradeQuotes::setLookup([this](const CodeKey& k) -> QuoteDataPtr {
            return k == key("rb2410") ? quote : nullptr;
        });
        LastOrderInfos::getInstance().clear();
    }
    void TearDown() override {
        TradeQuotes::setLookup(nullptr);
        GateSimTest::TearDown();
    }
    // The broker's latest order is rb2410 of u1, a speculative buy to open
    // of `volume` at `price`, good for the day, any volume.
    void expectLatestBuyOpen(int volume, double price) {
        const CTP_677::CThostFtdcOrderField sent = front.broker().orders().back();
        EXPECT_STREQ(sent.InstrumentID, "rb2410");
        EXPECT_STREQ(sent.InvestorID, "u1");
        EXPECT_EQ(sent.Direction, '0');
        EXPECT_EQ(sent.CombOffsetFlag[0], '0');
        EXPECT_EQ(sent.CombHedgeFlag[0], '1');
        EXPECT_EQ(sent.VolumeTotalOriginal, volume);
        EXPECT_EQ(sent.LimitPrice, price);
        EXPECT_EQ(sent.TimeCondition, '3');
        EXPECT_EQ(sent.VolumeCondition, '1');
    }
    static SelItemKey rbItem() {
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = key("rb2410");
        return item;
    }
    // The form's book becomes one level and a last price, as a quote tells
    // the frame (4104); the fixture's own book comes back with restoreBook.
    template <class Frame>
    void setBook(Frame& frame, AskBidLevel level, double lastPrice) {
        quote->askBid[0] = level;
        quote->lastPrice = lastPrice;
        frame.onUserWndMsg(kMsgQuotesUpdated, nullptr);
    }
    template <class Frame>
    void restoreBook(Frame& frame) {
        setBook(frame, m_book, m_last);
    }
    static constexpr double kNoPrice = INVALID_VALUE;
    static int32_t longVolume(const std::shared_ptr<Account>& a) {
        return selPosVolume(SelAccGroup(a), PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation));
    }
    std::shared_ptr<QuoteData> quote;

private:
    AskBidLevel m_book;
    double m_last = 0;
};

}  // namespace vxtest
