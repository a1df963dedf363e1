#pragma once
// The formula of a spread instrument over the leg letters A to D (A-B,
// 2*A-B-C, A/B, "^" as power). Our own reader turns the text into a tree
// (ArbFormulaSyntax), which is evaluated as written on every leg quote: no
// symbolic simplification, so (A-B)/(A-B) has no value when the legs are equal.
// GiNaC only serves solving for one leg, on a tree already known to be small.
//
// One evaluator is not safe for concurrent use: its bound values are shared
// between binding and evaluating. Copies share the parsed expression.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ArbFormula {
public:
    static constexpr size_t kMaxLegs = 4;
    // Longer texts are refused by parse: a formula is typed in a short edit,
    // and the parser recurses on nesting.
    static constexpr size_t kMaxTextChars = 255;
    // Nodes the numeric search of one solve may evaluate (each evaluation
    // costs the formula's node count): the bound on the solver's work.
    static constexpr size_t kSolveWork = 65536;

    ArbFormula();
    ~ArbFormula();
    ArbFormula(const ArbFormula&);
    ArbFormula& operator=(const ArbFormula&);

    // Stores the text upper-cased and its narrow form; does not parse.
    void setFormula(std::wstring_view text);
    void setFormula(const wchar_t* text) { setFormula(text ? std::wstring_view(text) : std::wstring_view()); }
    // Parses the narrow text; on failure the previous expression stays.
    bool parse();
    bool isParsed() const { return expression_ != nullptr; }

    const std::wstring& getText() const { return text_; }
    const std::string& getNarrowText() const { return narrowText_; }

    // Binds a leg letter to a value, replacing an earlier binding; a formula
    // has no other names, so another name binds nothing.
    void setSymbolValue(std::string_view name, double value);
    void setLegValue(size_t legIndex, double value);
    // The value bound to leg letter 'A' + index; absent when none.
    std::optional<double> getSymbolValue(size_t legIndex) const;
    void clearSymbolValues();

    // The formula as written with the bound values; absent without an
    // expression, for an unbound leg, a division by zero or any step that is
    // not a finite real number.
    std::optional<double> evaluate() const;
    // The price of the one unbound symbol that makes the formula equal the
    // spread price; only real roots. Of two roots of a quadratic the one
    // nearest nearPrice (the leg's last price) is taken, else the larger one.
    // Other shapes are searched numerically within kSolveWork, nearest the
    // centre first; absent when none is found in it.
    std::optional<double> solveLegPrice(double spreadPrice, std::optional<double> nearPrice = std::nullopt) const;
    // Leg letters used, counted from A while each occurs in the text.
    uint32_t countLegSymbols() const;

protected:
    // Texts, expression and bindings cleared.
    void reset();
    // True when the parsed formula's numeric search fits in kSolveWork.
    bool affordable() const;

private:
    struct Expression;

    // Evaluation with one leg taking a trial value (solving).
    std::optional<double> evaluateWith(const Expression& e, std::optional<std::pair<size_t, double>> trial) const;
    // Real roots of the formula minus the spread price when, with denominators
    // cleared, it is a polynomial of degree 1 or 2 in the unknown leg; absent
    // for any other shape.
    std::optional<std::vector<double>> polynomialRoots(const Expression& e, size_t unknown, double spreadPrice) const;
    // Sign changes on a widening grid around centre, narrowed by bisection.
    std::vector<double> searchRoots(const Expression& e, size_t unknown, double spreadPrice, double centre) const;

    std::wstring text_;
    std::string narrowText_;
    std::shared_ptr<const Expression> expression_;
    std::array<double, kMaxLegs> legValues_{};
    uint8_t boundLegs_ = 0;  // bit i: leg i is bound
};

// The check that the spread dialogs run before accepting a formula.
class ArbFormulaCheck : public ArbFormula {
public:
    static constexpr const wchar_t* kParseFailed = L"公式解析失败";
    static constexpr const wchar_t* kCountMismatch = L"公式数量和合约数量不匹配";
    static constexpr const wchar_t* kEvalFailed = L"公式计算错误，比如除零";
    static constexpr const wchar_t* kNoSellLeg = L"缺少卖出合约\r\n";
    static constexpr const wchar_t* kNoBuyLeg = L"缺少买入合约\r\n";

    // On false error holds the message; warnings are appended and do not fail.
    bool validate(std::wstring_view text, uint32_t legCount, std::wstring& error, std::wstring& warnings);

    // One entry per leg after a successful check: true when the spread rises with the leg's price.
    const std::vector<bool>& getBuyLegs() const { return buyLegs_; }

private:
    std::vector<bool> buyLegs_;
};
