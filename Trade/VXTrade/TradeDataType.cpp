/*
 * Implements the value types that identify trades, orders and accounts, and a few rules that
 * depend on an instrument's catalogue record. Order keys are built from broker answers by bounded
 * copies, with the system number held in a TradeID_t, and their comparison and hash work on the
 * copied text. TradeID_t keeps narrow text and builds a wide copy on first request; every change
 * of the text must drop that copy. Account lists are compared by the ids of their entries.
 */
#include "Trade/VXTrade/TradeDataType.h"

#include <cstring>
#include <cwchar>

#include "Include/HashCombine.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// Cuts the source to N - 1 bytes and always terminates the result. At most N - 1 source bytes are
// read, so a full field without a NUL is accepted.
template <size_t N>
void copyField(char (&dst)[N], const char* src) {
    size_t n = strnlen(src, N - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Instrument rules

std::string tradeCodeOf(const CodeKeyBase* key) {
    if (!key) return {};
    uint8_t t = key->getType();
    // Only these two key types may be cast to TradeCodeKey, so the type test must come first.
    // Other keys reach a trade code through their catalogue record, and the result is empty if
    // there is none.
    if (t == CKT_TRADE || t == CKT_ARB) return static_cast<const TradeCodeKey*>(key)->getTradeCode();
    CodeInfoPtr info = key->getCodeInfo();
    if (!info) return {};
    const TradeCodeKey* tk = info->tradeCodeKey.asTradeCodeKey();
    return tk ? std::string(tk->text()) : std::string();
}

std::string tradeCodeOf(const CodeKey& key) { return tradeCodeOf(key.get()); }

namespace {

CodeInfoPtr recordOf(const ItemTradeKeyView& item) {
    CodeKey key = item.getTradeCodeKey();
    return key ? key.getCodeInfo() : nullptr;
}

}  // namespace

// True only for instruments whose record names SHFE or INE; an instrument without a record counts
// as false.
bool useHistory(const ItemTradeKeyView& item) {
    CodeInfoPtr info = recordOf(item);
    if (!info) {
        const char* code = item.getTradeCode();
        // Combination codes are often not in the catalogue.
        if (!code || !std::strchr(code, '&')) VX_ASSERT_FAIL();
        return false;
    }
    return std::strcmp(info->exchangeId, "SHFE") == 0 || std::strcmp(info->exchangeId, "INE") == 0;
}

bool getCodeFlag(const ItemTradeKeyView& item) {
    CodeInfoPtr info = recordOf(item);
    // The commodity type is a set of bits, so the option bit is masked out rather than compared
    // for equality.
    return info && (info->commodityType & CT_OPTION) != 0;
}

// ---------------------------------------------------------------------------
// TradeID_t

TradeID_t& TradeID_t::operator=(const TradeID_t& other) {
    if (this != &other) {
        id_ = other.id_;
        // The wide copy belongs to the old text. The other object's copy is not taken over, since
        // each object frees its own; it is rebuilt on demand.
        delete[] wide_.exchange(nullptr);
    }
    return *this;
}

TradeID_t::~TradeID_t() { delete[] wide_.exchange(nullptr); }

void TradeID_t::setText(std::string_view text) {
    // Clearing the whole buffer first removes the tail of a longer earlier text.
    id_.fill(0);
    size_t n = std::min(text.size(), kMaxChars);
    if (n) std::memcpy(id_.data(), text.data(), n);
    delete[] wide_.exchange(nullptr);
}

void TradeID_t::clear() { setText({}); }

void TradeID_t::setID(const char* text) {
    if (!text || !*text) {
        clear();
        return;
    }
    std::string_view view(text, strnlen(text, kMaxChars));
    // Leading spaces are accepted and then only digits are expected: "  123" passes, while "12 3"
    // raises an assert. The text is stored in both cases, spaces included.
    size_t i = view.find_first_not_of(' ');
    if (i != std::string_view::npos && view.find_first_not_of("0123456789", i) != std::string_view::npos)
        VX_ASSERT_FAIL();
    setText(view);
}

// Accepts the id as text or as a number. Text is stored without the digit check of setID, and a
// real is written without decimals, so 12.0 becomes "12". Any other JSON type leaves the present
// id unchanged.
void TradeID_t::load(const JValue& value) {
    if (value.isStr()) {
        std::string_view text = value.toUtf8();
        setText(text.substr(0, std::min(text.size(), kMaxChars)));
        return;
    }
    std::string digits;
    if (value.isUInt()) digits = fmt::format("{}", value.toUInt());
    else if (value.isSInt()) digits = fmt::format("{}", value.toInt());
    else if (value.isReal()) digits = fmt::format("{:.0f}", value.toDouble(0.0));
    else return;
    if (digits.size() > kMaxChars) {
        VX_ASSERT_FAIL();
        digits.resize(kMaxChars);
    }
    setText(digits);
}

void TradeID_t::save(JArrMut& arr) const { arr.addStr(c_str()); }

void TradeID_t::save(JObjMut& obj, const char* key) const { obj.addStr(key, c_str()); }

// The returned pointer is owned by this object and is valid only until the next setText,
// assignment or destruction.
const wchar_t* TradeID_t::getIDW() const {
    if (wchar_t* w = wide_.load(std::memory_order_acquire)) return w;
    std::wstring text = to_wide(c_str());
    auto* built = new wchar_t[text.size() + 1];
    std::wmemcpy(built, text.c_str(), text.size() + 1);
    wchar_t* expected = nullptr;
    // Readers under a shared lock may race here; the first stored copy wins.
    if (!wide_.compare_exchange_strong(expected, built, std::memory_order_acq_rel)) {
        // The failed exchange has put the winner's pointer into expected, so this thread frees its
        // own copy and returns the shared one.
        delete[] built;
        return expected;
    }
    return built;
}

// Orders by bytes, not by numeric value: "10" comes before "9", and leading spaces count.
std::strong_ordering operator<=>(const TradeID_t& a, const TradeID_t& b) {
    int c = std::strcmp(a.c_str(), b.c_str());
    return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// ---------------------------------------------------------------------------
// OrderKey_t

OrderKey_t::OrderKey_t(const CTP_677::CThostFtdcExecOrderField& rec) : requestID(rec.RequestID) {
    copyField(exchangeID, rec.ExchangeID);
    copyField(orderRef, rec.ExecOrderRef);
    copyField(localID, rec.ExecOrderLocalID);
    char sys[TradeID_t::kMaxChars + 1];
    copyField(sys, rec.ExecOrderSysID);
    sysID.setID(sys);
    VX_ASSERT(exchangeID[0]);
    VX_ASSERT(orderRef[0]);
    VX_ASSERT(localID[0]);
}

OrderKey_t::OrderKey_t(const CTP_677::CThostFtdcOptionSelfCloseField& rec) : requestID(rec.RequestID) {
    copyField(exchangeID, rec.ExchangeID);
    copyField(orderRef, rec.OptionSelfCloseRef);
    copyField(localID, rec.OptionSelfCloseLocalID);
    char sys[TradeID_t::kMaxChars + 1];
    copyField(sys, rec.OptionSelfCloseSysID);
    sysID.setID(sys);
    VX_ASSERT(exchangeID[0]);
    VX_ASSERT(orderRef[0]);
    VX_ASSERT(localID[0]);
    VX_ASSERT(rec.BrokerOptionSelfCloseSeq == 0);
}

// The requestID takes no part, so keys from different requests are equal when these four texts
// agree.
bool operator==(const OrderKey_t& a, const OrderKey_t& b) {
    return std::strcmp(a.exchangeID, b.exchangeID) == 0 && a.sysID == b.sysID &&
           std::strcmp(a.localID, b.localID) == 0 && std::strcmp(a.orderRef, b.orderRef) == 0;
}

// Coarser than equality: keys that differ only in sysID or orderRef are equivalent in an ordered
// container.
bool operator<(const OrderKey_t& a, const OrderKey_t& b) {
    int c = std::strcmp(a.exchangeID, b.exchangeID);
    return c != 0 ? c < 0 : std::strcmp(a.localID, b.localID) < 0;
}

// Hashes the same four fields that equality compares. Adding a field here alone would let equal
// keys land in different buckets.
size_t OrderKey_t::Hash::operator()(const OrderKey_t& k) const {
    std::hash<std::string_view> h;
    size_t seed = h(k.exchangeID);
    hashCombine(seed, h(k.localID));
    hashCombine(seed, h(k.orderRef));
    hashCombine(seed, TradeID_t::Hash()(k.sysID));
    return seed;
}

// ---------------------------------------------------------------------------
// OrderKeyEx

int32_t OrderKeyEx::getOrderID() const {
    if (kind_ == OrderID) return value_;
    VX_ASSERT_FAIL();
    return 0;
}

int32_t OrderKeyEx::getOrderLID() const {
    if (kind_ == OrderLID) return value_;
    VX_ASSERT_FAIL();
    return 0;
}

bool operator==(const OrderKeyEx& a, const OrderKeyEx& b) {
    // The kind is compared first because the same number can occur as an OrderID and as an
    // OrderLID.
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case OrderKeyEx::None: return true;
        case OrderKeyEx::OrderID:
        case OrderKeyEx::OrderLID: return a.value_ == b.value_;
        default: VX_ASSERT_FAIL(); return false;
    }
}

// ---------------------------------------------------------------------------
// Accounts

AccKey::AccKey(const JValue& obj) {
    const JValue r = obj["r"];
    // A missing or non-integer "r" gives account id 0.
    accountId_ = r.isInt() ? r.toInt(0) : 0;
}

void AccKey::toJson(JObjMut& obj) const { obj.addInt("r", accountId_); }

int32_t accountIdOf(const AccKeyPtr& acc) {
    if (acc) return acc->getAccountID();
    VX_ASSERT_FAIL();
    return 0;
}

// The shorter list comes first whatever its ids, so {9} precedes {1, 2}. Lists of equal length are
// decided by the first differing position, which makes {1, 2} and {2, 1} different. A null entry
// counts as id 0 and raises an assert.
int compareAccKeys(const AccKeys& a, const AccKeys& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        int32_t x = accountIdOf(a[i]);
        int32_t y = accountIdOf(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
