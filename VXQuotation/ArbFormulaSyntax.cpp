/*
 * Turns formula text into an array of nodes by recursive descent, refusing text that breaks the
 * grammar or passes a limit. The functions call each other from the loosest binding operator to
 * the tightest, and each returns the index of the node it produced or -1, which callers pass
 * upwards. Each new node goes through add together with a cost computed from its operands, so an
 * expensive formula is stopped while it is being read. Operands are appended before the node that
 * uses them, and those who walk the array rely on that order.
 */
#include "VXQuotation/ArbFormulaSyntax.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

using Kind = ArbFormulaNode::Kind;

// What a node may cost once it is symbolic: the degree of its numerator and
// denominator with denominators cleared, and the product of the exponents
// nested above its constants. A constant subtree also carries its value.
struct Cost {
    uint32_t num = 0;
    uint32_t den = 0;
    // Starts at 1 because it is multiplied by each constant exponent applied above.
    double weight = 1;
    std::optional<double> constant;
};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Serves one text per Reader, since the nodes are moved out at the end. Text left over after a
    // complete sum is an error: "A B" and "A)" both stop with pos_ short of the end.
    bool read(std::vector<ArbFormulaNode>& nodes, int32_t& root, uint8_t& legMask, uint32_t& degree) {
        root = sum(0);
        skipSpaces();
        if (root < 0 || pos_ != text_.size()) return false;
        const Cost& cost = costs_[static_cast<size_t>(root)];
        degree = cost.num + cost.den;
        nodes = std::move(nodes_);
        legMask = legMask_;
        return true;
    }

private:
    static constexpr uint32_t kMaxDegree = ArbFormulaSyntax::kMaxDegree;
    static constexpr double kMaxExponent = ArbFormulaSyntax::kMaxExponent;

    void skipSpaces() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
                                       text_[pos_] == '\n'))
            ++pos_;
    }

    bool accept(char c) {
        skipSpaces();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // The one place where nodes are appended, so nodes_ and costs_ keep the same indices and no
    // node escapes the limits. The append may move costs_, so references into it must not be used
    // after this call.
    int32_t add(ArbFormulaNode node, const Cost& cost) {
        if (cost.num + cost.den > kMaxDegree || cost.weight > kMaxExponent) return -1;
        nodes_.push_back(node);
        costs_.push_back(cost);
        return static_cast<int32_t>(nodes_.size() - 1);
    }

    int32_t binary(Kind kind, int32_t lhs, int32_t rhs) {
        if (lhs < 0 || rhs < 0) return -1;
        const Cost& a = costs_[static_cast<size_t>(lhs)];
        const Cost& b = costs_[static_cast<size_t>(rhs)];
        Cost c;
        c.weight = std::max(a.weight, b.weight);
        switch (kind) {
        case Kind::Add:
        case Kind::Sub:
            // Follows a/b + c/d = (ad + cb)/(bd). For A/B + C the numerator is max(1 + 0, 1 + 1) =
            // 2 and the denominator 1, matching (A + B*C)/B.
            c.num = std::max(a.num + b.den, b.num + a.den);
            c.den = a.den + b.den;
            break;
        case Kind::Mul:
            c.num = a.num + b.num;
            c.den = a.den + b.den;
            break;
        case Kind::Div:
            c.num = a.num + b.den;
            c.den = a.den + b.num;
            break;
        default: return -1;
        }
        // Folding constants lets power see the value of a computed exponent, as in A^(6/2), which
        // counts as a cube.
        if (a.constant && b.constant) {
            // A constant division by zero parses; evaluating it gives no value.
            const double x = *a.constant, y = *b.constant;
            c.constant = kind == Kind::Add ? x + y : kind == Kind::Sub ? x - y : kind == Kind::Mul ? x * y : x / y;
        }
        ArbFormulaNode node;
        node.kind = kind;
        node.lhs = lhs;
        node.rhs = rhs;
        return add(node, c);
    }

    int32_t power(int32_t base, int32_t exponent) {
        if (base < 0 || exponent < 0) return -1;
        const Cost& a = costs_[static_cast<size_t>(base)];
        const Cost& e = costs_[static_cast<size_t>(exponent)];
        Cost c;
        if (e.constant) {
            const double magnitude = std::fabs(*e.constant);
            // Catches an infinite or NaN exponent as well, so A^(1/0) is refused although 1/0
            // alone can be read.
            if (!std::isfinite(magnitude) || magnitude > kMaxExponent) return -1;
            // Fractions round up and the least is 1: an exponent of 2.5 counts as 3, and 0.5 or 0
            // as 1. For (A^8)^8 the weight and degree reach 64 and pass; (2^8)^9 has no degree at
            // all but is refused for its weight of 72.
            const auto times = static_cast<uint32_t>(std::max(1.0, std::ceil(magnitude)));
            c.weight = a.weight * times;
            // A negative exponent moves the base's numerator below the line.
            const bool negative = *e.constant < 0;
            c.num = (negative ? a.den : a.num) * times;
            c.den = (negative ? a.num : a.den) * times;
            if (a.constant) c.constant = std::pow(*a.constant, *e.constant);
        } else {
            // A leg in the exponent: never expanded, counted as the largest exponent.
            c.weight = std::max(a.weight * kMaxExponent, e.weight);
            c.num = a.num + a.den + e.num + e.den + 1;
            c.den = 0;
        }
        ArbFormulaNode node;
        node.kind = Kind::Pow;
        node.lhs = base;
        node.rhs = exponent;
        return add(node, c);
    }

    int32_t sum(uint32_t depth) {
        if (depth > ArbFormulaSyntax::kMaxNesting) return -1;
        // The loop folds to the left, so A-B-C becomes (A-B)-C. A failed right operand makes
        // binary return -1, which also ends the loop.
        int32_t left = product(depth + 1);
        while (left >= 0) {
            if (accept('+')) left = binary(Kind::Add, left, product(depth + 1));
            else if (accept('-')) left = binary(Kind::Sub, left, product(depth + 1));
            else break;
        }
        return left;
    }

    int32_t product(uint32_t depth) {
        int32_t left = unary(depth + 1);
        while (left >= 0) {
            if (accept('*')) left = binary(Kind::Mul, left, unary(depth + 1));
            else if (accept('/')) left = binary(Kind::Div, left, unary(depth + 1));
            else break;
        }
        return left;
    }

    int32_t unary(uint32_t depth) {
        if (depth > ArbFormulaSyntax::kMaxNesting) return -1;
        if (accept('+')) return unary(depth + 1);
        if (accept('-')) {
            const int32_t operand = unary(depth + 1);
            if (operand < 0) return -1;
            // A copy, not a reference, because add appends to costs_. Negating changes neither
            // degree nor weight, only the known value.
            Cost c = costs_[static_cast<size_t>(operand)];
            if (c.constant) c.constant = -*c.constant;
            ArbFormulaNode node;
            node.kind = Kind::Neg;
            node.lhs = operand;
            return add(node, c);
        }
        const int32_t base = primary(depth + 1);
        if (base < 0 || !accept('^')) return base;
        // The exponent is read as a unary, which allows 2^-1 and groups A^2^3 to the right. As the
        // minus sign is handled before this point, -A^2 is -(A^2).
        return power(base, unary(depth + 1));
    }

    int32_t primary(uint32_t depth) {
        skipSpaces();
        if (pos_ >= text_.size()) return -1;
        const char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            // A parenthesis makes no node of its own but takes four levels of depth on its way
            // from one sum to the next, which is how kMaxNesting limits the nesting.
            const int32_t inner = sum(depth + 1);
            return inner >= 0 && accept(')') ? inner : -1;
        }
        if (c >= 'A' && c < static_cast<char>('A' + ArbFormulaSyntax::kMaxLegs)) {
            ++pos_;
            // "AB" or "A1" is a name of its own, not a leg.
            if (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                return -1;
            ArbFormulaNode node;
            node.kind = Kind::Leg;
            node.leg = static_cast<uint8_t>(c - 'A');
            legMask_ |= static_cast<uint8_t>(1u << node.leg);
            Cost cost;
            cost.num = 1;
            return add(node, cost);
        }
        if ((c >= '0' && c <= '9') || c == '.') return number();
        return -1;  // any other name, function or character
    }

    int32_t number() {
        const size_t start = pos_;
        size_t digits = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_, ++digits;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_, ++digits;
        }
        // A lone "." has no digit on either side and is refused here, while ".5" passes.
        if (digits == 0) return -1;
        // "2A" or "1E5": a number runs straight into a name.
        if (pos_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            return -1;
        double value = 0;
        // from_chars ignores the locale, so the point is the decimal separator on each system. It
        // must consume exactly the characters scanned above, and a value out of range is refused.
        const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
        if (ec != std::errc() || end != text_.data() + pos_ || !std::isfinite(value)) return -1;
        ArbFormulaNode node;
        node.kind = Kind::Number;
        node.value = value;
        Cost cost;
        cost.constant = value;
        return add(node, cost);
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::vector<ArbFormulaNode> nodes_;
    // Needed only while reading: of all the costs, just the root's degree is handed on.
    std::vector<Cost> costs_;
    uint8_t legMask_ = 0;
};

}  // namespace

std::optional<ArbFormulaSyntax> ArbFormulaSyntax::parse(std::string_view text) {
    ArbFormulaSyntax syntax;
    Reader reader(text);
    if (!reader.read(syntax.nodes_, syntax.root_, syntax.legMask_, syntax.degree_)) return std::nullopt;
    return syntax;
}
