/*
 * Builds CodeInfo records from the quote side or from the trading front's fields, merges one side
 * into the other, and answers questions about names, multiples and trading hours. A quote-side
 * record is filled through setters that build on each other: the quote key comes before the
 * instrument code, because its market decides how the code is shortened. The trade-side
 * constructor runs its own setters in a similar fixed order. update() then folds a fresh record
 * into an unpublished copy, side by side, and the source bits decide whose value stays. State that
 * may change after publication lives behind late_.lock, and the status lookup that isTradingTime()
 * uses is a process-wide pointer behind its own mutex.
 */
#include "VXQuotation/CodeInfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"
#include "VXQuotation/Variety.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

struct ExchangeRow {
    const char* id;
    const wchar_t* name;
};

// Row order is tied to ExchangeType: row i belongs to the enum value i + 1, so SHFE in row 0 is
// ET_SHFE = 1. A new exchange must be added at the same position in both places, or ids and names
// shift against each other.
constexpr ExchangeRow kExchanges[] = {
    {"SHFE", L"上期所"},   {"DCE", L"大商所"},     {"CZCE", L"郑商所"},
    {"CFFEX", L"中金所"},  {"INE", L"能源中心"},   {"GFEX", L"广期所"},
    {"SHSE", L"上海证券交易所"}, {"SZSE", L"深圳证券交易所"},
};

// Limits both the plain prefix and the finished variety text, with its suffix counted in.
constexpr size_t kMaxPrefixChars = 15;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::wstring cutName(std::wstring_view text) {
    return std::wstring(text.substr(0, kMaxNameChars));
}

// CZCE trade codes drop the decade digit of the year: SR2501 -> SR501.
std::string long2short_code(std::string_view code) {
    // Letters are copied up to the first digit, that one digit is skipped and the rest is
    // appended. An option code works the same way: SR2501C5000 gives "SR", drops the 2 and ends as
    // SR501C5000. A code without digits comes back unchanged.
    std::string out;
    size_t i = 0;
    for (; i < code.size() && !isDigit(code[i]); ++i) {
        if (code[i] == '&') VX_ASSERT_FAIL();
        out += code[i];
    }
    if (i < code.size()) {
        if (code[i] != '2') VX_ASSERT_FAIL();
        out.append(code.substr(i + 1));
    }
    return out;
}

// Guards the pointer only, not the call through it. Readers copy the shared pointer and call the
// function after releasing the lock, so a lookup replaced meanwhile stays alive until they finish.
std::mutex g_statusLookupLock;
std::shared_ptr<const CodeInfo::VarietyStatusLookup> g_statusLookup;

std::shared_ptr<const CodeInfo::VarietyStatusLookup> statusLookup() {
    std::lock_guard lock(g_statusLookupLock);
    return g_statusLookup;
}

bool isTradingStatus(char status) { return status == '2' || status == '3'; }

// Whether the variety of a key trades now; an empty variety cannot be asked.
bool isVarietyTradingTime(const CodeKey& key, const CodeInfo::VarietyStatusLookup& lookup) {
    // The status table is keyed by product, so the leg's own record is needed first to reach its
    // productKey. A leg without a record or product counts as not trading.
    CodeInfoPtr info = key.getCodeInfo();
    if (!info || !info->productKey) {
        VX_ASSERT_FAIL();
        return false;
    }
    return isTradingStatus(lookup(info->productKey));
}

}  // namespace

// ---------------------------------------------------------------------------
// Free helpers

ExchangeType exchangeTypeOf(std::string_view exchangeId) {
    for (size_t i = 0; i < std::size(kExchanges); ++i)
        if (exchangeId == kExchanges[i].id) return static_cast<ExchangeType>(i + 1);
    return ET_UNKNOWN;
}

const wchar_t* exchangeDisplayName(ExchangeType type) {
    // The range check keeps type - 1 inside the table: ET_UNKNOWN would otherwise index row -1.
    if (type < ET_SHFE || type > ET_SZSE) return L"";
    return kExchanges[type - 1].name;
}

bool isFutureExchange(std::string_view id) {
    // Relies on the futures exchanges being contiguous in the enum, from ET_SHFE to ET_GFEX. The
    // two stock exchanges lie behind that range and ET_UNKNOWN before it, so both give false.
    ExchangeType t = exchangeTypeOf(id);
    return t >= ET_SHFE && t <= ET_GFEX;
}

// Normally returns what stands before the first digit: for rb2501 the loop stops at index 2 and
// yields "rb". A code without digits is returned whole, and each result is cut to kMaxPrefixChars.
// Codes holding '+' are recorded by an assertion and cut by the special rules below.
std::string getCodePrefix(const char* code) {
    if (!code || !*code) {
        VX_ASSERT_FAIL();
        return {};
    }
    std::string_view s(code);
    auto cut = [](std::string_view v) { return std::string(v.substr(0, kMaxPrefixChars)); };
    size_t i = 0;
    for (; i < s.size() && !isDigit(s[i]); ++i) {
        if (s[i] != '+') continue;
        VX_ASSERT_FAIL();
        // With two plus signs the text before the second one is the prefix, so "a+b+c1" gives
        // "a+b". With one, the text runs up to the first digit after it, so "a+b12" also gives
        // "a+b".
        size_t second = s.find('+', i + 1);
        if (second != std::string_view::npos) return cut(s.substr(0, second));
        size_t digit = i + 1;
        while (digit < s.size() && !isDigit(s[digit])) ++digit;
        return cut(s.substr(0, digit));
    }
    if (i == s.size()) return cut(s);
    size_t plus = s.find('+', i);
    // A plus sign after the first digit matters only when another follows it; a single one falls
    // through to the plain prefix.
    if (plus != std::string_view::npos) {
        VX_ASSERT_FAIL();
        size_t later = s.find('+', plus + 1);
        if (later != std::string_view::npos) return cut(s.substr(0, later));
    }
    return cut(s.substr(0, i));
}

CodeInfoPtr toCodeInfo(const CodeInfoBasePtr& record) {
    // The lowest bit of getType() is what justifies the unchecked static cast, so a class that is
    // not a CodeInfo must return an even kind.
    if (!record || (record->getType() & 1) == 0) return nullptr;
    return std::static_pointer_cast<const CodeInfo>(record);
}

CodeInfoPtr toCodeInfo(CodeInfoBasePtr&& record) {
    // The pointer is moved only after the kind check, so on a mismatch the caller's record is left
    // in place.
    if (!record || (record->getType() & 1) == 0) return nullptr;
    return std::static_pointer_cast<const CodeInfo>(std::move(record));
}

// ---------------------------------------------------------------------------
// CodeInfoBase

bool CodeInfoBase::isTradingTime() const {
    VX_ASSERT_FAIL();
    return true;
}

CodeInfoPtr CodeInfoBase::getLegCodeInfo() const {
    const TradeCodeKey* tk = tradeCodeKey.asTradeCodeKey();
    if (!tk) return nullptr;
    if (tk->text().find('&') == std::string_view::npos) VX_ASSERT_FAIL();
    CodeKey leg = tk->getLegTradeCodeKey(0);
    return leg ? leg.getCodeInfo() : nullptr;
}

void CodeInfoBase::setExpireDate(int32_t date) {
    // Zero means "date unknown". Skipping it lets a merge with a record that has no date keep the
    // known one.
    if (date == 0) return;
    if ((expireDate != 0 && date != expireDate) || date == 99991231) VX_ASSERT_FAIL();
    expireDate = date;
}

// ---------------------------------------------------------------------------
// CodeInfo construction

CodeInfo::CodeInfo(uint32_t source) : sources(source), isCurrent(source != 0) {}

// The order of the steps matters: exchangeType and commodityType are set first, because the
// display name, setUnderlyingCode() and buildVarietyKey() read them. The record starts as not
// current, unlike an empty quote-side one.
CodeInfo::CodeInfo(const TradeInstrumentFields& rec, const CodeKey& variety, std::wstring_view varietyName)
    : isCurrent(false) {
    CodeInfos& infos = CodeInfos::getInstance();
    tradeCodeKey = infos.getOrNewTradeCodeKey(rec.instrumentId);
    int32_t expire = 0;
    // from_chars leaves the target untouched when the text is empty or not a number, so expire
    // stays 0, the value for an unknown date.
    std::from_chars(rec.expireDate.data(), rec.expireDate.data() + rec.expireDate.size(), expire);
    expireDate = expire;
    priceTick = rec.priceTick;
    maxMarketOrderVolume = rec.maxMarketOrderVolume;
    minMarketOrderVolume = rec.minMarketOrderVolume;
    maxLimitOrderVolume = rec.maxLimitOrderVolume;
    minLimitOrderVolume = rec.minLimitOrderVolume;
    volumeMultiple = rec.volumeMultiple;
    // The trading front's fields carry no decimals; mergeQuoteSide() brings the quote server's
    // value.
    priceDecimals = 2;

    exchangeType = exchangeTypeOf(rec.exchangeId);
    useHistory = rec.positionDateType == '1';
    productClass = rec.productClass;
    productKey = infos.getOrNewTradeCodeKey(rec.productId);

    const bool hasOptionType = rec.optionsType != 0 && rec.optionsType != '0';
    const bool hasStrike = isValidValue(rec.strikePrice);
    // Each product on a futures exchange gets the future bit, options included: an option on SHFE
    // ends up with CT_FUTURE | CT_OPTION = 6. That is why plain futures must be tested with
    // isPlainFuture() and not by the bit alone.
    const bool future = rec.productClass == '1' || isFutureExchange(rec.exchangeId);
    const bool option = rec.productClass == '2' || rec.productClass == '6';
    if (rec.productClass == '1' && (hasOptionType || hasStrike)) VX_ASSERT_FAIL();  // isFuture
    if (!option && (hasOptionType || hasStrike)) VX_ASSERT_FAIL();                  // isOption
    if (future) commodityType |= CT_FUTURE;
    if (option) commodityType |= CT_OPTION;
    if (rec.productClass == '3') commodityType |= CT_COMBINATION;
    if (rec.productClass == '7') commodityType |= CT_TAS;

    optionsType = rec.optionsType;
    strikePrice = rec.strikePrice;
    sources = CIS_TRADE;

    if (useHistory != (exchangeType == ET_SHFE || exchangeType == ET_INE)) VX_ASSERT_FAIL();

    setOriTradeName(to_wide(rec.instrumentName));
    VX_ASSERT(!oriTradeName.empty());
    setExchangeId(rec.exchangeId);

    // The name is the variety name plus the delivery month, in the exchange's own style. For
    // January 2025, CZCE uses 2025 % 10 and gives "501", the others use 2025 % 100 and give
    // "2501". Without a variety tradeName stays empty and getTradeName() falls back to
    // oriTradeName.
    if (isPlainFuture(commodityType) && variety) {
        VX_ASSERT(variety == productKey);
        std::wstring text = exchangeType == ET_CZCE
                                ? fmt::format(L"{}{:}{:02d}", varietyName, rec.deliveryYear % 10, rec.deliveryMonth)
                                : fmt::format(L"{}{:02d}{:02d}", varietyName, rec.deliveryYear % 100,
                                              rec.deliveryMonth);
        if (text.size() > kMaxNameChars) VX_ASSERT_FAIL();  // mformat would cut it
        tradeName = cutName(text);
    }

    setUnderlyingCode(rec.underlyingInstrId);
    buildVarietyKey();
    VX_ASSERT(tradeCodeKey);
}

// ---------------------------------------------------------------------------
// Setters used while a record is built

void CodeInfo::setName(std::wstring_view text) { name = cutName(text); }
void CodeInfo::setTradeName(std::wstring_view text) { tradeName = cutName(text); }
void CodeInfo::setOriTradeName(std::wstring_view text) { oriTradeName = cutName(text); }

void CodeInfo::setExchangeId(std::string_view id) {
    // The array has one character more than kMaxExchangeIdChars, so the terminator still fits when
    // n reaches the limit.
    size_t n = std::min(id.size(), kMaxExchangeIdChars);
    std::memcpy(exchangeId, id.data(), n);
    exchangeId[n] = 0;
}

// Call it after setVXCodeKey(): the market id read from vxCodeKey decides whether the code is
// shortened, and with an empty key the full code would become the trade code. brCodeKey keeps the
// code as received, while tradeCodeKey takes the form the exchange trades under.
void CodeInfo::setBRCode(std::string_view code) {
    if (code.empty() || tradeCodeKey) VX_ASSERT_FAIL();
    CodeInfos& infos = CodeInfos::getInstance();
    brCodeKey = infos.getOrNewTradeCodeKey(code);
    const VXCodeKey* vx = vxCodeKey.asVXCodeKey();
    const bool czce = vx && (vx->getMarketId() == 2200 || vx->getMarketId() == 2201 ||
                             vx->getMarketId() == 2210 || vx->getMarketId() == 2211);
    // Combination codes keep their full text, since long2short_code() handles a single instrument
    // and would drop only the first digit.
    if (czce && code.find('&') == std::string_view::npos)
        tradeCodeKey = infos.getOrNewTradeCodeKey(long2short_code(code));
    else
        tradeCodeKey = infos.getOrNewTradeCodeKey(code);
}

// Derives the exchange id, its type and useHistory from the market of the key, so these need no
// setter of their own on the quote side.
void CodeInfo::setVXCodeKey(const CodeKey& key) {
    if (!key || vxCodeKey) VX_ASSERT_FAIL();
    vxCodeKey = key;
    const VXCodeKey* vx = key.asVXCodeKey();
    setExchangeId(vx ? exchangeName(vx->getMarketId()) : "");
    exchangeType = exchangeTypeOf(exchangeId);
    useHistory = exchangeType == ET_SHFE || exchangeType == ET_INE;
    VX_ASSERT(exchangeId[0] != 0);
}

void CodeInfo::setUnderlyingCode(std::string_view code) {
    // Needs commodityType and exchangeType to be set beforehand; for a record without the option
    // bit nothing happens and underlyingKey stays as it was.
    if (!(commodityType & CT_OPTION)) return;
    if (code.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    std::string text(code.substr(0, TradeCodeKey::kMaxCode));
    // Index options of CFFEX settle on the index future of the same month.
    if (exchangeType == ET_CFFEX && text.size() >= 2) {
        // Only the two-letter head is swapped, the month stays: IO2501 becomes IF2501.
        std::string_view head(text.data(), 2);
        if (head == "IO") text.replace(0, 2, "IF");
        else if (head == "HO") text.replace(0, 2, "IH");
        else if (head == "MO") text.replace(0, 2, "IM");
    }
    underlyingKey = CodeInfos::getInstance().getTradeCodeKey(text);
}

// Combinations share the one key "~sp". Others use the code prefix plus a suffix, so an rb future
// gives "rb" and an rb option "rb_o", which keeps options and futures of one product apart. Needs
// tradeCodeKey and commodityType.
void CodeInfo::buildVarietyKey() {
    std::string text;
    if (commodityType & CT_COMBINATION) {
        text = "~sp";
    } else {
        const TradeCodeKey* tk = tradeCodeKey.asTradeCodeKey();
        text = getCodePrefix(tk ? tk->getTradeCode() : nullptr);
        if (commodityType & CT_OPTION) text += "_o";
        if (commodityType & CT_TAS) text += "_tas";
    }
    text.resize(std::min(text.size(), kMaxPrefixChars));
    varietyKey = CodeInfos::getInstance().getOrNewTradeCodeKey(text);
}

void CodeInfo::setContractMultiple(int32_t multiple) {
    VX_ASSERT(multiple != 0);
    volumeMultiple = multiple;
}

// ---------------------------------------------------------------------------
// Session group

void CodeInfo::setGroupIdx(uint32_t groupIndex) {
    // The market comes from vxCodeKey, so that key must be set first.
    const VXCodeKey* vx = vxCodeKey.asVXCodeKey();
    QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
    QuoteMarketPtr market;
    {
        // The market lock covers just the lookup and is released before the group is read and
        // passed on.
        std::shared_lock lock(mgr.marketLock());
        market = mgr.getMarket(vx ? vx->getMarketId() : 0);
    }
    if (!market) {
        VX_ASSERT_FAIL();
        return;
    }
    QuoteGroupInfoPtr group = market->getGroupInfo(groupIndex);
    if (!group) {
        VX_ASSERT_FAIL();
        return;
    }
    _setGroupInfo(group);
    // Bits are added to those already set, never cleared. Type 110 sets both the future and the
    // option bit, so isPlainFuture() is false for it; the types that only break leave the bits
    // alone.
    switch (group->getGroupType()) {
    case 10: commodityType |= CT_GROUP10; break;
    case 20: commodityType |= CT_GROUP20; break;
    case 30: case 32: case 202: case 203: case 204: case 205: break;
    case 100: case 101: case 102: commodityType |= CT_FUTURE; break;
    case 110: commodityType |= CT_FUTURE | CT_OPTION; break;
    case 112: commodityType |= CT_OPTION; break;
    case 211: commodityType |= CT_FUTURE | CT_COMBINATION; break;
    default:
        VX_ASSERT_FAIL();
        VXLOG_WARN("unknown session group type {} in market {}", group->getGroupType(), market->getId());
        break;
    }
}

void CodeInfo::_setGroupInfo(std::shared_ptr<const QuoteGroupInfo> group) {
    if (!group) {
        VX_ASSERT_FAIL();
        return;
    }
    groupInfo = group;
    // Without a product key the group is kept in this record alone. mergeQuoteSide() comes through
    // here too, so a copy that already knows its product passes the group on to the trade-side
    // variety.
    const TradeCodeKey* product = productKey.asTradeCodeKey();
    if (!product) return;
    if (auto variety = CatalogueServices::getTradeVariety(product->text())) variety->setGroupInfo(std::move(group));
}

CodeInfo::LateState::LateState(const LateState& o) {
    // The source may be a published record whose handles another thread is changing, so its lock
    // is held while they are read. The new object has its own mutex and once_flag, as neither can
    // be copied.
    std::lock_guard guard(o.lock);
    optionGroup = o.optionGroup;
    optInfo = o.optInfo;
}

// Const because late_ is mutable: the chain can be attached to a record that is already published.
void CodeInfo::setOptionGroup(const std::shared_ptr<OptionGroupByUnderlying>& group) const {
    std::lock_guard guard(late_.lock);
    late_.optionGroup = group;
}

std::shared_ptr<OptionGroupByUnderlying> CodeInfo::getOptionGroup() const {
    std::lock_guard guard(late_.lock);
    // The record holds its chain weakly and does not keep it alive; the result is empty once the
    // chain is gone, so callers must check it.
    return late_.optionGroup.lock();
}

// ---------------------------------------------------------------------------
// Queries

std::wstring CodeInfo::getTradeName() const { return tradeName.empty() ? oriTradeName : tradeName; }

// Falls back step by step: quote name, then trade name, then the trading front's original name.
std::wstring CodeInfo::getName() const { return name.empty() ? getTradeName() : name; }

CodeKey CodeInfo::getVXCodeKey() const {
    // Asks the trade code key for its quote key and does not read this record's own vxCodeKey, so
    // the two can differ.
    return tradeCodeKey ? tradeCodeKey->getVXCodeKey() : CodeKey();
}

int32_t CodeInfo::getPriceRate() const {
    // The rate is filled from the quote side. Store records, with sources 0, are exempt from the
    // check.
    if (sources != 0 && !(sources & CIS_QUOTE)) VX_ASSERT_FAIL();
    return priceRate;
}

int32_t CodeInfo::getContractMultiple() const {
    // Zero is expected for combination codes containing '&', and it is returned as it is, so a
    // caller that divides by the multiple must handle it.
    if (volumeMultiple == 0) {
        const TradeCodeKey* tk = tradeCodeKey.asTradeCodeKey();
        if (!tk || tk->text().find('&') == std::string_view::npos) VX_ASSERT_FAIL();
    }
    return volumeMultiple;
}

std::wstring CodeInfo::getBRCodeW() const {
    const TradeCodeKey* tk = brCodeKey.asTradeCodeKey();
    return tk ? std::wstring(tk->getTradeCodeW()) : std::wstring();
}

void CodeInfo::setVarietyStatusLookup(VarietyStatusLookup lookup) {
    // An empty function is stored as a null pointer, which isTradingTime() takes as "no lookup"
    // and answers with false.
    auto shared = lookup ? std::make_shared<const VarietyStatusLookup>(std::move(lookup)) : nullptr;
    std::lock_guard lock(g_statusLookupLock);
    g_statusLookup = std::move(shared);
}

// The product's own status decides when there is one. Only a status of 0, meaning no entry, leads
// on to the legs, and only for codes containing '&'.
bool CodeInfo::isTradingTime() const {
    if (!productKey) {
        VX_ASSERT_FAIL();  // CTPTradeStatuses::isVarietyTradingTime
        return false;
    }
    auto lookup = statusLookup();
    if (!lookup) return false;  // no trading account feeds the status table yet
    char status = (*lookup)(productKey);
    if (status != 0) return isTradingStatus(status);

    const TradeCodeKey* tk = tradeCodeKey.asTradeCodeKey();
    if (!tk || tk->text().find('&') == std::string_view::npos) return false;
    // A combination without its own status trades when its legs trade.
    std::string leg0, leg1;
    getLeg0Code(tk->text(), leg0);
    getLeg1Code(tk->text(), leg1);
    CodeInfos& infos = CodeInfos::getInstance();
    CodeKey key0, key1;
    {
        // The Unsafe variant does not run on its own here: the exclusive key lock is taken around
        // each call and released before the legs' records are asked for.
        std::unique_lock lock(infos.keyLock());
        key0 = infos.getOrNewTradeCodeKeyUnsafe(leg0);
    }
    {
        std::unique_lock lock(infos.keyLock());
        key1 = infos.getOrNewTradeCodeKeyUnsafe(leg1);
    }
    // Two legs with the same key need one lookup; otherwise both must be trading.
    if (key0 == key1) return isVarietyTradingTime(key0, *lookup);
    return isVarietyTradingTime(key0, *lookup) && isVarietyTradingTime(key1, *lookup);
}

// ---------------------------------------------------------------------------
// Merge

void CodeInfo::mergeQuoteSide(const CodeInfo& newer) {
    brCodeKey = newer.brCodeKey;
    // The first non-empty name stays, and a differing later one is only logged. The plain values
    // below are overwritten by the newer record.
    if (name.empty()) {
        name = newer.name;
    } else if (!newer.name.empty() && name != newer.name) {
        VXLOG_DEBUG("[{}] {}, {}", 1, to_utf8String(name), to_utf8String(newer.name));
    }
    // Goes through the setter so that the trade-side variety gets the group as well; an empty
    // group leaves the old one in place.
    _setGroupInfo(newer.groupInfo);
    priceDecimals = newer.priceDecimals;
    quoteAttribute = newer.quoteAttribute;
    volumeUnit = newer.volumeUnit;
    priceRate = newer.priceRate;
}

// Texts keep the first non-empty value, while keys, limits and prices are replaced by the newer
// ones.
void CodeInfo::mergeTradeSide(const CodeInfo& newer) {
    auto takeText = [](std::wstring& mine, const std::wstring& offered, int site) {
        if (mine.empty()) mine = offered;
        else if (!offered.empty() && mine != offered)
            VXLOG_DEBUG("[{}] {}, {}", site, to_utf8String(mine), to_utf8String(offered));
    };
    takeText(tradeName, newer.tradeName, 2);
    takeText(oriTradeName, newer.oriTradeName, 3);
    productKey = newer.productKey;
    varietyKey = newer.varietyKey;
    underlyingKey = newer.underlyingKey;
    productClass = newer.productClass;
    // mergeQuoteSide() leaves this field alone, so the trade side's bits win whichever side
    // arrives first.
    commodityType = newer.commodityType;
    maxMarketOrderVolume = newer.maxMarketOrderVolume;
    minMarketOrderVolume = newer.minMarketOrderVolume;
    maxLimitOrderVolume = newer.maxLimitOrderVolume;
    minLimitOrderVolume = newer.minLimitOrderVolume;
    priceTick = newer.priceTick;
    volumeMultiple = newer.volumeMultiple;
    optionsType = newer.optionsType;
    strikePrice = newer.strikePrice;
    {
        // scoped_lock takes both mutexes without risk of deadlock against a merge in the opposite
        // direction. The two records must be different objects, as one mutex cannot be locked
        // twice.
        std::scoped_lock lock(late_.lock, newer.late_.lock);
        late_.optionGroup = newer.late_.optionGroup;
    }
    setExpireDate(newer.expireDate);
}

void CodeInfo::update(const CodeInfo& newer) {
    if (newer.tradeCodeKey != tradeCodeKey) VX_ASSERT_FAIL();
    // Compares the whole value, not single bits, so a fresh record is expected to come from
    // exactly one side. A store record, or one with both bits, goes to the default branch, which
    // merges both sides and replaces the source bits instead of adding to them.
    switch (newer.sources) {
    case CIS_QUOTE:
        if (!newer.vxCodeKey || !newer.tradeCodeKey) VX_ASSERT_FAIL();
        if (!vxCodeKey) vxCodeKey = newer.vxCodeKey;
        else if (vxCodeKey != newer.vxCodeKey) VX_ASSERT_FAIL();  // the first quote key stays
        // The trader front's tick wins over the quote server's.
        if (!(sources & CIS_TRADE)) priceTick = newer.priceTick;
        mergeQuoteSide(newer);
        sources |= CIS_QUOTE;
        break;
    case CIS_TRADE:
        mergeTradeSide(newer);
        sources |= CIS_TRADE;
        break;
    default:
        VX_ASSERT_FAIL();
        mergeQuoteSide(newer);
        mergeTradeSide(newer);
        sources = newer.sources;
        break;
    }
    if ((sources & CIS_QUOTE) && name.empty()) VX_ASSERT_FAIL();
    if ((sources & CIS_TRADE) && oriTradeName.empty()) VX_ASSERT_FAIL();
}

// ---------------------------------------------------------------------------
// JSON form of the base part: "cib2": [priceDecimals, priceTick, expireDate]

CodeInfoBase::CodeInfoBase(const JObj& obj) {
    JValue member = obj.get("cib2");
    // A missing array leaves the member defaults. A shorter one fills just its leading fields, so
    // the position of each element is part of the stored format.
    if (!member.isValid()) return;
    JArr arr = member.toArr();
    const size_t n = arr.size();
    if (n > 0) {
        uint64_t decimals = arr[0].toUInt(2);
        // VX_ASSERT yields its condition, so a value too large for the uint8_t is replaced by 2
        // instead of being truncated.
        priceDecimals = VX_ASSERT(decimals <= 255) ? static_cast<uint8_t>(decimals) : 2;
    }
    if (n > 1) priceTick = arr[1].toDouble(INVALID_VALUE);
    if (n > 2) {
        uint64_t date = arr[2].toUInt(0);
        // The bound also guarantees that the cast to int32_t fits; a larger number becomes 0, the
        // unknown date.
        expireDate = VX_ASSERT(date <= 99991231) ? static_cast<int32_t>(date) : 0;
    }
}

// The order must match the indexes read by the CodeInfoBase(const JObj&) constructor.
void CodeInfoBase::save(JObjMut& obj) const {
    JArrMut arr = obj.addArr("cib2");
    arr.addInt(priceDecimals);
    arr.addDouble(priceTick);
    arr.addUInt(static_cast<uint32_t>(expireDate));
}
