#pragma once
// Small value keys of trade records: exchange ids, the keys of exercise and
// self-close orders and of order ids, and the account part of account-bound keys.

#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "VXQuotation/CodeKey.h"

class JValue;
class JObjMut;

class JValue;
class JArrMut;
class JObjMut;

// The trade code of an instrument key (a quote key through its record); empty
// when there is none.
std::string tradeCodeOf(const CodeKeyBase* key);
std::string tradeCodeOf(const CodeKey& key);

// Whether the instrument's exchange keeps today's and yesterday's positions
// apart (SHFE, INE). An instrument unknown to the catalogue gives false, with a
// record unless it is a combination code.
bool useHistory(const ItemTradeKeyView& item);
// Whether the instrument is an option; false when unknown.
bool getCodeFlag(const ItemTradeKeyView& item);

// An exchange id (order system id, trade id): at most 20 characters, kept as
// the exchange sends it, leading blanks included.
class TradeID_t {
public:
    static constexpr size_t kMaxChars = 20;

    TradeID_t() = default;
    explicit TradeID_t(const char* text) { setID(text); }
    TradeID_t(const TradeID_t& other) : id_(other.id_) {}
    TradeID_t& operator=(const TradeID_t& other);
    ~TradeID_t();

    // Null or empty clears the id; longer texts are cut at 20 characters. Any
    // character other than a digit after the leading blanks writes a record
    // (the text is stored all the same).
    void setID(const char* text);
    void clear();
    // A number is written in decimal, a string copied; other values change nothing.
    void load(const JValue& value);
    // Appends the id as a string.
    void save(JArrMut& arr) const;
    void save(JObjMut& obj, const char* key) const;

    const char* c_str() const { return id_.data(); }
    bool empty() const { return id_[0] == 0; }
    // Wide copy for display, built on first use.
    const wchar_t* getIDW() const;

    friend bool operator==(const TradeID_t& a, const TradeID_t& b) { return a.id_ == b.id_; }
    friend std::strong_ordering operator<=>(const TradeID_t& a, const TradeID_t& b);
    struct Hash {
        size_t operator()(const TradeID_t& id) const { return std::hash<std::string_view>()(id.c_str()); }
    };

private:
    void setText(std::string_view text);

    std::array<char, kMaxChars + 1> id_{};
    mutable std::atomic<wchar_t*> wide_{nullptr};
};

// Key of an exercise order or an option self-close order.
struct OrderKey_t {
    char exchangeID[9] = {};
    int32_t requestID = 0;
    char orderRef[13] = {};
    char localID[13] = {};
    TradeID_t sysID;

    OrderKey_t() = default;
    explicit OrderKey_t(const CTP_677::CThostFtdcExecOrderField& rec);
    explicit OrderKey_t(const CTP_677::CThostFtdcOptionSelfCloseField& rec);

    // Exchange, exchange id, local id and reference; the request id does not count.
    friend bool operator==(const OrderKey_t& a, const OrderKey_t& b);
    // By exchange, then local id (the exchange's own key of an order).
    friend bool operator<(const OrderKey_t& a, const OrderKey_t& b);
    struct Hash {
        size_t operator()(const OrderKey_t& k) const;
    };
};

// Whatever names an exchange order by the broker's order sequence number
// (BrokerOrderSeq; 0 while not known): order records, trades, final orders.
class OrderKeyView {
public:
    virtual int32_t getOrderKey() const = 0;

protected:
    ~OrderKeyView() = default;
};

// One order key held as a value; 0 is the empty key.
class OrderKey final : public OrderKeyView {
public:
    OrderKey() = default;
    explicit OrderKey(int32_t key) : key_(key) {}
    int32_t getOrderKey() const override { return key_; }
    bool empty() const { return key_ == 0; }
    friend bool operator==(const OrderKey& a, const OrderKey& b) { return a.key_ == b.key_; }

private:
    int32_t key_ = 0;
};

// An order found by its order id (kind 1) or local order id (kind 2).
class OrderKeyEx {
public:
    enum Kind : int32_t { None = 0, OrderID = 1, OrderLID = 2 };

    OrderKeyEx() = default;
    OrderKeyEx(int32_t kind, int32_t value) : kind_(kind), value_(value) {}

    int32_t getKind() const { return kind_; }
    // The value of a key of that kind; another kind gives 0 and a record.
    int32_t getOrderID() const;
    int32_t getOrderLID() const;

    friend bool operator==(const OrderKeyEx& a, const OrderKeyEx& b);
    friend bool operator<(const OrderKeyEx& a, const OrderKeyEx& b) {
        return a.kind_ != b.kind_ ? a.kind_ < b.kind_ : a.value_ < b.value_;
    }
    struct Hash {
        size_t operator()(const OrderKeyEx& k) const {
            return std::hash<uint64_t>()((uint64_t(uint32_t(k.kind_)) << 32) | uint32_t(k.value_));
        }
    };

private:
    int32_t kind_ = None;
    int32_t value_ = 0;
};

// The account part of account-bound keys; an account derives from it.
class AccKey {
public:
    AccKey() = default;
    explicit AccKey(int32_t accountId) : accountId_(accountId) {}
    // From the stored form {"r": id}: any integer is taken as it is stored (as
    // 32 bits), anything else gives 0.
    explicit AccKey(const JValue& obj);
    AccKey(const AccKey&) = default;
    AccKey& operator=(const AccKey&) = default;
    virtual ~AccKey() = default;

    virtual int32_t getAccountID() const { return accountId_; }
    void toJson(JObjMut& obj) const;
    // The name shown for the account; an account overrides it.
    virtual std::wstring getDisplayName() const { return {}; }

protected:
    int32_t accountId_ = 0;
};

using AccKeyPtr = std::shared_ptr<const AccKey>;
using AccKeys = std::vector<AccKeyPtr>;

// Account lists: the shorter first, then account by account by id. A null
// entry counts as account 0, with a record.
int compareAccKeys(const AccKeys& a, const AccKeys& b);
int32_t accountIdOf(const AccKeyPtr& acc);
