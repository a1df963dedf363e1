#pragma once
// The log types of user-visible log records: the one list every writer names
// its records' type from, and their display names. The values are fixed
// (stored files and other programs may rely on them): a value never changes,
// and a new type takes a free number. The trader requests
// (kLogReqSettlementConfirm to kLogQryForQuote) carry the same numbers as the
// request kinds of the trader request queue, so a request's records take its
// kind as their type.
//
// An unscoped enumeration on purpose: types travel as int32_t through the log
// store and its records.

#include <cstdint>

enum LogType : int32_t {
    // System
    kLogError = 1,  // "错误"
    kLogGeneral = 2,  // "常规"
    kLogAppExit = 3,  // "关闭程序"
    kLogDaySwitch = 4,  // "切换交易日"
    kLogUserDeleted = 5,  // "删除用户"
    kLogSystemSleep = 6,  // "系统进入休眠"
    kLogSystemWake = 7,  // "唤醒系统"
    kLogDatabaseOpen = 8,  // "打开数据库"
    kLogAppStart = 9,  // "启动程序"
    kLogUserInterface = 10,  // "用户界面"
    kLogOutOfMemory = 50,  // "灾难：内存不足"

    // Trading session
    kLogTradeLogin = 100,  // "交易：登录"
    kLogTradeLogout = 101,  // "交易：登出"
    kLogTradeOrder = 102,  // "交易：下单"
    kLogTradeModify = 103,  // "交易：改单"
    kLogTradeCancel = 104,  // "交易：撤单"
    kLogTradeAuth = 105,  // "交易：认证"
    kLogTradeClientInfo = 106,  // "交易：发送终端信息"
    kLogTradeSettlementConfirm = 107,  // "交易：确认结算单"
    kLogTradeSettlementCancel = 108,  // "交易：取消结算单"

    // Trader requests and broker callbacks
    kLogTrade = 200,  // "交易"
    kLogReqSettlementConfirm = 201,  // "交易：确认结算单"
    kLogReqTradePassword = 202,  // "交易：修改交易密码"
    kLogReqFundsPassword = 203,  // "交易：修改资金密码"
    kLogReqDeposit = 204,  // "交易：入金"
    kLogReqWithdraw = 205,  // "交易：出金"
    kLogReqExecOrder = 206,  // "交易：委托行权"
    kLogReqExecCancel = 207,  // "交易：行权撤单"
    kLogReqSelfClose = 208,  // "交易：委托自成交"
    kLogReqSelfCloseCancel = 209,  // "交易：自成交撤单"
    kLogQryExchange = 210,  // "交易：查询交易所"
    kLogQryInstrument = 211,  // "交易：查询合约"
    kLogQryProduct = 212,  // "交易：查询产品"
    kLogQryProductGroup = 213,  // "交易：查询产品组"
    kLogQryTradingParams = 214,  // "交易：交易参数"
    kLogQryOrder = 215,  // "交易：查询委托"
    kLogQryTrade = 216,  // "交易：查询成交"
    kLogQryPositionDetail = 217,  // "交易：查询持仓明细"
    kLogQryCombPositionDetail = 218,  // "交易：查询组合持仓明细"
    kLogQryUserList = 219,  // "交易：查询用户列表"
    kLogQryPosition = 220,  // "交易：查询持仓"
    kLogQrySettlementConfirm = 221,  // "交易：查询结算单确认"
    kLogQrySettlement = 222,  // "交易：查询结算单"
    kLogQryCenterToken = 223,  // "交易：查询中心令牌"
    kLogQryCenterKey = 224,  // "交易：查询中心秘钥"
    kLogQryCustomerNotice = 225,  // "交易：查询客户通知"
    kLogQryTradingNotice = 226,  // "交易：查询交易通知"
    kLogQryTransferBank = 227,  // "交易：查询转账银行"
    kLogQrySignedBank = 228,  // "交易：查询签约银行"
    kLogQrySignedRelation = 229,  // "交易：查询签约关系"
    kLogQryBankBalance = 230,  // "交易：查询银行余额"
    kLogQryTransferSerial = 231,  // "交易：查询转帐流水"
    kLogQryMaxOrderVolume = 232,  // "交易：查询最大报单数量"
    kLogQryMarginRate = 233,  // "交易：查询保证金率"
    kLogQryCommissionRate = 234,  // "交易：查询手续费率"
    kLogQryOptionTradeCost = 235,  // "交易：查询期权交易成本"
    kLogQryOptionCommission = 236,  // "交易：查询期权手续费"
    kLogQryFunds = 237,  // "交易：查询资金"
    kLogQryQuote = 238,  // "交易：查询行情"
    kLogQryExecOrder = 239,  // "交易：查询行权委托"
    kLogQrySelfClose = 240,  // "交易：查询自对冲委托"
    kLogQryMainAccount = 241,  // "交易：查询主帐号"
    kLogQryForQuote = 242,  // "交易：查询询价"
    kLogForQuote = 243,  // "交易：期权询价"
    kLogOrderInsert = 244,  // "交易：下单"
    kLogOrderCancel = 245,  // "交易：撤单"
    kLogSubmitInfo = 246,  // "交易：穿透式上报"
    kLogRtnOrder = 247,  // "交易：委托回报"
    kLogRtnTrade = 248,  // "交易：成交回报"
    kLogPositionUpdate = 249,  // "交易：持仓更新"

    // Quote sources
    kLogQuote = 1000,  // "行情"
    kLogVXQuote = 1001,  // "VX行情"
    kLogVXQuoteFiles = 1002,  // "VX行情：请求文件"
    kLogVXQuoteMarkets = 1003,  // "VX行情：查询市场"
    kLogVXQuoteNameTables = 1004,  // "VX行情：查询市场码表"
    kLogQuotePush = 1200,  // "行情推送"
    kLogVXPush = 1201,  // "VX推送"
    kLogCTPQuote = 1500,  // "CTP行情"

    // Debug
    kLogDebug = 2000,  // "调试"
    kLogDebugUnknown = 2001,  // "调试：未知"

    // User actions and trading accounts
    kLogUserAction = 3300,  // "用户：操作"
    kLogTradeAccount = 3301,  // "交易账号"
    kLogTradeAccReconnectFailed = 3302,  // "交易账号：重连失败"
    kLogTradeAccExit = 3303,  // "交易账号：退出"
    kLogUserOrder = 3304,  // "用户：下单"
    kLogUserFutureOrder = 3305,  // "用户：期货下单"
    kLogUserThreeKeyOrder = 3306,  // "用户：三键下单"
    kLogUserSpreadOrder = 3307,  // "用户：套利下单"
    kLogUserCloseAll = 3308,  // "用户：平全部"
    kLogUserClose30 = 3309,  // "用户：平百分比30"
    kLogUserClose50 = 3310,  // "用户：平百分比50"
    kLogUserClose100 = 3311,  // "用户：平百分比100"
    kLogUserReverse = 3312,  // "用户：反手下单"
    kLogUserLock = 3313,  // "用户：锁仓下单"
    kLogUserConditionAdd = 3314,  // "用户：添加条件单"
    kLogUserOrderDblClickCancel = 3315,  // "用户：委托双击撤单"
    kLogUserOrderCancelButton = 3316,  // "用户：委托撤单按钮"
    kLogUserOrderCancelAllButton = 3317,  // "用户：委托全撤按钮"
    kLogUserThreeKeyCancelLatest = 3318,  // "用户：三键下单撤最新"
    kLogUserThreeKeyCancelAll = 3319,  // "用户：三键下单撤全部"
    kLogUserSpreadDblClickCancel = 3320,  // "用户：双击套利撤单"
    kLogUserChangePrice = 3321,  // "用户：委托改价"
    kLogUserKeyboardOrderClick = 3322,  // "用户：键盘下单(界面)"
    kLogUserKeyboardOrderKey = 3323,  // "用户：键盘下单(快捷键)"
    kLogUserKeyboardCancelAllClick = 3324,  // "用户：键盘下单撤全部(界面)"
    kLogUserKeyboardCancelAllKey = 3325,  // "用户：键盘下单撤全部(快捷键)"
    kLogUserGroupOrder = 3326,  // "用户：组下单"
    kLogUserSpreadCancelButton = 3327,  // "用户：套利委托撤单按钮"
    kLogUserAccDelete = 3328,  // "用户：删除交易账号"
    kLogUserConditionManual = 3329,  // "用户：条件单手动触发"
    kLogUserConditionResume = 3330,  // "用户：开启条件单"
    kLogUserConditionPause = 3331,  // "用户：暂停条件单"
    kLogUserConditionDelete = 3332,  // "用户：删除条件单"
    kLogUserConditionModify = 3333,  // "用户：修改条件单"
    kLogUserStartPageConditionDelete = 3334,  // "用户：起始页删除条件单"
    kLogUserStartPageConditionResume = 3335,  // "用户：起始页开启条件单"
    kLogUserStrategyDelete = 3336,  // "用户：删除策略"
    kLogUserStrategyRun = 3337,  // "用户：运行策略"
    kLogUserStrategyPause = 3338,  // "用户：暂停策略"
    kLogUserStrategyStop = 3339,  // "用户：终止策略"
    kLogUserSpreadFillLeg = 3340,  // "用户：套利补腿"
    kLogUserSpreadCloseLeg = 3341,  // "用户：套利平腿"
    kLogUserStartPageRun = 3342,  // "用户：起始页运行策略"
    kLogUserOrderToCondition = 3343,  // "用户：指定委托转条件单"
    kLogUserAllOrdersToCondition = 3344,  // "用户：所有可撤委托转条件单"
    kLogUserChangeVolume = 3345,  // "用户：委托改量"
    kLogUserStartPageDeleteAll = 3346,  // "用户：起始页全部删除"
    kLogUserStartPageDelete = 3347,  // "用户：起始页删除"
    kLogUserStartPage = 3348,  // "用户：起始页"
    kLogUserStopProfitLoss = 3349,  // "用户：止损止盈"
    kLogUserStopProfitLossModify = 3350,  // "用户：修改止损止盈"
    kLogUserExecOrder = 3351,  // "用户：行权下单"
    kLogUserExecCancelButton = 3352,  // "用户：行权撤单按钮"
    kLogUserExecDblClickCancel = 3353,  // "用户：双击行权撤单"
    kLogUserSelfCloseCancelButton = 3354,  // "用户：自对冲撤单按钮"
    kLogUserSelfCloseDblClickCancel = 3355,  // "用户：双击自对冲撤单"
    kLogUserExecCancelAllButton = 3356,  // "用户：行权全撤按钮"
    kLogUserGroupDelete = 3357,  // "用户：删除交易账号组"
    kLogUserTransMonth = 3358,  // "用户：移仓换月下单"
    kLogUserMenuCancel = 3359,  // "用户：委托菜单撤单"
    kLogUserMenuCancelAll = 3360,  // "用户：委托菜单全撤"
    kLogUserOppoPrice = 3361,  // "用户：对手价改单"
    kLogUserConditionImport = 3362,  // "用户：导入条件单"

    // Generated orders
    kLogGenOrder = 3500,  // "生成：订单"
    kLogGenClose = 3501,  // "生成：平仓单"
    kLogGenSpread = 3502,  // "生成：套利单"
    kLogGenLine = 3503,  // "生成：排队单"
    kLogGenTransMonth = 3504,  // "生成：移仓换月"

    // Instrument lists
    kLogTradeCodes = 4000,  // "交易码表"
    kLogQuoteCodes = 4001,  // "行情码表"
    kLogCodes = 4002,  // "码表"

    // Smart orders
    kLogSmartOrder = 5000,  // "智单"
    kLogPursue = 5001,  // "追单"
    kLogCloseAutoCancel = 5002,  // "平仓自动撤单"
    kLogStrategyStop = 5003,  // "策略单停止"
    kLogStrategyRun = 5004,  // "运行策略单"
    kLogReverse = 5005,  // "反手"
    kLogChangePrice = 5006,  // "改价"
    kLogChangeVolume = 5007,  // "改量"
    kLogCancelPart = 5008,  // "平撤剩余开仓"
    kLogSplit = 5009,  // "拆单"
    kLogCondition = 5010,  // "条件单"
    kLogOutOfHoursCondition = 5011,  // "非交易时间自动转条件单"
    kLogCustomSpread = 5012,  // "自定义套利"

    // Condition orders
    kLogConditionFired = 5100,  // "条件单：触发"
    kLogConditionOrder = 5101,  // "条件单：下单"
    kLogConditionDaySwitch = 5102,  // "条件单：清空(切换交易日)"

    // Stop-profit and stop-loss
    kLogStopProfitLoss = 5200,  // "止损止盈"
    kLogStopProfitLossStartPage = 5201,  // "止损止盈：起始页"
    kLogStopProfitLossFired = 5202,  // "止损止盈：触发"
    kLogStopProfitLossCloseCut = 5203,  // "止损止盈：平仓调量"

    // Strategies
    kLogStrategy = 5300,  // "策略交易"
    kLogGridStrategy = 5301,  // "网格交易"
};

// The name of a log type id; "" for an id outside the table. The text is a
// constant of the program. Free of locks and side effects.
const wchar_t* LogTypeName(uint32_t id);

// Whether a record of the type reports a fault of an order or of money (a send, a
// cancel, a modification, a generated order, a deposit or withdrawal): the error
// pop-up keeps such a record until the trader dismisses it.
bool LogTypeIsOrderOrMoneyFault(uint32_t id);
