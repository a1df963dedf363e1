// A line order against the simulated broker: the ladder's orders reach the
// broker one after another, each once the one before rests in the book, at
// prices a tick step further from the market and a volume step larger.

#include <string>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Trade/VXTrade/Strategy/OrderRuleLine.h"

namespace vxtest {
namespace {

class LineSimTest : public OrdersSimTest {};

TEST_F(LineSimTest, TheLadderIsSentLevelByLevel) {
    front.broker().setBook("rb2410", {{3460, 20}}, {{3500, 20}}, 3800, 3200);
    auto a = ready(2, "u1");
    InsertOrderInfoEx r(key("rb2410"), SelAccGroup(a));
    r.direction = '0';
    r.offsetFlag = '0';
    r.price = 3470;
    r.volume = 5;
    r.priceType = PriceType::Limit;
    r.rules.addRule(std::make_shared<OrderRuleLine>(L"线", 2, 2, 1));
    auto root = startKept(r);
    ASSERT_TRUE(root);
    const auto sent = [&] {
        std::vector<std::pair<double, int>> out;
        for (const auto& o : front.broker().orders())
            if (std::string(o.InvestorID) == "u1") out.emplace_back(o.LimitPrice, o.VolumeTotalOriginal);
        return out;
    };
    ASSERT_TRUE(eventually([&] { return sent().size() == 3; }));
    EXPECT_EQ(sent(), (std::vector<std::pair<double, int>>{{3470, 5}, {3468, 6}, {3466, 7}}));
    root->stop();
}

}  // namespace
}  // namespace vxtest
