#pragma once
// Instrument records. A record is built by one thread, then published by the
// catalogue and never edited again: an update publishes a merged copy, and
// holders of the old record keep a valid, no longer current one.

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Include/VXBase.h"
#include "VXQuotation/CodeKey.h"

class FieldValue;
class JObj;
class JObjMut;
class QuoteGroupInfo;
class OptionGroupByUnderlying;
class OptionInfo;

enum ExchangeType : int32_t {
    ET_UNKNOWN = 0,
    ET_SHFE = 1,
    ET_DCE = 2,
    ET_CZCE = 3,
    ET_CFFEX = 4,
    ET_INE = 5,
    ET_GFEX = 6,
    ET_SHSE = 7,
    ET_SZSE = 8,
};

ExchangeType exchangeTypeOf(std::string_view exchangeId);
// Display name of an exchange; the empty text for ET_UNKNOWN.
const wchar_t* exchangeDisplayName(ExchangeType type);
bool isFutureExchange(std::string_view exchangeId);
// Variety code of an instrument code (rb2501 -> rb), at most 15 characters.
std::string getCodePrefix(const char* code);

// Commodity bits of a record.
enum CommodityType : uint8_t {
    CT_GROUP20 = 1,
    CT_FUTURE = 2,
    CT_OPTION = 4,
    CT_COMBINATION = 8,
    CT_TAS = 16,
    CT_GROUP10 = 32,
};

// Options, combinations and TAS contracts of futures exchanges are not plain futures.
inline bool isPlainFuture(uint8_t commodityType) {
    return (commodityType & (CT_FUTURE | CT_OPTION | CT_COMBINATION | CT_TAS)) == CT_FUTURE;
}

// Source bits of a record.
enum CodeInfoSource : uint32_t {
    CIS_STORE = 0,   // contract store or a user-typed combination
    CIS_QUOTE = 1,   // quote server's name table
    CIS_TRADE = 2,   // trading front's instrument list
};

constexpr size_t kMaxNameChars = 20;
constexpr size_t kMaxExchangeIdChars = 8;

class CodeInfoBase {
public:
    CodeInfoBase() = default;
    // The base part read from the array "cib2".
    explicit CodeInfoBase(const JObj& obj);
    CodeInfoBase(const CodeInfoBase&) = default;
    CodeInfoBase& operator=(const CodeInfoBase&) = delete;

    // Appends "cib2": [priceDecimals, priceTick, expireDate].
    virtual void save(JObjMut& obj) const;
    virtual ~CodeInfoBase() = default;
    virtual uint8_t getType() const = 0;
    virtual std::wstring getTradeName() const = 0;
    virtual std::wstring getName() const = 0;
    virtual int getHedgeTypeCount() const = 0;
    virtual char getHedgeType(int index) const = 0;
    virtual int getAccKeyCount() const = 0;
    virtual bool isTradingTime() const;
    // Typed value of a grid cell by column id (empty for an unknown column).
    virtual FieldValue getValue(int columnId) const;
    // Text of a grid cell by column id, rendered from getValue; colour, when
    // given, may be overwritten.
    virtual std::wstring getCellText(int columnId, uint32_t* colour = nullptr) const;

    // Record of leg 0 of a combination code.
    CodeInfoPtr getLegCodeInfo() const;
    // 0 is ignored; a changed non-zero date is stored with an assertion record.
    void setExpireDate(int32_t date);

    CodeKey tradeCodeKey;
    int32_t expireDate = 0;
    double priceTick = INVALID_VALUE;
    uint8_t priceDecimals = 2;
    int32_t maxMarketOrderVolume = 2147483647;
    int32_t minMarketOrderVolume = 1;
    int32_t maxLimitOrderVolume = 2147483647;
    int32_t minLimitOrderVolume = 1;
};

// The record as a CodeInfo when it is one (odd kind), else empty.
CodeInfoPtr toCodeInfo(const CodeInfoBasePtr& record);
// The same taking the record over, without touching its reference count.
CodeInfoPtr toCodeInfo(CodeInfoBasePtr&& record);

// Holder of an instrument's quote key.
class VXCodeOwner {
public:
    CodeKey vxCodeKey;
};

// The trading front's instrument record as the trade gateway hands it over:
// texts already converted to UTF-8 at the CTP boundary.
struct TradeInstrumentFields {
    std::string instrumentId;
    std::string exchangeId;
    std::string instrumentName;
    std::string productId;
    std::string underlyingInstrId;
    std::string expireDate;       // yyyymmdd text
    char productClass = 0;
    char positionDateType = 0;
    char optionsType = 0;
    int32_t deliveryYear = 0;
    int32_t deliveryMonth = 0;
    int32_t maxMarketOrderVolume = 0;
    int32_t minMarketOrderVolume = 0;
    int32_t maxLimitOrderVolume = 0;
    int32_t minLimitOrderVolume = 0;
    int32_t volumeMultiple = 0;
    double priceTick = 0;
    double strikePrice = INVALID_VALUE;
};

class CodeInfo : public CodeInfoBase, public VXCodeOwner {
public:
    // An empty record of a source (0 store, 1 quote side).
    explicit CodeInfo(uint32_t source);
    // The trade-side record; the variety (its key and wide name) may be empty.
    CodeInfo(const TradeInstrumentFields& rec, const CodeKey& varietyKey, std::wstring_view varietyName);
    // The copy the catalogue merges into before it publishes it.
    CodeInfo(const CodeInfo& other) = default;

    uint8_t getType() const override { return 1; }
    std::wstring getTradeName() const override;
    std::wstring getName() const override;
    int getHedgeTypeCount() const override { return 0; }
    char getHedgeType(int) const override { return 0; }
    int getAccKeyCount() const override { return 0; }
    bool isTradingTime() const override;
    FieldValue getValue(int columnId) const override;
    std::wstring getCellText(int columnId, uint32_t* colour = nullptr) const override;

    // How well an upper-case text matches: 1 (best) to 12, 0 for no match.
    int matchSearchText(std::wstring_view upperText) const;

    // Setters used while a record is built, before it is published.
    void setBRCode(std::string_view code);
    void setVXCodeKey(const CodeKey& key);
    void setUnderlyingCode(std::string_view code);
    void buildVarietyKey();
    void setContractMultiple(int32_t multiple);
    void setName(std::wstring_view text);
    void setTradeName(std::wstring_view text);
    void setOriTradeName(std::wstring_view text);
    void setExchangeId(std::string_view id);
    // The session group at an index of the record's market.
    void setGroupIdx(uint32_t groupIndex);
    // Takes a group and hands it to the trade-side variety of the product.
    void _setGroupInfo(std::shared_ptr<const QuoteGroupInfo> group);
    // Set when the option is filed into its chain.
    void setOptionGroup(const std::shared_ptr<OptionGroupByUnderlying>& group) const;
    std::shared_ptr<OptionGroupByUnderlying> getOptionGroup() const;

    // Merges a freshly built record of the same instrument into this copy.
    void update(const CodeInfo& newer);

    CodeKey getVXCodeKey() const;

    // --- options ---
    // The cached option information, refreshed when missing or replaced.
    std::shared_ptr<const OptionInfo> getOptInfo() const;
    // The option information's underlying when there is one, else underlyingKey.
    CodeKey getUnderlyingCodeKey() const;
    CodeInfoPtr getUnderlyingCodeInfo() const;
    // New price of the underlying's quote snapshot; false without a snapshot.
    bool getUnderlyingNewPrice(double& price) const;
    // 0 unknown, 1 in the money, 2 out of the money, 3 at the money.
    uint8_t getTheMoneyType() const;
    double getIntrinsicValue() const;
    double getYearsToExpiry() const;
    double getVolatility() const;
    double getDelta() const;
    double getGamma() const;
    double getVega() const;
    double getTheta() const;
    double getRho() const;
    int32_t getPriceRate() const;
    int32_t getContractMultiple() const;
    std::wstring getBRCodeW() const;
    const char* getExchangeId() const { return exchangeId; }

    bool getIsCurrent() const { return isCurrent.value.load(std::memory_order_acquire); }
    // The catalogue clears it when the record is superseded or removed.
    void setIsCurrent(bool current) const { isCurrent.value.store(current, std::memory_order_release); }

    // The trade gateway's status table answers the status character of a
    // variety ('2' continuous trading, '3' call-auction order entry; 0 when it
    // has no entry). It sits above the catalogue, so it registers itself.
    using VarietyStatusLookup = std::function<char(const CodeKey& varietyKey)>;
    static void setVarietyStatusLookup(VarietyStatusLookup lookup);

    CodeKey brCodeKey;
    std::wstring name;
    std::wstring tradeName;
    std::wstring oriTradeName;
    char exchangeId[kMaxExchangeIdChars + 1] = {};
    ExchangeType exchangeType = ET_UNKNOWN;
    bool useHistory = false;
    char productClass = 0;
    CodeKey productKey;
    CodeKey varietyKey;
    CodeKey underlyingKey;
    uint8_t commodityType = 0;
    int32_t volumeMultiple = 0;
    std::shared_ptr<const QuoteGroupInfo> groupInfo;
    uint8_t quoteAttribute = 0;
    uint16_t volumeUnit = 1;
    int32_t priceRate = 0;
    char optionsType = 0;
    double strikePrice = INVALID_VALUE;
    uint32_t sources = 0;

private:
    void mergeQuoteSide(const CodeInfo& newer);
    void mergeTradeSide(const CodeInfo& newer);
    double getGreek(int which) const;

    // Texts for the search, filled on first use; a copy starts empty.
    struct SearchTexts {
        std::wstring upperCode, initials, brCode, upperBrCode;
    };
    const SearchTexts& searchTexts() const;

    // State that changes after publication, behind a small lock; a copy takes
    // the handles but not the lock, and starts without the search texts.
    struct LateState {
        mutable std::mutex lock;
        std::weak_ptr<OptionGroupByUnderlying> optionGroup;
        std::shared_ptr<const OptionInfo> optInfo;
        std::once_flag searchOnce;
        SearchTexts search;
        LateState() = default;
        LateState(const LateState& o);
        LateState& operator=(const LateState&) = delete;
    };
    mutable LateState late_;

    // Changes after publication, so it is atomic; copies take its value.
    struct Flag {
        mutable std::atomic<bool> value;
        explicit Flag(bool v = false) : value(v) {}
        Flag(const Flag& o) : value(o.value.load(std::memory_order_acquire)) {}
        Flag& operator=(const Flag&) = delete;
    };
    Flag isCurrent;
};
