/*
 * Turns the legs and typed text of new spreads into checked values, then publishes the finished
 * batch. Legs are fed one by one into the step merge, which keeps running state and derives a step
 * only when asked. Names and market values are read from the shared catalogue and quote
 * singletons, which only the final commit writes to.
 */
#include "Halvane/Frame/ArbNewCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Blocks/BlockCustom.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"

namespace {
namespace arbnew {

constexpr double kStepEpsilon = 1e-6;

}  // namespace arbnew
}  // namespace

// The name is looked up, not reserved: a second call before the catalogue changes returns the same
// one. Suffixes go on the original name, so with "A" and "A(1)" taken the result is "A(2)".
std::wstring getUniqueArbName(std::wstring_view name) {
    const CodeInfos& infos = CodeInfos::getInstance();
    std::wstring result(name);
    if (!infos.hasArbName(result)) return result;
    for (uint32_t n = 1;; ++n) {
        result = fmt::format(L"{}({})", name, n);
        if (!infos.hasArbName(result)) return result;
    }
}

void ArbStepMerge::addLeg(double step, uint8_t decimals, int32_t expireDate) {
    // Taken before the usability test, so a leg without a usable step still counts towards the
    // expiry.
    if (expireDate > 0 && (m_expire == 0 || expireDate < m_expire)) m_expire = expireDate;
    const bool usable = isUsableStep(step);
    if (m_legs++ == 0) {
        m_first = step;
        m_firstDecimals = m_decimals = decimals;
    } else {
        m_decimals = std::max(m_decimals, decimals);
        // Written so that a NaN differs from everything.
        const double against = m_usable ? m_running : m_first;
        // The flag is never cleared. Comparing with the running minimum is enough, since until it
        // is set the steps so far lie within the tolerance.
        if (!(std::fabs(step - against) < arbnew::kStepEpsilon)) m_differ = true;
    }
    // An unusable leg has already counted for the decimals and the difference flag; only the
    // minimum skips it.
    if (!usable) {
        VXLOG_WARN("ArbStepMerge: leg {} has no usable price step ({}), ignored", m_legs - 1, step);
        return;
    }
    m_running = m_usable ? std::min(m_running, step) : step;
    m_usable = true;
}

bool ArbStepMerge::isUsableStep(double step) { return isValidNumber(step) && step >= arbnew::kStepEpsilon; }

double ArbStepMerge::mergedStep() const {
    // No leg gives a step: the caller refuses the spread.
    if (!m_usable) return INVALID_VALUE;
    if (!m_differ) return m_first;
    // Steps 0.2 and 0.05 with 1 and 2 decimals give 0.01; steps 5 and 20 without decimals go on to
    // the digit rule and give 1.
    if (m_decimals > 0) {
        if (m_running >= 1) VXLOG_WARN("ArbStepMerge: step {} with {} decimals", m_running, m_decimals);
        return std::pow(10.0, -static_cast<int>(m_decimals));
    }
    return powerOfLowestDigit(m_running);
}

double ArbStepMerge::powerOfLowestDigit(double step) {
    std::string text = fmt::format("{:.0f}", step);
    if (text.size() > 31) {
        VXLOG_WARN("ArbStepMerge: step text {} cut to 31 characters", text);
        text.resize(31);
    }
    // For 250 the last non-zero digit is the 5, so the text becomes "010" and the result is 10.
    const size_t last = text.find_last_of("123456789");
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] >= '1' && text[i] <= '9') text[i] = i == last ? '1' : '0';
    return std::strtod(text.c_str(), nullptr);
}

std::optional<uint32_t> parseLegVolume(const std::wstring& text) {
    size_t i = 0, n = text.size();
    while (i < n && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    while (n > i && std::iswspace(static_cast<wint_t>(text[n - 1]))) --n;
    // The length cap also keeps the sum below far from overflowing; leading zeros count towards
    // it.
    if (i == n || n - i > 7) return std::nullopt;  // kMaxLegVolume has six digits
    int64_t value = 0;
    for (; i < n; ++i) {
        // Signs, decimal points and inner spaces end here, so "-5" and "1 2" give none.
        if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
        value = value * 10 + (text[i] - L'0');
    }
    if (value < 1 || value > kMaxLegVolume) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::wstring arbMarketValueText(const CodeKey& contract, int64_t volume) {
    static constexpr const wchar_t* kNoValue = L"(市值:--)";
    if (!contract || !contract.getCodeInfo()) return kNoValue;
    const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(contract.getTradeCodeKey());
    if (!quote) return kNoValue;
    const double unit = quote->getMarketValue();
    if (!isValidNumber(unit)) return kNoValue;
    // The unit value is rounded before multiplying: 1234.6 times 2 shows 2470, not 2469.
    const double value = std::round(unit) * static_cast<double>(volume);
    if (!isValidNumber(value)) return kNoValue;
    wchar_t buf[256];
    return fmt::format(L"(市值:{})", toTextValue(value, 0, buf));
}

void commitArbCodes(const std::vector<std::shared_ptr<ArbCodeInfo>>& batch,
                    const std::shared_ptr<BlockCustomBase>& list) {
    if (batch.empty()) return;
    CodeInfos::getInstance().addArbCodes(batch);
    // The batch is already registered at this point, so returning here loses nothing but the list
    // entry.
    if (!list) {
        VXLOG_INFO("commitArbCodes: no target list; {} spreads stay in the catalogue only", batch.size());
        return;
    }
    std::vector<CodeKey> keys;
    keys.reserve(batch.size());
    for (const auto& arb : batch)
        if (arb) keys.push_back(arb->getCodeKey());
    // In batch order: the list shows the spreads as they were built.
    list->addCodeList(keys);
}
