// The catalogue's searches over the trade-code snapshot. They are members of
// CodeInfos, which holds the snapshot, but the snapshot's type is this
// library's, so they are defined here, beside it.

#include <string_view>
#include <vector>

#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"

namespace {

using FoundVarieties = std::vector<std::shared_ptr<VarietyBase>>;

// The match is a plain, case-sensitive substring test, and hits keep the order of the list. An
// empty text is found at position 0 of any name, so it returns every non-null variety.
FoundVarieties varietiesHolding(const FoundVarieties& list, std::wstring_view text) {
    FoundVarieties out;
    for (const auto& v : list) {
        if (!v) continue;
        if (v->getProductNameW().find(text) != std::wstring::npos ||
            v->getSearchText().find(text) != std::wstring::npos)
            out.push_back(v);
    }
    return out;
}

}  // namespace

std::vector<TradeCodeMatch> CodeInfos::filterTradeCodes(std::wstring_view text) const {
    const auto snapshot = getTradeCodeInfos();
    if (!snapshot) return {};
    // The search needs somewhere to put its best match; this caller drops it and returns only the
    // ranked list.
    CodeInfoPtr best;
    return snapshot->filter(text, best);
}

// Narrows a result the caller already holds, so without a snapshot the list stays as it was and an
// assert is raised, where filterTradeCodes quietly returns an empty list.
void CodeInfos::filter(std::wstring_view text, std::vector<TradeCodeMatch>& result) const {
    const auto snapshot = getTradeCodeInfos();
    if (!snapshot) {
        VX_ASSERT_FAIL();
        return;
    }
    CodeInfoPtr best;
    snapshot->filterCodes(result, text, best);
}

std::vector<std::shared_ptr<VarietyBase>> CodeInfos::findTradeCodes(std::wstring_view text) const {
    const auto snapshot = getTradeCodeInfos();
    return snapshot ? varietiesHolding(snapshot->varietys().futureVarieties(), text) : FoundVarieties();
}

// Hits come in the option list's order, by market and then GBK name.
std::vector<std::shared_ptr<VarietyBase>> CodeInfos::findTradeCodesEx(std::wstring_view text) const {
    const auto snapshot = getTradeCodeInfos();
    return snapshot ? varietiesHolding(snapshot->varietys().optionVarieties(), text) : FoundVarieties();
}
