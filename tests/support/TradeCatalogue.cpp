/*
 * Builds a made-up futures market for the tests and puts it into the process-wide code registry.
 * Two tables, of futures products and of option products, are multiplied by twelve contract
 * months, and for options by strikes and call or put. Each result becomes a CTP record fed to
 * TradeCodeInfos, as are the caller's extra instruments. Exchanges and products go in first, then
 * the instruments, then the finishing call; the main-contract marks come last because they walk
 * the finished list. Building and installing are separate steps, and the trading-day service is
 * set by a call of its own.
 */
#include "tests/support/TradeCatalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"

namespace vxtest {
namespace {

// Copies at most N - 1 bytes into a zeroed field, so the text stays terminated and longer text is
// cut. The limit counts bytes, not characters, which matters for the GBK names.
template <size_t N>
void setField(char (&field)[N], const std::string& s) {
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

struct Product {
    const char* code;
    const wchar_t* name;
    const char* exchange;
    double tick;
};

constexpr Product kProducts[] = {
    {"rb", L"螺纹钢", "SHFE", 1},   {"cu", L"铜", "SHFE", 10},       {"al", L"铝", "SHFE", 5},
    {"zn", L"锌", "SHFE", 5},       {"au", L"黄金", "SHFE", 0.02},   {"ag", L"白银", "SHFE", 1},
    {"ru", L"天然橡胶", "SHFE", 5}, {"hc", L"热轧卷板", "SHFE", 1},  {"fu", L"燃料油", "SHFE", 1},
    {"bu", L"石油沥青", "SHFE", 1}, {"ni", L"镍", "SHFE", 10},       {"sn", L"锡", "SHFE", 10},
    {"sp", L"纸浆", "SHFE", 2},     {"ss", L"不锈钢", "SHFE", 5},    {"pb", L"铅", "SHFE", 5},
    {"wr", L"线材", "SHFE", 1},     {"br", L"丁二烯橡胶", "SHFE", 5}, {"ao", L"氧化铝", "SHFE", 1},
    {"m", L"豆粕", "DCE", 1},       {"y", L"豆油", "DCE", 2},        {"a", L"豆一", "DCE", 1},
    {"b", L"豆二", "DCE", 1},       {"c", L"玉米", "DCE", 1},        {"cs", L"玉米淀粉", "DCE", 1},
    {"i", L"铁矿石", "DCE", 0.5},   {"j", L"焦炭", "DCE", 0.5},      {"jm", L"焦煤", "DCE", 0.5},
    {"l", L"聚乙烯", "DCE", 1},     {"v", L"聚氯乙烯", "DCE", 1},    {"pp", L"聚丙烯", "DCE", 1},
    {"p", L"棕榈油", "DCE", 2},     {"eg", L"乙二醇", "DCE", 1},     {"eb", L"苯乙烯", "DCE", 1},
    {"pg", L"液化石油气", "DCE", 1}, {"jd", L"鸡蛋", "DCE", 1},      {"lh", L"生猪", "DCE", 5},
    {"rr", L"粳米", "DCE", 1},      {"fb", L"纤维板", "DCE", 0.5},
    {"SR", L"白糖", "CZCE", 1},     {"CF", L"棉花", "CZCE", 5},      {"TA", L"PTA", "CZCE", 2},
    {"MA", L"甲醇", "CZCE", 1},     {"FG", L"玻璃", "CZCE", 1},      {"RM", L"菜粕", "CZCE", 1},
    {"OI", L"菜油", "CZCE", 1},     {"ZC", L"动力煤", "CZCE", 0.2},  {"SA", L"纯碱", "CZCE", 1},
    {"UR", L"尿素", "CZCE", 1},     {"AP", L"苹果", "CZCE", 1},      {"CJ", L"红枣", "CZCE", 5},
    {"PK", L"花生", "CZCE", 2},     {"SF", L"硅铁", "CZCE", 2},      {"SM", L"锰硅", "CZCE", 2},
    {"PF", L"短纤", "CZCE", 2},
    {"IF", L"沪深300", "CFFEX", 0.2}, {"IC", L"中证500", "CFFEX", 0.2}, {"IH", L"上证50", "CFFEX", 0.2},
    {"IM", L"中证1000", "CFFEX", 0.2}, {"T", L"十年期国债", "CFFEX", 0.005}, {"TF", L"五年期国债", "CFFEX", 0.005},
    {"TS", L"二年期国债", "CFFEX", 0.002}, {"TL", L"三十年国债", "CFFEX", 0.01},
    {"sc", L"原油", "INE", 0.1},    {"lu", L"低硫燃料油", "INE", 1}, {"nr", L"20号胶", "INE", 5},
    {"bc", L"国际铜", "INE", 10},   {"ec", L"集运指数", "INE", 0.1},
    {"si", L"工业硅", "GFEX", 5},   {"lc", L"碳酸锂", "GFEX", 20},   {"ps", L"多晶硅", "GFEX", 5},
};

struct OptionProduct {
    const char* code;        // the option product
    const char* underlying;  // the futures product
    const wchar_t* name;
    const char* exchange;
    // Strikes run from base upwards in steps: rb_o gives 3000, 3050 and so on to 3000 + 51 * 50 =
    // 5550.
    int base, step;
};

constexpr OptionProduct kOptions[] = {
    {"cu_o", "cu", L"铜", "SHFE", 60000, 1000},   {"au_o", "au", L"黄金", "SHFE", 400, 8},
    {"rb_o", "rb", L"螺纹钢", "SHFE", 3000, 50},  {"m_o", "m", L"豆粕", "DCE", 2500, 50},
    {"c_o", "c", L"玉米", "DCE", 2000, 20},       {"i_o", "i", L"铁矿石", "DCE", 600, 10},
    {"SR_o", "SR", L"白糖", "CZCE", 5000, 100},   {"CF_o", "CF", L"棉花", "CZCE", 12000, 200},
    {"MA_o", "MA", L"甲醇", "CZCE", 2200, 25},    {"IO", "IF", L"沪深300", "CFFEX", 3500, 50},
    {"MO", "IM", L"中证1000", "CFFEX", 5000, 100}, {"HO", "IH", L"上证50", "CFFEX", 2400, 25},
    {"sc_o", "sc", L"原油", "INE", 400, 5},       {"si_o", "si", L"工业硅", "GFEX", 10000, 200},
    {"lc_o", "lc", L"碳酸锂", "GFEX", 60000, 1000},
};

constexpr int kMonths = 12;  // 2505 to 2604
// Multiplies quickly: 15 option products, 12 months, 52 strikes and two sides make 18720 options,
// so raising it slows every build of the catalogue.
constexpr int kStrikes = 52;
constexpr const char* kExchanges[][2] = {{"SHFE", "上海期货交易所"}, {"DCE", "大连商品交易所"},
                                         {"CZCE", "郑州商品交易所"}, {"CFFEX", "中国金融期货交易所"},
                                         {"INE", "上海国际能源交易中心"}, {"GFEX", "广州期货交易所"}};

// Both functions take an index from 0, not a calendar month. Index 0 is May 2025; index 7 gives 11
// / 12 = 0 and so December 2025; index 8 gives 12 / 12 = 1 and so January 2026.
int yearOf(int month) { return 2025 + (4 + month) / 12; }
int monthOf(int month) { return (4 + month) % 12 + 1; }

// rb2505, SR505 (the exchange writes one digit of the year).
std::string futureCode(const std::string& product, const std::string& exchange, int month) {
    // For index 8 the year is 26: rb becomes rb2601, while SR keeps only the last digit and
    // becomes SR601.
    const int yy = yearOf(month) % 100;
    if (exchange == "CZCE") return fmt::format("{}{}{:02d}", product, yy % 10, monthOf(month));
    return fmt::format("{}{:02d}{:02d}", product, yy, monthOf(month));
}

// The prefix already holds product and month. The joined form gives cu2505C60000, the dashed one
// m2505-C-2500 or IO2505-C-3500.
std::string optionCode(const std::string& prefix, const std::string& exchange, char cp, int strike) {
    if (exchange == "SHFE" || exchange == "INE" || exchange == "CZCE") return fmt::format("{}{}{}", prefix, cp, strike);
    return fmt::format("{}-{}-{}", prefix, cp, strike);
}

// The 27th of the month before the contract month.
std::string optionExpire(int month) {
    // January steps back into the previous year: a 2601 option expires on 20251227, a 2505 one on
    // 20250427.
    const int y = monthOf(month) == 1 ? yearOf(month) - 1 : yearOf(month);
    const int m = monthOf(month) == 1 ? 12 : monthOf(month) - 1;
    return fmt::format("{}{:02d}27", y, m);
}

// Turns the short description into the CTP record the catalogue takes in. Fields not set here stay
// zero.
CTP_677::CThostFtdcInstrumentField instrumentRec(const CatalogueInstrument& s) {
    CTP_677::CThostFtdcInstrumentField r{};
    setField(r.InstrumentID, s.code);
    setField(r.ExchangeID, s.exchange);
    setField(r.InstrumentName, to_gbk(s.name));
    setField(r.ProductID, s.product);
    setField(r.ExpireDate, s.expire);
    setField(r.UnderlyingInstrID, s.underlying);
    r.ProductClass = s.productClass;
    // Year and month are cut from the expiry, so 20250515 gives 2025 and 5. An expiry shorter than
    // four characters makes the second substr throw, so extra instruments need one as well.
    r.DeliveryYear = std::atoi(s.expire.substr(0, 4).c_str());
    r.DeliveryMonth = std::atoi(s.expire.substr(4, 2).c_str());
    // The same multiplier for every instrument, extras included; money amounts computed over this
    // catalogue are therefore not those of the real contracts.
    r.VolumeMultiple = 10;
    r.PriceTick = s.priceTick;
    // In CTP, '1' means positions are kept apart as today's and earlier ones, as SHFE and INE do;
    // '2' means they are not.
    r.PositionDateType = (s.exchange == "SHFE" || s.exchange == "INE") ? '1' : '2';
    r.MaxLimitOrderVolume = 500;
    r.MinLimitOrderVolume = 1;
    r.MaxMarketOrderVolume = 100;
    r.MinMarketOrderVolume = 1;
    r.StrikePrice = s.strike;
    r.OptionsType = s.optionsType;
    return r;
}

// The class follows CTP: '1' futures, '2' options, '3' combinations.
CTP_677::CThostFtdcProductField productRec(const std::string& id, const std::wstring& name, const std::string& exchange,
                                           char productClass) {
    CTP_677::CThostFtdcProductField r{};
    setField(r.ProductID, id);
    setField(r.ProductName, to_gbk(name));
    setField(r.ExchangeID, exchange);
    r.ProductClass = productClass;
    r.VolumeMultiple = 10;
    return r;
}

}  // namespace

// Returns a new catalogue on each call, but also asks the shared CodeInfos for keys while marking
// the main contracts, so it is not free of effects on the process.
std::shared_ptr<TradeCodeInfos> buildTradeCatalogue(const std::vector<CatalogueInstrument>& extra) {
    auto codes = std::make_shared<TradeCodeInfos>();
    for (const auto& [id, name] : kExchanges) {
        CTP_677::CThostFtdcExchangeField e{};
        setField(e.ExchangeID, id);
        setField(e.ExchangeName, to_gbk(to_wide(name)));
        e.ExchangeProperty = '0';
        codes->addExchange(e);
    }
    codes->sortExchanges();

    for (const Product& p : kProducts) codes->varietys().addProduct(productRec(p.code, p.name, p.exchange, '1'));
    for (const OptionProduct& o : kOptions)
        codes->varietys().addProduct(productRec(o.code, std::wstring(o.name) + L"期权", o.exchange, '2'));
    // The spreads below name SP or SPD as their product, not the product of their legs, so both
    // ids need a product record.
    codes->varietys().addProduct(productRec("SP", L"跨期", "DCE", '3'));
    codes->varietys().addProduct(productRec("SPD", L"跨期", "CZCE", '3'));

    TradeCodeTemps temps;
    // Every instrument goes through this one path with the same temps object, which the finishing
    // call receives at the end.
    auto add = [&](const CatalogueInstrument& s) { codes->addInstrument(temps, instrumentRec(s)); };
    for (const Product& p : kProducts) {
        for (int m = 0; m < kMonths; ++m) {
            const std::string code = futureCode(p.code, p.exchange, m);
            // The first rb contract is rb2505, expiring on 20250515; the underlying is empty and
            // strike and option type are zero, as it is no option.
            add({code, p.exchange, p.code, fmt::format(L"{}{:02d}{:02d}", p.name, yearOf(m) % 100, monthOf(m)), '1',
                 fmt::format("{}{:02d}15", yearOf(m), monthOf(m)), {}, 0, 0, p.tick});
        }
        // Calendar spreads of consecutive months where the exchange lists them.
        const std::string exchange = p.exchange;
        if (exchange != "DCE" && exchange != "CZCE") continue;
        // Stops one short because each spread needs the following month: twelve months give eleven
        // spreads, the last of them 2603 with 2604.
        for (int m = 0; m + 1 < kMonths; ++m) {
            const std::string a = futureCode(p.code, exchange, m), b = futureCode(p.code, exchange, m + 1);
            const bool dce = exchange == "DCE";
            // Gives "SP m2505&m2506" on DCE and "SPD SR505&SR506" on CZCE. The expiry is that of
            // the near leg, and the tick is the product's own.
            add({fmt::format("{} {}&{}", dce ? "SP" : "SPD", a, b), exchange, dce ? "SP" : "SPD",
                 std::wstring(p.name) + L"跨期", '3', fmt::format("{}{:02d}15", yearOf(m), monthOf(m)), {}, 0, 0,
                 p.tick});
        }
    }
    for (const OptionProduct& o : kOptions) {
        for (int m = 0; m < kMonths; ++m) {
            // Built with the futures product's letters, so it equals the code of a contract added
            // above. For IO the underlying is IF2505 while the option's prefix is IO2505.
            const std::string under = futureCode(o.underlying, o.exchange, m);
            // Index options carry their own letters before the month (IO2505).
            const std::string prefix = std::string(o.exchange) == "CFFEX" ? futureCode(o.code, o.exchange, m) : under;
            for (int k = 0; k < kStrikes; ++k) {
                const int strike = o.base + k * o.step;
                for (char cp : {'C', 'P'}) {
                    // One call and one put per strike, with CTP's option type '1' for the call and
                    // '2' for the put. The tick is 0.5 for every option, whatever the tick of its
                    // underlying.
                    add({optionCode(prefix, o.exchange, cp, strike), o.exchange, o.code,
                         fmt::format(L"{}{:02d}{:02d}{}{}", o.name, yearOf(m) % 100, monthOf(m), cp == 'C' ? L"购" : L"沽",
                                     strike),
                         '2', optionExpire(m), under, static_cast<double>(strike), cp == 'C' ? '1' : '2', 0.5});
                }
            }
        }
    }
    // Added before the finishing call, so they are completed together with the generated
    // instruments.
    for (const CatalogueInstrument& s : extra) add(s);
    codes->onInstrumentFinished(temps);

    // The marks of the main contracts: month 2509 main, 2601 second.
    CodeInfos& infos = CodeInfos::getInstance();
    // Goes up only for a contract that gets a mark, so each marked contract has a number of its
    // own, given in the order of the instrument list.
    int market = 9000;
    for (const auto& info : codes->instruments()) {
        // The type is tested before the text because a spread such as "SP m2508&m2509" ends like a
        // main contract too.
        if (!isPlainFuture(info->commodityType)) continue;
        const TradeCodeKey* tk = info->tradeCodeKey.asTradeCodeKey();
        if (!tk) continue;
        const std::string_view code = tk->text();
        // The three-digit ending is for CZCE codes such as SR509. It would also match 509 in
        // another decade, which the twelve generated months cannot produce.
        const bool main = code.ends_with("2509") || code.ends_with("509");
        const bool second = code.ends_with("2601") || code.ends_with("601");
        if (!main && !second) continue;
        info->vxCodeKey = infos.getVXCodeKey(market++, code);
        info->vxCodeKey->_setMasterType(main ? 1 : 2);
    }
    return codes;
}

void setCatalogueTradingDay() {
    // Changes only the trading-day entry. It stays in force for later tests of the process until
    // something puts the earlier one back.
    CatalogueServices::update([](CatalogueServices& s) { s.tradingDay = [] { return kCatalogueTradingDay; }; });
}

// With a null pointer nothing is linked, and the registry is handed day 0 and no catalogue.
void installTradeCatalogue(const std::shared_ptr<const TradeCodeInfos>& codes) {
    CodeInfos& infos = CodeInfos::getInstance();
    if (codes) {
        // Held over the whole loop, as the Unsafe calls leave the locking to their caller; the
        // block ends it before the catalogue is handed over.
        std::unique_lock lock(infos.keyLock());
        for (const CodeInfoPtr& record : codes->records()) {
            if (!record) continue;
            infos.linkCodeInfoUnsafe(record->tradeCodeKey, record);
            // Only records marked as main or second when built here carry this second key; both
            // keys then lead to the same record.
            if (record->vxCodeKey) infos.linkCodeInfoUnsafe(record->vxCodeKey, record);
        }
    }
    infos.setTradeCodeInfos(codes ? kCatalogueTradingDay : 0, codes);
}

}  // namespace vxtest
