#pragma once
// The grammar of a spread formula, read before any symbolic work is done:
//
//   sum      := product (("+" | "-") product)*
//   product  := unary (("*" | "/") unary)*
//   unary    := ("+" | "-") unary | power
//   power    := primary ("^" unary)?          (so A^2^3 is A^(2^3))
//   primary  := number | leg | "(" sum ")"
//   number   := digits ["." digits] | "." digits
//   leg      := "A" | "B" | "C" | "D"
//
// Only the four leg letters are names: the symbolic library knows functions
// such as G, H and S that crash when called without arguments, so nothing
// else may reach it. The tree also bounds the work a formula can cause: the
// product of nested exponents and the degree a solver would expand to are
// limited, so a short text cannot keep the process busy.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct ArbFormulaNode {
    enum class Kind : uint8_t { Number, Leg, Neg, Add, Sub, Mul, Div, Pow };
    Kind kind = Kind::Number;
    uint8_t leg = 0;     // Leg: 0 for A ... 3 for D
    double value = 0;    // Number
    int32_t lhs = -1;    // operand (Neg) or left operand
    int32_t rhs = -1;    // right operand
};

class ArbFormulaSyntax {
public:
    static constexpr size_t kMaxLegs = 4;
    // A constant exponent beyond this, or nested exponents whose product
    // passes it, is refused: exact powers grow with the exponent.
    static constexpr double kMaxExponent = 64;
    // Degree of numerator plus denominator after clearing denominators.
    static constexpr uint32_t kMaxDegree = 64;
    // Depth of the reader's recursion (about 25 nested parentheses); deeper
    // texts are refused.
    static constexpr uint32_t kMaxNesting = 100;

    // The tree of a formula (upper-case narrow text); absent when the text is
    // not a formula of the grammar or passes a bound.
    static std::optional<ArbFormulaSyntax> parse(std::string_view text);

    const std::vector<ArbFormulaNode>& nodes() const { return nodes_; }
    int32_t root() const { return root_; }
    // Bit i set: leg i occurs.
    uint8_t legMask() const { return legMask_; }
    // Degree of numerator plus denominator with denominators cleared, over
    // all legs together: at least the degree in any one leg.
    uint32_t degree() const { return degree_; }

private:
    std::vector<ArbFormulaNode> nodes_;  // children before parents
    int32_t root_ = -1;
    uint8_t legMask_ = 0;
    uint32_t degree_ = 0;
};
