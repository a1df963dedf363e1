#pragma once
// The catalogue of what the broker's trade front lets the user trade: its
// exchanges, one record per instrument, and the instruments grouped into trade
// varieties and products. One download builds it on one thread; it is then
// handed to the instrument catalogue whole and never changed again.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/Variety.h"

// An exchange answer as received, with its name as wide text.
struct ExchangeInfo {
    static constexpr size_t kMaxNameChars = 60;
    explicit ExchangeInfo(const CTP_677::CThostFtdcExchangeField& received);

    CTP_677::CThostFtdcExchangeField rec{};
    std::wstring name;
    std::string_view code() const;
};
using ExchangeInfoPtr = std::shared_ptr<const ExchangeInfo>;

struct LessExchangeInfoByCode {
    bool operator()(const ExchangeInfoPtr& a, const ExchangeInfoPtr& b) const;
};

// The receiver's lists of one download, filled while the instruments arrive.
struct TradeCodeTemps {
    std::vector<std::shared_ptr<CodeInfo>> instruments;   // every non-option
    std::vector<std::shared_ptr<CodeInfo>> options;
    std::vector<std::shared_ptr<CodeInfo>> combinations;  // non-options with "&", also in instruments
    void clear();
};

// One instrument of a code search with its match rank (1 best).
struct TradeCodeMatch {
    CodeInfoPtr info;
    int rank = 0;
};

// Record type, kind bits, rank, then code bytes.
struct TradeCodeFilterOrder {
    bool operator()(const TradeCodeMatch& a, const TradeCodeMatch& b) const;
};

// The bounded, UTF-8 fields of an instrument answer (no NUL needed in the record).
TradeInstrumentFields toInstrumentFields(const CTP_677::CThostFtdcInstrumentField& rec);
TradeProductFields toProductFields(const CTP_677::CThostFtdcProductField& rec);

class TradeCodeInfos {
public:
    using VarietyPtr = std::shared_ptr<VarietyBase>;
    static constexpr size_t kReservedCodes = 20480;
    static constexpr size_t kMaxFilterChars = 80;

    // The lists are in their orders once addInstrumentFinished has run; the
    // lookups answer at any time.
    class Varietys {
    public:
        void addProduct(const CTP_677::CThostFtdcProductField& rec);
        void addInstrument(const CodeInfoPtr& record, const CodeInfoPtr& underlying);
        void addInstrumentFinished();

        VarietyPtr getVarietyByCode(std::string_view keyText) const;
        VarietyPtr getProduct(std::string_view productCode) const;

        const std::vector<VarietyPtr>& varieties() const { return varieties_; }
        const std::vector<VarietyPtr>& futureVarieties() const { return futureVarieties_; }
        const std::vector<VarietyPtr>& optionVarieties() const { return optionVarieties_; }
        const std::vector<VarietyPtr>& products() const { return products_; }

        // Readers over the instrument catalogue's current snapshot; the neutral
        // value without one. A bad index writes an "assert" record.
        static size_t getVarietyCount();
        static VarietyPtr getVariety(size_t index);
        static VarietyPtr getFutureVariety(size_t index);
        static VarietyPtr getOptionVariety(size_t index);
        // The key text, at most 255 characters; false (out untouched) for a bad index.
        static bool getVarietyCode(size_t index, std::wstring& out);
        // The name; an option variety's with "期权" after it.
        static bool getVarietyName(size_t index, std::wstring& out);

    private:
        // Key text -> the variety last added under it (the key outlives the entry).
        using Index = std::unordered_map<std::string_view, VarietyPtr>;

        VarietyPtr makeTradeVariety(const CodeInfo& record, const CodeInfoPtr& underlying,
                                    const VarietyPtr& productUnderlying);
        // Appends and indexes; the list is sorted when the download ends, as a
        // sorted insert per variety made a list of many products quadratic.
        static void add(std::vector<VarietyPtr>& list, Index* index, const VarietyPtr& v);

        std::vector<VarietyPtr> varieties_;        // by key text
        std::vector<VarietyPtr> futureVarieties_;  // by key text
        std::vector<VarietyPtr> optionVarieties_;  // by market, then GBK name
        std::vector<VarietyPtr> products_;         // by product code
        Index varietyIndex_;
        Index productIndex_;
    };

    TradeCodeInfos();

    void addExchange(const CTP_677::CThostFtdcExchangeField& rec);
    void sortExchanges();
    // Adds one instrument answer and files it into the receiver's lists.
    void addInstrument(TradeCodeTemps& temps, const CTP_677::CThostFtdcInstrumentField& rec);
    // Completes the catalogue after the last instrument.
    void onInstrumentFinished(TradeCodeTemps& temps);
    void sortCodes();

    // Instruments matching the typed text in display order; best takes the
    // first match of rank 1 to 4 in code order when it is still empty.
    std::vector<TradeCodeMatch> filter(std::wstring_view text, CodeInfoPtr& best) const;
    // Narrows an earlier result in place (order kept).
    void filterCodes(std::vector<TradeCodeMatch>& result, std::wstring_view text, CodeInfoPtr& best) const;

    CodeInfoPtr getCodeInfo(size_t index) const;
    CodeInfoPtr getCodeInfoByCode(std::string_view code) const;
    // The record of a key of this catalogue (bisection by key identity).
    CodeInfoPtr findByKey(const CodeKey& key) const;
    ExchangeInfoPtr getExchangeInfo(std::string_view exchangeId) const;
    ExchangeInfoPtr getExchangeInfoByCode(std::string_view code) const;

    size_t codeCount() const { return codeKeys_.size(); }
    // Room in the code list before it must grow again; its growth shows in
    // how seldom this changes.
    size_t codeCapacity() const { return codeKeys_.capacity(); }
    const std::vector<ExchangeInfoPtr>& exchanges() const { return exchanges_; }
    const std::vector<std::shared_ptr<CodeInfo>>& instruments() const { return instruments_; }
    std::vector<CodeInfoPtr> records() const;
    Varietys& varietys() { return varietys_; }
    const Varietys& varietys() const { return varietys_; }

private:
    std::shared_ptr<CodeInfo> findMutable(const CodeKey& key) const;
    void linkCombination(const std::shared_ptr<CodeInfo>& combo);

    std::vector<ExchangeInfoPtr> exchanges_;
    std::vector<CodeKey> codeKeys_;                        // by code text once complete
    std::vector<std::shared_ptr<CodeInfo>> byCode_;        // the record of codeKeys_[i] at i
    std::vector<std::shared_ptr<CodeInfo>> instruments_;   // by key identity once complete
    std::vector<const CodeKeyBase*> identities_;           // the key of instruments_[i] at i
    Varietys varietys_;
};

// The exchange record of a trade code in the current trade-front list; empty
// when the code or its exchange is not there.
ExchangeInfoPtr getExchangeInfoOfCode(std::string_view code);
