// The download's bookkeeping with accounts whose queries are only counted:
// one download at a time, answers of other accounts, a refused product query.

#include <gtest/gtest.h>

#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "TradeCodes/TradeCodeRecords.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

using namespace vxtest;

namespace {

// Sends nothing: the query overrides only count their calls, so a test can read from the counters
// how far the receiver has driven a download. An instance must be owned by a shared_ptr, since
// getSelf() relies on shared_from_this().
class Account : public TradeBase, public std::enable_shared_from_this<Account> {
public:
    explicit Account(const char* user) : TradeBase(nullptr, user, "pw", "") {}
    // A logged-in account of the trading day.
    static std::shared_ptr<Account> make(const char* user, const char* tradingDay) {
        auto a = std::make_shared<Account>(user);
        CTP_677::CThostFtdcRspUserLoginField login{};
        setField(login.TradingDay, tradingDay);
        // This login answer carries the trading day that the receiver later reports as its loaded
        // day.
        a->OnRspUserLogin(&login, nullptr, 1, true);
        a->setLogined(true);
        return a;
    }
    std::shared_ptr<TradeBase> getSelf() override { return shared_from_this(); }
    AccountBase* getOwner() override { return nullptr; }
    void setErrorText(const std::wstring&) override {}
    bool queryExchanges() override { return ++exchanges, true; }
    // The comma operator counts the call before giving the result, so a refused query still shows
    // up in products.
    bool queryProducts() override { return ++products, acceptProducts; }
    bool queryInstruments() override { return ++instruments, true; }
    void onTradeCodesReceived() override { ++received; }

    int exchanges = 0, products = 0, instruments = 0, received = 0;
    bool acceptProducts = true;
};

class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
        receiver.setDataFolder(dir.str());
    }
    // The receiver is one instance for the whole process, so state left by one case would
    // otherwise carry over into the next.
    void TearDown() override { receiver.clear(); }

    // Answers one request with two exchanges. Only the second has the last flag set, which
    // completes the list and lets the receiver go on to the product query.
    void answerExchanges(Account& a) {
        auto shfe = exchangeRec("SHFE", L"上海期货交易所");
        auto dce = exchangeRec("DCE", L"大连商品交易所");
        receiver.OnRspQryExchange(&a, &shfe, nullptr, 1, false);
        receiver.OnRspQryExchange(&a, &dce, nullptr, 1, true);
    }

    TempDir dir;
    TradeCodesReceiver& receiver = TradeCodesReceiver::getInstance();
};

TEST_F(ReceiverTest, OneDownloadAtATimeAndOthersAnswersChangeNothing) {
    auto first = Account::make("u1", "20240612");
    auto second = Account::make("u2", "20240612");
    receiver.start(first.get());
    receiver.start(second.get());  // a download is running
    EXPECT_EQ(first->exchanges, 1);
    EXPECT_EQ(second->exchanges, 0);

    answerExchanges(*second);  // not the account in use
    // Neither count moves: a foreign answer must not advance the running download, nor start a
    // product query on the account that sent it.
    EXPECT_EQ(second->products, 0);
    EXPECT_EQ(first->products, 0);
    answerExchanges(*first);
    EXPECT_EQ(first->products, 1);

    auto product = productRec("rb", L"螺纹钢", "SHFE", '1');
    receiver.OnRspQryProduct(first.get(), &product, nullptr, 2, true);
    EXPECT_EQ(first->instruments, 1);
    auto rb = instrumentRec({"rb2501", "SHFE", L"螺纹钢2501", "rb"});
    auto efp = instrumentRec({"efp2501", "SHFE", L"期转现", "efp", '5'});
    receiver.OnRspQryInstrument(first.get(), &rb, nullptr, 3, false);
    receiver.OnRspQryInstrument(first.get(), &efp, nullptr, 3, true);  // class 5 last: still completes
    EXPECT_EQ(first->received, 1);
    EXPECT_EQ(receiver.getLoadedDay(), 20240612);
    auto codes = CodeInfos::getInstance().getTradeCodeInfos();
    ASSERT_TRUE(codes);
    // Two instruments arrived, but the class '5' one is left out of the catalogue, so one code
    // remains. The exchanges number two, not four, because the second account's answers were not
    // added.
    EXPECT_EQ(codes->codeCount(), 1u);
    EXPECT_EQ(codes->exchanges().size(), 2u);

    receiver.start(second.get());  // same trading day
    EXPECT_EQ(second->exchanges, 0);
}

// The last exchange answer triggers the product query, which returns false and ends the attempt. A
// later start() begins again from the exchanges, hence the second exchange query at the end.
TEST_F(ReceiverTest, RefusedProductQueryDropsTheAttemptWithoutItsLastExchange) {
    auto account = Account::make("u1", "20240612");
    account->acceptProducts = false;
    receiver.start(account.get());
    answerExchanges(*account);
    EXPECT_EQ(account->products, 1);
    EXPECT_FALSE(receiver.isLoading());  // waits for the watchdog, not asked again at once
    EXPECT_EQ(account->exchanges, 1);
    auto product = productRec("rb", L"螺纹钢", "SHFE", '1');
    receiver.OnRspQryProduct(account.get(), &product, nullptr, 2, true);  // late answer of the dropped attempt
    EXPECT_EQ(account->instruments, 0);

    account->acceptProducts = true;
    receiver.start(account.get());
    EXPECT_EQ(account->exchanges, 2);
    EXPECT_TRUE(receiver.isLoading());
}

TEST_F(ReceiverTest, DalianCombinationProductCodes) {
    // For class '3' on DCE the digits and the F go and the other characters stay: "abc1234F&5678"
    // becomes "abc&", and "1234" becomes empty. With another exchange or class the same code is
    // left as it was.
    struct Case {
        const char* exchange;
        char productClass;
        const char* product;
        const char* fixed;
    } cases[] = {
        {"DCE", '3', "abc1234F&5678", "abc&"}, {"DCE", '3', "SP", "SP"},       {"DCE", '3', "1234", ""},
        {"DCE", '3', "aF", "a"},               {"CZCE", '3', "abc1234F&5678", "abc1234F&5678"},
        {"DCE", '1', "abc1234F&5678", "abc1234F&5678"},
    };
    for (const auto& c : cases) {
        auto rec = instrumentRec({"x", c.exchange, L"x", c.product, c.productClass});
        TradeCodesReceiver::fixCombinationProduct(rec);
        EXPECT_STREQ(rec.ProductID, c.fixed) << c.exchange << " " << c.product;
    }
    // A product code filling its whole field without a terminator.
    auto rec = instrumentRec({"x", "DCE", L"x", "", '3'});
    // Fills the terminator's place too, so the end of the text can only be found from the field
    // size.
    std::memset(rec.ProductID, 'a', sizeof rec.ProductID);
    rec.ProductID[10] = '7';
    TradeCodesReceiver::fixCombinationProduct(rec);
    // Removing the single '7' leaves one letter fewer than the field has bytes, just enough room
    // for a terminator. strnlen keeps this check inside the field even if none was written.
    EXPECT_EQ(std::string(rec.ProductID, strnlen(rec.ProductID, sizeof rec.ProductID)),
              std::string(sizeof rec.ProductID - 1, 'a'));
}

}  // namespace
