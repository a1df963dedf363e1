/*
 * Files the instruments of a product and gives out their rows, texts and lookups. Each record's
 * trade key goes into one list, either at its sorted place or appended for a later sort, and
 * fileInstrument then lets the option kind file it a second time by prefix and by chain. A plain
 * variety's rows are instruments, while an option variety's rows are prefix groups. A builder that
 * appends must call sortItems before the order of the rows can be relied on.
 */
#include "VXQuotation/Variety.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteMarket.h"
#include "VXQuotation/SortByKeys.h"

namespace {

// The view points into the key's own text, so the key must outlive it. A key that is not a trade
// key reads as empty text and therefore sorts first.
std::string_view codeText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    if (!tk) {
        VX_ASSERT_FAIL();
        return {};
    }
    return tk->text();
}

// Master type of a record's quote key; 0 without one.
uint8_t masterTypeOf(const CodeInfo& info) {
    const VXCodeKey* vx = info.vxCodeKey.asVXCodeKey();
    return vx ? vx->getMasterType() : 0;
}

std::wstring tradeCodeW(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? std::wstring(tk->getTradeCodeW()) : std::wstring();
}

// Inserts after every element that is not greater; an equal neighbour is reported.
template <class T, class Less>
void sortedInsert(std::vector<T>& list, T value, Less less) {
    // upper_bound stops just past the last equal element, so checking the left neighbour alone is
    // enough to find a duplicate.
    auto at = std::upper_bound(list.begin(), list.end(), value, less);
    if (at != list.begin() && !less(*(at - 1), value)) VX_ASSERT_FAIL();  // insert
    list.insert(at, std::move(value));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int cmp_three_way::operator()(const CodeKey& a, const CodeKey& b) const {
    std::string_view x = codeText(a), y = codeText(b);
    const size_t n = std::min(x.size(), y.size());
    int c = n ? std::memcmp(x.data(), y.data(), n) : 0;  // memcmp compares unsigned bytes
    // When the common part is equal the shorter code comes first: m2509 sorts before m2509-C-3000.
    if (c == 0) c = x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The bits add up: an option class on a futures exchange gets both CT_FUTURE and CT_OPTION. A
// product that matches nothing gets 0.
uint8_t productCommodityType(const TradeProductFields& product) {
    uint8_t bits = 0;
    if (product.productClass == '1' || isFutureExchange(product.exchangeId)) bits |= CT_FUTURE;
    if (product.productClass == '2' || product.productClass == '6') bits |= CT_OPTION;
    if (product.productClass == '3') bits |= CT_COMBINATION;
    return bits;
}

// Strips the strike from the end, then the call/put letter, then one dash before it. For
// m2509-C-3000 the scan stops with i = 7, cut becomes 6 and then 5, leaving m2509. For SR501C5000
// i is 6 and cut is 5, with no dash to remove, leaving SR501.
std::string optionUnderlyingCode(std::string_view tradeCode) {
    std::string_view s = tradeCode.substr(0, OptionGroupByUnderlying::kMaxCodeChars);
    size_t i = s.size();
    while (i > 0 && (isDigit(s[i - 1]) || s[i - 1] == '-')) --i;
    // A text of digits and dashes only has no letter to cut at and is returned whole, within the
    // length limit.
    if (i == 0) {
        VX_ASSERT_FAIL();
        return std::string(s);
    }
    if (s[i - 1] != 'C' && s[i - 1] != 'P') VX_ASSERT_FAIL();
    size_t cut = i - 1;
    if (cut > 0 && s[cut - 1] == '-') --cut;
    if (cut == 0) VX_ASSERT_FAIL();
    return std::string(s.substr(0, cut));
}

// ---------------------------------------------------------------------------
// VarietyBase

VarietyBase::VarietyBase(const TradeProductFields& product, uint8_t commodityType)
    : VarietyKey(CodeInfos::getInstance().getOrNewTradeCodeKey(product.productId)),
      exchangeType_(exchangeTypeOf(product.exchangeId)),
      commodityType_(commodityType) {
    // Cut on a character's edge: half a character is text no view or file takes.
    productName_ = utf8Prefix(product.productName, kMaxNameChars);
    // Converted from the full product name and not from the already cut productName_, so each
    // limit applies to the original text.
    productNameW_ = to_wide(product.productName).substr(0, kMaxNameChars);
    buildTexts();
}

VarietyBase::VarietyBase(CodeKey key, std::wstring_view name, ExchangeType exchangeType, uint8_t commodityType)
    : VarietyKey(std::move(key)), exchangeType_(exchangeType), commodityType_(commodityType) {
    productNameW_ = std::wstring(name.substr(0, kMaxNameChars));
    productName_ = utf8Prefix(to_narrowString(productNameW_), kMaxNameChars);
    buildTexts();
}

// Reads productNameW_ and key_, so both constructors set the names before calling it. Capitals are
// made on a copy: the search text begins with the code in capitals, while varietyCode_ keeps its
// own case.
void VarietyBase::buildTexts() {
    const TradeCodeKey* tk = key_.asTradeCodeKey();
    varietyCode_ = tk ? std::wstring(tk->getTradeCodeW()).substr(0, kMaxCodeChars) : std::wstring();
    std::wstring text = varietyCode_;
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    wchar_t initials[33];
    pinyinInitials(productNameW_, initials);
    text += L' ';
    text += initials;
    searchText_ = text.substr(0, kMaxSearchChars);
}

void VarietyBase::addInstrument(const CodeInfo& record) {
    if (!record.tradeCodeKey) {
        VX_ASSERT_FAIL();
        return;
    }
    sortedInsert(items_, record.tradeCodeKey,
                 [](const CodeKey& a, const CodeKey& b) { return cmp_three_way()(a, b) < 0; });
    fileInstrument(record);
}

void VarietyBase::appendInstrument(const CodeInfo& record) {
    if (!record.tradeCodeKey) {
        VX_ASSERT_FAIL();
        return;
    }
    items_.push_back(record.tradeCodeKey);
    // Marks items_ as unsorted until sortAppendedItems runs. The option groups and chains are
    // still filed at once, in order of arrival.
    appended_ = true;
    fileInstrument(record);
}

void VarietyBase::sortAppendedItems() {
    // Without appended keys the list is already in order, so repeated calls cost nothing and do
    // not record the same equal codes again.
    if (!appended_) return;
    appended_ = false;
    sortByCode(items_);
    // One record for each code that follows its equal, as the sorted insert writes.
    for (size_t i = 1; i < items_.size(); ++i)
        if (cmp_three_way()(items_[i - 1], items_[i]) == 0) VX_ASSERT_FAIL();
}

void VarietyBase::sortByCode(std::vector<CodeKey>& keys) {
    // The order of cmp_three_way, from keys that hold the codes' first bytes.
    std::vector<std::pair<CodeTextOrder, size_t>> order(keys.size());
    // The index ties each ordering key to its place in keys, which is not changed while this table
    // is built.
    for (size_t i = 0; i < keys.size(); ++i) order[i] = {CodeTextOrder(codeText(keys[i])), i};
    sortByKeys(keys, order);
}

// The default for kinds whose rows are not instruments. VarietyOption keeps it: its rows are
// groups, and the instruments are reached through OptionGroupInfo::getCodeInfo.
CodeInfoPtr VarietyBase::getCodeInfo(size_t) const { return nullptr; }

void VarietyBase::setUnderlyingVariety(const std::shared_ptr<VarietyBase>&) { VX_ASSERT_FAIL(); }

std::wstring VarietyBase::getCellText(int columnId) const {
    switch (columnId) {
    case 8117: return isOption() ? fmt::format(L"{}期权", productNameW_) : productNameW_;
    case 8118: return varietyCode_;
    default: return {};
    }
}

// A null group is recorded but still stored, so it replaces the previous one.
void VarietyBase::setGroupInfo(std::shared_ptr<const QuoteGroupInfo> group) {
    if (!group) VX_ASSERT_FAIL();
    std::unique_lock lock(lock_);
    groupInfo_ = std::move(group);
}

std::shared_ptr<const QuoteGroupInfo> VarietyBase::getGroupInfo() const {
    std::shared_lock lock(lock_);
    // The pointer is copied under the lock, so the caller's group stays alive even if setGroupInfo
    // replaces it right afterwards.
    return groupInfo_;
}

// ---------------------------------------------------------------------------
// Variety

// The sorted insert keeps the list sorted: only appended keys need sorting.
void Variety::sortItems() { sortAppendedItems(); }

CodeInfoPtr Variety::getCodeInfo(size_t row) const {
    if (row >= items_.size() || !items_[row]) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return items_[row].getCodeInfo();
}

// Plain futures show the name with the code in brackets, other instruments the code alone. On a
// bad row or a missing record colour is left unwritten, so the caller should set it beforehand.
std::wstring Variety::getItemTextColor(size_t row, uint8_t* colour) const {
    CodeInfoPtr info = row < items_.size() && items_[row] ? items_[row].getCodeInfo() : nullptr;
    if (!info) {
        VX_ASSERT_FAIL();
        return {};
    }
    if (colour) *colour = masterTypeOf(*info);
    std::wstring code = tradeCodeW(info->tradeCodeKey);
    if (isPlainFuture(info->commodityType)) return fmt::format(L"{}({})", info->getTradeName(), code);
    return code;
}

bool Variety::hasItem(const CodeKey& key) const {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    if (!tk) return false;
    // Compares texts in a linear scan, so the answer does not depend on the list being sorted yet.
    return std::any_of(items_.begin(), items_.end(), [&](const CodeKey& item) {
        const TradeCodeKey* it = item.asTradeCodeKey();
        return it && it->text() == tk->text();
    });
}

// ---------------------------------------------------------------------------
// VarietyOption

VarietyOption::OptionGroupInfo::OptionGroupInfo(std::string_view prefix)
    : prefix_(prefix.substr(0, kMaxPrefixChars)), prefixW_(to_wide(prefix_).substr(0, kMaxPrefixChars)) {}

CodeInfoPtr VarietyOption::OptionGroupInfo::getCodeInfo(size_t row) const {
    if (row >= items_.size()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // An empty entry gives null without a record; only a row past the end is recorded.
    return items_[row] ? items_[row].getCodeInfo() : nullptr;
}

std::wstring VarietyOption::OptionGroupInfo::getItemTextColor(size_t row, uint8_t* colour) const {
    CodeInfoPtr info = row < items_.size() && items_[row] ? items_[row].getCodeInfo() : nullptr;
    if (!info) {
        VX_ASSERT_FAIL();
        return {};
    }
    if (colour) *colour = masterTypeOf(*info);
    return tradeCodeW(info->tradeCodeKey).substr(0, 255);
}

bool VarietyOption::LessOptionGroupByCode::operator()(const OptionGroupByUnderlyingPtr& a,
                                                      const OptionGroupByUnderlyingPtr& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return false;
    }
    // A chain with 12 days left comes before one with 40 whatever their codes; the code decides
    // only between equal days.
    if (a->getDaysToExpiry() != b->getDaysToExpiry()) return a->getDaysToExpiry() < b->getDaysToExpiry();
    return a->getUnderlyingCode() < b->getUnderlyingCode();
}

// Files one option twice: under its prefix group and in the chain of its underlying code and days
// to expiry. Missing groups and chains are created at their sorted place, so both lists stay
// ordered after every call.
void VarietyOption::fileInstrument(const CodeInfo& record) {
    const TradeCodeKey* tk = record.tradeCodeKey.asTradeCodeKey();
    if (!tk) return;

    std::string prefix = getOptionPrefix(tk->getTradeCode());
    if (prefix.empty()) VX_ASSERT_FAIL();
    auto lessPrefix = [](const std::shared_ptr<OptionGroupInfo>& g, std::string_view p) { return g->getPrefix() < p; };
    // Groups store the prefix cut to this length, so the search must use the cut form too. With
    // the full text a longer prefix would never match its group, and each option would open a new
    // one.
    std::string_view cutPrefix = std::string_view(prefix).substr(0, OptionGroupInfo::kMaxPrefixChars);
    auto at = std::lower_bound(optionGroups_.begin(), optionGroups_.end(), cutPrefix, lessPrefix);
    if (at == optionGroups_.end() || (*at)->getPrefix() != cutPrefix)
        at = optionGroups_.insert(at, std::make_shared<OptionGroupInfo>(cutPrefix));
    (*at)->items().push_back(record.tradeCodeKey);

    const std::string code = optionUnderlyingCode(tk->text());
    // A chain's days are those of its first option, computed the same way.
    const int32_t days = daysBetween(CatalogueServices::getTradingDay(), record.expireDate);
    // This order must stay the same as LessOptionGroupByCode, which places new chains; otherwise
    // the binary search could miss an existing chain and open a second one.
    auto at2 = std::lower_bound(underlyingGroups_.begin(), underlyingGroups_.end(), days,
                                [&](const OptionGroupByUnderlyingPtr& g, int32_t d) {
                                    if (g->getDaysToExpiry() != d) return g->getDaysToExpiry() < d;
                                    return g->getUnderlyingCode() < code;
                                });
    if (at2 != underlyingGroups_.end() && (*at2)->getDaysToExpiry() == days && (*at2)->getUnderlyingCode() == code) {
        record.setOptionGroup(*at2);
        (*at2)->addOptionCodeInfo(record);
        return;
    }
    auto chain = std::make_shared<OptionGroupByUnderlying>(code);
    record.setOptionGroup(chain);
    // The first option goes in before the chain is placed, because the chain's days, the first
    // sort criterion, come from it.
    chain->addOptionCodeInfo(record);
    sortedInsert(underlyingGroups_, std::move(chain), LessOptionGroupByCode());
}

void VarietyOption::sortItems() {
    sortAppendedItems();
    // fileInstrument appends to these lists even when the main list uses the sorted insert, so
    // they are sorted here regardless of the appended flag. The groups themselves already stand in
    // prefix order.
    for (auto& group : optionGroups_) sortByCode(group->items());
}

// A row is a prefix group, so its text is the prefix. It has no single quote key, and colour is
// not written.
std::wstring VarietyOption::getItemTextColor(size_t row, uint8_t*) const {
    if (row >= optionGroups_.size() || !optionGroups_[row]) {
        VX_ASSERT_FAIL();
        return {};
    }
    return optionGroups_[row]->getPrefixW();
}

std::shared_ptr<VarietyOption::OptionGroupInfo> VarietyOption::getOptionGroup(size_t n) const {
    if (n >= optionGroups_.size()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return optionGroups_[n];
}

// Rows here are groups and not instruments, so the question does not apply to this kind: it is
// recorded and answered with false.
bool VarietyOption::hasItem(const CodeKey&) const {
    VX_ASSERT_FAIL();
    return false;
}

// Held weakly, so this does not keep the underlying variety alive; getUnderlyingVariety returns
// null once it is gone.
void VarietyOption::setUnderlyingVariety(const std::shared_ptr<VarietyBase>& variety) { underlyingVariety_ = variety; }

// An index past the end gives null without a record, unlike getOptionGroup.
OptionGroupByUnderlyingPtr VarietyOption::getUnderlyingGroup(size_t index) const {
    return index < underlyingGroups_.size() ? underlyingGroups_[index] : nullptr;
}
