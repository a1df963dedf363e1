/*
 * Computes the content of rule blocks by asking the quote markets which instruments fit the stored
 * patterns. makeCodes collects the full list, while has tests one instrument against the rules
 * without building that list; both look up the market again for each rule they evaluate.
 */
#include "Halvane/Blocks/BlockRule.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "Include/VXLog.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {

bool hasHighBit(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) & 0x80) return true;
    return false;
}

// Copies at most cap - 1 bytes and the terminator.
template <size_t N>
void copyField(char (&field)[N], std::string_view text, const char* what) {
    // One byte is reserved for the terminator: the group field has N = 9, so a text of 12 bytes
    // keeps its first 8. A cut code pattern loses its tail, including a '*' that stood there.
    if (text.size() > N - 1) {
        VXLOG_WARN("block rule {} longer than {} characters, cut: {}", what, N - 1, text);
        text = text.substr(0, N - 1);
    }
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
}

// The shared lock covers the lookup only; matching and filtering run after it is released.
QuoteMarketPtr findMarket(int32_t marketId) {
    QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
    std::shared_lock<std::shared_mutex> lock(mgr.marketLock());
    return mgr.getMarket(marketId);
}

}  // namespace

BlockRuleInfo::BlockRuleInfo(int32_t market, std::string_view group, std::string_view pattern)
    : marketID(market) {
    if (hasHighBit(group) || hasHighBit(pattern)) VX_ASSERT_FAIL();
    copyField(groupCode, group, "group code");
    copyField(code, pattern, "code");
}

BlockRule::BlockRule(std::wstring id, std::wstring title, std::wstring name)
    : BlockBase(std::move(id), std::move(title), std::move(name)) {}

BlockCodesPtr BlockRule::makeCodes() const {
    if (!rules_) return nullptr;
    BlockCodes out;
    // The markets append to one common list; a rule whose market is unknown adds nothing and does
    // not stop the others.
    for (const BlockRuleInfo& rule : *rules_)
        if (QuoteMarketPtr market = findMarket(rule.marketID))
            market->filterCodeKeys(rule.getGroupCode(), rule.getCode(), out);
    if (out.empty()) return nullptr;
    out.shrink_to_fit();
    return std::make_shared<const BlockCodes>(std::move(out));
}

// Matching works on quote keys, so the code is converted first; one without a quote key is in no
// rule block. The market number is compared before findMarket, which saves taking the lock for
// rules of other markets.
bool BlockRule::has(const CodeKey& code) const {
    if (!rules_) return false;
    const CodeKey quoteKey = code.getVXCodeKey();
    const VXCodeKey* vx = quoteKey.asVXCodeKey();
    if (!vx) return false;
    for (const BlockRuleInfo& rule : *rules_) {
        if (rule.marketID != vx->getMarketId()) continue;
        QuoteMarketPtr market = findMarket(rule.marketID);
        if (market && market->isMatchCodeKey(rule.getGroupCode(), rule.getCode(), quoteKey)) return true;
    }
    return false;
}
