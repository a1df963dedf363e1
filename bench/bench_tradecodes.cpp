// Code search over the trade-front list at its reserved size (20,480 codes:
// futures of 64 products and their options), one typed keystroke at a time:
// a full filter of every code against the text, beside narrowing the previous
// keystroke's result, which is what the search box does while the text grows.
// Then building the list at 2,000 to 500,000 codes: the time a code should
// stay flat as the list grows (with its keys known, and with every key new).
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 3):
// a full filter of the 20,480 codes 4.5 to 5.2 ms a keystroke, narrowing the
// previous result 10 to 37 µs: 140× to 490× faster; the list built at 2,000,
// 20,000, 200,000 and 500,000 codes with their keys known 4.4, 4.6, 12.2 and
// 10.4 µs a code, every key new 5.8, 5.4, 5.2 and 6.2 µs a code: flat with
// new keys, 2.8× slower at 200,000 with known ones (one iteration each there).
#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cstring>
#include <memory>
#include <string>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"

namespace {

template <size_t N>
void setText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// 64 products over four exchanges; 12 months of futures each, then options
// on every future with strikes until the list holds `size` codes.
std::shared_ptr<TradeCodeInfos> buildList(size_t size) {
    static const char* kExchanges[] = {"SHFE", "DCE", "CZCE", "INE"};
    auto codes = std::make_shared<TradeCodeInfos>();
    TradeCodeTemps temps;
    std::vector<std::pair<std::string, std::string>> futures;  // code, exchange
    for (int p = 0; p < 64; ++p) {
        const std::string product = std::string(1, static_cast<char>('a' + p % 26)) +
                                    (p >= 26 ? std::string(1, static_cast<char>('a' + p / 26)) : std::string());
        const std::string exchange = kExchanges[p % 4];
        CTP_677::CThostFtdcProductField pr{};
        setText(pr.ProductID, product);
        setText(pr.ProductName, to_gbk(fmt::format(L"品种{}", p)));
        setText(pr.ExchangeID, exchange);
        pr.ProductClass = '1';
        codes->varietys().addProduct(pr);
        CTP_677::CThostFtdcProductField op = pr;
        setText(op.ProductID, product + "_o");
        op.ProductClass = '2';
        codes->varietys().addProduct(op);
        for (int m = 1; m <= 12; ++m) futures.emplace_back(fmt::format("{}25{:02d}", product, m), exchange);
    }
    auto add = [&](const std::string& code, const std::string& exchange, const std::string& product, char cls,
                   const std::string& underlying, int strike = 0, char cp = 0) {
        CTP_677::CThostFtdcInstrumentField r{};
        setText(r.InstrumentID, code);
        setText(r.ExchangeID, exchange);
        setText(r.InstrumentName, to_gbk(to_wide(code)));
        setText(r.ProductID, product);
        setText(r.UnderlyingInstrID, underlying);
        setText(r.ExpireDate, "20251215");
        r.ProductClass = cls;
        r.VolumeMultiple = 10;
        r.PriceTick = 1;
        r.PositionDateType = exchange == "SHFE" || exchange == "INE" ? '1' : '2';
        if (cls == '2') {
            r.StrikePrice = strike;
            r.OptionsType = cp == 'C' ? '1' : '2';
        }
        codes->addInstrument(temps, r);
    };
    size_t count = 0;
    for (const auto& [code, exchange] : futures) {
        add(code, exchange, getCodePrefix(code.c_str()), '1', "");
        ++count;
    }
    for (int strike = 1000; count < size; strike += 50) {
        for (const auto& [code, exchange] : futures) {
            if (count >= size) break;
            for (char cp : {'C', 'P'}) {
                if (count >= size) break;
                add(fmt::format("{}-{}-{}", code, cp, strike), exchange, getCodePrefix(code.c_str()) + "_o", '2',
                    code, strike, cp);
                ++count;
            }
        }
    }
    codes->onInstrumentFinished(temps);
    CodeInfoPtr best;
    (void)codes->filter(L"A", best);  // the search texts are made once per record
    return codes;
}

const TradeCodeInfos& list() {
    static std::shared_ptr<TradeCodeInfos> codes = buildList(TradeCodeInfos::kReservedCodes);
    return *codes;
}

const wchar_t* const kTyped[] = {L"m", L"m2", L"m25", L"m250", L"m2509"};

// Every keystroke filters all codes again.
void BM_FilterEveryKeystroke(benchmark::State& state) {
    const TradeCodeInfos& codes = list();
    const wchar_t* typed = kTyped[state.range(0)];
    for (auto _ : state) {
        CodeInfoPtr best;
        auto result = codes.filter(typed, best);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["codes"] = static_cast<double>(codes.codeCount());
}
BENCHMARK(BM_FilterEveryKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A keystroke narrows the previous keystroke's result.
void BM_NarrowPreviousResult(benchmark::State& state) {
    const TradeCodeInfos& codes = list();
    const int at = static_cast<int>(state.range(0));
    CodeInfoPtr seedBest;
    const auto previous = codes.filter(kTyped[at - 1], seedBest);
    for (auto _ : state) {
        state.PauseTiming();
        auto result = previous;
        CodeInfoPtr best;
        state.ResumeTiming();
        codes.filterCodes(result, kTyped[at], best);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["from"] = static_cast<double>(previous.size());
}
BENCHMARK(BM_NarrowPreviousResult)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// The whole list as a login builds it, at each length.
void BM_BuildList(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        auto codes = buildList(count);
        benchmark::DoNotOptimize(codes.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_BuildList)->Arg(2000)->Arg(20000)->Arg(200000)->Arg(500000)->Unit(benchmark::kMillisecond);

// The same with every code's key new, as at a login: the process's keys are
// cleared before each build with the clock stopped. Above, the keys of the
// shorter lists are known from their first iteration on while a long list,
// built once, makes most of its keys, so only here do all lengths pay alike.
void BM_BuildListNewKeys(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::shared_ptr<TradeCodeInfos> codes;
    for (auto _ : state) {
        state.PauseTiming();
        codes.reset();
        CodeInfos::getInstance().clearCodes();
        state.ResumeTiming();
        codes = buildList(count);
        benchmark::DoNotOptimize(codes.get());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_BuildListNewKeys)->Arg(2000)->Arg(20000)->Arg(200000)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace
