#pragma once
// The futures the demo's simulators quote: four months of a few products on
// each of the six exchanges, so that every exchange tab of the market-watch
// panel has rows and the main contracts (month 2509) span the exchanges. The
// simulated quote server lists them in its name tables and the simulated CTP
// market-data front quotes them, so the program's subscriptions, whichever
// road they take, find prices that move.

#include <cstdint>
#include <string>
#include <vector>

namespace vxsim {

struct DemoFuture {
    uint16_t marketId;   // the quote server's market
    std::string code;
    std::u16string name;
    double price;
    double tick;
};

inline std::vector<DemoFuture> demoFutures() {
    struct Product {
        uint16_t marketId;
        const char* code;
        const char16_t* name;
        double price, tick;
    };
    static const Product kProducts[] = {
        {2000, "rb", u"螺纹钢", 3500, 1}, {2000, "hc", u"热卷", 3600, 1},    {2000, "cu", u"沪铜", 72000, 10},
        {2000, "al", u"沪铝", 19000, 5},  {2100, "i", u"铁矿石", 800, 0.5}, {2100, "m", u"豆粕", 3100, 1},
        {2100, "y", u"豆油", 7600, 2},    {2200, "SR", u"白糖", 6000, 1},   {2200, "TA", u"PTA", 5800, 2},
        {2300, "IF", u"沪深300", 3500, 0.2}, {2400, "sc", u"原油", 560, 0.1}, {2501, "si", u"工业硅", 12000, 5},
    };
    std::vector<DemoFuture> out;
    for (const Product& p : kProducts)
        for (const char* month : {"2505", "2506", "2509", "2601"})
            out.push_back({p.marketId, std::string(p.code) + month, std::u16string(p.name) + std::u16string(month, month + 4),
                           p.price, p.tick});
    return out;
}

// The demo broker's futures that both feeds quote as well, at the broker's own
// prices, so that an order the program prices from a quote meets the broker's
// book: rb2410, which the demo account holds, and the two soybean-meal months
// of the broker's intertemporal spread, whose legs a spread order sends only
// once both are quoted.
inline std::vector<DemoFuture> demoBrokerFutures() {
    return {{2000, "rb2410", u"螺纹钢2410", 3500, 1},
            {2100, "m2409", u"豆粕2409", 3000, 1},
            {2100, "m2501", u"豆粕2501", 3050, 1}};
}

}  // namespace vxsim
