/*
 * Interns instrument texts as shared key objects in four hash tables (plain, quote, spread and
 * custom) and links those keys to records through an atomic pointer. A lookup cuts the text to the
 * key's length, searches under the shared key lock and, for the interning calls, goes on to create
 * the key under the exclusive one. Month-roll keys get a record derived from their leg 0, which
 * may have to be resolved from the contract store first. Beside the keys, a registry of user
 * spreads is kept sorted by code and indexed by name and by leg, under its own lock that is taken
 * before the key lock. The trade-side snapshot and its trading day are replaced together under the
 * update mutex.
 */
#include "VXQuotation/CodeInfos.h"

#include <algorithm>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Sqlite/DBSqlite.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// A key's text ends at its first NUL: a text holding one would name a
// different instrument than it shows, so it is refused.
bool acceptCode(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("instrument code refused: it holds a NUL byte ({} bytes)", text.size());
        return false;
    }
    return true;
}

// Keys hold at most this many bytes of their text, never half a character;
// longer texts are cut the same way before they are hashed, so the uncut text
// finds the same key.
std::string_view cutCode(std::string_view text, size_t maxBytes) { return utf8Prefix(text, maxBytes); }

// A user spread's code: "!A" and eight decimal digits.
bool isArbCodeShape(std::string_view text) {
    // The length test comes first, so that begin() + 2 below stays inside the text. "!A00000012"
    // passes; "!A12" fails on length.
    if (text.size() != 10 || !startsWith(text, "!A")) return false;
    return std::all_of(text.begin() + 2, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The view points into the key's own text, so it must not outlive the key. A key that is not a
// trade key gives an empty text, which the spread comparisons then sort first.
std::string_view keyText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? tk->text() : std::string_view();
}

}  // namespace

uint64_t codeTextHash(std::string_view text) {
    // An empty text returns this start value unchanged.
    uint64_t h = 1315423911ULL;
    for (char c : text) {
        // Signed bytes, widened with their sign, as the original tables hashed GBK text.
        uint64_t b = static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
        // The sign matters for bytes of 0x80 and above: 0xB0 is added as -80, that is
        // 0xFFFFFFFFFFFFFFB0, not as 176, which gives another hash.
        h ^= (h << 5) + (h >> 2) + b;
    }
    return h;
}

uint64_t vxCodeHash(int32_t marketId, std::string_view code) {
    // The id passes through uint32_t so that a negative one is not widened with its sign: -1
    // counts as 4294967295. The product wraps modulo 2^64. Equal hashes do no harm, since VXRef
    // compares both the market and the code.
    return static_cast<uint64_t>(static_cast<uint32_t>(marketId)) * codeTextHash(code);
}

CodeInfos& CodeInfos::getInstance() {
    static CodeInfos s_instance;
    return s_instance;
}

CodeInfos::CodeInfos() = default;

CodeInfos::~CodeInfos() {
    // Keys and records can hold each other, so the links have to be cut before the tables go.
    // clearCodes() has released the key lock by the time the store mutex is taken.
    clearCodes();
    std::lock_guard lock(storeMutex_);
    closeStore();
}

// ---------------------------------------------------------------------------
// Key creation (key lock exclusive)

CodeKey CodeInfos::newTradeCodeKeyUnsafe(std::string_view text) {
    if (text.empty()) return {};
    if (startsWith(text, "!A")) VX_ASSERT_FAIL();
    if (!acceptCode(text)) return {};
    // An existing key is refused with an empty result, not handed back, so callers look the text
    // up under the same exclusive lock before they come here. The test uses the cut text because
    // that is what the table stores.
    if (tradeKeys_.count(cutCode(text, TradeCodeKey::kMaxCode))) {
        VX_ASSERT_FAIL();
        return {};
    }
    auto key = std::make_shared<const SingleTradeCodeKey>(text);
    // The table's key is a view, so it has to be taken from the new key object, which the entry
    // itself keeps alive. A view of the argument would dangle once the caller's buffer is gone.
    tradeKeys_.emplace(key->text(), key);
    rememberCutUnsafe(CodeKey(key), text, TradeCodeKey::kMaxCode);
    return CodeKey(key);
}

CodeKey CodeInfos::newTradeCodeKeyUnsafe(uint8_t kind, std::string_view text) {
    if (text.empty()) return {};
    switch (kind) {
    case CKT_TRADE: return newTradeCodeKeyUnsafe(text);
    case CKT_ARB: return newArbTradeCodeKeyUnsafe(text);
    case CKT_CUSTOM: return newCustomTradeCodeKeyUnsafe(text);
    default: VX_ASSERT_FAIL(); return {};
    }
}

CodeKey CodeInfos::newArbTradeCodeKeyUnsafe(std::string_view text) {
    if (!isArbCodeShape(text)) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("spread code refused: '{}'", text.substr(0, TradeCodeKey::kMaxCode));
        return {};
    }
    // Unlike a plain key, a spread key that already exists is returned, though the assertion still
    // reports the needless call.
    auto found = arbKeys_.find(text);
    if (found != arbKeys_.end()) {
        VX_ASSERT_FAIL();
        return CodeKey(found->second);
    }
    auto key = std::make_shared<const ArbCustomCodeKey>(text);
    arbKeys_.emplace(key->text(), key);
    return CodeKey(key);
}

CodeKey CodeInfos::newCustomTradeCodeKeyUnsafe(std::string_view text) {
    // This maker does not look for an existing key itself: emplace would keep the old entry while
    // the caller received a second, uninterned key. getTradeCodeKey() therefore searches again
    // under the exclusive lock just before calling it. A text from which no leg 0 can be read gets
    // no key.
    if (!acceptCode(text)) return {};
    std::string leg0;
    if (!getLeg0Code(text, leg0)) return {};
    // The key keeps its text even while leg 0 is unknown (a key read back
    // before any quote or instrument list): an order or position must not lose
    // its instrument. It is linked once leg 0 has a record.
    auto key = std::make_shared<const SingleTradeCodeKey>(text);
    customKeys_.emplace(key->text(), key);
    rememberCutUnsafe(CodeKey(key), text, TradeCodeKey::kMaxCode);
    const CodeKey handle(key);
    linkMonthRollUnsafe(handle);
    return handle;
}

CodeInfoPtr CodeInfos::linkMonthRollUnsafe(const CodeKey& key) {
    // Works in three steps: derive leg 0's text, make sure leg 0's key exists and is resolved,
    // then copy its trading limits into a new record. Failure at any step returns null and leaves
    // this key unlinked, so a later call can try again.
    const TradeCodeKey* tk = key.asTradeCodeKey();
    std::string leg0;
    if (!tk || !getLeg0Code(tk->text(), leg0)) return nullptr;
    // Leg 0 is resolved from the contract store when nothing live named it yet.
    CodeKey legKey = getOrNewTradeCodeKeyUnsafe(leg0);
    if (!legKey) return nullptr;
    // Only a leg that was never resolved goes to the store. A leg already found to have no row
    // carries a non-null link to a placeholder, so it is not read again, and the next call yields
    // null for it.
    if (!legKey->link_.load(std::memory_order_acquire)) resolveUnsafe(*legKey.get());
    CodeInfoPtr legInfo = legKey->getLinkedCodeInfoUnsafe();
    if (!legInfo) return nullptr;

    // Built from leg 0 for this run only; never read from or written to the store.
    auto info = std::make_shared<CodeInfo>(CIS_STORE);
    // The record holds its key and the key will hold the record. This cycle lasts until the link
    // is replaced or clearCodes() cuts it.
    info->tradeCodeKey = key;
    // The values are copied, so a later record for leg 0 does not change this one by itself.
    info->priceTick = legInfo->priceTick;
    info->maxMarketOrderVolume = legInfo->maxMarketOrderVolume;
    info->minMarketOrderVolume = legInfo->minMarketOrderVolume;
    info->maxLimitOrderVolume = legInfo->maxLimitOrderVolume;
    info->minLimitOrderVolume = legInfo->minLimitOrderVolume;
    if (legInfo->exchangeId[0]) info->setExchangeId(legInfo->exchangeId);
    info->setName(to_wide(tk->text()));
    // Published last and with release order: a reader that loads the link with acquire sees the
    // record completely filled.
    key->link_.store(info, std::memory_order_release);
    return info;
}

CodeInfoBasePtr CodeInfos::resolveMonthRoll(const TradeCodeKey& key) {
    std::string leg0;
    if (!getLeg0Code(key.text(), leg0)) return nullptr;
    // The loop runs once. It exists so that break can leave the scope and release the shared lock,
    // because a shared_mutex cannot be upgraded and asking for the exclusive lock while still
    // holding it would deadlock.
    do {
        // A leg 0 already known to have no record: nothing to build, and no
        // exclusive lock for the many readers of a waiting key.
        std::shared_lock lock(keyLock_);
        if (CodeInfoBasePtr link = key.link_.load(std::memory_order_acquire)) return link;
        // Compared by address: a plain key can carry the same text as the interned custom key, and
        // it is left to the exclusive part below.
        if (getCustomTradeCodeKeyUnsafe(key.text()).get() != &key) break;
        const CodeKey legKey = getTradeCodeKeyUnsafe(leg0);
        const CodeInfoBasePtr legLink = legKey ? legKey->link_.load(std::memory_order_acquire) : nullptr;
        // A link without a code record means leg 0 was looked up and not found. A null link means
        // it was not looked up yet, which needs the exclusive lock.
        if (legLink && !legKey->getLinkedCodeInfoUnsafe()) return nullptr;
    } while (false);
    std::unique_lock lock(keyLock_);
    // Checked again, since another thread may have linked the key between the two locks.
    if (CodeInfoBasePtr link = key.link_.load(std::memory_order_acquire)) return link;
    const CodeKey handle = getCustomTradeCodeKeyUnsafe(key.text());
    // A plain key of such a text (a stored row) resolves as any other.
    if (handle.get() != &key) return resolveUnsafe(key);
    return linkMonthRollUnsafe(handle);
}

CodeKey CodeInfos::newVXCodeKeyUnsafe(int32_t marketId, std::string_view code) {
    if (code.empty()) return {};
    if (marketId == 101 || startsWith(code, "!A")) VX_ASSERT_FAIL();
    if (!acceptCode(code)) return {};
    // This also serves as the second lookup for getVXCodeKey(), which lets go of the shared lock
    // before it takes the exclusive one.
    if (CodeKey found = getVXCodeKeyUnsafe(marketId, code)) return found;
    auto key = std::make_shared<const VXCodeKey>(marketId, code);
    vxKeys_.emplace(VXRef{marketId, key->code()}, key);
    rememberCutUnsafe(CodeKey(key), code, VXCodeKey::kMaxCode);
    return CodeKey(key);
}

void CodeInfos::rememberCutUnsafe(const CodeKey& key, std::string_view text, size_t maxBytes) {
    // The entry is indexed by the key's address, which stays valid because the key tables hold the
    // key until clearCodes() empties them and this map together.
    if (text.size() > maxBytes && key) cutTexts_.emplace(key.get(), std::string(text));
}

CodeKey CodeInfos::checkCutUnsafe(CodeKey hit, std::string_view text, size_t maxBytes) const {
    // A text that fits needs no check. For longer ones a hit only proves that the first bytes
    // agree: with a limit of 4, "ABCDE" and "ABCDF" would both find "ABCD". The recorded full text
    // tells them apart, and a missing entry means no long text was recorded for this key.
    if (!hit || text.size() <= maxBytes) return hit;
    // Two long codes that share their first bytes meet in one key: served,
    // but never silently.
    auto made = cutTexts_.find(hit.get());
    if (made == cutTexts_.end() || made->second != text) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("instrument code '{}' cut to {} bytes names the key of another code", text, maxBytes);
    }
    return hit;
}

// ---------------------------------------------------------------------------
// Key lookup (key lock held)

template <class Table>
CodeKey CodeInfos::findText(const Table& table, std::string_view text) const {
    auto found = table.find(cutCode(text, TradeCodeKey::kMaxCode));
    return checkCutUnsafe(found == table.end() ? CodeKey() : CodeKey(found->second), text, TradeCodeKey::kMaxCode);
}

CodeKey CodeInfos::getTradeCodeKeyUnsafe(std::string_view text) const {
    // The assertion only reports a spread text sent to the wrong table; the search still runs.
    if (startsWith(text, "!A")) VX_ASSERT_FAIL();
    return findText(tradeKeys_, text);
}

CodeKey CodeInfos::getTradeCodeKeyUnsafe(uint8_t kind, std::string_view text) const {
    switch (kind) {
    case CKT_TRADE: return getTradeCodeKeyUnsafe(text);
    case CKT_ARB: return getArbTradeCodeKeyUnsafe(text);
    case CKT_CUSTOM: return getCustomTradeCodeKeyUnsafe(text);
    default: VX_ASSERT_FAIL(); return {};
    }
}

CodeKey CodeInfos::getArbTradeCodeKeyUnsafe(std::string_view text) const { return findText(arbKeys_, text); }

CodeKey CodeInfos::getCustomTradeCodeKeyUnsafe(std::string_view text) const {
    return findText(customKeys_, text);
}

CodeKey CodeInfos::getVXCodeKeyUnsafe(int32_t marketId, std::string_view code) const {
    if (code.empty()) return {};
    auto found = vxKeys_.find(VXRef{marketId, cutCode(code, VXCodeKey::kMaxCode)});
    return checkCutUnsafe(found == vxKeys_.end() ? CodeKey() : CodeKey(found->second), code, VXCodeKey::kMaxCode);
}

CodeKey CodeInfos::getOrNewTradeCodeKeyUnsafe(std::string_view text) {
    if (text.empty()) return {};
    // Searches the plain table whatever the prefix. A "!B" text that comes this way is thus
    // interned as a plain key, separate from a custom key of the same text.
    CodeKey key = findText(tradeKeys_, text);
    return key ? key : newTradeCodeKeyUnsafe(text);
}

// ---------------------------------------------------------------------------
// Public interning

CodeKey CodeInfos::getTradeCodeKey(std::string_view text) {
    if (text.empty() || !acceptCode(text)) return {};
    // The prefix alone picks the table: "!A00000012" goes to the spread keys, a text beginning
    // "!B" to the custom keys, anything else to the plain keys. A malformed "!A" text is turned
    // away later, when its key would be created.
    uint8_t kind = startsWith(text, "!A") ? CKT_ARB : startsWith(text, "!B") ? CKT_CUSTOM : CKT_TRADE;
    // Every quote and trade thread comes here: a hit needs the lock shared only.
    {
        std::shared_lock lock(keyLock_);
        if (CodeKey key = getTradeCodeKeyUnsafe(kind, text)) return key;
    }
    std::unique_lock lock(keyLock_);
    // The second lookup is required: another thread may have created the key between the two
    // locks, and creating it again would fail for a plain key or duplicate a custom one.
    CodeKey key = getTradeCodeKeyUnsafe(kind, text);
    return key ? key : newTradeCodeKeyUnsafe(kind, text);
}

CodeKey CodeInfos::getTradeCodeKey(std::wstring_view text) {
    if (text.empty()) return {};
    // The narrow string is a temporary that lives until this call returns, long enough for the
    // view passed on.
    return getTradeCodeKey(std::string_view(to_narrowString(text)));
}

CodeKey CodeInfos::getArbTradeCodeKey(std::string_view text) {
    // Takes the exclusive lock even for a hit, unlike getTradeCodeKey().
    std::unique_lock lock(keyLock_);
    CodeKey key = getArbTradeCodeKeyUnsafe(text);
    return key ? key : newArbTradeCodeKeyUnsafe(text);
}

CodeKey CodeInfos::getOrNewTradeCodeKey(std::string_view text) {
    if (text.empty()) return {};
    // Almost every ask finds its key interned: that needs the lock shared only.
    {
        std::shared_lock lock(keyLock_);
        if (CodeKey key = findText(tradeKeys_, text)) return key;
    }
    std::unique_lock lock(keyLock_);
    // Looks the text up once more under the exclusive lock before creating it. Creation is also
    // where a text holding a NUL byte is refused.
    return getOrNewTradeCodeKeyUnsafe(text);
}

CodeKey CodeInfos::getVXCodeKey(int32_t marketId, std::string_view code) {
    if (code.empty() || !acceptCode(code)) return {};
    {
        std::shared_lock lock(keyLock_);
        CodeKey key = getVXCodeKeyUnsafe(marketId, code);
        if (key) return key;
    }
    std::unique_lock lock(keyLock_);
    return newVXCodeKeyUnsafe(marketId, code);
}

CodeKey CodeInfos::loadTradeCodeKey(const JObj& obj) {
    JValue value = obj.get("a");
    // A missing or non-string member gives an empty key, so callers have to test the result.
    if (!value.isStr()) return {};
    return getTradeCodeKey(value.toUtf8());
}

// ---------------------------------------------------------------------------
// Records by text

CodeInfoPtr CodeInfos::getCodeInfoByTradeCode(std::string_view text) {
    if (text.empty()) return nullptr;
    // The key is copied out of the locked scope so that getCodeInfo() runs without the key lock.
    // Only the plain table is searched, so an unknown text gives null and creates nothing.
    CodeKey key;
    {
        std::shared_lock lock(keyLock_);
        key = findText(tradeKeys_, text);
    }
    return key ? key->getCodeInfo() : nullptr;
}

CodeInfoPtr CodeInfos::getCodeInfoByVXCode(int32_t marketId, std::string_view code) {
    CodeKey key;
    {
        std::shared_lock lock(keyLock_);
        key = getVXCodeKeyUnsafe(marketId, code);
    }
    return key ? key->getCodeInfo() : nullptr;
}

void CodeInfos::linkCodeInfoUnsafe(const CodeKey& key, CodeInfoBasePtr record) {
    if (!key) {
        VX_ASSERT_FAIL();
        return;
    }
    key->link_.store(std::move(record), std::memory_order_release);
}

void CodeInfos::clearCodes() {
    // The exclusive lock covers all the tables, so no other thread can find a key in one table
    // while another is already empty.
    std::unique_lock lock(keyLock_);
    auto unlink = [](auto& table) {
        // The link is cut before the entry goes, because a record may hold its key and would
        // otherwise keep both alive. Handles kept elsewhere stay usable but are unlinked and no
        // longer interned: asking for the same text again makes a different key.
        for (auto& entry : table) entry.second->link_.store(nullptr, std::memory_order_release);
        table.clear();
    };
    unlink(tradeKeys_);
    unlink(vxKeys_);
    unlink(arbKeys_);
    unlink(customKeys_);
    // Has to go with the tables: the map is indexed by address, and a new key could be placed
    // where a freed one was.
    cutTexts_.clear();
}

void CodeInfos::reset() {
    {
        // Released at the end of this block, before clearCodes() takes the key lock.
        std::unique_lock spreads(spreadLock_);
        arbCodes_.clear();
        arbNames_.clear();
        arbLegs_.clear();
    }
    clearCodes();
    ArbCodeInfo::setLastArbId(0);
    setTradeCodeInfos(0, nullptr);
    setOwnCodes(false);
    // Taken in the fixed order of key lock, transaction mutex, store mutex. The key lock is needed
    // here because the prepared lookups closed with the store are used under it.
    std::unique_lock keys(keyLock_);
    std::lock_guard transaction(transactionMutex_);
    std::lock_guard store(storeMutex_);
    closeStore();
    storeFailed_ = false;
}

// ---------------------------------------------------------------------------
// Trade-code snapshot

std::shared_ptr<const TradeCodeInfos> CodeInfos::getTradeCodeInfos() const { return tradeCodes_.load(); }

int32_t CodeInfos::getTradeCodesDay() const {
    // The day is atomic, yet the mutex is taken so that a caller waits for a replacement under way
    // and does not read the new day before its snapshot is stored. A thread that already holds
    // updateMutex() must not call this, as the mutex is not recursive.
    std::lock_guard lock(updateMutex_);
    return tradeCodesDay_.load();
}

void CodeInfos::setTradeCodeInfos(int32_t tradingDay, std::shared_ptr<const TradeCodeInfos> snapshot) {
    std::lock_guard lock(updateMutex_);
    tradeCodesDay_.store(tradingDay);
    // Readers load the pointer without the mutex. One that took the old snapshot keeps it alive
    // for as long as it holds its copy.
    tradeCodes_.store(std::move(snapshot));
}

bool CodeInfos::hasOwnCodes() const { return ownCodes_.load(); }

void CodeInfos::setOwnCodes(bool complete) {
    std::lock_guard lock(updateMutex_);
    ownCodes_.store(complete);
}

// ---------------------------------------------------------------------------
// Spread registry

bool CodeInfos::LessArbCode::operator()(const ArbPtr& a, const ArbPtr& b) const {
    return keyText(a->getCodeKey()) < keyText(b->getCodeKey());
}

std::string_view CodeInfos::ArbLeg::text() const { return keyText(leg); }

bool CodeInfos::LessArbLeg::operator()(const ArbLeg& a, const ArbLeg& b) const {
    // The text is compared first, so all the spreads of one leg lie side by side and equal_range
    // can find them by text alone. The address only separates spreads that share a leg, and
    // std::less gives unrelated pointers a total order, which a bare < does not promise.
    int c = a.text().compare(b.text());
    if (c != 0) return c < 0;
    return std::less<const ArbCodeInfo*>()(a.arb, b.arb);
}

CodeInfos::ArbPtr CodeInfos::getArbCodeInfo(std::string_view text) const {
    std::shared_lock lock(spreadLock_);
    auto it = std::lower_bound(arbCodes_.begin(), arbCodes_.end(), text,
                               [](const ArbPtr& a, std::string_view t) { return keyText(a->getCodeKey()) < t; });
    // lower_bound gives the first code not below the text, which may be a different one, so
    // equality has to be tested.
    if (it != arbCodes_.end() && keyText((*it)->getCodeKey()) == text) return *it;
    return nullptr;
}

CodeInfos::ArbPtr CodeInfos::getArbCodeInfoByKey(const CodeKey& key) const {
    if (!key) return nullptr;
    const TradeCodeKey* tk = key.asTradeCodeKey();
    if (!tk) {
        VX_ASSERT_FAIL();  // callers convert quote keys first
        return nullptr;
    }
    return getArbCodeInfo(tk->text());
}

bool CodeInfos::hasArbName(std::wstring_view name) const {
    std::shared_lock lock(spreadLock_);
    // A plain scan, because the name set is ordered by whole records and cannot be searched with a
    // bare text.
    return std::any_of(arbNames_.begin(), arbNames_.end(), [&](const ArbPtr& a) { return a->name == name; });
}

std::vector<CodeKey> CodeInfos::searchByPinyin(std::wstring_view text) const {
    std::vector<CodeKey> result;
    // An empty text would be found in every name, so it is answered with no hits instead.
    if (text.empty()) return result;
    std::shared_lock lock(spreadLock_);
    for (const ArbPtr& arb : arbCodes_) {
        if (arb->getPinyinInitials().find(text) != std::wstring::npos ||
            arb->name.find(text) != std::wstring::npos)
            result.push_back(arb->getCodeKey());
    }
    return result;
}

std::vector<CodeInfos::ArbPtr> CodeInfos::getArbCodesByLeg(std::string_view text) const {
    std::vector<ArbPtr> result;
    std::shared_lock lock(spreadLock_);
    // Index entries hold bare pointers, so each spread is handed out only after shared ownership
    // was obtained from it. A spread that has the text as a leg appears once.
    auto [first, last] = arbLegs_.equal_range(text);
    for (auto it = first; it != last; ++it) {
        // A spread whose last owner is just destroying it is skipped: this
        // runs on quote threads and must not fail there.
        if (ArbPtr arb = std::const_pointer_cast<ArbCodeInfo>(it->arb->weak_from_this().lock()))
            result.push_back(std::move(arb));
    }
    return result;
}

std::vector<CodeInfos::ArbPtr> CodeInfos::getArbCodes() const {
    // The caller gets a copy of the list and can walk it without the lock; the records in it are
    // still shared.
    std::shared_lock lock(spreadLock_);
    return arbCodes_;
}

bool CodeInfos::addArbCodeUnsafe(const ArbPtr& record) {
    if (!record || !record->getCodeKey()) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The duplicate check comes before any change, so a false result leaves the registry as it
    // was. The position found is also where the record must be inserted to keep the list sorted.
    auto it = std::lower_bound(arbCodes_.begin(), arbCodes_.end(), record, LessArbCode());
    if (it != arbCodes_.end() && keyText((*it)->getCodeKey()) == keyText(record->getCodeKey())) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Takes the key lock inside the spread lock, so the caller must not hold the key lock already.
    // It does not touch the list, so the position found above stays valid.
    linkArbCodeKey(record);
    arbCodes_.insert(it, record);
    record->setDeleted(false);  // queues a new spread for saving
    arbNames_.insert(record);  // the first spread of a name keeps it
    for (uint32_t i = 0; i < record->getLegCount(); ++i)
        arbLegs_.insert(ArbLeg{record->getLegKey(i), record.get()});
    return true;
}

void CodeInfos::linkArbCodeKey(const ArbPtr& record) {
    // One branch is a temporary, so the expression yields a value, and binding it to the reference
    // keeps it alive to the end of the function.
    const CodeKey& key = record ? record->getCodeKey() : CodeKey();
    if (!key) {
        VX_ASSERT_FAIL();
        return;
    }
    if (key.getType() != CKT_ARB) VX_ASSERT_FAIL();
    std::unique_lock lock(keyLock_);
    key->link_.store(record, std::memory_order_release);
}

void CodeInfos::_delArbCodeUnsafe(const ArbPtr& record) {
    if (!record) {
        VX_ASSERT_FAIL();
        return;
    }
    // Removes the spread from the three registry containers; its key stays interned and keeps its
    // link.
    delArbLegsUnsafe(record);
    std::string_view text = keyText(record->getCodeKey());
    auto it = std::lower_bound(arbCodes_.begin(), arbCodes_.end(), record, LessArbCode());
    // Matched by code text, not by address. It must happen before the search for a new name holder
    // below, which would otherwise pick the removed spread again.
    if (it != arbCodes_.end() && keyText((*it)->getCodeKey()) == text) arbCodes_.erase(it);

    // The search goes by name, so the record's name must not have changed since it was added, or
    // its entry cannot be found.
    auto named = arbNames_.find(record);
    if (named == arbNames_.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    // Only this spread's own entry goes; another spread of the same name keeps it.
    if (named->get() != record.get()) return;
    arbNames_.erase(named);
    // The freed name passes to the first remaining spread, in code order, that bears it. If
    // "!A00000001" and "!A00000002" share a name, deleting the first gives the entry to the
    // second.
    for (const ArbPtr& other : arbCodes_) {
        if (other->name == record->name) {
            arbNames_.insert(other);
            break;
        }
    }
}

void CodeInfos::delArbLegsUnsafe(const ArbPtr& record) {
    for (uint32_t i = 0; i < record->getLegCount(); ++i) {
        // Finds the entry by the same leg and address it was added with, so the record's legs must
        // still be those it was registered with. A missing entry is reported and the remaining
        // legs are still removed.
        auto it = arbLegs_.find(ArbLeg{record->getLegKey(i), record.get()});
        if (it == arbLegs_.end()) VX_ASSERT_FAIL();
        else arbLegs_.erase(it);
    }
}
