#pragma once
// What the spread editor's pages share when they turn their input into new
// spread instruments: a free name, the price step and decimals derived from
// the legs, a leg's volume read from its text, a leg's market-value text, and
// the commit of a batch (catalogue first, then the target list, never both
// locks at once). UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeKey.h"

class BlockCustomBase;

// The name, or the first of "name(1)", "name(2)", … the catalogue does not hold.
std::wstring getUniqueArbName(std::wstring_view name);

// Price step and decimals over the legs in order. "first leg" keeps leg A's;
// "merged" takes the largest decimals and, when the steps differ, a step
// recomputed from them (10^-d, or the power of ten of the lowest non-zero
// digit when d is 0).
class ArbStepMerge {
public:
    void addLeg(double step, uint8_t decimals, int32_t expireDate);
    // Whether two legs' steps differed (differences below 1e-6 are equal).
    bool stepsDiffer() const { return m_differ; }
    double firstStep() const { return m_first; }
    uint8_t firstDecimals() const { return m_firstDecimals; }
    uint8_t decimals() const { return m_decimals; }
    // INVALID_VALUE when no leg has a usable step (see hasUsableStep).
    double mergedStep() const;
    // Whether any leg gave a usable step (a valid number of at least 1e-6): a
    // spread without one cannot be priced on a grid and is refused.
    bool hasUsableStep() const { return m_usable; }
    // The earliest expiry of the legs; 0 when none has one.
    int32_t expireDate() const { return m_expire; }

    // A leg's step that can price a spread: a valid number of at least 1e-6.
    static bool isUsableStep(double step);
    // The d = 0 rule on its own: 5 → 1, 20 → 10, 25 → 1.
    static double powerOfLowestDigit(double step);

private:
    size_t m_legs = 0;
    double m_first = 0, m_running = 0;
    uint8_t m_firstDecimals = 0, m_decimals = 0;
    bool m_differ = false;
    bool m_usable = false;
    int32_t m_expire = 0;
};

// A leg volume typed in a spin: a whole number from 1 to kMaxLegVolume, else
// none (0, negative, huge, not a number).
inline constexpr int64_t kMaxLegVolume = 999999;
std::optional<uint32_t> parseLegVolume(const std::wstring& text);

// "(市值:{})" with the contract's market value per unit times the volume,
// "(市值:--)" without a snapshot or a valid value.
std::wstring arbMarketValueText(const CodeKey& contract, int64_t volume);

// Registers the batch with the catalogue, then adds every new key to the
// list in batch order (one 4101 when any was added). A null list keeps the
// instruments in the catalogue only.
void commitArbCodes(const std::vector<std::shared_ptr<ArbCodeInfo>>& batch,
                    const std::shared_ptr<BlockCustomBase>& list);
