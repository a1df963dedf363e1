/*
 * Evaluates a spread formula over at most four leg prices, solves it for one missing leg, and
 * checks a typed formula before it is accepted. Text goes through setFormula and then parse, which
 * keeps the tree built by ArbFormulaSyntax; evaluation walks that tree's node array once with the
 * values bound to the legs. Solving tries a polynomial of degree 1 or 2 through GiNaC and
 * otherwise samples and bisects, and both routes test their roots with the same numeric evaluator.
 * The check moves one leg at a time to see which way the result goes. Bindings are kept between
 * calls, so legs must be bound before evaluating and cleared when they should no longer count.
 */
#include "VXQuotation/ArbFormula.h"

#include <ginac/ginac.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <exception>
#include <limits>
#include <mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/ArbFormulaSyntax.h"

namespace {

// GiNaC counts references without atomics and shares its small numbers
// between all expressions: every symbolic object of the process is created,
// used and destroyed under this one lock. Only solving takes it.
constinit std::mutex g_ginacLock;

using Node = ArbFormulaNode;
using Kind = ArbFormulaNode::Kind;

// Formulas up to this many nodes are evaluated in a stack buffer, so the frequent small case
// allocates nothing; larger ones use a vector.
constexpr size_t kInlineValues = 128;
// The numeric search samples this many points each side of its centre, then
// bisects each sign change up to kMaxBisections times.
constexpr int kGridSteps = 160;
constexpr int kMaxBisections = 64;
// Evaluations the check makes sure one solve can afford: the whole grid and
// the bisection of one sign change.
constexpr size_t kAffordedEvaluations = 2 * kGridSteps + 1 + kMaxBisections + 1;
// Clearing denominators symbolically costs greatest common divisors that grow
// fast with the degree: only small shapes go that way, the rest is searched.
constexpr uint32_t kMaxSymbolicDegree = 4;

// True only for a real number whose double is finite. When the conversion overflows, out already
// holds the infinity although the answer is false, so callers read out only after true.
bool realDouble(const GiNaC::ex& e, double& out) {
    if (!GiNaC::is_a<GiNaC::numeric>(e)) return false;
    const GiNaC::numeric& n = GiNaC::ex_to<GiNaC::numeric>(e);
    if (!n.is_real()) return false;
    out = n.to_double();
    return std::isfinite(out);
}

// Maps "A" to 0 up to "D" to 3 and answers -1 for longer, empty or lower-case names.
int legOfName(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] < static_cast<char>('A' + ArbFormula::kMaxLegs))
        return name[0] - 'A';
    return -1;
}

bool isNumericZero(const GiNaC::ex& e) {
    return GiNaC::is_a<GiNaC::numeric>(e) && GiNaC::ex_to<GiNaC::numeric>(e).is_zero();
}

// The tree as a GiNaC expression: bound legs as their values, the unknown leg
// as x. Numbers are floats, so no exact power grows; integral exponents stay
// integers so that polynomials are recognised. A division by zero or 0 to a
// power of 0 or less answers absent before GiNaC sees it: its objects under
// construction are lost when it throws. The caller holds the lock.
std::optional<GiNaC::ex> symbolicOf(const ArbFormulaSyntax& syntax,
                                    const std::array<double, ArbFormula::kMaxLegs>& legs, size_t unknown,
                                    const GiNaC::symbol& x) {
    const std::vector<Node>& nodes = syntax.nodes();
    std::vector<GiNaC::ex> built(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        // Leaves keep -1 here, which becomes a huge index after the cast; l and r may be used only
        // in the cases whose kind has that operand.
        const auto l = static_cast<size_t>(n.lhs), r = static_cast<size_t>(n.rhs);
        switch (n.kind) {
        case Kind::Number: built[i] = GiNaC::numeric(n.value); break;
        case Kind::Leg: built[i] = n.leg == unknown ? GiNaC::ex(x) : GiNaC::ex(GiNaC::numeric(legs[n.leg])); break;
        case Kind::Neg: built[i] = -built[l]; break;
        case Kind::Add: built[i] = built[l] + built[r]; break;
        case Kind::Sub: built[i] = built[l] - built[r]; break;
        case Kind::Mul: built[i] = built[l] * built[r]; break;
        case Kind::Div:
            if (isNumericZero(built[r])) return std::nullopt;
            built[i] = built[l] / built[r];
            break;
        case Kind::Pow: {
            // The exponent is built from floats, so A^2 arrives as 2.0; turning it into an exact
            // integer is what lets is_polynomial accept x^2. Fractional exponents stay floats and
            // send the formula to the numeric search. The zero test is stricter than the
            // evaluator, where std::pow(0, 0) is 1: such a formula is left to the search too.
            GiNaC::ex exponent = built[r];
            double e = 0;
            const bool real = realDouble(exponent, e);
            if (isNumericZero(built[l]) && (!real || e <= 0)) return std::nullopt;
            if (real && e == std::trunc(e) && std::fabs(e) <= ArbFormulaSyntax::kMaxExponent)
                exponent = GiNaC::numeric(static_cast<long>(e));
            built[i] = GiNaC::pow(built[l], exponent);
            break;
        }
        }
    }
    return built[static_cast<size_t>(syntax.root())];
}

}  // namespace

struct ArbFormula::Expression {
    ArbFormulaSyntax syntax;
};

ArbFormula::ArbFormula() = default;
ArbFormula::~ArbFormula() = default;
// A copy shares the immutable expression but has its own leg values and bound bits, so binding in
// one object does not show in the other.
ArbFormula::ArbFormula(const ArbFormula&) = default;
ArbFormula& ArbFormula::operator=(const ArbFormula&) = default;

// Upper-casing matters because the reader knows only capital leg letters: "a-b" becomes "A-B". The
// expression is left alone, so evaluate keeps answering for the earlier formula until parse
// succeeds.
void ArbFormula::setFormula(std::wstring_view text) {
    text_.assign(text);
    for (wchar_t& c : text_) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    narrowText_ = to_narrowString(text_);
}

bool ArbFormula::parse() {
    if (text_.size() > kMaxTextChars) {
        VXLOG_WARN("spread formula refused: {} characters, at most {}", text_.size(), kMaxTextChars);
        return false;
    }
    std::optional<ArbFormulaSyntax> syntax = ArbFormulaSyntax::parse(narrowText_);
    if (!syntax) {
        VXLOG_INFO("spread formula '{}' refused: not a formula of the legs A to D, or too large", narrowText_);
        return false;
    }
    // A new object is made rather than the old one changed: copies still pointing at the old
    // expression keep their formula.
    expression_ = std::make_shared<const Expression>(Expression{std::move(*syntax)});
    return true;
}

void ArbFormula::setSymbolValue(std::string_view name, double value) {
    const int leg = legOfName(name);
    if (leg < 0) {
        VX_ASSERT_FAIL();
        return;
    }
    setLegValue(static_cast<size_t>(leg), value);
}

void ArbFormula::setLegValue(size_t legIndex, double value) {
    if (legIndex >= kMaxLegs) {
        VX_ASSERT_FAIL();
        return;
    }
    legValues_[legIndex] = value;
    boundLegs_ |= static_cast<uint8_t>(1u << legIndex);
}

std::optional<double> ArbFormula::getSymbolValue(size_t legIndex) const {
    if (legIndex >= kMaxLegs || !(boundLegs_ & (1u << legIndex))) return std::nullopt;
    return legValues_[legIndex];
}

// Only the bits are cleared. The old numbers stay in legValues_, which is why each read of them
// has to test the leg's bit first.
void ArbFormula::clearSymbolValues() { boundLegs_ = 0; }

void ArbFormula::reset() {
    text_.clear();
    narrowText_.clear();
    expression_.reset();
    clearSymbolValues();
}

std::optional<double> ArbFormula::evaluate() const {
    if (!expression_) return std::nullopt;
    return evaluateWith(*expression_, std::nullopt);
}

// One pass in index order is enough because children come before their parents, so v[l] and v[r]
// are filled before they are needed. A trial value wins over a bound one for the same leg and
// changes no member, which lets the solver try many prices from a const method.
std::optional<double> ArbFormula::evaluateWith(const Expression& e,
                                               std::optional<std::pair<size_t, double>> trial) const {
    const std::vector<Node>& nodes = e.syntax.nodes();
    double inlineValues[kInlineValues];
    std::vector<double> heapValues;
    double* v = inlineValues;
    if (nodes.size() > kInlineValues) {
        heapValues.resize(nodes.size());
        v = heapValues.data();
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        const auto l = static_cast<size_t>(n.lhs), r = static_cast<size_t>(n.rhs);
        double out = 0;
        switch (n.kind) {
        case Kind::Number: out = n.value; break;
        case Kind::Leg:
            if (trial && trial->first == n.leg) out = trial->second;
            else if (boundLegs_ & (1u << n.leg)) out = legValues_[n.leg];
            else return std::nullopt;
            break;
        case Kind::Neg: out = -v[l]; break;
        case Kind::Add: out = v[l] + v[r]; break;
        case Kind::Sub: out = v[l] - v[r]; break;
        case Kind::Mul: out = v[l] * v[r]; break;
        case Kind::Div:
            if (v[r] == 0) return std::nullopt;
            out = v[l] / v[r];
            break;
        case Kind::Pow: out = std::pow(v[l], v[r]); break;
        }
        // An infinity or NaN on the way (overflow, a root of a negative
        // number) leaves no value, even where a later step would hide it.
        if (!std::isfinite(out)) return std::nullopt;
        v[i] = out;
    }
    return v[static_cast<size_t>(e.syntax.root())];
}

std::optional<std::vector<double>> ArbFormula::polynomialRoots(const Expression& e, size_t unknown,
                                                               double spreadPrice) const {
    std::vector<double> coefficients;
    {
        // The guard is declared outside the try block, so x and the expressions made from it are
        // destroyed while the lock is still held. Only plain doubles leave this scope, and the
        // root arithmetic below runs without the lock.
        std::lock_guard lock(g_ginacLock);
        try {
            const GiNaC::symbol x("x");
            const std::optional<GiNaC::ex> formula = symbolicOf(e.syntax, legValues_, unknown, x);
            if (!formula) return std::nullopt;
            const GiNaC::ex equation = *formula - GiNaC::numeric(spreadPrice);
            // The roots of the numerator include those of the equation. With A bound to 6, B
            // unknown and a spread price of 3, A/B gives 6/x - 3, whose numerator is 6 - 3x up to
            // a constant factor, so x is 2.
            const GiNaC::ex numerator = equation.numer_denom().op(0).expand();
            if (!numerator.is_polynomial(x)) return std::nullopt;
            const int degree = numerator.degree(x);
            if (degree < 0 || degree > 2) return std::nullopt;
            for (int k = 0; k <= degree; ++k) {
                double c = 0;
                if (!realDouble(numerator.coeff(x, k).evalf(), c)) return std::nullopt;
                coefficients.push_back(c);
            }
        } catch (...) {
            // A division by zero among the bound values and the like.
            return std::nullopt;
        }
    }
    // Float arithmetic can leave a tiny remainder where a leading term should cancel, and dividing
    // by it would invent a huge root. With coefficients -6, 2 and 1e-15 the threshold is 6e-12, so
    // the last one is dropped and the rest is solved as a line, giving 3.
    double largest = 0;
    for (double c : coefficients) largest = std::max(largest, std::fabs(c));
    while (!coefficients.empty() && std::fabs(coefficients.back()) <= 1e-12 * largest) coefficients.pop_back();
    std::vector<double> roots;
    if (coefficients.size() == 2) {
        roots.push_back(-coefficients[0] / coefficients[1]);
    } else if (coefficients.size() == 3) {
        const double a = coefficients[2], b = coefficients[1], c = coefficients[0];
        const double disc = b * b - 4 * a * c;
        if (disc >= 0) {
            // Taking the square root with the sign of b adds two numbers of like sign, so no
            // digits cancel; the other root follows from the product of the roots, c/a. For x^2 -
            // 5x + 6, disc is 1 and q is 3, giving 6/3 = 2 and 3/1 = 3. q is zero only when b and
            // c are both zero, and then q / a alone gives the double root 0.
            const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            if (q != 0) roots.push_back(c / q);
            roots.push_back(q / a);
        }
    }
    return roots;
}

bool ArbFormula::affordable() const {
    // Each evaluation costs the node count, and 321 grid points, 64 bisections and one final test
    // make 386 evaluations. 169 nodes need 65234 units and fit in 65536; 170 need 65620 and do
    // not.
    return expression_ && expression_->syntax.nodes().size() * kAffordedEvaluations <= kSolveWork;
}

std::vector<double> ArbFormula::searchRoots(const Expression& e, size_t unknown, double spreadPrice,
                                            double centre) const {
    // The budget counts nodes evaluated, so a long formula gets fewer steps
    // rather than the same number of dearer ones.
    const size_t cost = std::max<size_t>(1, e.syntax.nodes().size());
    size_t work = kSolveWork;
    bool spent = false;
    // Absent means either no finite value at x or an exhausted budget; spent tells the two apart,
    // so callers must look at it before treating the point as a mere gap.
    auto residual = [&](double x) -> std::optional<double> {
        if (work < cost) {
            spent = true;
            return std::nullopt;
        }
        work -= cost;
        const std::optional<double> v = evaluateWith(e, std::make_pair(unknown, x));
        if (!v) return std::nullopt;
        return *v - spreadPrice;
    };
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(spreadPrice));
    const double scale = std::max(1.0, std::fabs(centre));
    std::vector<std::pair<double, double>> samples;  // (x, f(x)) for finite values
    for (int k = -kGridSteps; k <= kGridSteps; ++k) {
        // Offsets grow by a factor of about 1.19 per step: k = 4 lies one scale from the centre, k
        // = 8 three, and k = 160 about 1.1e12. Points are dense near the expected price and still
        // reach far out.
        const double offset = scale * (std::exp2(std::abs(k) / 4.0) - 1.0);
        const double x = k < 0 ? centre - offset : centre + offset;
        if (const std::optional<double> f = residual(x)) samples.emplace_back(x, *f);
        // The grid runs from the far left to the far right, so a part of it would lean to one
        // side; it is dropped whole.
        if (spent) return {};
    }
    std::vector<double> roots;
    // Sign changes nearest the centre first: when the budget ends, the roots
    // that matter most are found.
    std::vector<size_t> changes;
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        // A sample that hits zero exactly is a root already, and the interval starting at it is
        // not bisected. Points without a value were left out, so two neighbours here may have a
        // gap between them.
        if (samples[i].second == 0) roots.push_back(samples[i].first);
        else if ((samples[i].second < 0) != (samples[i + 1].second < 0)) changes.push_back(i);
    }
    auto distance = [&](size_t i) {
        return std::min(std::fabs(samples[i].first - centre), std::fabs(samples[i + 1].first - centre));
    };
    std::stable_sort(changes.begin(), changes.end(), [&](size_t a, size_t b) { return distance(a) < distance(b); });
    for (size_t i : changes) {
        auto [lo, flo] = samples[i];
        auto [hi, fhi] = samples[i + 1];
        const double limit = std::min(std::fabs(flo), std::fabs(fhi));
        bool broken = false;
        for (int iter = 0; iter < kMaxBisections && hi - lo > 1e-13 * std::max(1.0, std::fabs(lo)); ++iter) {
            const double mid = 0.5 * (lo + hi);
            const std::optional<double> fm = residual(mid);
            if (!fm) {
                broken = true;
                break;
            }
            // lo keeps the sign of flo and hi the opposite one, so the change of sign stays
            // between them. Zero counts as not negative, as in the scan above.
            if ((*fm < 0) == (flo < 0)) {
                lo = mid;
                flo = *fm;
            } else {
                hi = mid;
            }
        }
        // Running out of budget also sets broken, so spent is tested first: it ends the search,
        // while a midpoint without a value only gives up this interval.
        if (spent) break;
        if (broken) continue;
        const double root = 0.5 * (lo + hi);
        const std::optional<double> f = residual(root);
        // A sign change across a pole grows instead of vanishing.
        if (f && (std::fabs(*f) <= tolerance || std::fabs(*f) <= 1e-9 * limit)) roots.push_back(root);
        if (spent) break;
    }
    return roots;
}

std::optional<double> ArbFormula::solveLegPrice(double spreadPrice, std::optional<double> nearPrice) const {
    if (!expression_ || !std::isfinite(spreadPrice)) return std::nullopt;
    const Expression& e = *expression_;
    // Legs that are bound but do not occur in the formula play no part. For A-B with only B bound,
    // the mask is 3 & ~2 = 1, so the unknown is leg 0, which is A.
    const unsigned unbound = e.syntax.legMask() & ~boundLegs_ & 0xFu;
    if (unbound == 0 || (unbound & (unbound - 1)) != 0) return std::nullopt;  // no unknown, or several
    const auto unknown = static_cast<size_t>(std::countr_zero(unbound));
    if (nearPrice && !std::isfinite(*nearPrice)) nearPrice.reset();

    const double tolerance = 1e-6 * std::max(1.0, std::fabs(spreadPrice));
    auto nearest = [](const std::vector<double>& roots, double centre) {
        return *std::min_element(roots.begin(), roots.end(),
                                 [&](double a, double b) { return std::fabs(a - centre) < std::fabs(b - centre); });
    };

    std::optional<std::vector<double>> candidates;
    // An empty list is an answer, not a failure: A-A solved for A leaves only a constant, so there
    // is no price and no search follows. Only an absent list leads to the search.
    if (e.syntax.degree() <= kMaxSymbolicDegree) candidates = polynomialRoots(e, unknown, spreadPrice);
    if (candidates) {
        // A root of the cleared numerator may be a pole of the formula as written.
        std::vector<double> roots;
        for (double r : *candidates) {
            const std::optional<double> f = evaluateWith(e, std::make_pair(unknown, r));
            if (std::isfinite(r) && f && std::fabs(*f - spreadPrice) <= tolerance) roots.push_back(r);
        }
        if (roots.empty()) return std::nullopt;
        if (!nearPrice) return *std::max_element(roots.begin(), roots.end());
        return nearest(roots, *nearPrice);
    }

    // Without a near price the size of the spread price sets where the grid is centred, and at
    // least 1 keeps the centre off zero: a spread price of -3 searches around 3.
    const double centre = nearPrice ? *nearPrice : std::max(1.0, std::fabs(spreadPrice));
    const std::vector<double> roots = searchRoots(e, unknown, spreadPrice, centre);
    if (roots.empty()) return std::nullopt;
    return nearest(roots, centre);
}

uint32_t ArbFormula::countLegSymbols() const {
    // Reads the text, not the tree, and stops at the first missing letter: "A-B" gives 2, while
    // "A-C" gives 1 because B is missing.
    uint32_t count = 0;
    while (count < kMaxLegs && narrowText_.find(static_cast<char>('A' + count)) != std::string::npos) ++count;
    return count;
}

// ---------------------------------------------------------------------------

bool ArbFormulaCheck::validate(std::wstring_view text, uint32_t legCount, std::wstring& error,
                               std::wstring& warnings) {
    reset();
    buyLegs_.clear();
    setFormula(text);
    // A formula whose search the solver could not afford is refused like one
    // past the other bounds of the reader.
    if (!parse() || !affordable()) {
        error = kParseFailed;
        return false;
    }
    if (countLegSymbols() != legCount) {
        error = kCountMismatch;
        return false;
    }
    if (legCount == 0) {
        warnings += kNoSellLeg;
        warnings += kNoBuyLeg;
        return true;
    }
    if (legCount > kMaxLegs) {
        VX_ASSERT_FAIL();
        error = kCountMismatch;
        return false;
    }
    // Distinct values keep differences of legs away from zero, so 1/(A-B) can be evaluated here:
    // with 1001 and 1002 it is -1.
    for (uint32_t i = 0; i < legCount; ++i) setLegValue(i, 1001.0 + i);
    buyLegs_.assign(legCount, false);
    for (uint32_t i = 0; i < legCount; ++i) {
        const std::optional<double> base = evaluate();
        const std::optional<double> own = getSymbolValue(i);
        if (!base || !own) {
            error = kEvalFailed;
            buyLegs_.clear();
            return false;
        }
        // Only this leg moves, and it is put back before the next one is tried. For A-B the base
        // is -1; A at 2000 gives 998, so A is bought, and B at 2000 gives -999, so B is sold. An
        // unchanged result counts as not bought.
        setLegValue(i, 2000.0);
        const std::optional<double> probe = evaluate();
        setLegValue(i, *own);
        if (!probe) {
            error = kEvalFailed;
            buyLegs_.clear();
            return false;
        }
        buyLegs_[i] = *probe > *base;
    }
    clearSymbolValues();
    const bool anySold = std::find(buyLegs_.begin(), buyLegs_.end(), false) != buyLegs_.end();
    const bool anyBought = std::find(buyLegs_.begin(), buyLegs_.end(), true) != buyLegs_.end();
    if (!anySold) warnings += kNoSellLeg;
    if (!anyBought) warnings += kNoBuyLeg;
    return true;
}
