/*
 * Builds instrument and product records in CTP's own structs for the simulated broker.
 * simInstruments passes each demo contract through make, then invents futures and passes them
 * through the same make until the requested count is reached. simProducts folds such a list into
 * one record per exchange and product. The only lasting state is the constant exchange table,
 * whose order decides which exchange a generated product lands on.
 */
#include "tools/sim/ctp_trader/SimInstruments.h"

#include <fmt/format.h>

#include <set>

#include "Include/VXFunctions.h"
#include "tools/sim/ctp_trader/SimRecords.h"

namespace simctp {

namespace {

std::string gbk(const std::string& utf8) { return to_gbk(to_wide(utf8)); }

// Only 'O' and 'S' are told apart; any other letter is filed as futures.
char productClass(char kind) {
    return kind == 'O' ? THOST_FTDC_PC_Options : kind == 'S' ? THOST_FTDC_PC_Combination : THOST_FTDC_PC_Futures;
}

CTP_677::CThostFtdcInstrumentField make(const vxsim::DemoContract& s) {
    CTP_677::CThostFtdcInstrumentField r{};
    setText(r.InstrumentID, s.code);
    setText(r.ExchangeID, s.exchange);
    setText(r.InstrumentName, gbk(s.name));
    setText(r.ExchangeInstID, s.code);
    setText(r.ProductID, s.product);
    r.ProductClass = productClass(s.kind);
    // A fixed contract carries no date: its September 2024 dates are moved
    // into the year of the broker's clock. Listed two years before: moved
    // to expire up to a year and a half on, it is listed already.
    const bool fixed = s.expireDate <= 0;
    const int expire = fixed ? 20240913 : s.expireDate;
    // Delivery starts on the first day of the month after expiry: 20240617 gives 20240600 + 101 =
    // 20240701. December has to roll the year as well: 20241216 gives 20250101.
    const int deliver = fixed ? 20240901 : expire / 100 % 100 == 12 ? (expire / 10000 + 1) * 10000 + 101 : expire / 100 * 100 + 101;
    r.DeliveryYear = deliver / 10000;
    r.DeliveryMonth = deliver / 100 % 100;
    r.MaxMarketOrderVolume = 100;
    r.MinMarketOrderVolume = 1;
    r.MaxLimitOrderVolume = 500;
    r.MinLimitOrderVolume = 1;
    r.VolumeMultiple = s.multiple;
    r.PriceTick = s.tick;
    setText(r.CreateDate, std::to_string(fixed ? 20220901 : expire - 10000 - 12));
    setText(r.OpenDate, std::to_string(fixed ? 20220915 : expire - 10000));
    setText(r.ExpireDate, std::to_string(expire));
    setText(r.StartDelivDate, std::to_string(expire + 1));
    setText(r.EndDelivDate, std::to_string(fixed ? 20240920 : deliver + 6));
    r.InstLifePhase = '1';
    r.IsTrading = 1;
    r.PositionType = '2';
    // Must name the same exchanges as twoRecordExchange in SimReplies.h, which decides where
    // today's lots and older lots are kept apart.
    r.PositionDateType = s.exchange == "SHFE" || s.exchange == "INE" ? '1' : '2';
    r.LongMarginRatio = s.margin;
    r.ShortMarginRatio = s.margin;
    r.MaxMarginSideAlgorithm = '1';
    setText(r.UnderlyingInstrID, s.underlying);
    r.StrikePrice = s.strike;
    r.OptionsType = s.optionType == 'C' ? THOST_FTDC_CP_CallOptions : s.optionType == 'P' ? THOST_FTDC_CP_PutOptions : 0;
    r.UnderlyingMultiple = s.kind == 'O' ? 1 : 0;
    r.CombinationType = s.kind == 'S' ? '1' : '0';
    return r;
}

// "aa", "ab", ... : product codes no reference product uses.
std::string productCode(size_t n) {
    // Base-26 digits, lowest first, padded to two letters: 0 gives "aa", 25 "az", 26 "ba", 676
    // "baa". The padding cannot cause a clash, because an unpadded code never starts with 'a'.
    std::string code;
    do {
        code.insert(code.begin(), static_cast<char>('a' + n % 26));
        n /= 26;
    } while (n > 0);
    return code.size() < 2 ? "a" + code : code;
}

}  // namespace

const std::vector<SimExchange>& simExchanges() {
    static const std::vector<SimExchange> list = {
        {"SHFE", "上海期货交易所"},       {"DCE", "大连商品交易所"},   {"CZCE", "郑州商品交易所"},
        {"CFFEX", "中国金融期货交易所"}, {"INE", "上海国际能源交易中心"}, {"GFEX", "广州期货交易所"},
    };
    return list;
}

std::vector<CTP_677::CThostFtdcInstrumentField> simInstruments(size_t count, int32_t tradingDay,
                                                             const vxsim::DemoList& demo) {
    const std::vector<vxsim::DemoContract> contracts = demo.contracts(tradingDay);
    std::vector<CTP_677::CThostFtdcInstrumentField> list;
    // The count is a floor, not a limit: the demo contracts are all kept even when there are more
    // of them.
    list.reserve(std::max(count, contracts.size()));
    for (const auto& c : contracts) list.push_back(make(c));
    const auto& exchanges = simExchanges();
    // Twelve months per generated product, the exchanges in turn.
    for (size_t i = 0; list.size() < count; ++i) {
        // Indexes 0 to 11 are the twelve months of product 0; index 12 is month 1 of product 1, on
        // the next exchange. Product 6 is back on the first one.
        size_t product = i / 12;
        int month = static_cast<int>(i % 12) + 1;
        vxsim::DemoContract s;
        s.product = "z" + productCode(product);
        // Product 0 in month 3 becomes "zaa2503", expiring on 20250315.
        s.code = fmt::format("{}25{:02d}", s.product, month);
        s.name = fmt::format("品种{}-{:02d}月", product, month);
        s.exchange = exchanges[product % exchanges.size()].id;
        s.multiple = 10;
        s.expireDate = 20250000 + month * 100 + 15;
        list.push_back(make(s));
        // make has put delivery in the month after expiry, so 20250315 came out as April. A
        // generated code names the expiry month itself, so year and month are set back to match
        // the code.
        list.back().DeliveryYear = 2025;
        list.back().DeliveryMonth = month;
    }
    return list;
}

std::vector<CTP_677::CThostFtdcProductField> simProducts(const std::vector<CTP_677::CThostFtdcInstrumentField>& list) {
    std::vector<CTP_677::CThostFtdcProductField> products;
    std::set<std::string> seen;
    for (const auto& i : list) {
        // The exchange is part of the key, so one product code listed on two exchanges yields two
        // records.
        std::string key = textOf(i.ExchangeID) + '.' + textOf(i.ProductID);
        // The first instrument seen supplies the product's multiple, tick and volume limits; later
        // ones are not compared with it.
        if (!seen.insert(key).second) continue;
        CTP_677::CThostFtdcProductField p{};
        setText(p.ProductID, textOf(i.ProductID));
        setText(p.ProductName, textOf(i.ProductID));
        setText(p.ExchangeID, textOf(i.ExchangeID));
        p.ProductClass = i.ProductClass;
        p.VolumeMultiple = i.VolumeMultiple;
        p.PriceTick = i.PriceTick;
        p.MaxMarketOrderVolume = i.MaxMarketOrderVolume;
        p.MinMarketOrderVolume = i.MinMarketOrderVolume;
        p.MaxLimitOrderVolume = i.MaxLimitOrderVolume;
        p.MinLimitOrderVolume = i.MinLimitOrderVolume;
        p.PositionType = i.PositionType;
        p.PositionDateType = i.PositionDateType;
        setText(p.TradeCurrencyID, "CNY");
        setText(p.ExchangeProductID, textOf(i.ProductID));
        p.UnderlyingMultiple = i.UnderlyingMultiple;
        products.push_back(p);
    }
    return products;
}

}  // namespace simctp
