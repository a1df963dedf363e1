// How the catalogue changes while the program runs: the spreads loaded at
// login, live instrument records merged from the quote server's name tables
// and the trading front's list, the contract store written once both sources
// have delivered, the user's spread edits, and spread quotes on leg quotes.

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/JDoc.h"

namespace {

std::string_view keyText(const CodeKey& key) {
    // The view points into the key object, so it lives only as long as some handle holds that key.
    // A quote key gives empty text, because it carries no trade code of its own.
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? tk->text() : std::string_view();
}

QuoteMarketPtr findMarket(int32_t marketId) {
    // The market lock covers the lookup alone; callers work on the returned market after it is
    // released.
    QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
    std::shared_lock lock(mgr.marketLock());
    return mgr.getMarket(marketId);
}

// The market's code list holds the instruments' quote keys.
std::vector<CodeKey> quoteKeysOf(const std::vector<CodeInfoPtr>& records) {
    std::vector<CodeKey> keys;
    keys.reserve(records.size());
    // Null records and records without a quote key are left out, so the result can be shorter than
    // the input; the order is kept.
    for (const CodeInfoPtr& r : records)
        if (r && r->vxCodeKey) keys.push_back(r->vxCodeKey);
    return keys;
}

}  // namespace

// ---------------------------------------------------------------------------
// Login

void CodeInfos::load() {
    LocalData& store = LocalData::getInstance();
    // Raises the counter to the highest stored id before anything is registered: with a counter of
    // 5 and stored ids 3, 9 and 7 it ends at 9. A counter that is already ahead stays as it is.
    uint32_t counter = static_cast<uint32_t>(store.loadArbCodeID());
    std::vector<ArbPtr> records = store.loadArbCodes();
    // A counter behind a stored id would hand that id out again and the new
    // spread would overwrite the stored one.
    for (const ArbPtr& r : records) {
        if (r && r->getId() > counter) {
            VXLOG_WARN("spread counter {} is behind stored spread {}", counter, r->getId());
            counter = r->getId();
        }
    }
    ArbCodeInfo::setLastArbId(counter);

    std::unique_lock lock(spreadLock_);
    for (const ArbPtr& r : records) {
        if (!r) {
            VX_ASSERT_FAIL();
            continue;
        }
        addArbCodeUnsafe(r);
    }
}

// ---------------------------------------------------------------------------
// Live records

void CodeInfos::addCodeInfoUnsafe(const CodeInfoPtr& record) {
    // Call with the key lock held exclusive. The incoming record is merged with the one now linked
    // to its key, and the instrument's keys are then pointed at the result. With nothing linked
    // yet, the incoming object itself becomes the catalogue's record, so the caller shares it from
    // then on.
    if (!record) {
        VX_ASSERT_FAIL();
        return;
    }
    const CodeKey tradeKey = record->tradeCodeKey;
    if (!tradeKey) VX_ASSERT_FAIL();
    // A quote-only instrument is followed through its quote key instead.
    const CodeInfoPtr current = tradeKey               ? tradeKey->getLinkedCodeInfoUnsafe()
                                : record->vxCodeKey     ? record->vxCodeKey->getLinkedCodeInfoUnsafe()
                                                        : nullptr;
    // The quote key is needed below even when the record lacks it: otherwise it would stay linked
    // to the old record, which is about to lose its current flag.
    CodeKey quoteKey = record->vxCodeKey;
    // A trade-side record inherits the quote side of the instrument.
    if (!quoteKey && current) quoteKey = current->vxCodeKey;
    // The same object delivered twice has nothing to merge. Going on would copy it and mark the
    // delivered object as not current.
    if (current == record) {
        VX_ASSERT_FAIL();
        return;
    }
    CodeKey brKey = record->brCodeKey;
    if (!brKey && current) brKey = current->brCodeKey;

    CodeInfoPtr merged = record;
    if (current) {
        // The merge goes into a copy because other threads may still hold the linked record. Apart
        // from the current flag its fields stay as they were, and holders move to the new record
        // the next time they ask the key.
        auto copy = std::make_shared<CodeInfo>(*current);
        copy->update(*record);
        current->setIsCurrent(false);
        merged = std::move(copy);
    }
    merged->setIsCurrent(true);
    if (((record->sources & CIS_QUOTE) && record->name.empty()) ||
        ((record->sources & CIS_TRADE) && record->oriTradeName.empty()))
        VX_ASSERT_FAIL();  // used all the same

    // All keys found for the instrument end on one record, so a lookup by trade code and one by
    // quote code agree. The last test avoids linking the same key twice when both codes are equal.
    if (tradeKey) linkCodeInfoUnsafe(tradeKey, merged);
    if (quoteKey) linkCodeInfoUnsafe(quoteKey, merged);
    if (brKey && brKey != tradeKey) linkCodeInfoUnsafe(brKey, merged);
}

void CodeInfos::updateMarketCodes(int32_t marketId, const CodeListStamp& stamp,
                                  const std::vector<CodeInfoPtr>& records) {
    {
        // The records are linked before the market learns its keys, so a key taken from the
        // market's list already has its record. The key lock is released before the market lock is
        // taken; the two are not nested here.
        std::unique_lock lock(keyLock_);
        for (const CodeInfoPtr& r : records) {
            if (r) addCodeInfoUnsafe(r);
            else VX_ASSERT_FAIL();
        }
    }
    const std::vector<CodeKey> keys = quoteKeysOf(records);
    QuoteMarketPtr market = findMarket(marketId);
    // The records merged above stay in the catalogue; just the market's code list and stamp go
    // without the update.
    if (!market) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("[codes] name table of unknown market {}", marketId);
        return;
    }
    market->updateCodes(stamp, &keys);
}

void CodeInfos::updateMarketCodes(int32_t marketId, const CodeListStamp& stamp, const std::vector<CodeInfoPtr>& added,
                                  const std::vector<CodeInfoPtr>& modified, const std::vector<CodeInfoPtr>& removed) {
    if (!added.empty() || !modified.empty() || !removed.empty())
        VXLOG_INFO("[codes] market({}) add {}, mod {}, rmv {}", marketId, added.size(), modified.size(),
                   removed.size());
    {
        std::unique_lock lock(keyLock_);
        // Added and modified records are merged in the same way. They differ only further down,
        // where the market gets the keys of the added and removed ones; a modification leaves the
        // list's membership alone.
        for (const auto* list : {&added, &modified}) {
            for (const CodeInfoPtr& r : *list) {
                if (r) addCodeInfoUnsafe(r);
                else VX_ASSERT_FAIL();
            }
        }
        // The instrument keeps its keys and records; its record is no longer current.
        for (const CodeInfoPtr& r : removed) {
            if (!r) {
                VX_ASSERT_FAIL();
                continue;
            }
            // The flag belongs on the record the key is linked to, since the one delivered in the
            // list may be a different object. Without a quote key there is no way to find it here.
            if (!r->vxCodeKey) continue;
            if (CodeInfoPtr linked = r->vxCodeKey->getLinkedCodeInfoUnsafe()) linked->setIsCurrent(false);
        }
    }
    QuoteMarketPtr market = findMarket(marketId);
    if (!market) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("[codes] name table of unknown market {}", marketId);
        return;
    }
    // Runs even when all three lists are empty, so the market still receives the new stamp.
    market->updateCodes(stamp, quoteKeysOf(added), quoteKeysOf(removed));
}

void CodeInfos::onVexoCodesUpdated() {
    VXLOG_INFO("onVexoCodesUpdated");
    bool tradeCodesOfToday;
    {
        // Each source sets its own mark and reads the other's under this mutex, so the one that
        // comes second sees both and saves. Without it, the trade side could read ownCodes_ before
        // it is set here while this side reads tradeCodes_ before it is stored there, and neither
        // would save.
        std::lock_guard lock(updateMutex_);
        ownCodes_.store(true);
        const int32_t today = CatalogueServices::getTradingDay();
        tradeCodesOfToday = tradeCodes_.load() && today != 0 && tradeCodesDay_.load() == today;
    }
    // Called after the mutex is released, and ahead of the save so that listeners don't wait for
    // the database.
    CatalogueServices::onCodesUpdated(true);
    if (tradeCodesOfToday) saveToDB();
}

void CodeInfos::onCTPCodesUpdated(int32_t tradingDay, std::shared_ptr<const TradeCodeInfos> snapshot,
                                  const std::vector<CodeInfoPtr>& records) {
    VXLOG_INFO("onCTPCodesUpdated");
    {
        // Linked before the snapshot is stored, so whoever sees the new snapshot finds its records
        // in the catalogue.
        std::unique_lock lock(keyLock_);
        for (const CodeInfoPtr& r : records) {
            if (r) addCodeInfoUnsafe(r);
            else VX_ASSERT_FAIL();
        }
    }
    bool ownCodes;
    {
        std::lock_guard lock(updateMutex_);
        // The day goes in before the snapshot because isTradeCodesOfToday reads both without this
        // mutex, snapshot first: once it sees the first snapshot, the day is already set.
        tradeCodesDay_.store(tradingDay);
        ownCodes = ownCodes_.load();
        tradeCodes_.store(std::move(snapshot));
    }
    CatalogueServices::onCodesUpdated(false);
    // No check of the day here, unlike on the quote side, as this list has only just arrived.
    if (ownCodes) saveToDB();
}

bool CodeInfos::isTradeCodesOfToday() const {
    if (!tradeCodes_.load()) return false;
    // A trading day of 0 means not known yet and must not match a stored day that is also 0.
    const int32_t today = CatalogueServices::getTradingDay();
    return today != 0 && getTradeCodesDay() == today;
}

// ---------------------------------------------------------------------------
// Spread edits

void CodeInfos::addArbCodes(const std::vector<ArbPtr>& records) {
    {
        // The whole batch is registered under one lock; pricing follows after its release, so
        // spread lookups don't wait for it.
        std::unique_lock lock(spreadLock_);
        for (const ArbPtr& r : records) {
            if (r) addArbCodeUnsafe(r);
            else VX_ASSERT_FAIL();
        }
    }
    for (const ArbPtr& r : records)
        if (r) r->updateQuoteData();
}

bool CodeInfos::modArbCode(const CodeKey& key, const ArbPtr& record) {
    if (!key || !record) {
        VX_ASSERT_FAIL();
        return false;
    }
    const std::string text(keyText(key));
    ArbPtr old = getArbCodeInfo(text);
    // A key that names no registered spread changes nothing and sends no message.
    if (!old) return false;
    if (getArbCodeInfo(text) != old) VX_ASSERT_FAIL();  // changed meanwhile; replaced all the same
    {
        // Removal, key transfer and registration share one exclusive lock, so a reader that takes
        // spreadLock_ never finds the spread absent in between. The key has to be taken over
        // before the record is added.
        std::unique_lock lock(spreadLock_);
        _delArbCodeUnsafe(old);
        record->takeOverKey(*old);
        addArbCodeUnsafe(record);
    }
    // Priced once it carries the key: a record without key has no quote.
    record->updateQuoteData();
    CompanyMsgCenter::getInstance().post(kMsgSpreadCodeChanged);
    return true;
}

void CodeInfos::delArbCodes(const std::vector<CodeKey>& keys) {
    std::vector<ArbPtr> found;
    for (const CodeKey& key : keys) {
        // Quote keys are accepted too, since they are converted first. An unknown key is skipped
        // and the others are still deleted.
        ArbPtr r = getArbCodeInfoByKey(key.getTradeCodeKey());
        if (!r) {
            VX_ASSERT_FAIL();
            continue;
        }
        // The same spread may be named twice: keys A, A, B give the records A, B, and each is
        // removed once.
        if (std::find(found.begin(), found.end(), r) == found.end()) found.push_back(std::move(r));
    }
    {
        std::unique_lock lock(spreadLock_);
        for (const ArbPtr& r : found) _delArbCodeUnsafe(r);
    }
    // The key stays linked to the record, which now reads as deleted.
    for (const ArbPtr& r : found) r->setDeleted(true);
    CompanyMsgCenter::getInstance().post(kMsgSpreadCodeChanged);
}

void CodeInfos::onQuoteDataUpdated(bool pushed, const std::shared_ptr<const QuoteData>& quote) {
    if (!quote) {
        VX_ASSERT_FAIL();
        return;
    }
    if (pushed) VXQuotation::getInstance().onPushedQuote(quote);
    // Spreads are repriced before the trend step and before the message goes out, so whoever
    // reacts to the message finds spread prices that include this quote.
    updateSpreadQuotes(quote);
    // The loaded pointer keeps the callable alive through the call, even if setTrendStep replaces
    // it meanwhile.
    if (auto step = trendStep_.load()) (*step)(quote);
    CompanyMsgCenter::getInstance().post(kMsgQuotesUpdated);
}

void CodeInfos::setTrendStep(std::function<void(const std::shared_ptr<const QuoteData>&)> step) {
    // An empty function is stored as null, which the caller tests for; calling an empty
    // std::function would throw.
    trendStep_.store(step ? std::make_shared<const TrendStep>(std::move(step)) : nullptr);
}

void CodeInfos::updateSpreadQuotes(const std::shared_ptr<const QuoteData>& quote) {
    // Spreads are looked up by the trade code of a leg, so a quote key has to be resolved first.
    // The first quote of an instrument may therefore read the contract store under the key lock;
    // later ones use the link.
    const CodeKey tradeKey = quote->getCodeKey().getTradeCodeKey();
    const std::vector<ArbPtr> spreads = getArbCodesByLeg(keyText(tradeKey));
    if (spreads.empty()) return;
    // Quotes of two legs can arrive on different threads; pricing and triggers run one quote at a
    // time. The triggers run with the mutex held, so a slow one delays the spreads of other
    // quotes.
    std::lock_guard lock(spreadQuoteMutex_);
    for (const ArbPtr& spread : spreads) {
        if (!spread) {
            VX_ASSERT_FAIL();
            continue;
        }
        // No spread quote, no trigger.
        if (ArbQuoteDataPtr spreadQuote = spread->updateQuoteData())
            CatalogueServices::runSpreadQuoteTriggers(spreadQuote);
    }
}

// ---------------------------------------------------------------------------
// Shutdown

bool CodeInfos::saveJson() {
    JDocMut doc;
    doc.create();
    save(doc);
    const char* folder = PathConfig::getInstance().dirAccountA();
    // Without an account folder there is nowhere to write; this returns false without a log line,
    // while a failed write is logged.
    if (!folder || !folder[0]) return false;
    if (!doc.save(folder, "CodeInfos.json")) {
        VXLOG_ERR("{}/CodeInfos.json could not be written", folder);
        return false;
    }
    return true;
}
