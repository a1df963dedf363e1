#pragma once
// Varieties (products): the instruments of one product of one exchange. A
// Variety keeps non-option instruments in one list sorted by trade code; a
// VarietyOption groups options by prefix (series and call/put letter) and by
// underlying and expiry into chains. Built by the trade side on one thread,
// read-only once published except the session group.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/OptionData.h"

class QuoteGroupInfo;

// Three-way order of keyed items by trade code, byte by byte as unsigned bytes.
struct cmp_three_way {
    int operator()(const CodeKey& a, const CodeKey& b) const;
};

// The trading front's product record as the trade gateway hands it over (UTF-8 texts).
struct TradeProductFields {
    std::string productId;
    std::string productName;
    std::string exchangeId;
    char productClass = 0;
};

// Commodity bits of a product record: futures by class or exchange, options, combinations.
uint8_t productCommodityType(const TradeProductFields& product);

class VarietyKey {
public:
    explicit VarietyKey(CodeKey key) : key_(std::move(key)) {}
    const CodeKey& getKey() const { return key_; }

protected:
    CodeKey key_;
};

class VarietyBase : public VarietyKey {
public:
    static constexpr size_t kMaxCodeChars = 15;
    static constexpr size_t kMaxNameChars = 31;
    static constexpr size_t kMaxSearchChars = 47;

    VarietyBase(const TradeProductFields& product, uint8_t commodityType);
    VarietyBase(CodeKey key, std::wstring_view name, ExchangeType exchangeType, uint8_t commodityType);
    virtual ~VarietyBase() = default;
    VarietyBase(const VarietyBase&) = delete;
    VarietyBase& operator=(const VarietyBase&) = delete;

    // Sorted insert of the record's trade key; an equal code is kept after its
    // equal with an assertion record.
    void addInstrument(const CodeInfo& record);
    // The same, but the key is appended unsorted: a builder filing a whole
    // list calls sortItems() once after the last record, which sorts and
    // records equal codes as addInstrument does. A sorted insert per record
    // made a product of n instruments cost n².
    void appendInstrument(const CodeInfo& record);
    virtual std::vector<CodeKey> getItems() const { return items_; }
    virtual void sortItems() = 0;
    virtual int getType() const = 0;
    virtual size_t getItemCount() const = 0;
    // Text of a row; colour, when given, gets the master type of its quote key.
    virtual std::wstring getItemTextColor(size_t row, uint8_t* colour) const = 0;
    virtual CodeInfoPtr getCodeInfo(size_t row) const;
    virtual bool isOption() const { return false; }
    virtual bool hasItem(const CodeKey& key) const = 0;
    virtual void setUnderlyingVariety(const std::shared_ptr<VarietyBase>& variety);
    virtual std::shared_ptr<VarietyBase> getUnderlyingVariety() const { return nullptr; }

    // 8117 the name ("{}期权" for options), 8118 the code; other columns empty.
    std::wstring getCellText(int columnId) const;
    void setGroupInfo(std::shared_ptr<const QuoteGroupInfo> group);
    std::shared_ptr<const QuoteGroupInfo> getGroupInfo() const;

    ExchangeType getExchangeType() const { return exchangeType_; }
    uint8_t getCommodityType() const { return commodityType_; }
    const std::wstring& getVarietyCode() const { return varietyCode_; }
    const std::string& getProductName() const { return productName_; }
    const std::wstring& getProductNameW() const { return productNameW_; }
    const std::wstring& getSearchText() const { return searchText_; }

    // Sorts the keys appended since the last sort, recording equal codes;
    // nothing else (a product's option groups keep their order).
    void sortAppendedItems();

protected:
    static void sortByCode(std::vector<CodeKey>& keys);
    // What a kind files besides the key (the option groups and chains).
    virtual void fileInstrument(const CodeInfo&) {}

    std::vector<CodeKey> items_;

private:
    void buildTexts();

    bool appended_ = false;  // items_ holds keys not yet sorted

    ExchangeType exchangeType_;
    uint8_t commodityType_;
    std::wstring varietyCode_;
    std::string productName_;
    std::wstring productNameW_;
    std::wstring searchText_;
    mutable std::shared_mutex lock_;  // guards groupInfo_
    std::shared_ptr<const QuoteGroupInfo> groupInfo_;
};

class Variety final : public VarietyBase {
public:
    using VarietyBase::VarietyBase;

    void sortItems() override;
    int getType() const override { return 1; }
    size_t getItemCount() const override { return items_.size(); }
    std::wstring getItemTextColor(size_t row, uint8_t* colour) const override;
    CodeInfoPtr getCodeInfo(size_t row) const override;
    bool hasItem(const CodeKey& key) const override;
};

class VarietyOption final : public VarietyBase {
public:
    // The options of one prefix, such as m2509-C.
    class OptionGroupInfo {
    public:
        static constexpr size_t kMaxPrefixChars = 16;
        explicit OptionGroupInfo(std::string_view prefix);

        CodeInfoPtr getCodeInfo(size_t row) const;
        std::wstring getItemTextColor(size_t row, uint8_t* colour) const;

        const std::string& getPrefix() const { return prefix_; }
        const std::wstring& getPrefixW() const { return prefixW_; }
        std::vector<CodeKey>& items() { return items_; }
        const std::vector<CodeKey>& items() const { return items_; }

    private:
        std::string prefix_;
        std::wstring prefixW_;
        std::vector<CodeKey> items_;
    };

    // Nearest expiry first, then by underlying code.
    struct LessOptionGroupByCode {
        bool operator()(const OptionGroupByUnderlyingPtr& a, const OptionGroupByUnderlyingPtr& b) const;
    };

    using VarietyBase::VarietyBase;

    void sortItems() override;
    int getType() const override { return 2; }
    size_t getItemCount() const override { return optionGroups_.size(); }
    std::wstring getItemTextColor(size_t row, uint8_t* colour) const override;
    bool isOption() const override { return true; }
    bool hasItem(const CodeKey& key) const override;
    void setUnderlyingVariety(const std::shared_ptr<VarietyBase>& variety) override;
    std::shared_ptr<VarietyBase> getUnderlyingVariety() const override { return underlyingVariety_.lock(); }

    OptionGroupByUnderlyingPtr getUnderlyingGroup(size_t index) const;
    size_t getUnderlyingGroupCount() const { return underlyingGroups_.size(); }
    const std::vector<std::shared_ptr<OptionGroupInfo>>& getOptionGroups() const { return optionGroups_; }
    // The n-th prefix group (series); empty, with an "assert" record, past the end.
    std::shared_ptr<OptionGroupInfo> getOptionGroup(size_t n) const;

private:
    // The prefix group and the chain; the record's optionGroup is linked to its chain.
    void fileInstrument(const CodeInfo& record) override;

    std::vector<std::shared_ptr<OptionGroupInfo>> optionGroups_;  // ascending by prefix
    std::weak_ptr<VarietyBase> underlyingVariety_;
    std::vector<OptionGroupByUnderlyingPtr> underlyingGroups_;
};

// The underlying code of an option's trade code: m2509-C-3000 -> m2509,
// SR501C5000 -> SR501.
std::string optionUnderlyingCode(std::string_view tradeCode);
