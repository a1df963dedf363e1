#include <fmt/format.h>
#include <fmt/xchar.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "VXQuotation/ArbFormula.h"

namespace {

// Binds leg letters from A onward; NAN leaves a leg unbound.
void bind(ArbFormula& f, const std::vector<double>& legs) {
    f.clearSymbolValues();
    for (size_t i = 0; i < legs.size(); ++i)
        if (!std::isnan(legs[i])) f.setLegValue(i, legs[i]);
}

ArbFormula parsed(const wchar_t* text) {
    ArbFormula f;
    f.setFormula(text);
    EXPECT_TRUE(f.parse()) << "formula";
    return f;
}

}  // namespace

TEST(ArbFormulaCheck, ValidateCases) {
    const std::wstring noSell = L"缺少卖出合约\r\n", noBuy = L"缺少买入合约\r\n";
    struct Case {
        const wchar_t* text;
        uint32_t legCount;
        bool ok;
        std::wstring error;
        std::wstring warnings;
        std::vector<bool> buyLegs;
    };
    const Case cases[] = {
        {L"a-b", 2, true, L"", L"", {true, false}},
        {L"A-B", 2, true, L"", L"", {true, false}},
        {L"B-A", 2, true, L"", L"", {false, true}},
        {L"2*A-B-C", 3, true, L"", L"", {true, false, false}},
        {L"A/B", 2, true, L"", L"", {true, false}},
        {L"A^2-B", 2, true, L"", L"", {true, false}},
        {L"A*B", 2, true, L"", noSell, {true, true}},
        {L"A+B", 2, true, L"", noSell, {true, true}},
        {L"-A-B", 2, true, L"", noBuy, {false, false}},
        {L"5", 0, true, L"", noSell + noBuy, {}},
        {L"A-C", 2, false, L"公式数量和合约数量不匹配", L"", {}},
        {L"A-B", 3, false, L"公式数量和合约数量不匹配", L"", {}},
        {L"A-", 1, false, L"公式解析失败", L"", {}},
        {L"", 0, false, L"公式解析失败", L"", {}},
        {L"螺纹减热卷", 0, false, L"公式解析失败", L"", {}},
        {L"A-B)", 2, false, L"公式解析失败", L"", {}},
        {L"A/(B-1002)", 2, false, L"公式计算错误，比如除零", L"", {}},
        {L"(A-B)/(A-B+1)", 2, false, L"公式计算错误，比如除零", L"", {}},  // as written, not simplified
        {L"A/0", 1, false, L"公式计算错误，比如除零", L"", {}},
        // Names other than the legs never reach the symbolic library; G(), H()
        // and S() used to crash it, I is its imaginary unit.
        {L"A+I", 1, false, L"公式解析失败", L"", {}},
        {L"A-B-E", 2, false, L"公式解析失败", L"", {}},
        {L"G()", 0, false, L"公式解析失败", L"", {}},
        {L"h()", 0, false, L"公式解析失败", L"", {}},
        {L"S()", 0, false, L"公式解析失败", L"", {}},
        {L"a-g()", 1, false, L"公式解析失败", L"", {}},
        {L"SIN(A)-B", 2, false, L"公式解析失败", L"", {}},
        {L"AB-C", 3, false, L"公式解析失败", L"", {}},
        {L"2A-B", 2, false, L"公式解析失败", L"", {}},
        {L"1E5*A-B", 2, false, L"公式解析失败", L"", {}},
        {L"A-B;", 2, false, L"公式解析失败", L"", {}},
        // Nested powers: 41 characters that kept the parser busy for minutes.
        {L"((((9^64)^64)^64)^64)^64", 0, false, L"公式解析失败", L"", {}},
        {L"9^64-A", 1, true, L"", noBuy, {false}},
        // Every form the dialogs offer.
        {L"A+B-C-D", 4, true, L"", L"", {true, true, false, false}},
        {L"(A+B)/2-C", 3, true, L"", L"", {true, true, false}},
        {L"A*0.5-B", 2, true, L"", L"", {true, false}},
        {L" A - .5 * B ", 2, true, L"", L"", {true, false}},
        {L"A^(1/2)-B", 2, true, L"", L"", {true, false}},
        {L"-(B-A)", 2, true, L"", L"", {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        ArbFormulaCheck check;
        std::wstring error = L"old", warnings = L"pre:";
        EXPECT_EQ(check.validate(c.text, c.legCount, error, warnings), c.ok);
        if (!c.ok) EXPECT_EQ(error, c.error);
        else EXPECT_EQ(error, L"old");
        EXPECT_EQ(warnings, L"pre:" + c.warnings);
        if (c.ok) {
            EXPECT_EQ(check.getBuyLegs(), c.buyLegs);
        }
        // The check leaves no binding behind.
        if (c.ok) {
            EXPECT_FALSE(check.getSymbolValue(0));
        }
    }
}

TEST(ArbFormulaCheck, AStaleCheckIsResetByTheNextOne) {
    ArbFormulaCheck check;
    std::wstring error, warnings;
    ASSERT_TRUE(check.validate(L"2*A-B-C", 3, error, warnings));
    EXPECT_FALSE(check.validate(L"A-", 1, error, warnings));
    EXPECT_TRUE(check.getBuyLegs().empty());
    EXPECT_EQ(check.getText(), L"A-");
    EXPECT_FALSE(check.isParsed());
}

TEST(ArbFormula, TextIsUpperCasedAndLowerCaseNamesTheSameLegs) {
    ArbFormula f = parsed(L"a-b");
    EXPECT_EQ(f.getText(), L"A-B");
    EXPECT_EQ(f.getNarrowText(), "A-B");
    bind(f, {10, 4});
    EXPECT_EQ(f.evaluate(), 6.0);
    f.setSymbolValue("B", 1);  // rebinding replaces the value
    EXPECT_EQ(f.evaluate(), 9.0);
}

TEST(ArbFormula, EvaluateCases) {
    const double unbound = NAN;
    struct Case {
        const wchar_t* text;
        std::vector<double> legs;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {L"A-B", {100, 51}, 49},
        {L"2*A-B-C", {10, 3, 4}, 13},
        {L"(A+B)/2-C", {4, 6, 1}, 4},
        {L"A/B", {10, 4}, 2.5},
        {L"A^2-B", {3, 1}, 8},
        {L"A-B", {0, 0}, 0},            // zero is a value
        {L"A/B", {1, 0}, std::nullopt}, // division by zero
        {L"B^0.5", {0, -4}, std::nullopt},  // not a real number
        {L"A-B", {1, unbound}, std::nullopt},
        {L"5", {}, 5},
        // Evaluated as written: equal legs leave no value instead of 1.
        {L"(A-B)/(A-B)", {7, 7}, std::nullopt},
        {L"(A-B)/(A-B)", {7, 5}, 1},
        {L"1/(1/(A-B))", {7, 7}, std::nullopt},
        {L"A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A-B", {1e30, 1}, std::nullopt},  // overflow
        {L"-A^2", {3}, -9},
        {L"2^3^2-A", {0}, 512},  // powers group to the right
        {L"A-B*2+C/4", {1, 2, 8}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        ArbFormula f = parsed(c.text);
        bind(f, c.legs);
        const std::optional<double> v = f.evaluate();
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-12);
        }
    }
}

TEST(ArbFormula, OnlyLegLettersAreNames) {
    ArbFormula f;
    f.setFormula(L"A-B*K");
    EXPECT_FALSE(f.parse());
    f = parsed(L"A-B");
    f.setSymbolValue("A", 10);
    f.setSymbolValue("B", 2);
    EXPECT_EQ(f.evaluate(), 8.0);
    f.setSymbolValue("K", 3);  // binds nothing
    EXPECT_EQ(f.evaluate(), 8.0);
}

TEST(ArbFormula, WithoutAParsedExpressionNothingEvaluates) {
    ArbFormula f;
    EXPECT_FALSE(f.evaluate());
    f.setFormula(L"A-B");
    f.setLegValue(0, 1);
    f.setLegValue(1, 1);
    EXPECT_FALSE(f.evaluate());  // not parsed yet
    EXPECT_FALSE(f.solveLegPrice(1));

    // A failed parse keeps the previous expression with the new text.
    ASSERT_TRUE(f.parse());
    f.setFormula(L"A-");
    EXPECT_FALSE(f.parse());
    EXPECT_EQ(f.getText(), L"A-");
    f.setLegValue(0, 5);
    EXPECT_EQ(f.evaluate(), 4.0);

    // Over-long texts are refused before the parser sees them.
    f.setFormula(std::wstring(ArbFormula::kMaxTextChars + 1, L'A'));
    EXPECT_FALSE(f.parse());
    f.setFormula(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(f.getText(), L"");
    EXPECT_FALSE(f.parse());
}

// The text limit at its edge, with texts the grammar accepts: the longest
// parses and evaluates, one character more is refused before the reader.
TEST(ArbFormula, TheLongestTextParsesAndOneCharacterMoreIsRefused) {
    std::wstring longest = L"A";
    while (longest.size() + 2 <= ArbFormula::kMaxTextChars) longest += L"+1";
    ASSERT_EQ(longest.size(), ArbFormula::kMaxTextChars);
    const std::pair<std::wstring, std::optional<double>> cases[] = {
        {longest, 1.0 + (ArbFormula::kMaxTextChars - 1) / 2},
        {longest + L"1", std::nullopt},  // "+11": still a formula
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.size());
        ArbFormula f;
        f.setFormula(text);
        EXPECT_EQ(f.parse(), value.has_value());
        f.setLegValue(0, 1);
        EXPECT_EQ(f.evaluate(), value);
    }
}

TEST(ArbFormula, CountLegSymbolsCountsFromAOnward) {
    const std::pair<const wchar_t*, uint32_t> cases[] = {
        {L"", 0}, {L"5", 0}, {L"A", 1}, {L"A-C", 1}, {L"B-C", 0}, {L"2*A-B-C", 3}, {L"A+B+C+D", 4},
        {L"A+B+C+D+E", 4}, {L"d-c+b-a", 4},
    };
    for (auto [text, count] : cases) {
        ArbFormula f;
        f.setFormula(text);
        EXPECT_EQ(f.countLegSymbols(), count) << std::string(text, text + std::wcslen(text));
    }
}

TEST(ArbFormula, SolveLegPriceCases) {
    const double unbound = NAN;
    struct Case {
        const wchar_t* text;
        std::vector<double> legs;
        double spread;
        std::optional<double> near;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {L"A-B", {unbound, 50}, 3, {}, 53},
        {L"2*A-B", {unbound, 10}, 4, {}, 7},
        {L"A-B", {100, unbound}, 3, {}, 97},
        {L"A/B", {10, unbound}, 2, {}, 5},
        {L"A/B", {10, unbound}, 0, {}, std::nullopt},  // A/B never reaches 0
        {L"A-B", {1, 2}, 3, {}, std::nullopt},         // every leg bound
        {L"A-B", {unbound, unbound}, 3, {}, std::nullopt},
        {L"A-B-C", {unbound, 1, unbound}, 3, {}, std::nullopt},
        {L"A*0+B", {unbound, 1}, 3, {}, std::nullopt},  // the unknown cancels out
        // Quadratics: only real roots, the one nearest the leg's last price.
        {L"A^2-B", {unbound, 0}, 100, 9.0, 10},
        {L"A^2-B", {unbound, 0}, 100, -9.0, -10},
        {L"A^2-B", {unbound, 0}, 100, {}, 10},
        {L"A^2+B", {unbound, 10}, 0, 3.0, std::nullopt},
        // Higher degrees and other shapes: a bracketed search.
        {L"A^3-B", {unbound, 0}, 27, 2.5, 3},
        {L"A^0.5-B", {unbound, 1}, 2, 8.0, 9},
        {L"1/(A-3)", {unbound}, 0, 3.0, std::nullopt},
        // The unknown cancels symbolically; the formula as written has no value at B.
        {L"(A-B)/(A-B)", {unbound, 50}, 1, {}, std::nullopt},
        {L"(A-B)/(A-B)", {unbound, 50}, 2, {}, std::nullopt},
        // A bound leg that makes a denominator zero: nothing to solve.
        {L"A/(B-2)", {unbound, 2}, 1, {}, std::nullopt},
        // 0^0 among the bound values is left to the search, where it is 1.
        {L"A^0/B", {0, unbound}, 0.25, {}, 4},
        // A root of the cleared numerator that is a pole of the formula.
        {L"(A^2-4)/(A-2)-B", {unbound, 0}, 4, {}, std::nullopt},
        {L"(A^2-4)/(A-2)-B", {unbound, 0}, 5, {}, 3},
        // No sign change anywhere: the search ends within its budget.
        {L"A^A^A^A+B", {unbound, 1}, -5, 2.0, std::nullopt},
        {L"(A-B)^64", {unbound, 1}, -1, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)) << " = " << c.spread);
        ArbFormula f = parsed(c.text);
        bind(f, c.legs);
        const std::optional<double> v = f.solveLegPrice(c.spread, c.near);
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << (v ? *v : 0.0);
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-6);
        }
    }
}

// The solver's bound is work (nodes evaluated), not evaluations: each of them
// costs the formula's length. The check refuses a formula whose search would
// not fit; one at the edge still solves within it. Both texts are within the
// length limit, so the budget alone decides.
TEST(ArbFormulaCheck, FormulasPastTheSolversWorkBudgetAreRefused) {
    auto fractions = [](int count) {
        std::wstring text;
        for (int i = 1; i <= count; ++i) text += (i > 1 ? L"+" : L"") + fmt::format(L"1/(A-{})", i);
        return text;
    };
    const struct {
        int fractions;  // 6 nodes each, less one
        bool accepted;
    } cases[] = {{28, true}, {29, false}};
    for (const auto& c : cases) {
        const std::wstring text = fractions(c.fractions);
        SCOPED_TRACE(c.fractions);
        ASSERT_LE(text.size(), ArbFormula::kMaxTextChars);
        ArbFormula plain;
        plain.setFormula(text);
        EXPECT_TRUE(plain.parse());
        ArbFormulaCheck check;
        std::wstring error, warnings;
        EXPECT_EQ(check.validate(text, 1, error, warnings), c.accepted);
        EXPECT_EQ(error, c.accepted ? L"" : ArbFormulaCheck::kParseFailed);
        if (!c.accepted) continue;
        // Past every pole the sum falls from infinity to 0: one root, found
        // although the poles' sign changes come first on the grid.
        const std::optional<double> leg = check.solveLegPrice(1.0, 40.0);
        ASSERT_TRUE(leg);
        EXPECT_GT(*leg, c.fractions);
        check.setLegValue(0, *leg);
        ASSERT_TRUE(check.evaluate());
        EXPECT_NEAR(*check.evaluate(), 1.0, 1e-6);
    }
}

TEST(ArbFormula, CopiesShareTheExpressionButNotTheBindings) {
    ArbFormula a = parsed(L"A-B");
    bind(a, {5, 1});
    ArbFormula b = a;
    b.setLegValue(1, 3);
    EXPECT_EQ(a.evaluate(), 4.0);
    EXPECT_EQ(b.evaluate(), 2.0);
    a = ArbFormula();
    EXPECT_EQ(b.evaluate(), 2.0);
}

// A huge exact power would keep the parser busy for ages: such formulas are
// refused before parsing, small powers and leg exponents still work.
TEST(ArbFormula, HugeExponentsAreRefusedBeforeParsing) {
    const struct {
        const wchar_t* text;
        bool parses;
    } cases[] = {
        {L"9^999999999", false}, {L"A-2^(9*99999999)", false}, {L"A^1000", false},
        {L"A^ 99999999999", false}, {L"A^2-B", true},       {L"A^(1/2)", true},
        {L"A^-2+B", true},         {L"A^B", true},           {L"(A-B)^ 3", true},
        // Nesting multiplies: the product of nested exponents is bounded, and so
        // is the degree a solver would expand to.
        {L"((((9^64)^64)^64)^64)^64", false}, {L"(9^64)^64", false}, {L"9^64", true},
        {L"(A^8)^8", true}, {L"(A^8)^9", false}, {L"A^64", true}, {L"A^64*B", false},
        {L"(A^2)^B", false}, {L"1/(A-1)+1/(A-2)+1/(A-3)", true},
        {L"A^(0/0)", false}, {L"A^(1/0)", false},
        {L"(((((((((((((((((((((((((((((A)))))))))))))))))))))))))))))", false},
        {L"((((((((((A))))))))))-B", true},
    };
    for (const auto& c : cases) {
        ArbFormula f;
        f.setFormula(c.text);
        EXPECT_EQ(f.parse(), c.parses) << std::string(c.text, c.text + std::wcslen(c.text));
    }
}
