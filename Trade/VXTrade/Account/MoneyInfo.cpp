/*
 * Stores money figures as atomics behind a sequence number, so that readers get a matching set
 * without taking the writers' mutex. update() stores the broker's answer and recalculates in one
 * write, recalc() repeats just the local part, and add() accumulates other blocks into a total.
 * The Snapshot getters prefer a locally calculated figure and fall back to the broker's when it is
 * absent; getValue() builds report cells on top of them. An absent operand makes a calculated
 * result absent instead of leaving a wrong sum.
 */
#include "Trade/VXTrade/Account/MoneyInfo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr double kMoved = 1e-6;
constexpr uint8_t kCents = 2;

// Guarded arithmetic: an invalid operand makes the result absent.
double plus(double a, double b) { return isValidNumber(a) && isValidNumber(b) ? a + b : INVALID_VALUE; }
double minus(double a, double b) { return isValidNumber(a) && isValidNumber(b) ? a - b : INVALID_VALUE; }

// The zeroed buffer takes at most 15 characters, so strtol finds a terminator even if the field
// has none. "20240105" gives 20240105; empty text, zero, a negative or a too large number gives 0.
// Just the range is checked, not the calendar.
int32_t dateOf(const char* text, size_t size) {
    char buf[16] = {};
    std::memcpy(buf, text, std::min(size, sizeof buf - 1));
    char* end = nullptr;
    const long v = std::strtol(buf, &end, 10);
    return end != buf && v > 0 && v <= 99991231 ? static_cast<int32_t>(v) : 0;
}

// A number a report cell can show: an absent or out-of-range one stays absent.
FieldValue amount(int32_t type, double v) { return FieldValue::ofDouble(type, isValidNumber(v) ? v : INVALID_VALUE, kCents); }

}  // namespace

MoneyInfo::WriteScope::WriteScope(MoneyInfo& money) : m_money(money) {
    // The mutex is recursive so that update(), recalc() or add() can run inside an outer scope on
    // the same thread. Just the outermost scope makes the number odd; the inner ones merely raise
    // the depth.
    m_money.m_writeLock.lock();
    if (m_money.m_writeDepth++ == 0) {
        m_money.m_seq.store(m_money.m_seq.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        // The odd number is seen before any field of this write.
        std::atomic_thread_fence(std::memory_order_release);
    }
}

MoneyInfo::WriteScope::~WriteScope() {
    // The outermost scope makes the number even again, for example 4, 5, 6 over one write. The
    // release order publishes the fields before the new number, and the change must come before
    // the unlock, while no other writer can touch the counter.
    if (--m_money.m_writeDepth == 0)
        m_money.m_seq.store(m_money.m_seq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    m_money.m_writeLock.unlock();
}

MoneyInfo::MoneyInfo() { reset(); }

// Consistent just when no other thread is writing, so writers call it inside their own WriteScope.
MoneyInfo::Snapshot MoneyInfo::copyUnsafe() const {
    Snapshot s;
    for (int f = 0; f < kFieldCount; ++f) s.fields[f] = m_fields[f].load(std::memory_order_relaxed);
    s.tradingDay = m_tradingDay.load(std::memory_order_relaxed);
    return s;
}

MoneyInfo::Snapshot MoneyInfo::snapshot() const {
    for (;;) {
        // An odd number means a write is under way. A thread that called this inside its own
        // WriteScope on the same block would wait forever, which is why writing code uses
        // copyUnsafe() or get().
        const uint32_t before = m_seq.load(std::memory_order_acquire);
        if (before & 1) {
            std::this_thread::yield();
            continue;
        }
        Snapshot s = copyUnsafe();
        // The copy's loads complete before the second look at the number.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_seq.load(std::memory_order_relaxed) == before) return s;
    }
}

void MoneyInfo::reset() {
    WriteScope write(*this);
    // Amounts start at 0, but the four calculated ones start absent, so the getters fall back to
    // the broker's fields until a recalculation fills them in.
    for (int f = 0; f < kFieldCount; ++f) m_fields[f].store(0, std::memory_order_relaxed);
    for (Field f : {kCalcBalance, kCalcAvailable, kCalcPositionProfit, kCalcCloseProfit})
        m_fields[f].store(INVALID_VALUE, std::memory_order_relaxed);
    m_tradingDay.store(0, std::memory_order_relaxed);
}

// Compares with the stored value, so small steps add up: from 100, a value of 100.0000005 is
// ignored, but 100.000002 is stored even if it was reached in tiny moves.
bool MoneyInfo::storeUnsafe(Field f, double v) {
    const double old = get(f);
    // Not "< 1e-6", so a NaN difference replaces the value too.
    if (std::fabs(v - old) >= kMoved || std::isnan(v - old)) {
        // Two absent values (the largest double) differ by 0 and stay.
        m_fields[f].store(v, std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool MoneyInfo::update(const CTP_677::CThostFtdcTradingAccountField& r, const Sums& sums) {
    WriteScope write(*this);
    bool changed = false;
    // The order must match the Field enumerators from kDeposit to kAvailable, because the loop
    // uses one index for both. A new broker field has to be placed at the same position in each.
    const double broker[] = {r.Deposit,    r.Withdraw,   r.Balance,    r.PreBalance,       r.CloseProfit,
                             r.PositionProfit, r.CurrMargin, r.FrozenMargin, r.Commission, r.FrozenCommission,
                             r.WithdrawQuota, r.Available};
    // NaN or an amount beyond any account's (±1e300) is no value: the field turns absent.
    for (int f = 0; f <= kAvailable; ++f)
        changed |= storeUnsafe(static_cast<Field>(f), isValidNumber(broker[f]) ? broker[f] : INVALID_VALUE);
    m_tradingDay.store(dateOf(r.TradingDay, sizeof r.TradingDay), std::memory_order_relaxed);
    // Runs in the same write scope, so no snapshot pairs new broker fields with the old local
    // balance.
    changed |= recalcUnsafe(sums);
    return changed;
}

bool MoneyInfo::recalc(const Sums& sums) {
    WriteScope write(*this);
    return recalcUnsafe(sums);
}

bool MoneyInfo::recalcUnsafe(const Sums& s) {
    bool changed = false;
    changed |= storeUnsafe(kOptionMarketValue, s.optionMarketValue);
    changed |= storeUnsafe(kFloatingProfit, s.floatingProfit);
    changed |= storeUnsafe(kCalcPositionProfit, s.calcPositionProfit);
    changed |= storeUnsafe(kCalcCloseProfit, s.calcCloseProfit);
    changed |= storeUnsafe(kPremium, s.premium);
    // Taken after the sums are stored, so the formulas below use the new profits and premium.
    const Snapshot now = copyUnsafe();
    // For example, 1000 previous balance + 200 deposit - 100 withdrawal + 30 close profit + 20
    // position profit - 5 commission + 10 premium gives 1155. If one operand is absent, the
    // balance is absent too, and getBalance() then answers with the broker's.
    double balance = plus(now.get(kPreBalance), now.get(kDeposit));
    balance = minus(balance, now.get(kWithdraw));
    balance = plus(balance, now.getCloseProfit());
    balance = plus(balance, now.getPositionProfit());
    balance = minus(balance, now.get(kCommission));
    balance = plus(balance, now.get(kPremium));
    changed |= storeUnsafe(kCalcBalance, balance);
    // Continues from the balance above: 1155 - 400 margin - 50 frozen margin - 5 frozen commission
    // gives 700. An absent balance leaves this absent as well.
    double available = minus(balance, now.get(kCurrMargin));
    available = minus(available, now.get(kFrozenMargin));
    available = minus(available, now.get(kFrozenCommission));
    changed |= storeUnsafe(kCalcAvailable, available);
    return changed;
}

void MoneyInfo::add(const MoneyInfo& other) {
    // Copied before this block's scope opens, so waiting for a writer of the other block does not
    // hold up this one.
    const Snapshot addends = other.snapshot();
    WriteScope write(*this);
    for (int f = 0; f < kFieldCount; ++f) {
        const double addend = addends.fields[f];
        if (!isValidNumber(addend)) continue;
        const double sum = get(static_cast<Field>(f));
        // The calculated fields are summed like the others. After reset() they are absent, so the
        // first valid addend replaces the marker instead of being added to the largest double.
        m_fields[f].store(isValidNumber(sum) ? sum + addend : addend, std::memory_order_relaxed);
    }
}

double MoneyInfo::Snapshot::getCloseProfit() const {
    const double calc = get(kCalcCloseProfit);
    return isValidNumber(calc) ? calc : get(kCloseProfit);
}

double MoneyInfo::Snapshot::getBalance() const {
    const double calc = get(kCalcBalance);
    return isValidNumber(calc) ? calc : get(kBalance);
}

double MoneyInfo::Snapshot::getPositionProfit() const {
    const double calc = get(kCalcPositionProfit);
    return isValidNumber(calc) ? calc : get(kPositionProfit);
}

FieldValue MoneyInfo::Snapshot::getValue(int fieldId, bool riskRatioReciprocal) const {
    switch (fieldId) {
        case 75: return FieldValue::ofInt(FVT_DATE, tradingDay);
        case 93: {
            // Same preference as in the getters: the local available first, then the broker's.
            const double calc = get(kCalcAvailable);
            return amount(FVT_PRICE, isValidNumber(calc) ? calc : get(kAvailable));
        }
        case 95: return amount(FVT_PRICE, get(kWithdrawQuota));
        case 97: return amount(FVT_PRICE, getBalance());
        case 98: return amount(FVT_PRICE, plus(getBalance(), get(kOptionMarketValue)));
        case 99: return amount(FVT_PRICE, get(kPreBalance));
        case 101:
        case 141: return amount(FVT_MONEY, get(kFloatingProfit));
        case 103: return amount(FVT_MONEY, getPositionProfit());
        case 104: return amount(FVT_MONEY, getCloseProfit());
        case 152: return amount(FVT_PRICE, get(kCurrMargin));
        case 182: return amount(FVT_PRICE, get(kCommission));
        case 285: return amount(FVT_PRICE, get(kPremium));
        case 345: {
            // A margin of 300 on a balance of 1200 shows 25, or 400 when the reciprocal is asked
            // for.
            const double margin = get(kCurrMargin), balance = getBalance();
            if (!isValidNumber(margin) || !isValidNumber(balance)) return amount(FVT_PRICE, INVALID_VALUE);
            // A zero divisor gives an infinite ratio, shown as a dash.
            return amount(FVT_PRICE, riskRatioReciprocal ? balance * 100 / margin : margin * 100 / balance);
        }
        case 453: return amount(FVT_PRICE, get(kReserved));
        case 468: return amount(FVT_PRICE, get(kFrozenMargin));
        case 699: return amount(FVT_PRICE, get(kDeposit));
        case 700: return amount(FVT_PRICE, get(kWithdraw));
        case 8122: return amount(FVT_PRICE, get(kOptionMarketValue));
        default: return FieldValue();
    }
}
