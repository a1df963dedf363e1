#pragma once
// The process-wide instrument catalogue: interned keys, their links to records,
// the user's spread registry, the trade side's instrument snapshot and the
// contract store "codes.db".
//
// Lock order: spread lock before key lock, key lock before store mutex; the
// update mutex is taken alone. Functions ending in "Unsafe" need the caller to
// hold the lock of the data they touch.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeKey.h"

struct sqlite3;
struct CodeListStamp;
class DBSqlite;
class QuoteData;
class TradeCodeInfos;
class VarietyBase;
struct TradeCodeMatch;
class JObj;
class JObjMut;

// Hash of a key text: bytes taken as signed, as the GBK-era tables did.
uint64_t codeTextHash(std::string_view text);
uint64_t vxCodeHash(int32_t marketId, std::string_view code);

class CodeInfos {
public:
    using ArbPtr = std::shared_ptr<ArbCodeInfo>;

    static CodeInfos& getInstance();
    ~CodeInfos();
    CodeInfos(const CodeInfos&) = delete;
    CodeInfos& operator=(const CodeInfos&) = delete;

    // --- key creation (key lock held exclusive) ---
    CodeKey newTradeCodeKeyUnsafe(std::string_view text);
    CodeKey newTradeCodeKeyUnsafe(uint8_t kind, std::string_view text);
    CodeKey newArbTradeCodeKeyUnsafe(std::string_view text);
    CodeKey newCustomTradeCodeKeyUnsafe(std::string_view text);
    // Links a month-roll key to a record built from its leg 0, when that has one.
    CodeInfoPtr linkMonthRollUnsafe(const CodeKey& key);
    CodeKey newVXCodeKeyUnsafe(int32_t marketId, std::string_view code);

    // --- key lookup without creation (key lock held) ---
    CodeKey getTradeCodeKeyUnsafe(std::string_view text) const;
    CodeKey getTradeCodeKeyUnsafe(uint8_t kind, std::string_view text) const;
    CodeKey getArbTradeCodeKeyUnsafe(std::string_view text) const;
    CodeKey getCustomTradeCodeKeyUnsafe(std::string_view text) const;
    CodeKey getVXCodeKeyUnsafe(int32_t marketId, std::string_view code) const;
    CodeKey getOrNewTradeCodeKeyUnsafe(std::string_view text);

    // --- public interning (take the key lock) ---
    // Kind by prefix: "!A" spread, "!B" custom combination, else single.
    CodeKey getTradeCodeKey(std::string_view text);
    CodeKey getTradeCodeKey(std::wstring_view text);
    CodeKey getArbTradeCodeKey(std::string_view text);
    CodeKey getOrNewTradeCodeKey(std::string_view text);
    CodeKey getVXCodeKey(int32_t marketId, std::string_view code);
    // Member "a" of a JSON object, interned.
    CodeKey loadTradeCodeKey(const JObj& obj);

    // --- records by text (no key is created) ---
    CodeInfoPtr getCodeInfoByTradeCode(std::string_view text);
    CodeInfoPtr getCodeInfoByVXCode(int32_t marketId, std::string_view code);

    // --- record links (key lock held exclusive) ---
    // Points a key at a record; an empty record forgets the resolution.
    void linkCodeInfoUnsafe(const CodeKey& key, CodeInfoBasePtr record);
    // Links a quote or trade key to its newest stored row, or to NullCodeInfo
    // when there is none; answers the record (empty for none).
    CodeInfoBasePtr resolveUnsafe(const CodeKeyBase& key);
    // A month-roll key without its record yet: linked once leg 0 has one
    // (takes the key lock; empty while leg 0 is unknown).
    CodeInfoBasePtr resolveMonthRoll(const TradeCodeKey& key);
    // Resolves every key of the list not resolved yet, in slices of keys each
    // read in one transaction under one exclusive hold of the key lock (a
    // restart resolves thousands of stored keys at once).
    void resolveCodeKeys(const std::vector<CodeKey>& keys);

    // --- live updates (CodeInfosUpdate.cpp) ---
    // Login: the spread-id counter and the stored spreads from the local store.
    void load();
    // Merges one live record: the instrument's keys move to a new record (key
    // lock held exclusive).
    void addCodeInfoUnsafe(const CodeInfoPtr& record);
    // A market's complete name table.
    void updateMarketCodes(int32_t marketId, const CodeListStamp& stamp, const std::vector<CodeInfoPtr>& records);
    // A market's incremental name table; removed entries carry their quote key.
    void updateMarketCodes(int32_t marketId, const CodeListStamp& stamp, const std::vector<CodeInfoPtr>& added,
                           const std::vector<CodeInfoPtr>& modified, const std::vector<CodeInfoPtr>& removed);
    // The own quote server's name tables are complete.
    void onVexoCodesUpdated();
    // The trading front's instrument list is complete: its records merged, its
    // snapshot kept for the trading day.
    void onCTPCodesUpdated(int32_t tradingDay, std::shared_ptr<const TradeCodeInfos> snapshot,
                           const std::vector<CodeInfoPtr>& records);
    // A snapshot exists and is of the current trading day.
    bool isTradeCodesOfToday() const;

    // Spreads of the dialogs: registered (keys made here) and priced once.
    void addArbCodes(const std::vector<ArbPtr>& records);
    // Replaces a spread's definition; the new record keeps code and id.
    bool modArbCode(const CodeKey& key, const ArbPtr& record);
    // Unregisters spreads and marks them deleted.
    void delArbCodes(const std::vector<CodeKey>& keys);
    // The road of a stored snapshot: for a push the instrument's triggers,
    // its weak consumers and the trading day; then the spreads that have the
    // instrument as a leg, the trend step, and one coalesced "quotes changed"
    // message (4104) for the windows.
    void onQuoteDataUpdated(bool pushed, const std::shared_ptr<const QuoteData>& quote);
    // Recomputes the spreads that have the quote's instrument as a leg and
    // runs the triggers of each new spread quote.
    void updateSpreadQuotes(const std::shared_ptr<const QuoteData>& quote);
    // The intraday trend's step of the road; none until the trend data set it.
    void setTrendStep(std::function<void(const std::shared_ptr<const QuoteData>&)> step);
    // Shutdown: "CodeInfos.json" into the account folder.
    bool saveJson();

    // --- trade-code snapshot ---
    std::shared_ptr<const TradeCodeInfos> getTradeCodeInfos() const;
    int32_t getTradeCodesDay() const;
    // Replaces snapshot and trading day together.
    void setTradeCodeInfos(int32_t tradingDay, std::shared_ptr<const TradeCodeInfos> snapshot);
    bool hasOwnCodes() const;

    // --- searches over the trade-code snapshot ---
    // The snapshot's type belongs to the trade gateway, which defines these
    // beside it (Trade/VXTrade/TradeCodes/TradeCodeSearch.cpp); this library
    // holds the snapshot only as an opaque handle.
    // A fresh ranked search (TradeCodeInfos::filter); empty without a snapshot.
    std::vector<TradeCodeMatch> filterTradeCodes(std::wstring_view text) const;
    // Narrows an earlier result in place, order kept; without a snapshot
    // nothing is narrowed and an "assert" record is written.
    void filter(std::wstring_view text, std::vector<TradeCodeMatch>& result) const;
    // Futures varieties (findTradeCodesEx: option varieties) whose name or
    // search key holds the upper-case text, in the snapshot's order.
    std::vector<std::shared_ptr<VarietyBase>> findTradeCodes(std::wstring_view text) const;
    std::vector<std::shared_ptr<VarietyBase>> findTradeCodesEx(std::wstring_view text) const;
    void setOwnCodes(bool complete);

    // --- spread registry queries (take the spread lock shared) ---
    ArbPtr getArbCodeInfo(std::string_view text) const;
    ArbPtr getArbCodeInfoByKey(const CodeKey& key) const;
    bool hasArbName(std::wstring_view name) const;
    std::vector<CodeKey> searchByPinyin(std::wstring_view text) const;
    std::vector<ArbPtr> getArbCodesByLeg(std::string_view text) const;
    std::vector<ArbPtr> getArbCodes() const;

    // --- spread registry mutation (spread lock held exclusive) ---
    bool addArbCodeUnsafe(const ArbPtr& record);
    void linkArbCodeKey(const ArbPtr& record);
    void _delArbCodeUnsafe(const ArbPtr& record);
    void delArbLegsUnsafe(const ArbPtr& record);

    std::shared_mutex& keyLock() const { return keyLock_; }
    std::shared_mutex& spreadLock() const { return spreadLock_; }
    std::mutex& updateMutex() const { return updateMutex_; }
    std::mutex& spreadQuoteMutex() const { return spreadQuoteMutex_; }

    // --- contract store "codes.db" ---
    // Opens the store when needed; false when it cannot be opened.
    bool createTable();
    // Newest stored row of the instrument as a new record (key lock held exclusive).
    CodeInfoPtr newOverCodeInfoUnsafe(const VXCodeKey& key);
    CodeInfoPtr newOverCodeInfoUnsafe(const TradeCodeKey& key);
    // Writes every record of this run that came from a live source.
    void saveToDB();
    // Adds "ArbitrageCodes" (next spread id and every spread) for "CodeInfos.json".
    void save(JObjMut& root);
    // Unlinks and drops every key so that keys and records free each other.
    void clearCodes();
    // The catalogue of a fresh start (tests): no keys, spreads or snapshot,
    // the spread-id counter at 0, and the store closed with its failure
    // forgotten, so the next use opens "codes.db" of the data folders set
    // then. The trend step, installed once by the layer above, stays.
    void reset();

private:
    CodeInfos();

    struct TextHash {
        size_t operator()(std::string_view s) const { return static_cast<size_t>(codeTextHash(s)); }
    };
    struct VXRef {
        int32_t marketId;
        std::string_view code;
        bool operator==(const VXRef& o) const { return marketId == o.marketId && code == o.code; }
    };
    struct VXHash {
        size_t operator()(const VXRef& r) const { return static_cast<size_t>(vxCodeHash(r.marketId, r.code)); }
    };
    struct LessArbCode {
        bool operator()(const ArbPtr& a, const ArbPtr& b) const;
    };
    struct LessArbName {
        bool operator()(const ArbPtr& a, const ArbPtr& b) const { return a->name < b->name; }
    };
    // Leg index entry: (leg text, spread). Lookups by a plain text.
    struct ArbLeg {
        CodeKey leg;
        const ArbCodeInfo* arb;
        std::string_view text() const;
    };
    struct LessArbLeg {
        using is_transparent = void;
        bool operator()(const ArbLeg& a, const ArbLeg& b) const;
        bool operator()(const ArbLeg& a, std::string_view b) const { return a.text() < b; }
        bool operator()(std::string_view a, const ArbLeg& b) const { return a < b.text(); }
    };

    template <class Table>
    CodeKey findText(const Table& table, std::string_view text) const;
    bool openStoreLocked();
    // Opens "codes.db" and makes sure it is a sound database with the table
    // and its lookup index; null when it cannot be opened.
    sqlite3* openStoreFile(const std::string& path, bool& unusable);
    void closeStore();
    // Long texts that were cut into a key, to tell another long text that cuts
    // to the same bytes (key lock held; checking needs it shared).
    void rememberCutUnsafe(const CodeKey& key, std::string_view text, size_t maxBytes);
    CodeKey checkCutUnsafe(CodeKey hit, std::string_view text, size_t maxBytes) const;
    CodeInfoPtr readRowUnsafe(DBSqlite& stmt);
    void addInfo(DBSqlite& stmt, const CodeInfo& info);

    // Trade-side snapshot, replaced whole; readers keep the copy they took.
    std::atomic<std::shared_ptr<const TradeCodeInfos>> tradeCodes_;
    std::atomic<int32_t> tradeCodesDay_{0};
    std::atomic<bool> ownCodes_{false};
    mutable std::mutex updateMutex_;
    mutable std::mutex spreadQuoteMutex_;
    using TrendStep = std::function<void(const std::shared_ptr<const QuoteData>&)>;
    std::atomic<std::shared_ptr<const TrendStep>> trendStep_;

    mutable std::shared_mutex spreadLock_;
    std::vector<ArbPtr> arbCodes_;                // sorted by code text
    std::set<ArbPtr, LessArbName> arbNames_;      // a name at most once
    std::set<ArbLeg, LessArbLeg> arbLegs_;

    mutable std::shared_mutex keyLock_;
    std::unordered_map<std::string_view, std::shared_ptr<const SingleTradeCodeKey>, TextHash> tradeKeys_;
    std::unordered_map<VXRef, std::shared_ptr<const VXCodeKey>, VXHash> vxKeys_;
    std::unordered_map<std::string_view, std::shared_ptr<const ArbCustomCodeKey>, TextHash> arbKeys_;
    std::unordered_map<std::string_view, std::shared_ptr<const SingleTradeCodeKey>, TextHash> customKeys_;
    std::unordered_map<const CodeKeyBase*, std::string> cutTexts_;  // key -> the long text it was made from

    std::mutex storeMutex_;
    std::atomic<sqlite3*> db_{nullptr};
    bool storeFailed_ = false;  // an open failed: not tried again in this run
    // The two lookups, prepared once with the connection; used only under the
    // exclusive key lock.
    std::unique_ptr<DBSqlite> selectByVXCode_;
    std::unique_ptr<DBSqlite> selectByTradeCode_;
    // One transaction at a time on the shared connection (a batch of lookups,
    // a save); taken after the key lock, never before it.
    std::mutex transactionMutex_;
};
