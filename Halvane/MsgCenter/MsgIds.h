#pragma once
// The ids of the events the message hub carries, the one list every poster
// and every window names them from. The values are fixed (other programs, stored
// data and the hub's ranges below may rely on them): a value never changes, and
// a new event takes a free number.
//
// Header-only and free of includes beyond <cstdint>, so that the modules that
// post from below the hub's delivery (catalogue, trend store, accounts,
// updater) read the list without reaching for the hub itself.
//
// An unscoped enumeration on purpose: ids travel as uint32_t through the hub,
// the registry and the views' template argument lists.

#include <cstdint>

enum MsgId : uint32_t {
    // ---- global events (CompanyMsgCenter::_post) ----
    kMsgDefSelChanged = 1030,  // the default account or group selection changed
    kMsgLogRecord = 1031,      // an ordinary log record was added
    kMsgErrorRecord = 1032,    // an error log record was added
    // A debug log record was added; the trade-front instrument list's receiver
    // posts it with the record that says the list is complete.
    kMsgDebugRecord = 1033,
    // ---- account or group answers with a record (postAccGroupEvent) ----
    kMsgMaxOrderVolume = 1034,  // the maximum order volume of an instrument
    kMsgMarginRate = 1035,
    kMsgCommissionRate = 1036,
    // ---- global events, continued ----
    // An order return was logged, or a trading or market-data login completed.
    kMsgTradeLogRecord = 1037,
    kMsgOptionInfo = 1038,              // option information of a market arrived
    kMsgRuleTemplatesChanged = 1039,    // the named rule templates changed
    kMsgSpreadOrdersChanged = 1040,
    kMsgSpreadPositionsChanged = 1041,
    kMsgConditionOrdersChanged = 1042,
    kMsgUpdateDownloaded = 1043,   // the self-updater finished a download
    kMsgVersionInstalled = 1044,   // a newer version was installed
    // ---- group events (a group's own selection; MsgGroup) ----
    kMsgSelItemChanged = 1045,
    kMsgSelItemAgain = 1046,   // an item equal to the selected one was selected again
    kMsgSelAccChanged = 1047,  // the group's selected account or group changed
    kMsgSelDirChanged = 1048,  // the direction of the selected item changed
    kMsgPositionClick = 1049,
    kMsgPositionDbClick = 1050,
    // ---- account events (postAccGroupMsg): groups that selected the account ----
    kMsgOrdersChanged = 1051,
    kMsgExecOrdersChanged = 1052,  // exercise or self-close orders changed
    kMsgSmartOrderAdded = 1053,
    kMsgStrategiesDeleted = 1054,  // strategy report (group notice)
    kMsgPositionsQueried = 1055,   // positions answered, or a group's totals rebuilt
    kMsgPositionsChanged = 1056,   // positions changed through a trade
    kMsgTradesChanged = 1057,
    kMsgNewTradingDay = 1058,      // the account started a new trading day
    // ---- account and group events that reach every group ----
    kMsgAccAdded = 1059,
    kMsgAccDeleted = 1060,
    kMsgAccNameChanged = 1061,
    // Registered by the account views, which repaint on it; nothing posts it.
    kMsgAccRepaint = 1062,
    kMsgGroupMembersChanged = 1064,
    kMsgGroupAdded = 1065,
    kMsgGroupDeleted = 1066,
    kMsgGroupRenamed = 1067,
    kMsgAccLoggedIn = 1068,  // logged in, and again when its start-up queries finished
    kMsgAccLoggedOut = 1069,
    kMsgMoneyChanged = 1070,
    kMsgStopProfitLossChanged = 1071,
    kMsgForQuotesChanged = 1072,  // request-for-quote records changed
    // ---- application messages (CompanyMsgCenter::post) ----
    kMsgBlockText = 4097,           // carries a text: a server watch list was loaded
    kMsgCustomBlocksLoaded = 4098,  // the user's watch lists were loaded
    kMsgWatchListsChanged = 4099,   // ordinary watch lists added, renamed or deleted
    kMsgSpreadListsChanged = 4100,  // spread watch lists added, renamed or deleted
    kMsgBlockCodesChanged = 4101,   // the instruments of a watch list changed
    // Views recount their rows and read their instrument data again.
    kMsgRecount = 4102,
    kMsgSpreadCodeChanged = 4103,  // a spread instrument was changed or deleted
    kMsgQuotesUpdated = 4104,
    kMsgQuotesReRegistered = 4105,  // the market-data link registered every watched instrument again
    kMsgCTPLinkLost = 4106,         // the CTP market-data link was lost
    kMsgTrendArrived = 4107,

    // ---- the hub's ranges ----
    kMsgAppFirst = kMsgBlockText,
    kMsgAppLast = kMsgTrendArrived,
    // Account and group events that reach every group.
    kMsgAllGroupsFirst = kMsgAccAdded,
    kMsgAllGroupsLast = kMsgForQuotesChanged,
    // Ids a group handles: its own selection, orders, positions, funds. The
    // range ends one past the last event, where a later group event goes.
    kMsgGroupFirst = kMsgSelItemChanged,
    kMsgGroupLast = 1073,
};
