// Climbs to the local store (spreads are saved there) and to the user-visible
// log (a stored formula that no longer parses is reported at load): both build
// on the catalogue and link with it as a declared cycle.

#include "VXQuotation/ArbCodeInfo.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

constexpr size_t kMaxCellChars = 255;

// One byte of a character code stored as an unsigned number; 0 otherwise.
char readCharCode(const JValue& v) {
    if (!v.isUInt()) return 0;
    uint64_t c = v.toUInt();
    // A larger number gives 0 instead of being cut to its low byte: 304 would otherwise turn into
    // 48, the character '0', and pass for a buy direction.
    return c <= 0xFF ? static_cast<char>(c) : 0;
}

// Ratios divide volumes: a ratio of 0 would divide by zero.
uint32_t checkedRatio(uint64_t ratio) {
    // The 64-bit parameter lets an oversized stored number be noticed here. A value of 4294967298
    // falls back to 1, where an earlier narrowing would have made it a plausible 2.
    if (ratio >= 1 && ratio <= UINT32_MAX) return static_cast<uint32_t>(ratio);
    VX_ASSERT_FAIL();
    VXLOG_WARN("spread leg ratio {} taken as 1", ratio);
    return 1;
}

std::wstring codeTextOf(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? std::wstring(tk->getTradeCodeW()) : std::wstring();
}

wchar_t legLetter(uint32_t index) { return static_cast<wchar_t>(L'A' + index); }

// A book price of one side: a price of (almost) 0 with no volume is no price.
double bookPrice(double price, int32_t volume) {
    // The volume decides what a zero means. Price 0 with volume 5 stays a real price, while price
    // 0 with volume 0 becomes INVALID_VALUE, which keeps the quote field that needed it from being
    // computed.
    return std::fabs(price) < 1e-6 && volume == 0 ? INVALID_VALUE : price;
}

}  // namespace

ArbCodeInfo::ArbCodeInfo() = default;
ArbCodeInfo::~ArbCodeInfo() = default;

// A stored spread starts as not deleted, unlike one made by the default constructor. The flag is
// set directly here, because setDeleted would queue the record for saving again.
ArbCodeInfo::ArbCodeInfo(uint32_t arbId, const JObj& obj) : CodeInfoBase(obj), id(arbId), deleted_(false) {
    tradeCodeKey = CodeInfos::getInstance().getArbTradeCodeKey(fmt::format("!A{:08d}", arbId));
    // Even without a key (refused by the catalogue) the spread keeps its id.
    keyMade_.store(true, std::memory_order_release);

    JValue nameValue = obj.get("h");
    if (nameValue.isStr()) name = nameValue.toStrW();

    // A stored formula that no longer parses leaves the spread without
    // values; the user hears of it once, at load, and can mend or delete it.
    formula_.setFormula(to_wideFromUtf8(obj.getStr("aci5", "")));
    if (!formula_.parse()) {
        VXLOG_WARN("spread {} keeps a formula that does not parse: '{}'", arbId, formula_.getNarrowText());
        Logs::getInstance().logError(kLogDatabaseOpen, {}, L"套利合约{}（{}）的公式解析失败：{}", arbId, name,
                                     formula_.getText());
    }

    JValue count = obj.get("aci8");
    if (count.isUInt()) {
        uint64_t n = count.toUInt();
        // The count is clamped because the legs array has exactly kMaxLegs slots and getHedgeType,
        // getLegKey and getLegAccountId test an index against legCount alone.
        if (n > kMaxLegs) {
            VX_ASSERT_FAIL();
            n = kMaxLegs;
        }
        legCount = static_cast<uint32_t>(n);
    }
    JValue legsValue = obj.get("aci7");
    // Without a leg array the legs keep their defaults: no key, ratio 1, direction 0. legCount has
    // been read separately and is not adjusted to the array's size.
    if (!legsValue.isArr()) return;
    JArr legsArr(legsValue);
    for (size_t i = 0; i < kMaxLegs && i < legsArr.size(); ++i) {
        JObj legObj(legsArr[i]);
        Leg& leg = legs[i];
        leg.key = CodeInfos::getInstance().loadTradeCodeKey(legObj);
        JValue ratio = legObj.get("aci0");
        leg.ratio = ratio.isUInt() ? checkedRatio(ratio.toUInt()) : 1;
        leg.direction = readCharCode(legObj.get("aci2"));
        JValue account = legObj.get("r");
        // Written as the unsigned pattern of the id: the low 32 bits of either form.
        if (account.isUInt()) leg.accountId = static_cast<int32_t>(static_cast<uint32_t>(account.toUInt()));
        else if (account.isInt()) leg.accountId = static_cast<int32_t>(account.toInt());
        leg.hedge = readCharCode(legObj.get("aci3"));
    }
}

void ArbCodeInfo::save(JObjMut& obj) const {
    CodeInfoBase::save(obj);
    obj.addStr("aci5", to_utf8String(formula_.getText()));
    obj.add("h", name);
    obj.addUInt("aci8", legCount);
    JArrMut legsArr = obj.addArr("aci7");
    for (uint32_t i = 0; i < legCount && i < kMaxLegs; ++i) {
        const Leg& leg = legs[i];
        JObjMut legObj = legsArr.addObj();
        // A leg without a trade code key still gets its entry in the array, so the legs after it
        // keep their index, and with it their letter, when the record is loaded.
        if (const TradeCodeKey* tk = leg.key.asTradeCodeKey()) tk->saveTo(legObj);
        else VX_ASSERT_FAIL();
        legObj.addUInt("aci0", leg.ratio);
        legObj.addUInt("aci2", static_cast<uint8_t>(leg.direction));
        // An account id of -1 is written as 4294967295; the loading constructor takes the low 32
        // bits and gets -1 back.
        legObj.addUInt("r", static_cast<uint32_t>(leg.accountId));
        legObj.addUInt("aci3", static_cast<uint8_t>(leg.hedge));
    }
}

// ---------------------------------------------------------------------------
// Key and id

const CodeKey& ArbCodeInfo::getCodeKey() const {
    // Fast path without the lock. The acquire load pairs with the release stores of keyMade_, so a
    // thread that sees true also sees the finished tradeCodeKey and id. Those two must therefore
    // be written before the flag.
    if (keyMade_.load(std::memory_order_acquire)) return tradeCodeKey;
    std::lock_guard lock(keyLock_);
    // The flag is tested again under the lock, since another thread may have made the key while
    // this one waited. Without the second test two ids would be used up and the key already handed
    // out by reference would be replaced.
    if (!keyMade_.load(std::memory_order_relaxed) && tradeCodeKey) {
        // A key set directly by its builder is taken as made.
        keyMade_.store(true, std::memory_order_release);
    } else if (!keyMade_.load(std::memory_order_relaxed)) {
        // Id 42 gives the code "!A00000042".
        const uint32_t newId = advanceArbId();
        const std::string code = fmt::format("!A{:08d}", newId);
        CodeKey key;
        {
            CodeInfos& infos = CodeInfos::getInstance();
            // The catalogue's key lock is taken while keyLock_ is held, so code holding the
            // catalogue's lock must not ask an unkeyed spread for its key. The inner block lets
            // the catalogue go before the members are written.
            std::unique_lock keys(infos.keyLock());
            key = infos.newArbTradeCodeKeyUnsafe(code);
        }
        // Spreads are always created as shared, non-const objects.
        auto* self = const_cast<ArbCodeInfo*>(this);
        self->id = newId;
        self->tradeCodeKey = std::move(key);
        keyMade_.store(true, std::memory_order_release);
    }
    return tradeCodeKey;
}

void ArbCodeInfo::takeOverKey(const ArbCodeInfo& old) {
    std::lock_guard lock(keyLock_);
    // A key of its own would have used up a spread id.
    if (keyMade_.load(std::memory_order_relaxed)) VX_ASSERT_FAIL();
    id = old.id;
    tradeCodeKey = old.getCodeKey();
    keyMade_.store(true, std::memory_order_release);
}

uint32_t ArbCodeInfo::advanceArbId() {
    uint32_t last = lastArbId.load();
    uint32_t next;
    do {
        next = last + 1;
        // After UINT32_MAX the sum wraps to 0 and 1 is taken instead. A failed exchange reloads
        // last with the current counter, so next is worked out afresh on each round and no two
        // callers get the same step of the counter.
        if (next == 0) next = 1;
    } while (!lastArbId.compare_exchange_weak(last, next));
    return next;
}

// ---------------------------------------------------------------------------
// Definition by the dialogs

bool ArbCodeInfo::setFormula(const ArbFormulaCheck& checked, uint32_t count) {
    {
        // updateQuoteData binds leg values into the same evaluator, so the text and its parse must
        // not change in the middle of a computation.
        std::lock_guard lock(formulaLock_);
        formula_.setFormula(checked.getText());
        if (!formula_.parse()) return false;
    }
    if (count > kMaxLegs) {
        VX_ASSERT_FAIL();
        count = kMaxLegs;
    }
    legCount = count;
    const std::vector<bool>& buyLegs = checked.getBuyLegs();
    // The loop covers all slots, not just count, so directions from an earlier, longer formula are
    // cleared. Buy legs {true, false} give '0', '1', 0, 0.
    for (uint32_t i = 0; i < kMaxLegs; ++i)
        legs[i].direction = i < buyLegs.size() ? (buyLegs[i] ? '0' : '1') : 0;
    return true;
}

ArbFormula ArbCodeInfo::getFormula() const {
    std::lock_guard lock(formulaLock_);
    // The caller binds values in its own copy and so needs no lock and cannot disturb the quote
    // computation.
    return formula_;
}

void ArbCodeInfo::setLegInfo(uint32_t index, const CodeKey& key, int32_t accountId, char hedge, uint32_t ratio) {
    if (index >= kMaxLegs) {
        VX_ASSERT_FAIL();
        return;
    }
    Leg& leg = legs[index];
    leg.key = key;
    leg.accountId = accountId;
    leg.hedge = hedge;
    leg.ratio = checkedRatio(ratio);
    // The cached texts are built from the legs, so they are dropped after the leg is written; the
    // next request for a cell builds them again.
    std::lock_guard lock(textLock_);
    legsText_.reset();
    hedgeText_.reset();
    accountsText_.reset();
    ratioText_.reset();
}

char ArbCodeInfo::getHedgeType(int index) const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return index >= 0 && static_cast<uint32_t>(index) < legCount ? legs[index].hedge : 0;
}

CodeKey ArbCodeInfo::getLegKey(uint32_t index) const { return index < legCount ? legs[index].key : CodeKey(); }

char ArbCodeInfo::getLegDirType(uint32_t index) const {
    // The limit here is the array size, not legCount: an unused slot below kMaxLegs answers with
    // its stored value and no assertion record.
    if (index >= kMaxLegs) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return legs[index].direction;
}

uint32_t ArbCodeInfo::getLegScale(uint32_t index) const {
    if (index >= kMaxLegs) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return legs[index].ratio;
}

int32_t ArbCodeInfo::getLegAccountId(uint32_t index) const { return index < legCount ? legs[index].accountId : 0; }

// ---------------------------------------------------------------------------
// Registration state

void ArbCodeInfo::setDeleted(bool deleted) {
    // The exchange yields the former value, so setting the same state twice queues nothing, and of
    // two threads making the same change only one queues the save.
    if (deleted_.exchange(deleted) == deleted) return;
    std::shared_ptr<ArbCodeInfo> self = weak_from_this().lock();
    if (!self) {
        VX_ASSERT_FAIL();  // not held by a shared pointer: nothing to queue
        return;
    }
    LocalData::getInstance().addArbCodeInfo(std::move(self));
}

// Asks hasCodeKey and reads the member directly, because getCodeKey would use up a spread id just
// to answer that a spread without a key is unused.
bool ArbCodeInfo::isInUse() const { return hasCodeKey() && CatalogueServices::isSpreadInUse(tradeCodeKey); }

// ---------------------------------------------------------------------------
// Quote

ArbQuoteDataPtr ArbCodeInfo::updateQuoteData() {
    // Both tests are needed: a loaded spread whose key the catalogue refused counts as having its
    // key made, yet tradeCodeKey is empty.
    if (!hasCodeKey() || !tradeCodeKey) return nullptr;
    // Held to the end, because every field below is computed by binding leg values into the one
    // shared evaluator and evaluating it. The legs' quotes are also fetched under this lock.
    std::lock_guard lock(formulaLock_);
    const uint32_t count = std::min(legCount, kMaxLegs);

    QuoteDataPtr legQuotes[kMaxLegs];
    formula_.clearSymbolValues();
    bool allNewPrices = true;
    for (uint32_t i = 0; i < count; ++i) {
        legQuotes[i] = CatalogueServices::getQuoteData(legs[i].key);
        if (!legQuotes[i]) {
            // The stored quote is emptied too, so getQuoteData cannot go on returning prices from
            // before the leg lost its snapshot.
            quote_.store(nullptr);
            return nullptr;
        }
        // A missing last price ends only the binding of last prices; the loop goes on fetching
        // snapshots, since the other fields and the volumes need every leg's.
        if (!allNewPrices) continue;
        const double price = legQuotes[i]->getNewPrice();
        if (isValidNumber(price)) formula_.setLegValue(i, price);
        else allNewPrices = false;
    }

    auto quote = std::make_shared<ArbQuoteData>(tradeCodeKey, legQuotes, static_cast<int>(count));
    if (allNewPrices) {
        if (const std::optional<double> v = formula_.evaluate()) quote->lastPrice = *v;
    }
    // A direction not derived yet (0) counts as buy.
    auto isBuy = [&](uint32_t i) { return legs[i].direction != '1'; };
    // One field: every leg bound to its value, written only when all are usable.
    auto fill = [&](double& field, auto&& valueOf) {
        for (uint32_t i = 0; i < count; ++i) {
            const double v = valueOf(*legQuotes[i], isBuy(i));
            if (!isValidNumber(v)) return;
            formula_.setLegValue(i, v);
        }
        if (const std::optional<double> v = formula_.evaluate()) field = *v;
    };
    fill(quote->preSettlementPrice, [](const QuoteData& q, bool) { return q.preSettlementPrice; });
    // A spread is highest when its bought legs are at their upper limit and its sold legs at their
    // lower. For A-B with A limited to 90..110 and B to 45..55, the upper limit is 110-45=65 and
    // the lower 90-55=35.
    fill(quote->upperLimitPrice,
         [](const QuoteData& q, bool buy) { return buy ? q.upperLimitPrice : q.lowerLimitPrice; });
    fill(quote->lowerLimitPrice,
         [](const QuoteData& q, bool buy) { return buy ? q.lowerLimitPrice : q.upperLimitPrice; });
    fill(quote->openPrice, [](const QuoteData& q, bool) { return q.openPrice; });
    fill(quote->preClosePrice, [](const QuoteData& q, bool) { return q.preClosePrice; });
    AskBidLevel& book = quote->getAskBid(0);
    // Buying the spread pays the ask on bought legs and receives the bid on sold ones. For A-B
    // with A at 100/101 and B at 49/50 (bid/ask), the spread's ask is 101-49=52 and its bid
    // 100-50=50.
    fill(book.askPrice, [](const QuoteData& q, bool buy) {
        const AskBidLevel& l = q.getAskBid(0);
        return buy ? bookPrice(l.askPrice, l.askVolume) : bookPrice(l.bidPrice, l.bidVolume);
    });
    fill(book.bidPrice, [](const QuoteData& q, bool buy) {
        const AskBidLevel& l = q.getAskBid(0);
        return buy ? bookPrice(l.bidPrice, l.bidVolume) : bookPrice(l.askPrice, l.askVolume);
    });

    // Volumes of whole spreads: each leg's volume in units of its ratio.
    int32_t askVolume = count ? INT32_MAX : 0;
    // INT32_MAX is the neutral start for the minimum below; a spread without legs has no volume at
    // all.
    int32_t bidVolume = count ? INT32_MAX : 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ratio = legs[i].ratio;
        // Tested again although setLegInfo and loading check ratios, because legs is a public
        // member and can be filled without them.
        if (ratio < 1) {
            VX_ASSERT_FAIL();
            ratio = 1;
        }
        const AskBidLevel& l = legQuotes[i]->getAskBid(0);
        const int32_t forAsk = std::max(0, isBuy(i) ? l.askVolume : l.bidVolume);
        const int32_t forBid = std::max(0, isBuy(i) ? l.bidVolume : l.askVolume);
        // The scarcest leg limits the spread: 7 lots at ratio 2 make 3 units and 5 lots at ratio 1
        // make 5, so 3 spreads are offered. Negative volumes were raised to 0 first, as the
        // unsigned division would turn them into huge ones.
        askVolume = std::min(askVolume, static_cast<int32_t>(static_cast<uint32_t>(forAsk) / ratio));
        bidVolume = std::min(bidVolume, static_cast<int32_t>(static_cast<uint32_t>(forBid) / ratio));
    }
    book.askVolume = askVolume;
    book.bidVolume = bidVolume;

    ArbQuoteDataPtr result = std::move(quote);
    // Published only once every field is filled; from here on readers share the object as const,
    // and the next update stores a new one.
    quote_.store(result);
    return result;
}

ArbQuoteDataPtr ArbCodeInfo::getQuoteData() {
    // A stored quote is returned as it is, however old; only updateQuoteData brings in new leg
    // prices.
    if (ArbQuoteDataPtr current = quote_.load()) return current;
    return updateQuoteData();
}

// ---------------------------------------------------------------------------
// Texts

template <class Build>
std::wstring ArbCodeInfo::cached(std::optional<std::wstring>& slot, Build&& build) const {
    {
        std::lock_guard lock(textLock_);
        if (slot) return *slot;
    }
    // Built outside the lock: resolving leg records may take the catalogue's locks.
    bool complete = true;
    // The builder clears complete when a part could not be resolved. Such a text is returned but
    // not stored, so the next request tries again. Two threads may build the same text at once,
    // and the later one simply overwrites the slot.
    std::wstring text = build(complete);
    if (complete) {
        std::lock_guard lock(textLock_);
        slot = text;
    }
    return text;
}

std::wstring ArbCodeInfo::getCellText(int columnId, uint32_t* colour) const {
    switch (columnId) {
    case 63:
    case 8308:
    // Showing the cell must not make a key, so a spread without one shows an empty code.
    case 8120: return hasCodeKey() ? codeTextOf(tradeCodeKey) : std::wstring();
    case 64:
    case 8013:
    case 8121: return name;
    case 348: return cached(hedgeText_, [&](bool&) { return hedgeText(); });
    case 8014: return formula_.getText();
    case 8015:
    case 8016:
    case 8017:
    // Columns 8015 to 8018 map to legs 0 to 3.
    case 8018: return getLegDescibe(static_cast<uint32_t>(columnId - 8015));
    case 8023: return cached(legsText_, [&](bool& complete) { return legsText(complete); });
    case 8024: return cached(accountsText_, [&](bool& complete) { return accountsText(complete); });
    case 8056: return cached(ratioText_, [&](bool&) { return ratioText(); });
    default: return CodeInfoBase::getCellText(columnId, colour);
    }
}

std::wstring ArbCodeInfo::legsText(bool& complete) const {
    std::wstring text;
    for (uint32_t i = 0; i < legCount && i < kMaxLegs; ++i) {
        if (!text.empty()) text += L", ";
        CodeInfoBasePtr record = legs[i].key ? legs[i].key->getCodeInfoBase() : nullptr;
        if (record) {
            text += fmt::format(L"{}:{}", legLetter(i), record->getName());
        } else {
            // Shown by its code until the record is known; not kept.
            text += fmt::format(L"{}:{}", legLetter(i), codeTextOf(legs[i].key));
            complete = false;
        }
    }
    return text;
}

std::wstring ArbCodeInfo::hedgeText() const {
    std::wstring text;
    for (uint32_t i = 0; i < legCount && i < kMaxLegs; ++i) {
        if (!text.empty()) text += L", ";
        text += fmt::format(L"{}:{}", legLetter(i), CatalogueServices::getHedgeText(legs[i].hedge));
    }
    return text;
}

std::wstring ArbCodeInfo::accountsText(bool& complete) const {
    std::wstring text;
    // A leg whose account is not found is left out and the loop goes on, so the other legs still
    // show; the text is then not cached.
    for (uint32_t i = 0; i < legCount && i < kMaxLegs; ++i)
        if (!ArbAccountsText::addAccKey(text, static_cast<char>('A' + i), legs[i].accountId)) complete = false;
    return text;
}

std::wstring ArbCodeInfo::ratioText() const {
    std::wstring text;
    for (uint32_t i = 0; i < legCount && i < kMaxLegs; ++i) {
        if (!text.empty()) text += L" : ";
        // Ratios 1, 2 and 1 give "1 : 2 : 1".
        text += fmt::format(L"{}", legs[i].ratio);
    }
    return text;
}

std::wstring ArbCodeInfo::getLegDescibe(uint32_t index) const {
    if (index >= kMaxLegs) {
        VX_ASSERT_FAIL();
        return {};
    }
    const Leg& leg = legs[index];
    // An unused slot has no key and ends here, so its column stays blank without an assertion
    // record.
    if (!leg.key) return {};
    CodeInfoBasePtr record = leg.key->getCodeInfoBase();
    std::wstring idText, accountName;
    CatalogueServices::getAccountTexts(leg.accountId, idText, accountName);
    std::wstring text = fmt::format(L"{} {} {}", record ? record->getName() : std::wstring(), accountName,
                                    CatalogueServices::getHedgeText(leg.hedge));
    if (text.size() > kMaxCellChars) {
        VX_ASSERT_FAIL();
        text.resize(kMaxCellChars);
    }
    return text;
}

std::wstring ArbCodeInfo::getPinyinInitials() const {
    std::lock_guard lock(pinyinLock_);
    // Empty text doubles as the mark for not computed yet, so a name that yields no initials is
    // worked out again on each call.
    if (pinyinInitials_.empty()) pinyinInitials_ = pinyinInitialsString(name);
    return pinyinInitials_;
}

bool ArbAccountsText::addAccKey(std::wstring& text, char legLetter, int32_t accountId) {
    std::wstring idText, displayName;
    if (!CatalogueServices::getAccountTexts(accountId, idText, displayName)) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The separator is added only after the account was found, so a failed lookup leaves the text
    // untouched, with no stray comma.
    if (!text.empty()) text += L", ";
    text += fmt::format(L"{}:{}", static_cast<wchar_t>(legLetter), idText);
    return true;
}
