#pragma once
// Interned instrument keys. Every distinct instrument text has exactly one key
// object for the whole run (the catalogue interns them), so handles compare by
// identity. A key finds its instrument record lazily and caches the link.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <utility>

class CodeInfoBase;
class CodeInfo;
class ArbCodeInfo;
class CodeKey;
class CodeInfos;
class JArr;
class JArrMut;
class JObjMut;

using CodeInfoBasePtr = std::shared_ptr<const CodeInfoBase>;
using CodeInfoPtr = std::shared_ptr<const CodeInfo>;

// Kinds answered by CodeKeyBase::getType.
enum CodeKeyType : uint8_t {
    CKT_NONE = 0,
    CKT_VXCODE = 1,   // market id + quote code
    CKT_TRADE = 2,    // exchange trade code, exchange or "!B" combination
    CKT_ARB = 3,      // user spread "!A" + eight digits
    CKT_CUSTOM = 4,   // catalogue selector for "!B" texts; such keys are kind 2
};

class CodeKeyBase {
public:
    virtual ~CodeKeyBase() = default;
    CodeKeyBase(const CodeKeyBase&) = delete;
    CodeKeyBase& operator=(const CodeKeyBase&) = delete;

    virtual uint8_t getType() const = 0;
    // Main-contract mark; only quote keys carry one.
    virtual void _setMasterType(uint8_t type) const;

    // The record, resolved from the contract store on first use; empty when nothing resolves.
    CodeInfoBasePtr getCodeInfoBase() const;
    // getCodeInfoBase as an exchange instrument record; empty for a spread record.
    CodeInfoPtr getCodeInfo() const;
    // The record already linked, without resolving (takes the key lock shared).
    CodeInfoPtr getLinkedCodeInfo() const;
    // Same without locking; the caller holds the catalogue's key lock.
    CodeInfoPtr getLinkedCodeInfoUnsafe() const;
    // The quote key stored in the resolved record.
    CodeKey getVXCodeKey() const;

protected:
    CodeKeyBase() = default;

private:
    friend class CodeInfos;
    // Empty: not resolved; NullCodeInfo: resolved to nothing; else the record.
    // Written only under the catalogue's key lock; read without it on the
    // quote path (records are never edited once linked), so quote threads do
    // not meet on one lock.
    mutable std::atomic<CodeInfoBasePtr> link_;
};

class VXCodeKey final : public CodeKeyBase {
public:
    static constexpr size_t kMaxCode = 30;

    // The catalogue refuses longer codes before it gets here.
    VXCodeKey(int32_t marketId, std::string_view code);

    uint8_t getType() const override { return CKT_VXCODE; }
    void _setMasterType(uint8_t type) const override;

    int32_t getMarketId() const { return marketId_; }
    const char* getVXCode() const;
    std::string_view code() const { return {code_, len_}; }
    uint8_t getMasterType() const { return masterType_.load(std::memory_order_relaxed); }

private:
    int32_t marketId_;
    uint8_t len_;
    char code_[kMaxCode + 1];
    mutable std::atomic<uint8_t> masterType_{0};
};

// Everything that carries a trade code: trade keys here, positions and orders elsewhere.
class ItemTradeKeyView {
public:
    virtual const char* getTradeCode() const = 0;
    virtual CodeKey getTradeCodeKey() const = 0;

protected:
    ~ItemTradeKeyView() = default;
};

class TradeCodeKey : public CodeKeyBase, public ItemTradeKeyView {
public:
    static constexpr size_t kMaxCode = 80;

    const char* getTradeCode() const override { return code_; }
    CodeKey getTradeCodeKey() const override;

    std::string_view text() const { return {code_, len_}; }
    // The code as wide text (the narrow text is UTF-8); filled at creation.
    const wchar_t* getTradeCodeW() const { return codeW_; }

    bool isArbCustomCode() const;
    // Key of leg 0 or 1 of a combination code; empty for other indexes or missing legs.
    CodeKey getLegTradeCodeKey(int leg) const;
    // Adds member "a" with the trade code.
    void saveTo(JObjMut& obj) const;

protected:
    explicit TradeCodeKey(std::string_view code);

private:
    uint8_t len_;
    char code_[kMaxCode + 1];
    wchar_t codeW_[kMaxCode + 1];
};

class SingleTradeCodeKey final : public TradeCodeKey {
public:
    explicit SingleTradeCodeKey(std::string_view code) : TradeCodeKey(code) {}
    uint8_t getType() const override { return CKT_TRADE; }
};

class ArbCustomCodeKey final : public TradeCodeKey {
public:
    explicit ArbCustomCodeKey(std::string_view code) : TradeCodeKey(code) {}
    uint8_t getType() const override { return CKT_ARB; }
};

// The value handle that names an instrument everywhere.
class CodeKey {
public:
    CodeKey() = default;
    CodeKey(std::shared_ptr<const CodeKeyBase> key) : key_(std::move(key)) {}
    // The record's quote key when it has one, else its trade key.
    explicit CodeKey(const CodeInfo& info);
    // JSON form: [1, market id, quote code] or [kind, trade code].
    explicit CodeKey(const JArr& arr);

    static CodeKey fromCodeInfo(const CodeInfo& info);
    void copy(const CodeKey& other) { key_ = other.key_; }

    explicit operator bool() const { return key_ != nullptr; }
    bool empty() const { return key_ == nullptr; }
    const CodeKeyBase* get() const { return key_.get(); }
    const CodeKeyBase* operator->() const { return key_.get(); }
    const std::shared_ptr<const CodeKeyBase>& ptr() const { return key_; }
    uint8_t getType() const { return key_ ? key_->getType() : static_cast<uint8_t>(CKT_NONE); }

    // Typed views; null when the key is of another kind.
    const VXCodeKey* asVXCodeKey() const;
    const TradeCodeKey* asTradeCodeKey() const;

    CodeKey getVXCodeKey() const;
    CodeKey _getVXCodeKey() const;
    CodeKey getTradeCodeKey() const;

    static bool isSameCode(const CodeKey& a, const CodeKey& b);
    // Ordering by trade key identity when both resolve to different trade keys.
    static bool less(const CodeKey& a, const CodeKey& b);
    static bool less(const CodeKey& a, const CodeKeyBase* b);

    bool isComboCode() const;
    // Keys of the two legs found by the search "(\w+)&(\w+)"; both empty without a match.
    static std::pair<CodeKey, CodeKey> parseComboCode(const CodeKey& key);
    // Whole-text match; false for a missing expression.
    static bool matchRegex(std::string_view text, const std::regex* re);

    CodeInfoPtr getCodeInfo() const;
    std::shared_ptr<ArbCodeInfo> getArbCodeInfo() const;

    uint8_t getPrecision() const;
    uint8_t getPrecisionOr(uint8_t def) const;
    uint8_t getPrecisionMin2() const;

    // Appends the JSON form; nothing for an empty handle.
    void save(JArrMut& arr) const;

    friend bool operator==(const CodeKey& a, const CodeKey& b) { return a.key_ == b.key_; }
    friend bool operator<(const CodeKey& a, const CodeKey& b) {
        return std::less<const CodeKeyBase*>()(a.key_.get(), b.key_.get());
    }

    struct Hash {
        size_t operator()(const CodeKey& k) const { return std::hash<const void*>()(k.get()); }
    };

private:
    std::shared_ptr<const CodeKeyBase> key_;
};

// Legs of a combination code "prefix leg0&leg1". Each answers false on a malformed text.
bool getLeg0Code(std::string_view text, std::string& leg);
bool getLeg1Code(std::string_view text, std::string& leg);
bool isNetComboTradeCode(std::string_view text);
bool isFirstLeg(std::string_view combo, std::string_view leg);
