/*
 * Compares each listed message id with a number written out by hand, so a changed constant fails
 * here even though code using its name still compiles.
 */
#include "Halvane/MsgCenter/MsgIds.h"

#include <cstdint>

#include <gtest/gtest.h>

// Other programs and stored data may hold these numbers, and the tests of the
// hub name the ids: a renumbered id would pass them all and reach the wrong
// windows elsewhere.
TEST(MsgIds, KeepTheirNumbers) {
    // The rows cover 1030 to 1072, without a row for 1063, and 4097 to 4107. An id added to the
    // header is not checked until it gets a row here.
    const struct {
        uint32_t id;
        // Must stay a literal: a value derived from the constant or from the row before would move
        // along with a renumbering and hide it.
        uint32_t value;
    } cases[] = {
        {kMsgDefSelChanged, 1030},
        {kMsgLogRecord, 1031},
        {kMsgErrorRecord, 1032},
        {kMsgDebugRecord, 1033},
        {kMsgMaxOrderVolume, 1034},
        {kMsgMarginRate, 1035},
        {kMsgCommissionRate, 1036},
        {kMsgTradeLogRecord, 1037},
        {kMsgOptionInfo, 1038},
        {kMsgRuleTemplatesChanged, 1039},
        {kMsgSpreadOrdersChanged, 1040},
        {kMsgSpreadPositionsChanged, 1041},
        {kMsgConditionOrdersChanged, 1042},
        {kMsgUpdateDownloaded, 1043},
        {kMsgVersionInstalled, 1044},
        {kMsgSelItemChanged, 1045},
        {kMsgSelItemAgain, 1046},
        {kMsgSelAccChanged, 1047},
        {kMsgSelDirChanged, 1048},
        {kMsgPositionClick, 1049},
        {kMsgPositionDbClick, 1050},
        {kMsgOrdersChanged, 1051},
        {kMsgExecOrdersChanged, 1052},
        {kMsgSmartOrderAdded, 1053},
        {kMsgStrategiesDeleted, 1054},
        {kMsgPositionsQueried, 1055},
        {kMsgPositionsChanged, 1056},
        {kMsgTradesChanged, 1057},
        {kMsgNewTradingDay, 1058},
        {kMsgAccAdded, 1059},
        {kMsgAccDeleted, 1060},
        {kMsgAccNameChanged, 1061},
        {kMsgAccRepaint, 1062},
        {kMsgGroupMembersChanged, 1064},
        {kMsgGroupAdded, 1065},
        {kMsgGroupDeleted, 1066},
        {kMsgGroupRenamed, 1067},
        {kMsgAccLoggedIn, 1068},
        {kMsgAccLoggedOut, 1069},
        {kMsgMoneyChanged, 1070},
        {kMsgStopProfitLossChanged, 1071},
        {kMsgForQuotesChanged, 1072},
        {kMsgBlockText, 4097},
        {kMsgCustomBlocksLoaded, 4098},
        {kMsgWatchListsChanged, 4099},
        {kMsgSpreadListsChanged, 4100},
        {kMsgBlockCodesChanged, 4101},
        {kMsgRecount, 4102},
        {kMsgSpreadCodeChanged, 4103},
        {kMsgQuotesUpdated, 4104},
        {kMsgQuotesReRegistered, 4105},
        {kMsgCTPLinkLost, 4106},
        {kMsgTrendArrived, 4107},
    };
    // Goes on after a mismatch, so one run shows every id that moved. The failure prints numbers,
    // not the constant's name: if kMsgSelItemAgain became 1047, it would show 1047 against 1046,
    // and 1046 leads to the row.
    for (const auto& c : cases) EXPECT_EQ(c.id, c.value);
}
