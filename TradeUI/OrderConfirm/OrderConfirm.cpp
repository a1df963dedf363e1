/*
 * Decides whether an order may be submitted and plugs that decision into order entry through a set
 * of hooks. Both confirmations go through confirmWith, which first looks for a reason to refuse
 * and shows it on the panel, then, only when asked, builds the order's text and lets the user
 * answer. No state is kept here: each call works from the request it is given.
 */
#include "TradeUI/OrderConfirm/OrderConfirm.h"

#include <iterator>
#include <utility>

#include <fmt/xchar.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/TradeOrderHooks.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXUIBase.h"
#include "VXQuotation/CodeInfo.h"

namespace {

VXWnd* ownerOf(VXUIBase* panel) { return panel ? panel->getWnd() : nullptr; }

// Why the order may not go at all; empty when it may.
std::wstring refusalOf(const InsertOrderInfoEx& request) {
    // The first check that fails decides the message. The null test has to lead, because the later
    // checks use the target.
    const std::shared_ptr<SelAccGroupBase>& target = request.target.get();
    if (!target) return L"请选择账号";
    // Only a target that converts to a single account is tested for being disabled; a null from
    // toAccount passes this check.
    if (const std::shared_ptr<Account> acc = target->toAccount(); acc && acc->isDisabled())
        return fmt::format(L"{} 已禁用", target->getShowName());
    if (!target->isLogined()) return fmt::format(L"{} 未登录", target->getShowName());
    const CodeInfoBasePtr info = request.code ? request.code->getCodeInfoBase() : nullptr;
    if (!info) return L"获取合约信息失败";
    if (!info->isTradingTime()) return fmt::format(L"{} 非交易时间", info->getName());
    return {};
}

bool confirmWith(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& request, bool ask) {
    if (const std::wstring refusal = refusalOf(request); !refusal.empty()) {
        showErrorEx(panel, refusal.c_str());
        return false;
    }
    // Reached only after the refusal checks, so an order sent without asking has still passed
    // them.
    if (!ask) return true;
    std::wstring line;
    getConfirmString(line, request.target.get().get(), request.code, request, request.volume, request.offsetFlag);
    return showOrderConfirmLines(title, panel, line.c_str(), L"确定下单吗？");
}

}  // namespace

bool confirmInsertOrder(const wchar_t* title, VXUIBase* panel, const InsertOrderInfoEx& request, bool ask) {
    return confirmWith(title ? title : L"下单确认", panel, request, ask);
}

bool confirmReverse(VXUIBase* panel, const InsertOrderInfoEx& request, bool ask) {
    return confirmWith(L"下单确认：快捷反手", panel, request, ask);
}

void getConfirmString(std::wstring& text, const SelAccGroupBase* target, const CodeKey& code,
                      const InsertOrderInfo& info, int32_t volume, char offsetFlag) {
    // Volume and offset come from the arguments, not from info, so a caller can show other values
    // than the request holds. With neither target nor code the text starts "合约  价格：- ".
    auto out = std::back_inserter(text);
    if (target) fmt::format_to(out, L"{} ", target->getShowName());
    const CodeInfoPtr record = code ? code->getCodeInfo() : nullptr;
    const std::wstring price = record ? info.getPriceStr(*record) : std::wstring(L"-");
    fmt::format_to(out, L"合约 {} 价格：{} ", code ? from_gbk(tradeCodeOf(code)) : std::wstring(), price);
    fmt::format_to(out, L" {} {}手 {}", toText(static_cast<DirectionType>(info.direction)), volume,
                   toText(static_cast<OCType>(offsetFlag)));
}

void installOrderConfirmHooks() {
    TradeOrderHooks hooks;
    hooks.confirmInsertOrder = &confirmInsertOrder;
    hooks.confirmReverse = &confirmReverse;
    // showError takes a window, so the panel is turned into its window, null for a null panel.
    hooks.showError = [](VXUIBase* panel, const std::wstring& text) { showError(ownerOf(panel), text.c_str()); };
    hooks.showErrorEx = [](VXUIBase* panel, const std::wstring& text) { showErrorEx(panel, text.c_str()); };
    TradeOrderHooks::set(std::move(hooks));
}
