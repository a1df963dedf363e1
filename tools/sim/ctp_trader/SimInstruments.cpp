#include "tools/sim/ctp_trader/SimInstruments.h"

#include <fmt/format.h>

#include <set>

#include "Include/VXFunctions.h"
#include "tools/sim/ctp_trader/SimRecords.h"

namespace simctp {

namespace {

struct Spec {
    const char* id;
    const char* exchange;
    const char* product;
    const char* name;  // UTF-8
    char productClass;
    int multiple;
    double tick;
    const char* underlying = "";
    double strike = 0;
    char optionType = 0;
};

// Futures of every exchange, options on four of them and one DCE spread.
const Spec kReference[] = {
    {"rb2410", "SHFE", "rb", "螺纹钢2410", THOST_FTDC_PC_Futures, 10, 1},
    {"cu2409", "SHFE", "cu", "沪铜2409", THOST_FTDC_PC_Futures, 5, 10},
    {"sc2409", "INE", "sc", "原油2409", THOST_FTDC_PC_Futures, 1000, 0.1},
    {"m2409", "DCE", "m", "豆粕2409", THOST_FTDC_PC_Futures, 10, 1},
    {"m2501", "DCE", "m", "豆粕2501", THOST_FTDC_PC_Futures, 10, 1},
    {"SR409", "CZCE", "SR", "白糖409", THOST_FTDC_PC_Futures, 10, 1},
    {"IF2406", "CFFEX", "IF", "沪深300指数2406", THOST_FTDC_PC_Futures, 300, 0.2},
    {"si2409", "GFEX", "si", "工业硅2409", THOST_FTDC_PC_Futures, 5, 5},
    {"m2409-C-3000", "DCE", "m_o", "豆粕购3000", THOST_FTDC_PC_Options, 10, 0.5, "m2409", 3000, THOST_FTDC_CP_CallOptions},
    {"m2409-P-3000", "DCE", "m_o", "豆粕沽3000", THOST_FTDC_PC_Options, 10, 0.5, "m2409", 3000, THOST_FTDC_CP_PutOptions},
    {"cu2409C70000", "SHFE", "cu_o", "沪铜购70000", THOST_FTDC_PC_Options, 5, 2, "cu2409", 70000, THOST_FTDC_CP_CallOptions},
    {"SR409C6000", "CZCE", "SR_o", "白糖购6000", THOST_FTDC_PC_Options, 10, 0.5, "SR409", 6000, THOST_FTDC_CP_CallOptions},
    {"IO2406-C-3500", "CFFEX", "IO", "沪深300购3500", THOST_FTDC_PC_Options, 100, 0.2, "IF2406", 3500, THOST_FTDC_CP_CallOptions},
    {"SP m2409&m2501", "DCE", "SP", "豆粕跨期2409&2501", THOST_FTDC_PC_Combination, 10, 1},
};

std::string gbk(const std::string& utf8) { return to_gbk(to_wide(utf8)); }

CTP_677::CThostFtdcInstrumentField make(const Spec& s) {
    CTP_677::CThostFtdcInstrumentField r{};
    setText(r.InstrumentID, s.id);
    setText(r.ExchangeID, s.exchange);
    setText(r.InstrumentName, gbk(s.name));
    setText(r.ExchangeInstID, s.id);
    setText(r.ProductID, s.product);
    r.ProductClass = s.productClass;
    r.DeliveryYear = 2024;
    r.DeliveryMonth = 9;
    r.MaxMarketOrderVolume = 100;
    r.MinMarketOrderVolume = 1;
    r.MaxLimitOrderVolume = 500;
    r.MinLimitOrderVolume = 1;
    r.VolumeMultiple = s.multiple;
    r.PriceTick = s.tick;
    setText(r.CreateDate, "20230901");
    setText(r.OpenDate, "20230915");
    setText(r.ExpireDate, "20240913");
    setText(r.StartDelivDate, "20240914");
    setText(r.EndDelivDate, "20240920");
    r.InstLifePhase = '1';
    r.IsTrading = 1;
    r.PositionType = '2';
    r.PositionDateType = std::string_view(s.exchange) == "SHFE" || std::string_view(s.exchange) == "INE" ? '1' : '2';
    r.LongMarginRatio = 0.1;
    r.ShortMarginRatio = 0.1;
    r.MaxMarginSideAlgorithm = '1';
    setText(r.UnderlyingInstrID, s.underlying);
    r.StrikePrice = s.strike;
    r.OptionsType = s.optionType;
    r.UnderlyingMultiple = s.productClass == THOST_FTDC_PC_Options ? 1 : 0;
    r.CombinationType = s.productClass == THOST_FTDC_PC_Combination ? '1' : '0';
    return r;
}

// "aa", "ab", ... : product codes no reference product uses.
std::string productCode(size_t n) {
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

std::vector<CTP_677::CThostFtdcInstrumentField> simInstruments(size_t count) {
    std::vector<CTP_677::CThostFtdcInstrumentField> list;
    list.reserve(std::max(count, std::size(kReference)));
    for (const auto& s : kReference) list.push_back(make(s));
    const auto& exchanges = simExchanges();
    // Twelve months per generated product, the exchanges in turn.
    for (size_t i = 0; list.size() < count; ++i) {
        size_t product = i / 12;
        int month = static_cast<int>(i % 12) + 1;
        std::string code = "z" + productCode(product);
        std::string id = fmt::format("{}25{:02d}", code, month);
        std::string name = fmt::format("品种{}-{:02d}月", product, month);
        Spec s{id.c_str(), exchanges[product % exchanges.size()].id, code.c_str(), name.c_str(),
               THOST_FTDC_PC_Futures, 10, 1};
        list.push_back(make(s));
        list.back().DeliveryYear = 2025;
        list.back().DeliveryMonth = month;
    }
    return list;
}

std::vector<CTP_677::CThostFtdcProductField> simProducts(const std::vector<CTP_677::CThostFtdcInstrumentField>& list) {
    std::vector<CTP_677::CThostFtdcProductField> products;
    std::set<std::string> seen;
    for (const auto& i : list) {
        std::string key = textOf(i.ExchangeID) + '.' + textOf(i.ProductID);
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
