// How a group order's volume is shared out among its members: multiples for
// an opening order of a multiple group, rounded scale shares (the last member
// takes the rest) otherwise, and the two passes over closable and held
// volumes for a closing order.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "support/TestSupport.h"

namespace {

GroupMemberShare multiple(double m) { return {.multiple = m}; }
GroupMemberShare scale(double s) { return {.scale = s}; }
// Builds a closing member. Every row keeps closable no larger than volume; the difference is what
// only the second pass can reach, 1 lot for held(3, 4).
GroupMemberShare held(int32_t closable, int32_t volume) {
    return {.hasPosition = true, .closable = closable, .held = volume};
}
GroupMemberShare none() { return {}; }

// expected[i] belongs to members[i]: results come back in the caller's order, although shares are
// worked out from the smallest scale or closable volume up.
struct Case {
    const char* name;
    bool opening;
    // Matters only when opening is true.
    bool multipleFlag;
    // With multiples this is a base for each member, not a total: 3 lots at multiples 1 and 2 open
    // 9.
    int32_t volume;
    std::vector<GroupMemberShare> members;
    std::vector<int32_t> expected;
};

TEST(GroupVolumeSplitTest, EachMemberGetsItsShare) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A multiple is cut before it multiplies: 2 lots at 2.9 give 2 * 2 = 4, not 5. Scale shares
    // round one by one, so they can use up the volume early: 9 lots over six equal scales is 1.5
    // each, rounded to 2; four members take 8, the fifth gets the 1 left, the sixth none. A close
    // weighs by closable volume: 5 lots over 1, 3 and 10 give 0.36 and 1.07, rounded to 0 and 1,
    // and the last takes 4.
    const std::vector<Case> cases = {
        {"multiples 1 and 2", true, true, 3, {multiple(1), multiple(2)}, {3, 6}},
        {"a multiple is cut to a whole number", true, true, 2, {multiple(2.9), multiple(1.2)}, {4, 2}},
        {"a multiple below 1 gives nothing", true, true, 4, {multiple(0.5), multiple(1)}, {0, 4}},
        {"a multiple that is not a number gives nothing", true, true, 4, {multiple(nan), multiple(1)}, {0, 4}},
        {"scales 1 and 2", true, false, 3, {scale(1), scale(2)}, {1, 2}},
        {"the larger scale comes last and takes the rest", true, false, 10, {scale(2), scale(1), scale(1)},
         {4, 3, 3}},
        {"a share rounds half away from zero", true, false, 5, {scale(1), scale(1)}, {3, 2}},
        {"a scale of 0 or NaN takes no share", true, false, 4, {scale(0), scale(nan), scale(1)}, {0, 0, 4}},
        {"a share of 0 gives no sub-order", true, false, 1, {scale(1), scale(1), scale(1)}, {0, 0, 1}},
        {"the fifth share is capped at what is left, the sixth gets none", true, false, 9,
         {scale(1), scale(1), scale(1), scale(1), scale(1), scale(1)}, {2, 2, 2, 2, 1, 0}},
        {"a multiple of one half gives nothing", true, true, 3, {multiple(0.5), multiple(1.5)}, {0, 3}},
        {"closing within the closable volumes", false, true, 5, {held(3, 4), held(2, 2)}, {3, 2}},
        {"closing less than closable: the smaller first, rounded", false, true, 4, {held(3, 4), held(2, 2)},
         {2, 2}},
        {"closing more than closable: the held volume takes the rest", false, true, 6, {held(3, 4), held(2, 2)},
         {4, 2}},
        {"closing 5 over 1, 3 and 10 available", false, false, 5, {held(1, 1), held(3, 3), held(10, 10)},
         {0, 1, 4}},
        {"the multiple flag does not change a close", false, true, 5, {held(1, 1), held(3, 3), held(10, 10)},
         {0, 1, 4}},
        {"no member holds the position", false, false, 5, {none(), none()}, {0, 0}},
        {"members without a position take no part", false, true, 3, {none(), held(5, 5), none()}, {0, 3, 0}},
        {"a member with nothing closable is passed over", false, false, 2, {held(0, 3), held(2, 2)}, {0, 2}},
        {"nothing to share", true, true, 0, {multiple(1)}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitGroupVolume(c.opening, c.multipleFlag, c.volume, c.members), c.expected);
    }
}

TEST(GroupVolumeSplitTest, VolumeNoMemberCanTakeIsLeftWithARecord) {
    vxtest::AssertCounter asserts;
    // The members hold 4 + 2 = 6 lots, so 3 of the 9 stay unassigned; they are recorded once, not
    // forced onto a member.
    EXPECT_EQ(splitGroupVolume(false, true, 9, {held(3, 4), held(2, 2)}), (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(GroupVolumeSplitTest, NoScaleToShareByIsARecordAndNoVolume) {
    vxtest::AssertCounter asserts;
    // A negative scale counts as no share, just like 0, which leaves no total to divide by.
    EXPECT_EQ(splitGroupVolume(true, false, 3, {scale(0), scale(-1)}), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST(GroupVolumeSplitTest, AProductBeyondThe32BitRangeGivesNothing) {
    vxtest::AssertCounter asserts;
    // 4 * 2^30 is 2^32, whose low 32 bits are 0, so a wrapped product would also show 0 here; the
    // assertion count tells the two apart. The other member still gets its share.
    EXPECT_EQ(splitGroupVolume(true, true, 1 << 30, {multiple(4), multiple(1)}),
              (std::vector<int32_t>{0, 1 << 30}));
    EXPECT_EQ(asserts.delta(), 1u);
}

}  // namespace
