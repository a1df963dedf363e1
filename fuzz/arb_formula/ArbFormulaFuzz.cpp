// The spread formula on arbitrary text: the dialogs' check, the evaluation a
// stored spread runs on every leg quote, and solving for one leg, which
// stored data reaches without the check. Promises checked: only formulas over
// the leg letters pass the reader (no other name reaches the symbolic
// library); the check answers one of its messages and, on success, one
// direction per leg; evaluation and solving end and give a finite value or
// none.

#include <cmath>
#include <cstdint>
#include <cwctype>
#include <string>

#include "Include/VXFunctions.h"
#include "VXQuotation/ArbFormula.h"
#include "VXQuotation/ArbFormulaSyntax.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

bool isCheckMessage(const std::wstring& error) {
    return error == ArbFormulaCheck::kParseFailed || error == ArbFormulaCheck::kCountMismatch ||
           error == ArbFormulaCheck::kEvalFailed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    const std::wstring text = to_wide(narrow);

    ArbFormula formula;
    formula.setFormula(text);
    const bool parsed = formula.parse();
    if (parsed) {
        for (char c : formula.getNarrowText()) {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            require(!letter || (c >= 'A' && c <= 'D'), "only the leg letters A to D are names of a formula");
        }
    }

    const uint32_t legCount = formula.countLegSymbols();
    ArbFormulaCheck check;
    std::wstring error, warnings;
    const bool checked = check.validate(text, legCount, error, warnings);
    require(checked || isCheckMessage(error), "a refused formula gets one of the check's messages");
    require(!checked || check.getBuyLegs().size() == legCount, "a checked formula has one direction per leg");
    require(checked == false || parsed, "the check accepts only formulas that parse");
    if (!parsed) return 0;

    // Leg prices from the text itself, some of them awkward (0, negative).
    uint32_t seed = static_cast<uint32_t>(size) * 2654435761u;
    for (unsigned char c : narrow) seed = seed * 31 + c;
    const double prices[] = {3500, 0, -12.5, 1e-9, 98765.25, 1};
    for (size_t leg = 0; leg < ArbFormula::kMaxLegs; ++leg)
        formula.setLegValue(leg, prices[(seed >> (leg * 3)) % std::size(prices)]);
    if (const std::optional<double> v = formula.evaluate()) require(std::isfinite(*v), "a value is finite");

    // Solving for one leg, as a spread order does for its legs.
    if (legCount > 0) {
        ArbFormula solver = formula;
        solver.clearSymbolValues();
        const size_t unknown = seed % legCount;
        for (size_t leg = 0; leg < legCount; ++leg)
            if (leg != unknown) solver.setLegValue(leg, prices[(seed >> (leg * 5)) % std::size(prices)]);
        const double spread = prices[(seed >> 20) % std::size(prices)];
        if (const std::optional<double> x = solver.solveLegPrice(spread)) require(std::isfinite(*x), "a leg price is finite");
        if (const std::optional<double> x = solver.solveLegPrice(spread, 3500.0))
            require(std::isfinite(*x), "a leg price near the last price is finite");
    }
    return 0;
}
