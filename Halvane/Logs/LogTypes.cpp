/*
 * Turns numeric log type ids into display names and decides which ids concern orders or money.
 * Both answers come from one constant table: LogTypeName searches it by id, and
 * LogTypeIsOrderOrMoneyFault first matches an id against inclusive ranges, then asks LogTypeName
 * whether the id is really listed. The table's ascending order therefore carries both functions,
 * and a new id placed between the two ends of a range joins that range without further edits.
 * Nothing here changes at run time, so calls need no lock and no set-up.
 */
#include "Halvane/Logs/LogTypes.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table. The name is a string literal, so the pointer LogTypeName hands out stays
// valid for the whole run and must not be freed. Names need not be unique: kLogTradeOrder and
// kLogOrderInsert share one text, so a name cannot be mapped back to its id.
struct LogTypeEntry {
    uint32_t id;
    const wchar_t* name;
};

// Sorted by id; looked up by binary search from any thread.
constexpr LogTypeEntry kLogTypes[] = {
    // System
    {kLogError, L"错误"},
    {kLogGeneral, L"常规"},
    {kLogAppExit, L"关闭程序"},
    {kLogDaySwitch, L"切换交易日"},
    {kLogUserDeleted, L"删除用户"},
    {kLogSystemSleep, L"系统进入休眠"},
    {kLogSystemWake, L"唤醒系统"},
    {kLogDatabaseOpen, L"打开数据库"},
    {kLogAppStart, L"启动程序"},
    {kLogUserInterface, L"用户界面"},
    {kLogOutOfMemory, L"灾难：内存不足"},
    // Trading session
    {kLogTradeLogin, L"交易：登录"},
    {kLogTradeLogout, L"交易：登出"},
    {kLogTradeOrder, L"交易：下单"},
    {kLogTradeModify, L"交易：改单"},
    {kLogTradeCancel, L"交易：撤单"},
    {kLogTradeAuth, L"交易：认证"},
    {kLogTradeClientInfo, L"交易：发送终端信息"},
    {kLogTradeSettlementConfirm, L"交易：确认结算单"},
    {kLogTradeSettlementCancel, L"交易：取消结算单"},
    // Trader requests and broker callbacks
    {kLogTrade, L"交易"},
    {kLogReqSettlementConfirm, L"交易：确认结算单"},
    {kLogReqTradePassword, L"交易：修改交易密码"},
    {kLogReqFundsPassword, L"交易：修改资金密码"},
    {kLogReqDeposit, L"交易：入金"},
    {kLogReqWithdraw, L"交易：出金"},
    {kLogReqExecOrder, L"交易：委托行权"},
    {kLogReqExecCancel, L"交易：行权撤单"},
    {kLogReqSelfClose, L"交易：委托自成交"},
    {kLogReqSelfCloseCancel, L"交易：自成交撤单"},
    {kLogQryExchange, L"交易：查询交易所"},
    {kLogQryInstrument, L"交易：查询合约"},
    {kLogQryProduct, L"交易：查询产品"},
    {kLogQryProductGroup, L"交易：查询产品组"},
    {kLogQryTradingParams, L"交易：交易参数"},
    {kLogQryOrder, L"交易：查询委托"},
    {kLogQryTrade, L"交易：查询成交"},
    {kLogQryPositionDetail, L"交易：查询持仓明细"},
    {kLogQryCombPositionDetail, L"交易：查询组合持仓明细"},
    {kLogQryUserList, L"交易：查询用户列表"},
    {kLogQryPosition, L"交易：查询持仓"},
    {kLogQrySettlementConfirm, L"交易：查询结算单确认"},
    {kLogQrySettlement, L"交易：查询结算单"},
    {kLogQryCenterToken, L"交易：查询中心令牌"},
    {kLogQryCenterKey, L"交易：查询中心秘钥"},
    {kLogQryCustomerNotice, L"交易：查询客户通知"},
    {kLogQryTradingNotice, L"交易：查询交易通知"},
    {kLogQryTransferBank, L"交易：查询转账银行"},
    {kLogQrySignedBank, L"交易：查询签约银行"},
    {kLogQrySignedRelation, L"交易：查询签约关系"},
    {kLogQryBankBalance, L"交易：查询银行余额"},
    {kLogQryTransferSerial, L"交易：查询转帐流水"},
    {kLogQryMaxOrderVolume, L"交易：查询最大报单数量"},
    {kLogQryMarginRate, L"交易：查询保证金率"},
    {kLogQryCommissionRate, L"交易：查询手续费率"},
    {kLogQryOptionTradeCost, L"交易：查询期权交易成本"},
    {kLogQryOptionCommission, L"交易：查询期权手续费"},
    {kLogQryFunds, L"交易：查询资金"},
    {kLogQryQuote, L"交易：查询行情"},
    {kLogQryExecOrder, L"交易：查询行权委托"},
    {kLogQrySelfClose, L"交易：查询自对冲委托"},
    {kLogQryMainAccount, L"交易：查询主帐号"},
    {kLogQryForQuote, L"交易：查询询价"},
    {kLogForQuote, L"交易：期权询价"},
    {kLogOrderInsert, L"交易：下单"},
    {kLogOrderCancel, L"交易：撤单"},
    {kLogSubmitInfo, L"交易：穿透式上报"},
    {kLogRtnOrder, L"交易：委托回报"},
    {kLogRtnTrade, L"交易：成交回报"},
    {kLogPositionUpdate, L"交易：持仓更新"},
    // Quote sources
    {kLogQuote, L"行情"},
    {kLogVXQuote, L"VX行情"},
    {kLogVXQuoteFiles, L"VX行情：请求文件"},
    {kLogVXQuoteMarkets, L"VX行情：查询市场"},
    {kLogVXQuoteNameTables, L"VX行情：查询市场码表"},
    {kLogQuotePush, L"行情推送"},
    {kLogVXPush, L"VX推送"},
    {kLogCTPQuote, L"CTP行情"},
    // Debug
    {kLogDebug, L"调试"},
    {kLogDebugUnknown, L"调试：未知"},
    // User actions and trading accounts
    {kLogUserAction, L"用户：操作"},
    {kLogTradeAccount, L"交易账号"},
    {kLogTradeAccReconnectFailed, L"交易账号：重连失败"},
    {kLogTradeAccExit, L"交易账号：退出"},
    {kLogUserOrder, L"用户：下单"},
    {kLogUserFutureOrder, L"用户：期货下单"},
    {kLogUserThreeKeyOrder, L"用户：三键下单"},
    {kLogUserSpreadOrder, L"用户：套利下单"},
    {kLogUserCloseAll, L"用户：平全部"},
    {kLogUserClose30, L"用户：平百分比30"},
    {kLogUserClose50, L"用户：平百分比50"},
    {kLogUserClose100, L"用户：平百分比100"},
    {kLogUserReverse, L"用户：反手下单"},
    {kLogUserLock, L"用户：锁仓下单"},
    {kLogUserConditionAdd, L"用户：添加条件单"},
    {kLogUserOrderDblClickCancel, L"用户：委托双击撤单"},
    {kLogUserOrderCancelButton, L"用户：委托撤单按钮"},
    {kLogUserOrderCancelAllButton, L"用户：委托全撤按钮"},
    {kLogUserThreeKeyCancelLatest, L"用户：三键下单撤最新"},
    {kLogUserThreeKeyCancelAll, L"用户：三键下单撤全部"},
    {kLogUserSpreadDblClickCancel, L"用户：双击套利撤单"},
    {kLogUserChangePrice, L"用户：委托改价"},
    {kLogUserKeyboardOrderClick, L"用户：键盘下单(界面)"},
    {kLogUserKeyboardOrderKey, L"用户：键盘下单(快捷键)"},
    {kLogUserKeyboardCancelAllClick, L"用户：键盘下单撤全部(界面)"},
    {kLogUserKeyboardCancelAllKey, L"用户：键盘下单撤全部(快捷键)"},
    {kLogUserGroupOrder, L"用户：组下单"},
    {kLogUserSpreadCancelButton, L"用户：套利委托撤单按钮"},
    {kLogUserAccDelete, L"用户：删除交易账号"},
    {kLogUserConditionManual, L"用户：条件单手动触发"},
    {kLogUserConditionResume, L"用户：开启条件单"},
    {kLogUserConditionPause, L"用户：暂停条件单"},
    {kLogUserConditionDelete, L"用户：删除条件单"},
    {kLogUserConditionModify, L"用户：修改条件单"},
    {kLogUserStartPageConditionDelete, L"用户：起始页删除条件单"},
    {kLogUserStartPageConditionResume, L"用户：起始页开启条件单"},
    {kLogUserStrategyDelete, L"用户：删除策略"},
    {kLogUserStrategyRun, L"用户：运行策略"},
    {kLogUserStrategyPause, L"用户：暂停策略"},
    {kLogUserStrategyStop, L"用户：终止策略"},
    {kLogUserSpreadFillLeg, L"用户：套利补腿"},
    {kLogUserSpreadCloseLeg, L"用户：套利平腿"},
    {kLogUserStartPageRun, L"用户：起始页运行策略"},
    {kLogUserOrderToCondition, L"用户：指定委托转条件单"},
    {kLogUserAllOrdersToCondition, L"用户：所有可撤委托转条件单"},
    {kLogUserChangeVolume, L"用户：委托改量"},
    {kLogUserStartPageDeleteAll, L"用户：起始页全部删除"},
    {kLogUserStartPageDelete, L"用户：起始页删除"},
    {kLogUserStartPage, L"用户：起始页"},
    {kLogUserStopProfitLoss, L"用户：止损止盈"},
    {kLogUserStopProfitLossModify, L"用户：修改止损止盈"},
    {kLogUserExecOrder, L"用户：行权下单"},
    {kLogUserExecCancelButton, L"用户：行权撤单按钮"},
    {kLogUserExecDblClickCancel, L"用户：双击行权撤单"},
    {kLogUserSelfCloseCancelButton, L"用户：自对冲撤单按钮"},
    {kLogUserSelfCloseDblClickCancel, L"用户：双击自对冲撤单"},
    {kLogUserExecCancelAllButton, L"用户：行权全撤按钮"},
    {kLogUserGroupDelete, L"用户：删除交易账号组"},
    {kLogUserTransMonth, L"用户：移仓换月下单"},
    {kLogUserMenuCancel, L"用户：委托菜单撤单"},
    {kLogUserMenuCancelAll, L"用户：委托菜单全撤"},
    {kLogUserOppoPrice, L"用户：对手价改单"},
    {kLogUserConditionImport, L"用户：导入条件单"},
    // Generated orders
    {kLogGenOrder, L"生成：订单"},
    {kLogGenClose, L"生成：平仓单"},
    {kLogGenSpread, L"生成：套利单"},
    {kLogGenLine, L"生成：排队单"},
    {kLogGenTransMonth, L"生成：移仓换月"},
    // Instrument lists
    {kLogTradeCodes, L"交易码表"},
    {kLogQuoteCodes, L"行情码表"},
    {kLogCodes, L"码表"},
    // Smart orders
    {kLogSmartOrder, L"智单"},
    {kLogPursue, L"追单"},
    {kLogCloseAutoCancel, L"平仓自动撤单"},
    {kLogStrategyStop, L"策略单停止"},
    {kLogStrategyRun, L"运行策略单"},
    {kLogReverse, L"反手"},
    {kLogChangePrice, L"改价"},
    {kLogChangeVolume, L"改量"},
    {kLogCancelPart, L"平撤剩余开仓"},
    {kLogSplit, L"拆单"},
    {kLogCondition, L"条件单"},
    {kLogOutOfHoursCondition, L"非交易时间自动转条件单"},
    {kLogCustomSpread, L"自定义套利"},
    // Condition orders
    {kLogConditionFired, L"条件单：触发"},
    {kLogConditionOrder, L"条件单：下单"},
    {kLogConditionDaySwitch, L"条件单：清空(切换交易日)"},
    // Stop-profit and stop-loss
    {kLogStopProfitLoss, L"止损止盈"},
    {kLogStopProfitLossStartPage, L"止损止盈：起始页"},
    {kLogStopProfitLossFired, L"止损止盈：触发"},
    {kLogStopProfitLossCloseCut, L"止损止盈：平仓调量"},
    // Strategies
    {kLogStrategy, L"策略交易"},
    {kLogGridStrategy, L"网格交易"},
};

// Adding or removing a row stops the build until this count is changed too. It checks the number
// of rows alone; a row out of order still compiles and can make the binary search miss ids, so
// place a new row by its numeric id, not by its group heading.
static_assert(std::size(kLogTypes) == 173);

}  // namespace

// Returns an empty string, not null, for an id without a row, so callers can read the first
// character without a check, as LogTypeIsOrderOrMoneyFault does. The search halves the table at
// each step and needs about eight comparisons for 173 rows.
const wchar_t* LogTypeName(uint32_t id) {
    const auto* end = std::end(kLogTypes);
    const auto* it = std::lower_bound(std::begin(kLogTypes), end, id,
                                      [](const LogTypeEntry& e, uint32_t v) { return e.id < v; });
    // lower_bound yields the first row whose id is not less than the one asked for, which need not
    // be equal. With rows 10 and 20, asking for 15 lands on 20 and fails the id test, and asking
    // for 25 gives end, which must be tested first because it cannot be read.
    return (it != end && it->id == id) ? it->name : L"";
}

// Judges by the id alone; nothing here looks at whether the event failed. An id in no range, such
// as kLogQryFunds or kLogTradeLogin, gives false.
bool LogTypeIsOrderOrMoneyFault(uint32_t id) {
    // Order sends, modifications and cancels (the session's, the broker's and the
    // trader's own), exercise and self-trade orders, deposits and withdrawals, and
    // the orders the program generates for the trader: ranges of the table above.
    const struct {
        // Both ends belong to the range. A range takes in the rows between its ends, so
        // {kLogTradeOrder, kLogTradeCancel} also covers kLogTradeModify, while the range with
        // equal ends picks out kLogUserConditionManual and leaves its neighbours, such as
        // kLogUserConditionResume and kLogUserConditionPause, outside. Move an end only after
        // reading the rows in between.
        uint32_t first, last;
    } kRanges[] = {
        {kLogTradeOrder, kLogTradeCancel},
        {kLogReqDeposit, kLogReqSelfCloseCancel},
        {kLogOrderInsert, kLogRtnTrade},
        {kLogUserOrder, kLogUserSpreadCancelButton},
        {kLogUserConditionManual, kLogUserConditionManual},
        {kLogUserSpreadFillLeg, kLogUserSpreadCloseLeg},
        {kLogUserOrderToCondition, kLogUserChangeVolume},
        {kLogUserExecOrder, kLogUserExecCancelAllButton},
        {kLogUserTransMonth, kLogUserOppoPrice},
        {kLogGenOrder, kLogGenTransMonth},
        {kLogSmartOrder, kLogCustomSpread},
        {kLogConditionFired, kLogConditionOrder},
        {kLogStopProfitLoss, kLogStopProfitLossCloseCut},
    };
    // A range may span numbers that have no row, so a hit still needs a name in the table: an
    // unlisted id gets the empty name and gives false. The first range that holds the id decides,
    // and as each range applies the same test, the order of the ranges does not change the result.
    for (const auto& r : kRanges)
        if (id >= r.first && id <= r.last) return LogTypeName(id)[0] != L'\0';
    return false;
}
