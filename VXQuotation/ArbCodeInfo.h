#pragma once
// A user-defined spread over up to four legs (A to D), keyed "!A" + eight
// digits and priced by a formula over its legs. The spread dialogs build it
// (legs, checked formula) before the catalogue registers it; after that its
// legs and formula stay unchanged and a change is a new record.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "VXQuotation/ArbFormula.h"
#include "VXQuotation/CodeInfo.h"

class ArbQuoteData;
using ArbQuoteDataPtr = std::shared_ptr<const ArbQuoteData>;

class ArbCodeInfo final : public CodeInfoBase, public std::enable_shared_from_this<ArbCodeInfo> {
public:
    static constexpr uint32_t kMaxLegs = 4;

    struct Leg {
        CodeKey key;
        uint32_t ratio = 1;
        char direction = 0;  // '0' buy, '1' sell, 0 not derived yet
        int32_t accountId = 0;
        char hedge = 0;
    };

    // The process-wide spread-id counter: the last id handed out. The local
    // store reads and writes it as its "ArbCodeID" counter.
    static inline std::atomic<uint32_t> lastArbId{0};

    // A new, empty spread: no key, id 0, deleted until registered.
    ArbCodeInfo();
    // A stored spread: base part, key "!A" + id, formula, name and legs from its JSON form.
    ArbCodeInfo(uint32_t id, const JObj& obj);
    ~ArbCodeInfo() override;

    void save(JObjMut& obj) const override;
    uint8_t getType() const override { return 2; }
    std::wstring getTradeName() const override { return name; }
    std::wstring getName() const override { return name; }
    int getHedgeTypeCount() const override { return static_cast<int>(legCount); }
    char getHedgeType(int index) const override;
    int getAccKeyCount() const override { return static_cast<int>(legCount); }
    // Spread columns (codes, name, legs, accounts, ratios, hedges, formula), else the base's.
    std::wstring getCellText(int columnId, uint32_t* colour = nullptr) const override;

    // The key, made on first request from the next spread id.
    const CodeKey& getCodeKey() const;
    bool hasCodeKey() const { return keyMade_.load(std::memory_order_acquire) || tradeCodeKey; }
    // A changed spread keeps the code and id of the record it replaces.
    void takeOverKey(const ArbCodeInfo& old);
    uint32_t getId() const { return id; }

    // Copies a formula the dialog validated; false when it does not parse
    // (legs unchanged). Directions follow the check's buy and sell legs.
    bool setFormula(const ArbFormulaCheck& checked, uint32_t count);
    const std::wstring& getFormulaText() const { return formula_.getText(); }
    // A copy of the evaluator for users that solve or evaluate on their own.
    ArbFormula getFormula() const;

    // A ratio below 1 is taken as 1 (with an assertion record).
    void setLegInfo(uint32_t index, const CodeKey& key, int32_t accountId, char hedge, uint32_t ratio);
    uint32_t getLegCount() const { return legCount; }
    // An empty key beyond the leg count.
    CodeKey getLegKey(uint32_t index) const;
    char getLegDirType(uint32_t index) const;
    uint32_t getLegScale(uint32_t index) const;
    // The leg's account id; 0 (the empty account) beyond the leg count.
    int32_t getLegAccountId(uint32_t index) const;
    // "{name} {account} {hedge}" of a leg; empty for a leg without key.
    std::wstring getLegDescibe(uint32_t index) const;

    bool isDeleted() const { return deleted_.load(std::memory_order_acquire); }
    // A change is stored and the spread queued for saving in the local store.
    void setDeleted(bool deleted);
    // Whether a spread position or spread order still refers to this spread.
    bool isInUse() const;

    // Recomputes the spread quote from the legs' snapshots; empty when a leg
    // has no snapshot (and then the stored quote is empty too).
    ArbQuoteDataPtr updateQuoteData();
    // The current quote, computed when none is stored.
    ArbQuoteDataPtr getQuoteData();
    ArbQuoteDataPtr getCurrentQuote() const { return quote_.load(); }

    // Pinyin initials of the name, computed on first use.
    std::wstring getPinyinInitials() const;

    // Advances the spread-id counter; every advance skips 0.
    static uint32_t advanceArbId();
    static void setLastArbId(uint32_t id) { lastArbId.store(id); }

    uint32_t id = 0;
    std::wstring name;
    uint32_t legCount = 0;
    std::array<Leg, kMaxLegs> legs{};

private:
    std::wstring legsText(bool& complete) const;
    std::wstring hedgeText() const;
    std::wstring accountsText(bool& complete) const;
    std::wstring ratioText() const;
    // A text cache entry: built on first request, kept once complete.
    template <class Build>
    std::wstring cached(std::optional<std::wstring>& slot, Build&& build) const;

    std::atomic<bool> deleted_{true};
    mutable std::mutex keyLock_;
    mutable std::atomic<bool> keyMade_{false};

    mutable std::mutex formulaLock_;  // the evaluator's bindings are shared state
    ArbFormula formula_;
    std::atomic<ArbQuoteDataPtr> quote_;

    mutable std::mutex textLock_;
    mutable std::optional<std::wstring> legsText_, hedgeText_, accountsText_, ratioText_;
    mutable std::mutex pinyinLock_;
    mutable std::wstring pinyinInitials_;
};

struct ArbAccountsText {
    // Appends "{letter}:{account id text}" (", " between entries); a missing
    // account writes an assertion record and appends nothing. False then.
    static bool addAccKey(std::wstring& text, char legLetter, int32_t accountId);
};
