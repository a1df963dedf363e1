/*
 * Builds a catalogue of exchanges, products, instruments and varieties from the front's records
 * and answers searches in it. Products have to be added before the instruments that name them;
 * onInstrumentFinished then sorts the codes, groups the instruments into products and varieties,
 * and links combinations to their legs. Lookups by key or code bisect sorted arrays and so work
 * only after that step, as exchange lookups do only after sortExchanges. The static accessors read
 * the snapshot CodeInfos currently holds, not a catalogue still being built.
 */
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/SortByKeys.h"

namespace {

// A record's text up to its first NUL or its end: the front does not promise a NUL.
template <size_t N>
std::string_view fieldText(const char (&field)[N]) {
    // The view points into the record and must not outlive it; the conversions below copy it into
    // strings.
    return {field, strnlen(field, N)};
}

// Texts of the front arrive in GBK; the catalogue keeps UTF-8.
template <size_t N>
std::string gbkField(const char (&field)[N]) {
    return to_utf8String(from_gbk(fieldText(field)));
}

std::string_view keyText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? tk->text() : std::string_view();
}

std::string_view keyTextOf(const TradeCodeInfos::VarietyPtr& v) { return v ? keyText(v->getKey()) : std::string_view(); }

// The same test makes a product a VarietyOption and lets an instrument keep its strike price.
bool isOptionClass(char productClass) { return productClass == '2' || productClass == '6'; }

// The name up to the start of its last run of digits; empty without a digit.
std::wstring nameBeforeLastDigits(const std::wstring& name) {
    // Text after the last digits is skipped as well: "AB2405" and "AB2405X" both give "AB",
    // "10Y2406" gives "10Y", and "2406" gives an empty name.
    size_t end = name.size();
    while (end > 0 && !std::iswdigit(name[end - 1])) --end;
    if (end == 0) return {};
    while (end > 0 && std::iswdigit(name[end - 1])) --end;
    return name.substr(0, end);
}

std::wstring upperText(std::wstring_view text) {
    // Cut before the conversion, so a long input costs no more than kMaxFilterChars. filter and
    // filterCodes both match this form.
    std::wstring out(text.substr(0, TradeCodeInfos::kMaxFilterChars));
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(c));
    return out;
}

// Sorts by key text; of equal texts the one added last comes first, where a
// sorted insert before its equal put it.
void sortByKeyText(std::vector<TradeCodeInfos::VarietyPtr>& list) {
    const size_t count = list.size();
    // Each key is the text, then the reversed position, then the index the sort moves by. With
    // three entries and equal texts at 0 and 2, their reversed positions are 2 and 0, so entry 2
    // comes first.
    std::vector<std::pair<std::pair<CodeTextOrder, size_t>, size_t>> keys(count);
    for (size_t i = 0; i < count; ++i) keys[i] = {{CodeTextOrder(keyTextOf(list[i])), count - 1 - i}, i};
    sortByKeys(list, keys);
}

// The shared pointer keeps the catalogue alive for the reader even if a newer one replaces it
// meanwhile.
std::shared_ptr<const TradeCodeInfos> currentSnapshot() { return CodeInfos::getInstance().getTradeCodeInfos(); }

TradeCodeInfos::VarietyPtr entryAt(const std::vector<TradeCodeInfos::VarietyPtr>& list, size_t index) {
    if (index >= list.size() || !list[index]) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return list[index];
}

}  // namespace

// ---------------------------------------------------------------------------
// Records of the front

ExchangeInfo::ExchangeInfo(const CTP_677::CThostFtdcExchangeField& received) : rec(received) {
    // Converted first and cut afterwards, so the cut cannot fall inside a two-byte GBK character.
    name = from_gbk(fieldText(rec.ExchangeName)).substr(0, kMaxNameChars);
}

std::string_view ExchangeInfo::code() const { return fieldText(rec.ExchangeID); }

bool LessExchangeInfoByCode::operator()(const ExchangeInfoPtr& a, const ExchangeInfoPtr& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        // A null sorts before a record and two nulls are equal, which keeps the strict ordering
        // std::sort requires.
        return !a && b;
    }
    return a->code() < b->code();
}

void TradeCodeTemps::clear() {
    // Drops just the working lists; the records live on through the catalogue's own shared
    // pointers.
    instruments.clear();
    options.clear();
    combinations.clear();
}

TradeInstrumentFields toInstrumentFields(const CTP_677::CThostFtdcInstrumentField& rec) {
    TradeInstrumentFields f;
    f.instrumentId = std::string(fieldText(rec.InstrumentID));
    f.exchangeId = std::string(fieldText(rec.ExchangeID));
    // Names are converted from GBK, while the codes are copied byte for byte because they serve as
    // keys.
    f.instrumentName = gbkField(rec.InstrumentName);
    f.productId = std::string(fieldText(rec.ProductID));
    f.underlyingInstrId = std::string(fieldText(rec.UnderlyingInstrID));
    f.expireDate = std::string(fieldText(rec.ExpireDate));
    f.productClass = rec.ProductClass;
    f.positionDateType = rec.PositionDateType;
    f.optionsType = rec.OptionsType;
    f.deliveryYear = rec.DeliveryYear;
    f.deliveryMonth = rec.DeliveryMonth;
    f.maxMarketOrderVolume = rec.MaxMarketOrderVolume;
    f.minMarketOrderVolume = rec.MinMarketOrderVolume;
    f.maxLimitOrderVolume = rec.MaxLimitOrderVolume;
    f.minLimitOrderVolume = rec.MinLimitOrderVolume;
    f.volumeMultiple = rec.VolumeMultiple;
    f.priceTick = rec.PriceTick;
    // Other classes get INVALID_VALUE, so whatever the front sent in that field is not taken for a
    // strike.
    f.strikePrice = isOptionClass(rec.ProductClass) ? rec.StrikePrice : INVALID_VALUE;
    return f;
}

TradeProductFields toProductFields(const CTP_677::CThostFtdcProductField& rec) {
    TradeProductFields f;
    f.productId = std::string(fieldText(rec.ProductID));
    f.productName = gbkField(rec.ProductName);
    f.exchangeId = std::string(fieldText(rec.ExchangeID));
    f.productClass = rec.ProductClass;
    return f;
}

bool TradeCodeFilterOrder::operator()(const TradeCodeMatch& a, const TradeCodeMatch& b) const {
    if (!a.info || !b.info) {
        VX_ASSERT_FAIL();
        return !a.info && b.info;
    }
    // Type and commodity type outweigh the match: a rank 4 hit of an earlier type stands before a
    // rank 1 hit of a later one. The key text settles equal ranks.
    if (a.info->getType() != b.info->getType()) return a.info->getType() < b.info->getType();
    if (a.info->commodityType != b.info->commodityType) return a.info->commodityType < b.info->commodityType;
    if (a.rank != b.rank) return a.rank < b.rank;
    return keyText(a.info->tradeCodeKey) < keyText(b.info->tradeCodeKey);
}

// ---------------------------------------------------------------------------
// Varieties

void TradeCodeInfos::Varietys::addProduct(const CTP_677::CThostFtdcProductField& rec) {
    TradeProductFields fields = toProductFields(rec);
    if (fields.productId.empty()) {
        VX_ASSERT_FAIL();
        return;
    }
    // The product's class decides the object's type here; instruments arriving later find it by
    // product code and are appended to it.
    const uint8_t kind = productCommodityType(fields);
    VarietyPtr v = isOptionClass(fields.productClass) ? VarietyPtr(std::make_shared<VarietyOption>(fields, kind))
                                                       : VarietyPtr(std::make_shared<Variety>(fields, kind));
    add(products_, &productIndex_, v);
}

void TradeCodeInfos::Varietys::add(std::vector<VarietyPtr>& list, Index* index, const VarietyPtr& v) {
    // A list without an index, such as futureVarieties_, is just appended to. On an equal key text
    // the list holds both entries and the index leads to the newer, which sortByKeyText also puts
    // first.
    if (index) {
        auto [at, added] = index->try_emplace(keyTextOf(v), v);
        if (!added) {
            VX_ASSERT_FAIL();  // an equal key text: kept, and found from now on
            at->second = v;
        }
    }
    list.push_back(v);
}

TradeCodeInfos::VarietyPtr TradeCodeInfos::Varietys::makeTradeVariety(const CodeInfo& record,
                                                                       const CodeInfoPtr& underlying,
                                                                       const VarietyPtr& productUnderlying) {
    const bool option = record.commodityType & CT_OPTION;
    // Tested before the option case, so a record carrying both flags becomes a plain variety under
    // the one fixed name.
    if (record.commodityType & CT_COMBINATION)
        return std::make_shared<Variety>(record.varietyKey, L"套利", record.exchangeType, record.commodityType);
    // A future's variety is named after the instrument that creates it: an oriTradeName of
    // "AB2405" gives "AB".
    if (!option)
        return std::make_shared<Variety>(record.varietyKey, nameBeforeLastDigits(record.oriTradeName),
                                         record.exchangeType, record.commodityType);
    // The prefix comes from the underlying's code when the front listed it, else from the option's
    // own code.
    std::string prefix = underlying ? getCodePrefix(underlying->tradeCodeKey.asTradeCodeKey()
                                                        ? underlying->tradeCodeKey.asTradeCodeKey()->getTradeCode()
                                                        : nullptr)
                                    : getCodePrefix(std::string(keyText(record.tradeCodeKey)).c_str());
    std::wstring name;
    // Finds the underlying's variety, and so its name, only if that was added before; this is why
    // options are added after the other instruments. Without it the prefix itself becomes the
    // name.
    if (VarietyPtr base = getVarietyByCode(prefix)) {
        name = base->getProductNameW();
    } else {
        VX_ASSERT_FAIL();
        name = to_wideFromUtf8(prefix);
    }
    auto v = std::make_shared<VarietyOption>(record.varietyKey, name, record.exchangeType, record.commodityType);
    if (productUnderlying) v->setUnderlyingVariety(productUnderlying);
    return v;
}

// Files one record under two groupings, its product and its trade variety, creating whichever does
// not exist yet. The underlying is null for anything but an option, and for an option whose
// underlying was not found.
void TradeCodeInfos::Varietys::addInstrument(const CodeInfoPtr& record, const CodeInfoPtr& underlying) {
    if (!record) {
        VX_ASSERT_FAIL();
        return;
    }
    const bool option = record->commodityType & CT_OPTION;
    VarietyPtr product = getProduct(keyText(record->productKey));
    VarietyPtr productUnderlying;
    if (!product) {
        // The front listed no such product: it is made from the record, with its code standing in
        // as the name.
        std::wstring name = to_wideFromUtf8(keyText(record->productKey));
        product = option ? VarietyPtr(std::make_shared<VarietyOption>(record->productKey, name, record->exchangeType,
                                                                      record->commodityType))
                         : VarietyPtr(std::make_shared<Variety>(record->productKey, name, record->exchangeType,
                                                                record->commodityType));
        add(products_, &productIndex_, product);
    } else {
        // Set by an earlier option of the same product, if one had a known underlying.
        productUnderlying = product->getUnderlyingVariety();
    }
    // Appended unsorted, sorted once in addInstrumentFinished.
    product->appendInstrument(*record);
    // The first option with a known underlying ties its product to the underlying's product; later
    // ones find the link already there and skip this.
    if (option && !productUnderlying && underlying) {
        if (VarietyPtr base = getProduct(keyText(underlying->productKey))) {
            product->setUnderlyingVariety(base);
            productUnderlying = base;
        }
    }

    VarietyPtr trade = getVarietyByCode(keyText(record->varietyKey));
    if (!trade) {
        trade = makeTradeVariety(*record, underlying, productUnderlying);
        add(varieties_, &varietyIndex_, trade);
        // The flags are bits and can be combined, so options and combinations are excluded
        // explicitly.
        if ((record->commodityType & CT_FUTURE) && !(record->commodityType & (CT_OPTION | CT_COMBINATION)))
            add(futureVarieties_, nullptr, trade);
        if (option) {
            // Inserted in place, so this list stays sorted by exchange type and then name, and
            // addInstrumentFinished does not touch it. An equal entry goes behind those already
            // there.
            auto at = std::upper_bound(optionVarieties_.begin(), optionVarieties_.end(), trade,
                                       [](const VarietyPtr& a, const VarietyPtr& b) {
                                           if (a->getExchangeType() != b->getExchangeType())
                                               return a->getExchangeType() < b->getExchangeType();
                                           // Compared as GBK bytes, in which the common Chinese
                                           // characters are arranged by pinyin; UTF-8 or wide text
                                           // would give another order.
                                           return to_gbk(a->getProductNameW()) < to_gbk(b->getProductNameW());
                                       });
            optionVarieties_.insert(at, trade);
        }
    }
    trade->appendInstrument(*record);
}

void TradeCodeInfos::Varietys::addInstrumentFinished() {
    // Runs once after the last instrument, since the appends leave lists and items unsorted.
    // futureVarieties_ and optionVarieties_ share their objects with varieties_, so the first loop
    // sorts their items too.
    sortByKeyText(varieties_);
    sortByKeyText(futureVarieties_);
    sortByKeyText(products_);
    for (const VarietyPtr& v : varieties_) {
        if (v) v->sortItems();
        else VX_ASSERT_FAIL();
    }
    for (const VarietyPtr& p : products_) {
        if (p) p->sortAppendedItems();
        else VX_ASSERT_FAIL();
    }
}

TradeCodeInfos::VarietyPtr TradeCodeInfos::Varietys::getVarietyByCode(std::string_view text) const {
    // Uses the index, not the sorted list, and therefore works while the catalogue is still being
    // built.
    auto at = varietyIndex_.find(text);
    return at != varietyIndex_.end() ? at->second : nullptr;
}

TradeCodeInfos::VarietyPtr TradeCodeInfos::Varietys::getProduct(std::string_view code) const {
    auto at = productIndex_.find(code);
    return at != productIndex_.end() ? at->second : nullptr;
}

size_t TradeCodeInfos::Varietys::getVarietyCount() {
    // The count and a later getVariety take the snapshot of their own moment, so a loop over
    // indexes must cope with a null entry.
    auto s = currentSnapshot();
    return s ? s->varietys().varieties().size() : 0;
}

TradeCodeInfos::VarietyPtr TradeCodeInfos::Varietys::getVariety(size_t index) {
    auto s = currentSnapshot();
    return s ? entryAt(s->varietys().varieties(), index) : nullptr;
}

TradeCodeInfos::VarietyPtr TradeCodeInfos::Varietys::getFutureVariety(size_t index) {
    auto s = currentSnapshot();
    return s ? entryAt(s->varietys().futureVarieties(), index) : nullptr;
}

TradeCodeInfos::VarietyPtr TradeCodeInfos::Varietys::getOptionVariety(size_t index) {
    auto s = currentSnapshot();
    return s ? entryAt(s->varietys().optionVarieties(), index) : nullptr;
}

bool TradeCodeInfos::Varietys::getVarietyCode(size_t index, std::wstring& out) {
    VarietyPtr v = getVariety(index);
    if (!v) return false;
    // At most 255 wide characters are returned; on failure out is left as it was.
    out = to_wideFromUtf8(keyTextOf(v)).substr(0, 255);
    return true;
}

bool TradeCodeInfos::Varietys::getVarietyName(size_t index, std::wstring& out) {
    VarietyPtr v = getVariety(index);
    if (!v) return false;
    // An option variety carries its underlying's name, so the suffix is what tells the two apart.
    out = v->isOption() ? v->getProductNameW() + L"期权" : v->getProductNameW();
    return true;
}

// ---------------------------------------------------------------------------
// The catalogue

TradeCodeInfos::TradeCodeInfos() { codeKeys_.reserve(kReservedCodes); }

void TradeCodeInfos::addExchange(const CTP_677::CThostFtdcExchangeField& rec) {
    // Appended unsorted; getExchangeInfo relies on sortExchanges having run since.
    exchanges_.push_back(std::make_shared<const ExchangeInfo>(rec));
}

void TradeCodeInfos::sortExchanges() { std::sort(exchanges_.begin(), exchanges_.end(), LessExchangeInfoByCode()); }

void TradeCodeInfos::addInstrument(TradeCodeTemps& temps, const CTP_677::CThostFtdcInstrumentField& rec) {
    TradeInstrumentFields fields = toInstrumentFields(rec);
    if (fields.instrumentId.empty()) {
        VX_ASSERT_FAIL();  // a record without a code cannot be keyed
        return;
    }
    // A product not received yet leaves the record with an empty product key and name passed in,
    // so products must come first.
    VarietyPtr product = varietys_.getProduct(fields.productId);
    auto info = product ? std::make_shared<CodeInfo>(fields, product->getKey(), product->getProductNameW())
                        : std::make_shared<CodeInfo>(fields, CodeKey(), std::wstring_view());
    if (!info->tradeCodeKey) {
        VX_ASSERT_FAIL();  // a code too long to key: nothing could find the record
        return;
    }
    instruments_.push_back(info);
    // Grown by the vector's own doubling: a fixed step made a long list quadratic.
    codeKeys_.push_back(info->tradeCodeKey);
    // Options wait in a list of their own because their underlying can be looked up only once the
    // codes are sorted. A combination goes into two lists: it is filed like other instruments and
    // later linked to its legs.
    if (info->commodityType & CT_OPTION) {
        temps.options.push_back(info);
    } else {
        temps.instruments.push_back(info);
        if (fields.instrumentId.find('&') != std::string::npos) temps.combinations.push_back(info);
    }
}

// Prepares two orders of the same records: byCode_ by text with codeKeys_ beside it, and
// instruments_ by key address with identities_ beside it. Entries at the same index belong
// together, so neither half of a pair may be changed alone.
void TradeCodeInfos::sortCodes() {
    const size_t count = instruments_.size();
    std::vector<std::pair<CodeTextOrder, size_t>> byText(count);
    std::vector<std::pair<const CodeKeyBase*, size_t>> byIdentity(count);
    for (size_t i = 0; i < count; ++i) {
        const CodeKey& key = instruments_[i]->tradeCodeKey;
        byText[i] = {CodeTextOrder(keyText(key)), i};
        byIdentity[i] = {key.get(), i};
    }
    // Copied before instruments_ is reordered: the indexes in byText and byIdentity both refer to
    // the order of arrival.
    byCode_ = instruments_;
    sortByKeys(byCode_, byText);
    codeKeys_.clear();
    for (const auto& info : byCode_) codeKeys_.push_back(info->tradeCodeKey);
    sortByKeys(instruments_, byIdentity);
    identities_.clear();
    identities_.reserve(count);
    // byIdentity was left in sorted order by sortByKeys, so the addresses line up with
    // instruments_.
    for (const auto& k : byIdentity) identities_.push_back(k.first);
    // After the sort equal texts are neighbours. A duplicate is recorded and both records stay.
    for (size_t i = 1; i < byText.size(); ++i)
        if (byText[i - 1].first == byText[i].first) VX_ASSERT_FAIL();  // a duplicate instrument
}

std::shared_ptr<CodeInfo> TradeCodeInfos::findMutable(const CodeKey& key) const {
    if (!key) return nullptr;
    // Bisects the identities beside the records: reading a record per step
    // missed the cache at every step of a long list.
    auto at = std::lower_bound(identities_.begin(), identities_.end(), key.get(), std::less<const CodeKeyBase*>());
    return at != identities_.end() && *at == key.get() ? instruments_[static_cast<size_t>(at - identities_.begin())]
                                                        : nullptr;
}

CodeInfoPtr TradeCodeInfos::findByKey(const CodeKey& key) const { return findMutable(key); }

void TradeCodeInfos::linkCombination(const std::shared_ptr<CodeInfo>& combo) {
    std::string code(keyText(combo->tradeCodeKey)), leg0, leg1;
    if (!getLeg0Code(code, leg0) || !getLeg1Code(code, leg1)) {
        VX_ASSERT_FAIL();
        return;
    }
    CodeInfos& infos = CodeInfos::getInstance();
    CodeKey key0, key1;
    {
        // Creating or finding keys needs the key lock; the catalogue's own searches below do
        // without it.
        std::unique_lock lock(infos.keyLock());
        key0 = infos.getOrNewTradeCodeKeyUnsafe(leg0);
        key1 = infos.getOrNewTradeCodeKeyUnsafe(leg1);
    }
    std::shared_ptr<CodeInfo> first = findMutable(key0), second = findMutable(key1);
    if (!first || !second) {
        VX_ASSERT_FAIL();  // a leg the front did not list
        return;
    }
    // The combination ends with its earlier leg, and 0 means no date: 10 and 7 give 7, 0 and 7
    // give 7, 10 and 0 give 10. When a leg is missing, the combination keeps the expiry it came
    // with.
    int32_t expiry = first->expireDate;
    if (second->expireDate != 0 && (expiry == 0 || second->expireDate < expiry)) expiry = second->expireDate;
    combo->expireDate = expiry;
}

void TradeCodeInfos::onInstrumentFinished(TradeCodeTemps& temps) {
    // The order matters: findMutable needs the sorted codes, options need the varieties and
    // products of their underlyings, and the final sort needs the groups complete.
    sortCodes();
    for (const auto& info : temps.instruments) varietys_.addInstrument(info, nullptr);
    for (const auto& info : temps.options) varietys_.addInstrument(info, findMutable(info->underlyingKey));
    for (const auto& combo : temps.combinations) linkCombination(combo);
    varietys_.addInstrumentFinished();
}

std::vector<TradeCodeMatch> TradeCodeInfos::filter(std::wstring_view text, CodeInfoPtr& best) const {
    const std::wstring upper = upperText(text);
    std::vector<TradeCodeMatch> result;
    for (const auto& info : byCode_) {
        const int rank = info->matchSearchText(upper);
        if (rank == 0) continue;
        result.push_back({info, rank});
        // The scan runs in code order, so best becomes the first code with rank 1 to 4, unless the
        // caller passed one in. It need not head the result, which is sorted by type first.
        if (!best && rank <= 4) best = info;
    }
    std::sort(result.begin(), result.end(), TradeCodeFilterOrder());
    return result;
}

void TradeCodeInfos::filterCodes(std::vector<TradeCodeMatch>& result, std::wstring_view text,
                                 CodeInfoPtr& best) const {
    const std::wstring upper = upperText(text);
    // Narrows an earlier result without searching the catalogue again. Walking backwards means an
    // erase shifts only entries already visited; the survivors keep their relative order and get
    // new ranks.
    for (size_t i = result.size(); i-- > 0;) {
        const int rank = result[i].info ? result[i].info->matchSearchText(upper) : 0;
        if (rank == 0) {
            result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        result[i].rank = rank;
        if (!best && rank <= 4) best = result[i].info;
    }
}

CodeInfoPtr TradeCodeInfos::getCodeInfo(size_t index) const {
    // An index past the end gives null without a record, unlike the variety accessors.
    return index < byCode_.size() ? byCode_[index] : nullptr;
}

CodeInfoPtr TradeCodeInfos::getCodeInfoByCode(std::string_view code) const {
    // Bisects by key text and requires an exact match including case, so "CU2405" does not find
    // "cu2405". The position found is valid in byCode_ because sortCodes built both in one order.
    auto at = std::lower_bound(codeKeys_.begin(), codeKeys_.end(), code,
                               [](const CodeKey& k, std::string_view c) { return keyText(k) < c; });
    if (at == codeKeys_.end() || keyText(*at) != code) return nullptr;
    const auto index = static_cast<size_t>(at - codeKeys_.begin());
    return index < byCode_.size() ? byCode_[index] : nullptr;
}

ExchangeInfoPtr TradeCodeInfos::getExchangeInfo(std::string_view exchangeId) const {
    if (exchangeId.empty()) return nullptr;
    auto at = std::lower_bound(exchanges_.begin(), exchanges_.end(), exchangeId,
                               [](const ExchangeInfoPtr& e, std::string_view id) { return e->code() < id; });
    return at != exchanges_.end() && (*at)->code() == exchangeId ? *at : nullptr;
}

ExchangeInfoPtr TradeCodeInfos::getExchangeInfoByCode(std::string_view code) const {
    CodeInfoPtr info = getCodeInfoByCode(code);
    return info ? getExchangeInfo(info->getExchangeId()) : nullptr;
}

// Copied in key address order once sorted, not in code order.
std::vector<CodeInfoPtr> TradeCodeInfos::records() const { return {instruments_.begin(), instruments_.end()}; }

ExchangeInfoPtr getExchangeInfoOfCode(std::string_view code) {
    // Searches the current snapshot; the exchange returned stays valid after that snapshot is
    // replaced, as it is shared.
    auto snapshot = currentSnapshot();
    return snapshot ? snapshot->getExchangeInfoByCode(code) : nullptr;
}
