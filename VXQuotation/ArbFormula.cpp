#include "VXQuotation/ArbFormula.h"

#include <ginac/ginac.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <exception>
#include <limits>
#include <mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

// GiNaC counts references without atomics and shares its small numbers
// between all expressions: every symbolic object of the process is created,
// used and destroyed under this one lock. Constant-initialised, so it still
// works while static objects holding formulas are destroyed at exit.
constinit std::mutex g_ginacLock;
std::mutex& ginacLock() { return g_ginacLock; }

enum class OpCode : uint8_t { Const, Var, Add, Mul, Pow };

struct Op {
    OpCode code;
    uint32_t arg;  // Var: slot; Add, Mul: operand count
    double value;  // Const
};

constexpr size_t kNoSlot = static_cast<size_t>(-1);
constexpr size_t kMaxCompileDepth = 256;
constexpr size_t kInlineStack = 64;

// The parser works out integer powers exactly, so "9^999999999" would keep it
// busy for ages: an exponent must be a small number (or fraction of small
// numbers) or one leg letter, optionally negated.
constexpr double kMaxExponent = 64;

bool smallNumberAt(const std::string& t, size_t& i) {
    size_t start = i;
    while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.')) ++i;
    if (i == start || i - start > 8) return false;
    double v = std::strtod(t.substr(start, i - start).c_str(), nullptr);
    return v <= kMaxExponent;
}

void skipSpaces(const std::string& t, size_t& i) {
    while (i < t.size() && t[i] == ' ') ++i;
}

bool exponentsAreSmall(const std::string& t) {
    for (size_t pos = t.find('^'); pos != std::string::npos; pos = t.find('^', pos + 1)) {
        size_t i = pos + 1;
        skipSpaces(t, i);
        bool paren = i < t.size() && t[i] == '(';
        if (paren) ++i;
        skipSpaces(t, i);
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        skipSpaces(t, i);
        if (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) {
            ++i;
            if (i < t.size() && std::isalnum(static_cast<unsigned char>(t[i]))) return false;
        } else if (!smallNumberAt(t, i)) {
            return false;
        } else if (paren) {
            skipSpaces(t, i);
            if (i < t.size() && t[i] == '/') {
                ++i;
                skipSpaces(t, i);
                if (!smallNumberAt(t, i)) return false;
            }
        }
        if (paren) {
            skipSpaces(t, i);
            if (i >= t.size() || t[i] != ')') return false;
        }
    }
    return true;
}

void collectSymbols(const GiNaC::ex& e, std::vector<GiNaC::symbol>& out) {
    if (GiNaC::is_a<GiNaC::symbol>(e)) {
        const auto& s = GiNaC::ex_to<GiNaC::symbol>(e);
        if (std::none_of(out.begin(), out.end(), [&](const GiNaC::symbol& o) { return o.is_equal(s); }))
            out.push_back(s);
        return;
    }
    for (size_t i = 0; i < e.nops(); ++i) collectSymbols(e.op(i), out);
}

// Appends the postfix program of e; false for anything but real numbers,
// symbols, sums, products and powers (such formulas are evaluated symbolically).
bool compileNode(const GiNaC::ex& e, const std::vector<GiNaC::symbol>& symbols, std::vector<Op>& out,
                 size_t depth) {
    using namespace GiNaC;
    if (depth > kMaxCompileDepth) return false;
    if (is_a<numeric>(e)) {
        const numeric& n = ex_to<numeric>(e);
        if (!n.is_real()) return false;
        const double v = n.to_double();
        if (!std::isfinite(v)) return false;
        out.push_back({OpCode::Const, 0, v});
        return true;
    }
    if (is_a<constant>(e)) {
        const ex value = e.evalf();
        return is_a<numeric>(value) && compileNode(value, symbols, out, depth + 1);
    }
    if (is_a<symbol>(e)) {
        for (size_t i = 0; i < symbols.size(); ++i) {
            if (symbols[i].is_equal(ex_to<basic>(e))) {
                out.push_back({OpCode::Var, static_cast<uint32_t>(i), 0});
                return true;
            }
        }
        return false;
    }
    const bool isAdd = is_a<add>(e);
    if (isAdd || is_a<mul>(e)) {
        if (e.nops() == 0) return false;
        for (size_t i = 0; i < e.nops(); ++i)
            if (!compileNode(e.op(i), symbols, out, depth + 1)) return false;
        out.push_back({isAdd ? OpCode::Add : OpCode::Mul, static_cast<uint32_t>(e.nops()), 0});
        return true;
    }
    if (is_a<power>(e)) {
        if (!compileNode(e.op(0), symbols, out, depth + 1) || !compileNode(e.op(1), symbols, out, depth + 1))
            return false;
        out.push_back({OpCode::Pow, 0, 0});
        return true;
    }
    return false;
}

// Deepest stack the program needs.
size_t stackDepth(const std::vector<Op>& program) {
    size_t sp = 0, deepest = 0;
    for (const Op& op : program) {
        switch (op.code) {
        case OpCode::Const:
        case OpCode::Var: ++sp; break;
        case OpCode::Add:
        case OpCode::Mul: sp -= op.arg - 1; break;
        case OpCode::Pow: --sp; break;
        }
        deepest = std::max(deepest, sp);
    }
    return deepest;
}

bool realDouble(const GiNaC::ex& e, double& out) {
    if (!GiNaC::is_a<GiNaC::numeric>(e)) return false;
    const GiNaC::numeric& n = GiNaC::ex_to<GiNaC::numeric>(e);
    if (!n.is_real()) return false;
    out = n.to_double();
    return std::isfinite(out);
}

int legOfName(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] < static_cast<char>('A' + ArbFormula::kMaxLegs))
        return name[0] - 'A';
    return -1;
}

}  // namespace

struct ArbFormula::Expression {
    struct Symbolic {
        GiNaC::ex ex;
        std::vector<GiNaC::symbol> symbols;  // one per slot
    };
    std::optional<Symbolic> symbolic;  // touched only under ginacLock
    std::vector<std::string> names;    // slot names
    std::vector<int> legOfSlot;        // leg index, or -1 for another name
    std::vector<Op> program;           // empty: evaluated symbolically
    size_t depth = 0;

    Expression() = default;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    ~Expression() {
        std::lock_guard lock(ginacLock());
        symbolic.reset();
    }
};

ArbFormula::ArbFormula() = default;
ArbFormula::~ArbFormula() = default;
ArbFormula::ArbFormula(const ArbFormula&) = default;
ArbFormula& ArbFormula::operator=(const ArbFormula&) = default;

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
    if (!exponentsAreSmall(narrowText_)) {
        VXLOG_WARN("spread formula refused: exponent too large or not a number or leg: {}", narrowText_);
        return false;
    }
    auto parsed = std::make_shared<Expression>();
    {
        std::lock_guard lock(ginacLock());
        try {
            GiNaC::parser reader;  // names it does not know become symbols
            GiNaC::ex e = reader(narrowText_);
            std::vector<GiNaC::symbol> symbols;
            collectSymbols(e, symbols);
            for (const GiNaC::symbol& s : symbols) {
                parsed->names.push_back(s.get_name());
                parsed->legOfSlot.push_back(legOfName(parsed->names.back()));
            }
            if (compileNode(e, symbols, parsed->program, 0)) parsed->depth = stackDepth(parsed->program);
            else parsed->program.clear();
            parsed->symbolic.emplace(Expression::Symbolic{e, std::move(symbols)});
        } catch (const std::exception& ex) {
            VXLOG_INFO("spread formula '{}' does not parse: {}", narrowText_, ex.what());
            return false;
        } catch (...) {
            VXLOG_INFO("spread formula '{}' does not parse", narrowText_);
            return false;
        }
    }
    expression_ = std::move(parsed);
    return true;
}

void ArbFormula::setSymbolValue(std::string_view name, double value) {
    const int leg = legOfName(name);
    if (leg >= 0) {
        setLegValue(static_cast<size_t>(leg), value);
        return;
    }
    for (auto& [n, v] : otherValues_) {
        if (n == name) {
            v = value;
            return;
        }
    }
    otherValues_.emplace_back(std::string(name), value);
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

void ArbFormula::clearSymbolValues() {
    boundLegs_ = 0;
    otherValues_.clear();
}

void ArbFormula::reset() {
    text_.clear();
    narrowText_.clear();
    expression_.reset();
    clearSymbolValues();
}

std::optional<double> ArbFormula::boundValue(const Expression& e, size_t slot) const {
    const int leg = e.legOfSlot[slot];
    if (leg >= 0) return getSymbolValue(static_cast<size_t>(leg));
    for (const auto& [n, v] : otherValues_)
        if (n == e.names[slot]) return v;
    return std::nullopt;
}

std::optional<double> ArbFormula::evaluate() const {
    if (!expression_) return std::nullopt;
    return evaluateWith(*expression_, std::nullopt);
}

std::optional<double> ArbFormula::evaluateWith(const Expression& e,
                                               std::optional<std::pair<size_t, double>> trial) const {
    auto valueOf = [&](size_t slot) -> std::optional<double> {
        if (trial && trial->first == slot) return trial->second;
        return boundValue(e, slot);
    };

    if (!e.program.empty()) {
        double inlineStack[kInlineStack];
        std::vector<double> heapStack;
        double* st = inlineStack;
        if (e.depth > kInlineStack) {
            heapStack.resize(e.depth);
            st = heapStack.data();
        }
        size_t sp = 0;
        for (const Op& op : e.program) {
            switch (op.code) {
            case OpCode::Const: st[sp++] = op.value; break;
            case OpCode::Var: {
                const std::optional<double> v = valueOf(op.arg);
                if (!v) return std::nullopt;
                st[sp++] = *v;
                break;
            }
            case OpCode::Add: {
                double sum = st[sp - op.arg];
                for (size_t i = sp - op.arg + 1; i < sp; ++i) sum += st[i];
                sp -= op.arg;
                st[sp++] = sum;
                break;
            }
            case OpCode::Mul: {
                double product = st[sp - op.arg];
                for (size_t i = sp - op.arg + 1; i < sp; ++i) product *= st[i];
                sp -= op.arg;
                st[sp++] = product;
                break;
            }
            case OpCode::Pow:
                st[sp - 2] = std::pow(st[sp - 2], st[sp - 1]);
                --sp;
                break;
            }
        }
        // A division by zero gives an infinity, a root of a negative number NaN.
        if (sp != 1 || !std::isfinite(st[0])) return std::nullopt;
        return st[0];
    }

    std::lock_guard lock(ginacLock());
    try {
        GiNaC::lst values;
        for (size_t slot = 0; slot < e.names.size(); ++slot)
            if (const std::optional<double> v = valueOf(slot)) values.append(e.symbolic->symbols[slot] == *v);
        double out = 0;
        if (realDouble(e.symbolic->ex.subs(values).evalf(), out)) return out;
    } catch (...) {
        // Division by zero and the like: no value.
    }
    return std::nullopt;
}

std::optional<double> ArbFormula::solveLegPrice(double spreadPrice, std::optional<double> nearPrice) const {
    if (!expression_ || !std::isfinite(spreadPrice)) return std::nullopt;
    const Expression& e = *expression_;
    size_t unknown = kNoSlot;
    for (size_t slot = 0; slot < e.names.size(); ++slot) {
        if (boundValue(e, slot)) continue;
        if (unknown != kNoSlot) return std::nullopt;  // two unknowns
        unknown = slot;
    }
    if (unknown == kNoSlot) return std::nullopt;
    if (nearPrice && !std::isfinite(*nearPrice)) nearPrice.reset();

    const double tolerance = 1e-6 * std::max(1.0, std::fabs(spreadPrice));
    auto residual = [&](double x) -> std::optional<double> {
        const std::optional<double> v = evaluateWith(e, std::make_pair(unknown, x));
        if (!v) return std::nullopt;
        return *v - spreadPrice;
    };
    auto pickNearest = [&](const std::vector<double>& roots) -> std::optional<double> {
        if (roots.empty()) return std::nullopt;
        if (!nearPrice) return *std::max_element(roots.begin(), roots.end());
        return *std::min_element(roots.begin(), roots.end(), [&](double a, double b) {
            return std::fabs(a - *nearPrice) < std::fabs(b - *nearPrice);
        });
    };

    // Clearing denominators turns the equation into a polynomial in the
    // unknown; degrees 1 and 2 are solved exactly.
    std::vector<double> coefficients;
    bool polynomial = false;
    {
        std::lock_guard lock(ginacLock());
        try {
            const GiNaC::symbol& x = e.symbolic->symbols[unknown];
            const GiNaC::symbol price("$spread");
            const GiNaC::ex numerator = (e.symbolic->ex - price).numer_denom().op(0).expand();
            if (numerator.is_polynomial(x)) {
                const int degree = numerator.degree(x);
                if (degree >= 0 && degree <= 2) {
                    GiNaC::lst values;
                    for (size_t slot = 0; slot < e.names.size(); ++slot)
                        if (slot != unknown) values.append(e.symbolic->symbols[slot] == *boundValue(e, slot));
                    values.append(price == spreadPrice);
                    polynomial = true;
                    for (int k = 0; k <= degree && polynomial; ++k) {
                        double c = 0;
                        polynomial = realDouble(numerator.coeff(x, k).subs(values).evalf(), c);
                        coefficients.push_back(c);
                    }
                }
            }
        } catch (...) {
            polynomial = false;
        }
    }

    std::vector<double> roots;
    if (polynomial) {
        double largest = 0;
        for (double c : coefficients) largest = std::max(largest, std::fabs(c));
        while (!coefficients.empty() && std::fabs(coefficients.back()) <= 1e-12 * largest) coefficients.pop_back();
        std::vector<double> candidates;
        if (coefficients.size() == 2) {
            candidates.push_back(-coefficients[0] / coefficients[1]);
        } else if (coefficients.size() == 3) {
            const double a = coefficients[2], b = coefficients[1], c = coefficients[0];
            const double disc = b * b - 4 * a * c;
            if (disc >= 0) {
                const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
                if (q != 0) candidates.push_back(c / q);
                candidates.push_back(q / a);
            }
        }
        // A root of the cleared numerator may be a pole of the formula.
        for (double r : candidates) {
            const std::optional<double> f = residual(r);
            if (std::isfinite(r) && f && std::fabs(*f) <= tolerance) roots.push_back(r);
        }
        return pickNearest(roots);
    }

    // Any other shape: a search for sign changes on a widening grid around the
    // expected price, each bracket narrowed by bisection.
    const double centre = nearPrice ? *nearPrice : std::max(1.0, std::fabs(spreadPrice));
    const double scale = std::max(1.0, std::fabs(centre));
    constexpr int kSteps = 160;
    std::vector<std::pair<double, double>> samples;  // (x, f(x)) for finite values
    for (int k = -kSteps; k <= kSteps; ++k) {
        const double offset = scale * (std::exp2(std::abs(k) / 4.0) - 1.0);
        const double x = k < 0 ? centre - offset : centre + offset;
        if (const std::optional<double> f = residual(x)) samples.emplace_back(x, *f);
    }
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        auto [lo, flo] = samples[i];
        auto [hi, fhi] = samples[i + 1];
        if (flo == 0) {
            roots.push_back(lo);
            continue;
        }
        if ((flo < 0) == (fhi < 0)) continue;
        const double limit = std::min(std::fabs(flo), std::fabs(fhi));
        bool broken = false;
        for (int iter = 0; iter < 200 && hi - lo > 1e-13 * std::max(1.0, std::fabs(lo)); ++iter) {
            const double mid = 0.5 * (lo + hi);
            const std::optional<double> fm = residual(mid);
            if (!fm) {
                broken = true;
                break;
            }
            if ((*fm < 0) == (flo < 0)) {
                lo = mid;
                flo = *fm;
            } else {
                hi = mid;
            }
        }
        if (broken) continue;
        const double root = 0.5 * (lo + hi);
        const std::optional<double> f = residual(root);
        // A sign change across a pole grows instead of vanishing.
        if (f && (std::fabs(*f) <= tolerance || std::fabs(*f) <= 1e-9 * limit)) roots.push_back(root);
    }
    if (roots.empty()) return std::nullopt;
    return *std::min_element(roots.begin(), roots.end(),
                             [&](double a, double b) { return std::fabs(a - centre) < std::fabs(b - centre); });
}

uint32_t ArbFormula::countLegSymbols() const {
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
    if (!parse()) {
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
