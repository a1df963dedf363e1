/*
 * Keeps copies of the newest order reports and turns one into a coloured line when asked. Writers
 * append at the back of a deque and drop from the front under the exclusive lock. Readers format
 * under the shared lock, so an entry cannot be dropped while its texts are being read. The
 * returned line owns its text and needs no lock afterwards.
 */
#include "Trade/VXTrade/LastOrderInfos.h"

#include <cstring>
#include <mutex>

#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// Decimals of a price whose instrument the catalogue does not know.
constexpr uint8_t kUnknownPriceDecimals = 3;

template <size_t N>
std::string_view field(const char (&f)[N]) {
    // A field filled to its last character has no terminator, so the scan stops at N. The view
    // points into the record and must not outlive it.
    return std::string_view(f, strnlen(f, N));
}

}  // namespace

void ColorTextLine::append(std::wstring_view piece, uint32_t color) {
    // An empty piece adds no run, so run lengths stay above zero and add up to the text's length.
    if (piece.empty()) return;
    text.append(piece);
    runs.emplace_back(color, static_cast<uint32_t>(piece.size()));
}

LastOrderInfos& LastOrderInfos::getInstance() {
    static LastOrderInfos instance;
    return instance;
}

void LastOrderInfos::add(AccKeyPtr account, const CTP_677::CThostFtdcOrderField& rec) {
    std::unique_lock lock(lock_);
    entries_.push_back(Entry{std::move(account), rec});
    while (entries_.size() > kMaxEntries) entries_.pop_front();
}

ColorTextLine LastOrderInfos::get(size_t index, uint32_t defaultColor) const {
    std::shared_lock lock(lock_);
    if (index >= entries_.size()) return {};
    // The deque is oldest first: with two entries, index 0 reads slot 2 - 1 - 0 = 1, the newest.
    return buildLine(entries_[entries_.size() - 1 - index], defaultColor);
}

size_t LastOrderInfos::size() const {
    std::shared_lock lock(lock_);
    return entries_.size();
}

void LastOrderInfos::clear() {
    std::unique_lock lock(lock_);
    entries_.clear();
}

ColorTextLine LastOrderInfos::buildLine(const Entry& e, uint32_t defaultColor) {
    const CTP_677::CThostFtdcOrderField& rec = e.rec;
    ColorTextLine line;
    // Texts inside CTP records are GBK.
    line.append(e.account ? e.account->getDisplayName() : from_gbk(field(rec.UserID)), defaultColor);
    line.append(L" ", defaultColor);

    std::string_view code = field(rec.InstrumentID);
    CodeInfoPtr info = CodeInfos::getInstance().getCodeInfoByTradeCode(code);
    std::wstring name = info ? info->getName() : std::wstring();
    line.append(name.empty() ? to_wide(code) : name, defaultColor);

    TradeThemeColors theme = tradeThemeColors();
    bool buy = rec.Direction == THOST_FTDC_D_Buy;
    uint32_t sideColor = buy ? theme.up : theme.down;
    line.append(buy ? L" 买" : L" 卖", sideColor);
    // Only the first offset character is read, and whatever is not "open" shows as a close.
    line.append(rec.CombOffsetFlag[0] == THOST_FTDC_OF_Open ? L"开 " : L"平 ", sideColor);

    std::wstring price;
    if (rec.OrderPriceType == THOST_FTDC_OPT_AnyPrice) {
        price = L"市价";
    } else if (!isValidValue(rec.LimitPrice)) {
        price = INVALID_TEXT;
    } else {
        wchar_t buf[FieldStyle::kBufChars];
        // The renderer takes a colour by reference; the result is dropped because the price is
        // drawn in the default colour.
        uint32_t unused = defaultColor;
        uint8_t decimals = info ? info->priceDecimals : kUnknownPriceDecimals;
        price = FieldStyle::toText(FieldValue::ofDouble(FVT_PRICE, rec.LimitPrice, decimals), buf, unused);
    }
    // Coloured against the reference price once quotes reach this layer; until
    // then in the default colour.
    if (!price.empty()) line.append(price + L" ", defaultColor);

    line.append(fmt::format(L"{}手 ", rec.VolumeTotalOriginal), defaultColor);
    line.append(from_gbk(field(rec.StatusMsg)), defaultColor);
    return line;
}
