// The rules every page of the spread editor shares: the price step merged
// from the legs, a leg's volume read from its text, a free name.

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Halvane/Frame/ArbNewCodes.h"
#include "Include/VXBase.h"
#include "tests/Halvane/Frame/Spread/SpreadEditorFixture.h"

namespace {

struct StepCase {
    std::vector<double> steps;
    std::vector<uint8_t> decimals;
    double step;
    uint8_t decimalsOut;
};

TEST(ArbStepMergeTest, MergedStepFollowsTheLegs) {
    const StepCase cases[] = {
        {{5, 5}, {0, 0}, 5, 0},               // equal steps keep theirs
        {{10, 5}, {0, 0}, 1, 0},              // 5 is the lowest digit's power: 1
        {{0.2, 0.5}, {1, 1}, 0.1, 1},         // 10^-1
        {{0.2, 0.2 + 5e-7}, {1, 1}, 0.2, 1},  // below 1e-6 counts as equal
        {{20, 30}, {0, 0}, 10, 0},            // 20 → 10
        {{25, 50}, {0, 0}, 1, 0},             // 25 → 1
        {{1, 0.02, 0.5}, {0, 2, 1}, 0.01, 2}, // the largest decimals, three legs
        {{5, INVALID_VALUE}, {0, 0}, 1, 0},   // an unusable leg step is ignored, the difference counts
        {{5, 0}, {0, 0}, 1, 0},
        {{INVALID_VALUE, 5}, {0, 0}, 1, 0},   // an unusable first step is no step either
        {{-1, 0.2, 0.5}, {0, 1, 1}, 0.1, 1},    // a step below 0 neither
    };
    for (const StepCase& c : cases) {
        ArbStepMerge merge;
        for (size_t i = 0; i < c.steps.size(); ++i) merge.addLeg(c.steps[i], c.decimals[i], 0);
        EXPECT_NEAR(merge.mergedStep(), c.step, 1e-12) << c.steps[0] << " / " << c.steps[1];
        EXPECT_EQ(merge.decimals(), c.decimalsOut) << c.steps[0] << " / " << c.steps[1];
        EXPECT_EQ(merge.firstStep(), c.steps[0]);
    }
}

// Legs of which none gives a usable step leave no step to price the spread on:
// the editors refuse it instead of storing a NaN or 0 step.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ArbStepMergeTest, NoUsableStepLeavesNoStep) {
    const std::vector<std::vector<double>> cases = {
        {0}, {kNaN}, {INVALID_VALUE, 0}, {0, 0}, {kNaN, kNaN}, {-1, 1e-9},
    };
    for (const auto& steps : cases) {
        ArbStepMerge merge;
        for (double s : steps) merge.addLeg(s, 0, 0);
        EXPECT_FALSE(merge.hasUsableStep()) << steps[0];
        EXPECT_EQ(merge.mergedStep(), INVALID_VALUE) << steps[0];
    }
    ArbStepMerge one;
    one.addLeg(0, 0, 0);
    one.addLeg(2, 0, 0);
    EXPECT_TRUE(one.hasUsableStep());
}

TEST(ArbStepMergeTest, ExpiryIsTheEarliestKnownDate) {
    ArbStepMerge merge;
    merge.addLeg(1, 0, 20251215);
    merge.addLeg(1, 0, 0);  // a leg without a date does not make it 0
    merge.addLeg(1, 0, 20250515);
    EXPECT_EQ(merge.expireDate(), 20250515);
}

TEST(ParseLegVolumeTest, WholeNumbersFromOneToTheLimit) {
    const std::pair<const wchar_t*, std::optional<uint32_t>> cases[] = {
        {L"1", 1u},         {L"3", 3u},        {L" 5 ", 5u},          {L"999999", 999999u},
        {L"1000000", {}},   {L"0", {}},        {L"-2", {}},           {L"", {}},
        {L"2.5", {}},       {L"abc", {}},      {L"99999999999999999999999", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseLegVolume(text), expected) << to_utf8String(text);
}

class UniqueNameTest : public spreadtest::SpreadEditorFixture {};

TEST_F(UniqueNameTest, TakenNamesGetTheFirstFreeNumber) {
    EXPECT_EQ(getUniqueArbName(L"螺纹钢2505-螺纹钢2506"), L"螺纹钢2505-螺纹钢2506");
    registerSpread(L"螺纹钢2505-螺纹钢2506", "rb2505", "rb2506");
    EXPECT_EQ(getUniqueArbName(L"螺纹钢2505-螺纹钢2506"), L"螺纹钢2505-螺纹钢2506(1)");
    registerSpread(L"螺纹钢2505-螺纹钢2506(1)", "rb2505", "rb2507");
    EXPECT_EQ(getUniqueArbName(L"螺纹钢2505-螺纹钢2506"), L"螺纹钢2505-螺纹钢2506(2)");
}

TEST_F(UniqueNameTest, MarketValueTexts) {
    EXPECT_EQ(arbMarketValueText(CodeKey(), 1), L"(市值:--)");
    EXPECT_EQ(arbMarketValueText(key("rb2604"), 1), L"(市值:--)");  // no quote
    quote("rb2603", 1000);
    EXPECT_EQ(arbMarketValueText(key("rb2603"), 3), L"(市值:30000)");
}

}  // namespace
