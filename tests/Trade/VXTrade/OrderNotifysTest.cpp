// Order notifications by broker sequence number and the two recent-order lines.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/OrderNotifys.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "support/TestSupport.h"

// Exercises the registry that hands order reports to listeners by number, then the shared store
// that turns the newest broker reports into coloured text lines. Registration returns an id,
// delivery runs the listeners whose key matches, and the id is what removes a listener again. The
// line store is a singleton, so its test clears it before and after use. The named account and the
// record builder in between feed that second part.
TEST(OrderNotifysTest, ListenersOfOneKeyRunInRegistrationOrder) {
    OrderNotifys notifys;
    std::vector<int> calls;
    int32_t first = notifys.regOrderNotify(7, [&](const std::shared_ptr<OrderInfo>&) { calls.push_back(1); });
    notifys.regOrderNotify(3, [&](const std::shared_ptr<OrderInfo>&) { calls.push_back(3); });
    vxtest::AssertCounter asserts;
    // A second listener on a key already in use is accepted but raises one assertion, which is why
    // the counter starts only here.
    int32_t second = notifys.regOrderNotify(7, [&](const std::shared_ptr<OrderInfo>&) { calls.push_back(2); });
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_NE(first, second);
    EXPECT_NE(first, 0);

    notifys.onRtnOrder(nullptr, 7);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    notifys.onRtnOrder(nullptr, 5);
    EXPECT_EQ(calls.size(), 2u);

    notifys.unregOrderNotify(first);
    calls.clear();
    notifys.onRtnOrder(nullptr, 7);
    EXPECT_EQ(calls, (std::vector<int>{2}));

    vxtest::AssertCounter unknown;
    // This id is already gone, so removing it again raises one assertion and leaves the other two:
    // key 3 and the second listener of key 7.
    notifys.unregOrderNotify(first);
    EXPECT_EQ(unknown.delta(), 1u);
    EXPECT_EQ(notifys.size(), 2u);
}

TEST(OrderNotifysTest, CallbacksMayChangeTheListWhileDelivering) {
    OrderNotifys notifys;
    int runs = 0;
    int32_t self = 0;
    // The lambda takes self by reference because the id is known only once registration returns,
    // which is before the first delivery.
    self = notifys.regOrderNotify(9, [&](const std::shared_ptr<OrderInfo>&) {
        ++runs;
        notifys.unregOrderNotify(self);
        notifys.regOrderNotify(10, [&](const std::shared_ptr<OrderInfo>&) { ++runs; });
    });
    notifys.onRtnOrder(nullptr, 9);
    // The listener removed itself during the first delivery, so this one finds nobody under 9 and
    // runs stays 1.
    notifys.onRtnOrder(nullptr, 9);
    EXPECT_EQ(runs, 1);
    notifys.onRtnOrder(nullptr, 10);
    EXPECT_EQ(runs, 2);
}

namespace {

class NamedAccount : public AccKey {
public:
    NamedAccount(int32_t id, std::wstring name) : AccKey(id), name_(std::move(name)) {}
    std::wstring getDisplayName() const override { return name_; }

private:
    std::wstring name_;
};

CTP_677::CThostFtdcOrderField order(const char* code, char dir, char offset, char priceType, double price,
                                    int volume, const char* statusGbk) {
    // Zeroing the record leaves every field not set below at 0 and its strings empty.
    CTP_677::CThostFtdcOrderField rec{};
    strcpy(rec.InstrumentID, code);
    strcpy(rec.UserID, "u001");
    rec.Direction = dir;
    rec.CombOffsetFlag[0] = offset;
    rec.OrderPriceType = priceType;
    rec.LimitPrice = price;
    rec.VolumeTotalOriginal = volume;
    strcpy(rec.StatusMsg, statusGbk);
    return rec;
}

}  // namespace

TEST(LastOrderInfosTest, KeepsTheTwoNewestReportsAsColouredLines) {
    TradeThemeColors theme = tradeThemeColors();
    constexpr uint32_t kDefault = 0xFF101010;
    LastOrderInfos& last = LastOrderInfos::getInstance();
    last.clear();
    auto account = std::make_shared<NamedAccount>(1, L"主账户");
    // "全部成交" in GBK, as the broker sends it.
    const std::string traded("\xc8\xab\xb2\xbf\xb3\xc9\xbd\xbb");
    last.add(account, order("rb2505", '0', '0', '2', 3500.0, 1, ""));
    // Without an account the line starts with the record's user id. Price type '1' is a market
    // order, so the text shows 市价 and not the 0.0.
    last.add(nullptr, order("ag2506", '1', '1', '1', 0.0, 2, traded.c_str()));
    last.add(account, order("zz9999", '1', '3', '2', 12.5, 3, ""));
    EXPECT_EQ(last.size(), 2u);

    ColorTextLine newest = last.get(0, kDefault);
    EXPECT_EQ(newest.text, L"主账户 zz9999 卖平 12.5 3手 ");
    ColorTextLine older = last.get(1, kDefault);
    EXPECT_EQ(older.text, L"u001 ag2506 卖平 市价 2手 全部成交");
    EXPECT_TRUE(last.get(2, kDefault).text.empty());

    // A sell close order: " 卖" and "平 " in the down colour, the rest default.
    std::vector<std::pair<uint32_t, uint32_t>> runs = {{kDefault, 4}, {kDefault, 1},  {kDefault, 6},
                                                       {theme.down, 2}, {theme.down, 2}, {kDefault, 3},
                                                       {kDefault, 3},  {kDefault, 4}};
    // Neighbouring runs of one colour stay separate, one for each piece of text: 4+1+6+2+2+3+3+4 =
    // 25 characters, the full length of the line.
    EXPECT_EQ(older.runs, runs);
    size_t total = 0;
    for (auto& r : older.runs) total += r.second;
    EXPECT_EQ(total, older.text.size());

    last.clear();
    EXPECT_EQ(last.size(), 0u);
}
