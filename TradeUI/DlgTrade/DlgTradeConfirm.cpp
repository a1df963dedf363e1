// The submission gate, its order descriptions, the quick reverse's question and
// the hooks through which the trade layer reaches them.

#include "TradeUI/DlgTrade/DlgTradeConfirm.h"

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Frame/Report/PriceText.h"
#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/TradeOrderHooks.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeBase.h"
#include "Trade/VXTrade/TradeType.h"
#include "Trade/VXTrade/TradeViewType.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "TradeUI/DlgTrade/DlgOrderError.h"
#include "TradeUI/DlgTrade/DlgTradeConfirmInternal.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"

namespace {

constexpr const wchar_t* kQuestion = L"请确认是否继续下单？";
// A close that would cancel pending orders while no box shows them.
constexpr const wchar_t* kCancelUnseen = L"平仓需先撤销委托：{}，未下单（下单确认已关闭）";
constexpr const wchar_t* kOutOfHours = L"非交易时间，报单失败";

void error(VXUIBase* panel, const wchar_t* text) { showError(orderBoxParent(panel), text); }

bool isSpread(const CodeKey& code) { return code && std::string_view(tradeCodeOf(code)).starts_with("!A"); }

// A limit price the exchange takes: on the grid of a usable tick. The largest
// double (an absent price), NaN and infinities are on no grid.
bool isOnTickGrid(double price, double tick) {
    if (!isValidValue(tick) || !isValidNumber(price)) return false;
    const double steps = price / tick;
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

std::wstring priceText(const InsertOrderInfo& order, const CodeInfoBase& info) {
    if (order.priceType == PriceType::Market) return L"市价";
    wchar_t buf[kPriceTextChars];
    return formatPriceText(buf, order.price, info.priceDecimals);
}

// The direction in the buy or sell colour, appended to the last line.
void addDirection(MsgColorLines& lines, char direction) {
    const TradeThemeColors colors = tradeThemeColors();
    lines.addColorText(toText(static_cast<DirectionType>(direction)), direction == '0' ? colors.up : colors.down);
}

void addTail(MsgColorLines& lines, const std::wstring& tail) { lines.addColorText(tail.c_str(), tradeThemeColors().neutral); }

// What the selection could close of a position; 0 when it holds nothing.
int32_t availableOf(const SelAccGroup& selection, const PosKey& key) {
    if (!selection) {
        VX_ASSERT_FAIL();
        return 0;
    }
    const std::shared_ptr<PosInfoBase> position = _positionOf(selection, key);
    return position ? std::max(position->getAvailable(), 0) : 0;
}

// A panel keeps its selection while the user deletes that account or group
// in the accounts dialog: the object lives on in the selection, but orders of
// it would go to nobody (a deleted group has no members) or to an account
// that is stopped. Null while the manager still holds it, else why not.
const wchar_t* deletedSelection(SelAccGroupBase& target) {
    AccountMgr& accounts = AccountMgr::getInstance();
    if (const std::shared_ptr<Account> account = target.toAccount())
        return accounts.getAccRef(account->getID()) == account ? nullptr : L"该用户不存在";
    if (const std::shared_ptr<AccGroup> group = target.toAccGroup())
        return accounts.getAccGroupRefByID(group->getID()) == group ? nullptr : L"组不存在";
    return L"请选择账号";
}

// A modal box runs the message loop: while it was open the account may have
// been deleted or logged out, or the position a close takes may have gone.
// The user agreed to an order that can no longer go as shown: say why and
// send nothing. `wasLogined` is the selection's state before the box.
bool stillSendable(VXUIBase* panel, const InsertOrderInfoEx& order, bool wasLogined) {
    const std::shared_ptr<SelAccGroupBase>& target = order.target.get();
    if (!target) {
        error(panel, L"请选择账号");
        return false;
    }
    if (const wchar_t* gone = deletedSelection(*target)) {
        error(panel, gone);
        return false;
    }
    if (wasLogined && !target->isLogined()) {
        error(panel, TradeBase::kNotLogined);
        return false;
    }
    if (order.offsetFlag == '0') return true;
    const PosKey key = _closeKey(order.code, order.hedgeFlag, _closedDirection(order.direction));
    return static_cast<bool>(checkCloseAvailable(L"平仓", panel, order.target, key));
}

// Steps A.12.2 to A.12.6: the order outside trading hours becomes a condition
// order sending it at the next continuous trading, when the user agrees.
// True: the order goes on unchanged; false: it was converted or refused.
bool convertOutOfHours(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& order) {
    const std::shared_ptr<SelAccGroupBase>& target = order.target.get();
    if (!target || !target->toAccount()) return true;
    if (Configs::getInstance().isAutoConfirmPopup()) {
        const bool wasLogined = target->isLogined();
        MsgColorLines lines;
        getConfirmString(lines, order.target, order.code, order, order.volume, order.offsetFlag);
        MsgColorLines reason;
        reason.pushLine(kOutOfHours);
        DlgOrderConfirm box(title ? title : L"", orderBoxParent(panel), std::move(lines), std::move(reason),
                            L"是否转为“连续交易时自动发出委托”的条件单");
        const bool convert = box.run() == OrderBoxResult::Ok;
        if (!stillSendable(panel, order, wasLogined)) return false;
        if (!convert) return true;
    }
    const std::wstring failure =
        ConditionRules::getInstance().addOutOfHoursRule(target, order.code, order, order.rules);
    if (!failure.empty()) {
        showErrorEx(panel, failure.c_str());
        return false;
    }
    showInfo(orderBoxParent(panel), L"添加条件单成功");
    return false;
}

// The trading-hours step for orders over several instruments (a spread's
// legs, a month roll's two months). With "t13" a single order out of hours
// becomes a condition order on its one instrument; these cannot, so they are
// refused while any of their instruments is out of hours, rather than sent
// where a single order would not be. True: the order may go.
bool inHoursOrRefused(VXUIBase* panel, const std::vector<CodeKey>& codes) {
    if (!Configs::getInstance().isOutOfHoursToCondition()) return true;
    for (const CodeKey& code : codes) {
        const CodeInfoPtr info = code ? code.getTradeCodeKey().getCodeInfo() : nullptr;
        if (info && !info->isTradingTime()) {
            error(panel, kOutOfHours);
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// One leg's line with the price text given (getConfirmString's, or a price
// kind for legs the engine prices when it sends).
bool appendLegLine(MsgColorLines& lines, const SelAccGroup& selection, const CodeKey& code,
                   const InsertOrderInfo& order, int32_t volume, char offsetFlag, const std::wstring* price) {
    const CodeInfoPtr info = code ? code->getCodeInfo() : nullptr;
    if (!info) return false;
    const std::wstring shown = price ? *price : priceText(order, *info);
    lines.pushLine(fmt::format(L"合约 {} 价格：{} ", from_gbk(tradeCodeOf(code)), shown));
    addDirection(lines, order.direction);
    const wchar_t* offset = toText(static_cast<OCType>(offsetFlag));
    const wchar_t* hedge = toText(static_cast<HedgeType>(order.hedgeFlag));
    if (offsetFlag == '0') {
        addTail(lines, fmt::format(L" {} {}手 {}", offset, volume, hedge));
    } else {
        const int32_t available =
            availableOf(selection, _closeKey(code, order.hedgeFlag, _closedDirection(order.direction)));
        addTail(lines, fmt::format(L" {} {}手 可用 {}手 {}", offset, volume, available, hedge));
    }
    return true;
}

// Names what the plans' closes cancel first among the warnings, so that the
// box shows it; false after the refusal when no box would (no warning, and
// `confirm` off): nothing of another order's tree goes unannounced.
bool nameCloseCancels(VXUIBase* panel, const std::vector<CloseCancelPlan>& plans, bool group, bool confirm,
                      MsgColorLines& warnings) {
    const std::wstring named = closeCancelText(plans, group);
    if (named.empty()) return true;
    if (warnings.empty() && !confirm) {
        error(panel, fmt::format(fmt::runtime(kCancelUnseen), named).c_str());
        return false;
    }
    if (warnings.empty()) warnings.pushLine(L"下单风控提示：");
    // The heading is line 0: the count of lines is the next number.
    warnings.pushLine(fmt::format(L"{}、平仓将先撤销委托：{}", warnings.lines().size(), named));
    return true;
}

// The start cancels what the box named and nothing else, in each account.
void consentToPlans(const std::vector<CloseCancelPlan>& plans, char direction) {
    for (const CloseCancelPlan& p : plans) {
        std::vector<int32_t> shown;
        for (const CloseSmartOrders::CancelTarget& t : p.targets) shown.push_back(t.order->orderKey);
        CloseSmartOrders::consentToCancels(*p.account, p.posKey, direction, p.volume, std::move(shown));
    }
}

}  // namespace

bool getConfirmString(MsgColorLines& lines, const SelAccGroup& selection, const CodeKey& code,
                      const InsertOrderInfo& order, int32_t volume, char offsetFlag) {
    return appendLegLine(lines, selection, code, order, volume, offsetFlag, nullptr);
}

void getArbConfirmString(MsgColorLines& lines, const CodeInfoBase& spread, const InsertOrderInfo& order,
                         int32_t volume) {
    lines.pushLine(fmt::format(L"合约 {} 价格：{} ", spread.getName(), priceText(order, spread)));
    addDirection(lines, order.direction);
    addTail(lines, fmt::format(L" {} {}手 {}", toText(static_cast<OCType>(order.offsetFlag)), volume,
                               toText(static_cast<HedgeType>(order.hedgeFlag))));
}

bool confirmArbInsertOrder(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& order, bool confirm) {
    if (!order.code) {
        error(panel, L"请选择合约");
        return false;
    }
    if (order.volume <= 0) {
        error(panel, L"下单数量不能为0");
        return false;
    }
    const CodeInfos::ArbPtr spread = CodeInfos::getInstance().getArbCodeInfoByKey(order.code);
    if (!spread) {
        error(panel, L"获取合约信息失败");
        return false;
    }
    if (confirm) {
        MsgColorLines lines;
        getArbConfirmString(lines, *spread, order, order.volume);
        DlgOrderConfirm box(title ? title : L"", orderBoxParent(panel), std::move(lines), MsgColorLines(), kQuestion);
        if (box.run() != OrderBoxResult::Ok) return false;
    }
    std::vector<CodeKey> legs;
    for (uint32_t n = 0; n < spread->getLegCount(); ++n) legs.push_back(spread->getLegKey(n));
    return inHoursOrRefused(panel, legs);
}

bool confirmInsertOrder(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& order, bool confirm) {
    // An earlier decision never reaches this order's start.
    CloseSmartOrders::withdrawCancelConsent();
    if (isSpread(order.code)) return confirmArbInsertOrder(title, panel, order, confirm);
    const std::shared_ptr<SelAccGroupBase>& target = order.target.get();
    if (!target) {
        error(panel, L"请选择账号");
        return false;
    }
    if (target->getType() == SelAccGroupKeyView::kAccount) {
        if (const wchar_t* gone = deletedSelection(*target)) {
            error(panel, gone);
            return false;
        }
    }
    const bool wasLogined = target->isLogined();
    bool boxShown = false;
    if (order.priceType == PriceType::Market) {
        const std::shared_ptr<GridStrategyRule> grid = order.rules.getGridRule();
        if (grid && grid->basePriceType == GridStrategyRule::kOrderPrice) {
            error(panel, L"网格交易：市价单无法获取委托价");
            return false;
        }
    }
    if (target->getType() == SelAccGroupKeyView::kGroup) {
        const std::shared_ptr<AccGroup> group = target->toAccGroup();
        if (!group || deletedSelection(*target)) {
            error(panel, L"组不存在");
            return false;
        }
        if (!group->getLogoutAccKeys().empty()) {
            boxShown = true;
            if (!showConfirm(orderBoxParent(panel), L"有禁用/未登录账号，是否继续下单")) return false;
        }
    }
    if (!order.code) {
        error(panel, L"请选择可交易合约");
        return false;
    }
    // A negative volume is as unsendable as none.
    if (order.volume <= 0) {
        error(panel, L"下单数量不能为0");
        return false;
    }
    const bool open = order.offsetFlag == '0';
    const char posDirection = open ? 0 : _closedDirection(order.direction);
    if (!open && !checkCloseAvailable(L"平仓", panel, order.target, _closeKey(order.code, order.hedgeFlag, posDirection)))
        return false;
    const CodeInfoPtr info = order.code->getCodeInfo();
    if (!info) {
        error(panel, L"获取合约信息失败");
        return false;
    }
    if (order.priceType != PriceType::Market && !isOnTickGrid(order.price, info->priceTick)) {
        error(panel, fmt::format(L"价格 {} 不合法，无法下单！", order.price).c_str());
        return false;
    }
    if (MsgColorLines refusals = forbidOrderStr(order); !refusals.empty()) {
        DlgOrderError(panel, std::move(refusals)).run();
        return false;
    }
    MsgColorLines warnings = warnOrderStr(order, open, posDirection);
    const std::vector<CloseCancelPlan> plans = closeCancelPlans(order);
    const bool group = target->getType() == SelAccGroupKeyView::kGroup;
    if (!nameCloseCancels(panel, plans, group, confirm, warnings)) return false;
    if (!warnings.empty() || confirm) {
        MsgColorLines lines;
        getConfirmString(lines, order.target, order.code, order, order.volume, order.offsetFlag);
        DlgOrderConfirm box(title ? title : L"", orderBoxParent(panel), std::move(lines), std::move(warnings),
                            kQuestion);
        if (box.run() != OrderBoxResult::Ok) return false;
        boxShown = true;
    }
    if (boxShown && !stillSendable(panel, order, wasLogined)) return false;
    if (Configs::getInstance().isOutOfHoursToCondition() && !info->isTradingTime() &&
        !convertOutOfHours(title, panel, order))
        return false;
    if (!open) consentToPlans(plans, order.direction);
    return true;
}

bool confirmTransMonthOrder(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& close,
                            const InsertOrderInfoEx& open, double spread) {
    for (const InsertOrderInfoEx* leg : {&close, &open}) {
        const std::shared_ptr<SelAccGroupBase>& target = leg->target.get();
        if (!target) {
            error(panel, L"请选择账号");
            return false;
        }
        if (const wchar_t* gone = deletedSelection(*target)) {
            error(panel, gone);
            return false;
        }
        if (!leg->code || !leg->code->getCodeInfo()) {
            error(panel, L"获取合约信息失败");
            return false;
        }
    }
    if (close.volume <= 0 || open.volume != close.volume) {
        if (open.volume != close.volume) VX_ASSERT_FAIL();
        error(panel, L"下单数量不能为0");
        return false;
    }
    const char posDirection = _closedDirection(close.direction);
    if (!checkCloseAvailable(L"平仓", panel, close.target, _closeKey(close.code, close.hedgeFlag, posDirection)))
        return false;
    if (MsgColorLines refusals = forbidOrderStr(open); !refusals.empty()) {
        DlgOrderError(panel, std::move(refusals)).run();
        return false;
    }
    // The legs carry no price of their own (the engine takes it from the
    // quote when it sends): the open is weighed at its counter price now.
    InsertOrderInfoEx weighed = open;
    if (weighed.priceType != PriceType::Market && !isValidNumber(weighed.price))
        if (const QuoteDataPtr quote = TradeQuotes::find(weighed.code))
            weighed.price = quote->getPrice(static_cast<int>(PriceType::Counter), weighed.direction);
    MsgColorLines warnings = warnOrderStr(weighed, true, 0);
    // A roll is always confirmed: no setting of the panels covers it.
    const std::wstring kind = close.priceType == PriceType::Market ? L"市价" : L"对手价";
    MsgColorLines lines;
    appendLegLine(lines, close.target, close.code, close, close.volume, close.offsetFlag, &kind);
    appendLegLine(lines, open.target, open.code, open, open.volume, '0', &kind);
    if (isValidNumber(spread)) {
        const CodeInfoPtr info = close.code->getCodeInfo();
        wchar_t buf[kPriceTextChars];
        lines.pushLine(std::wstring(L"委托价差 ") + formatPriceText(buf, spread, info->priceDecimals));
    }
    const bool closeLogined = close.target.get()->isLogined(), openLogined = open.target.get()->isLogined();
    DlgOrderConfirm box(title ? title : L"", orderBoxParent(panel), std::move(lines), std::move(warnings), kQuestion);
    if (box.run() != OrderBoxResult::Ok) return false;
    if (!stillSendable(panel, close, closeLogined)) return false;
    if (open.target.get() != close.target.get() && !stillSendable(panel, open, openLogined)) return false;
    return inHoursOrRefused(panel, {close.code, open.code});
}

bool confirmReverse(const wchar_t* title, VXUIBase* view, const InsertOrderInfoEx& order, bool confirm) {
    (void)title;  // the box's title is fixed
    if (order.offsetFlag != '0') VX_ASSERT_FAIL();
    if (MsgColorLines refusals = forbidOrderStr(order); !refusals.empty()) {
        DlgOrderError(view, std::move(refusals)).run();
        return false;
    }
    // An earlier decision never reaches this order's start.
    CloseSmartOrders::withdrawCancelConsent();
    const uint8_t mode = Configs::getInstance().getReverseMode();
    const char closed = _closedDirection(order.direction);
    MsgColorLines warnings = warnOrderStr(order, true, mode == 0 ? closed : 0);
    // The reverse's close leg: what it cancels first is named as for any close.
    InsertOrderInfoEx close = order;
    close.offsetFlag = '1';
    const std::vector<CloseCancelPlan> plans = closeCancelPlans(close);
    const bool group = order.target && order.target.get()->getType() == SelAccGroupKeyView::kGroup;
    if (!nameCloseCancels(view, plans, group, confirm, warnings)) return false;
    if (warnings.empty() && !confirm) {
        consentToPlans(plans, close.direction);
        return true;
    }
    MsgColorLines lines;
    const auto closeLeg = [&] {
        InsertOrderInfo close = order;
        close.offsetFlag = '1';
        getConfirmString(lines, order.target, order.code, close, order.volume, '1');
    };
    const auto openLeg = [&] { getConfirmString(lines, order.target, order.code, order, order.volume, '0'); };
    if (mode == 0) {
        closeLeg();
        openLeg();
    } else if (mode == 1) {
        openLeg();
        closeLeg();
    }
    const bool wasLogined = order.target && order.target.get()->isLogined();
    DlgOrderConfirm box(L"下单确认：快捷反手", orderBoxParent(view), std::move(lines), std::move(warnings), kQuestion);
    if (box.run() != OrderBoxResult::Ok) return false;
    // The reverse closes the position the box showed: gone meanwhile, it
    // would only open.
    if (!stillSendable(view, close, wasLogined)) return false;
    consentToPlans(plans, close.direction);
    return true;
}

void installOrderConfirmHooks() {
    TradeOrderHooks hooks;
    hooks.confirmInsertOrder = &confirmInsertOrder;
    hooks.confirmReverse = [](VXUIBase* panel, const InsertOrderInfoEx& request, bool ask) {
        return confirmReverse(nullptr, panel, request, ask);
    };
    hooks.showError = [](VXUIBase* panel, const std::wstring& text) { showError(orderBoxParent(panel), text.c_str()); };
    hooks.showErrorEx = [](VXUIBase* panel, const std::wstring& text) { showErrorEx(panel, text.c_str()); };
    TradeOrderHooks::set(std::move(hooks));
}
