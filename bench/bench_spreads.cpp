// Spread quotes are recomputed on every quote of any leg, on the quote
// threads: the formula evaluation, one spread's recomputation and the whole
// leg-quote path for a number of spreads sharing one leg.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 3):
// a formula evaluated 26.6 ns, a leg price solved 9.0 µs, the hostile
// formulas checked and solved in 0.67 to 44.7 µs, one spread's quote 497 ns;
// a leg quote recomputes 1, 10 and 50 spreads in 0.59, 5.2 and 25.0 µs
// (0.50 to 0.59 µs a spread: linear).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/ArbFormula.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXUtility/Json/Json.h"

namespace {

std::map<std::string, std::shared_ptr<const QuoteData>>& legQuotes() {
    static std::map<std::string, std::shared_ptr<const QuoteData>> quotes;
    return quotes;
}

std::shared_ptr<const QuoteData> makeQuote(const char* code, double last) {
    auto q = std::make_shared<QuoteData>(QS_CTP_MD);
    q->codeKey = CodeInfos::getInstance().getTradeCodeKey(code);
    q->lastPrice = last;
    q->preSettlementPrice = last - 1;
    q->openPrice = last - 2;
    q->preClosePrice = last - 1;
    q->upperLimitPrice = last * 1.1;
    q->lowerLimitPrice = last * 0.9;
    AskBidLevel& l = q->getAskBid(0);
    l.bidPrice = last - 1, l.bidVolume = 10;
    l.askPrice = last + 1, l.askVolume = 12;
    return q;
}

void installServices() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* code : {"rb2410", "rb2501", "rb2505", "hc2410"}) legQuotes()[code] = makeQuote(code, 3500);
        CatalogueServices::update([](CatalogueServices& s) {
            s.quoteData = [](const CodeKey& key) -> std::shared_ptr<const QuoteData> {
                const TradeCodeKey* tk = key.asTradeCodeKey();
                auto found = tk ? legQuotes().find(std::string(tk->text())) : legQuotes().end();
                return found == legQuotes().end() ? nullptr : found->second;
            };
        });
    });
}

// A stored spread registered in the catalogue.
std::shared_ptr<ArbCodeInfo> registeredSpread(uint32_t id, const char* formula, const char* leg0, const char* leg1,
                                              const char* leg2) {
    std::string json = std::string(R"({"aci5":")") + formula + R"(","h":"s)" + std::to_string(id) +
                       R"(","aci8":3,"aci7":[{"a":")" + leg0 + R"(","aci2":48},{"a":")" + leg1 +
                       R"(","aci2":49},{"a":")" + leg2 + R"(","aci2":49}]})";
    JDoc doc(json.data(), json.size());
    auto arb = std::make_shared<ArbCodeInfo>(id, JObj(doc.root()));
    CodeInfos& infos = CodeInfos::getInstance();
    std::unique_lock lock(infos.spreadLock());
    infos.addArbCodeUnsafe(arb);
    return arb;
}

void BM_FormulaEvaluate(benchmark::State& state) {
    ArbFormula f;
    f.setFormula(L"2*A-B-C");
    f.parse();
    double a = 3500;
    for (auto _ : state) {
        f.setLegValue(0, a);
        f.setLegValue(1, 3400);
        f.setLegValue(2, 3300);
        benchmark::DoNotOptimize(f.evaluate());
        a += 1;
    }
}
BENCHMARK(BM_FormulaEvaluate);

void BM_SolveLegPrice(benchmark::State& state) {
    ArbFormula f;
    f.setFormula(L"2*A-B-C");
    f.parse();
    f.setLegValue(1, 3400);
    f.setLegValue(2, 3300);
    for (auto _ : state) benchmark::DoNotOptimize(f.solveLegPrice(310));
}
BENCHMARK(BM_SolveLegPrice);

// Texts that once crashed or hung the program, and the largest shapes the
// reader still accepts: the dialog's check, then solving for leg A (the
// search path where the shape is not a low-degree polynomial).
const wchar_t* const kHostileFormulas[] = {
    L"A-G()",
    L"((((9^64)^64)^64)^64)^64",
    L"(A^8)^8-B",
    L"1/(A-1)+1/(A-2)+1/(A-3)+1/(A-4)+1/(A-5)+1/(A-6)+1/(A-7)+1/(A-8)-B",
    L"A^A^A^A+B",
    L"(A-B)^64",
};

void BM_HostileFormulaCheckAndSolve(benchmark::State& state) {
    const wchar_t* text = kHostileFormulas[state.range(0)];
    for (auto _ : state) {
        ArbFormula f;
        f.setFormula(text);
        ArbFormulaCheck check;
        std::wstring error, warnings;
        const bool ok = check.validate(text, f.countLegSymbols(), error, warnings);
        if (ok && f.parse()) {
            f.setLegValue(1, 3400);
            benchmark::DoNotOptimize(f.solveLegPrice(-5, 3500.0));
        }
    }
}
BENCHMARK(BM_HostileFormulaCheckAndSolve)->DenseRange(0, std::size(kHostileFormulas) - 1)->Unit(benchmark::kMicrosecond);

void BM_SpreadUpdateQuote(benchmark::State& state) {
    installServices();
    static auto arb = registeredSpread(1, "2*A-B-C", "rb2410", "rb2501", "rb2505");
    for (auto _ : state) benchmark::DoNotOptimize(arb->updateQuoteData());
}
BENCHMARK(BM_SpreadUpdateQuote);

// One leg quote recomputing every spread of that leg (Arg spreads).
void BM_LegQuoteRecomputesSpreads(benchmark::State& state) {
    installServices();
    static uint32_t nextId = 100;
    static std::vector<std::shared_ptr<ArbCodeInfo>> spreads;
    CodeInfos& infos = CodeInfos::getInstance();
    while (infos.getArbCodesByLeg("hc2410").size() < static_cast<size_t>(state.range(0)))
        spreads.push_back(registeredSpread(nextId++, "A-B-C", "hc2410", "rb2501", "rb2505"));
    const auto quote = legQuotes()["hc2410"];
    for (auto _ : state) infos.updateSpreadQuotes(quote);
    state.counters["per_spread"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * state.range(0),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LegQuoteRecomputesSpreads)->Arg(1)->Arg(10)->Arg(50);

}  // namespace
