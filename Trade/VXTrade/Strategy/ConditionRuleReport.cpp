// What a condition order hands the condition-order grids and their export:
// the value of each report field, the state cell's colour and the
// tab-separated export line. Read without the rule's lock: the grids take
// rules from the registry's lists and read them on the UI thread.

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <ctime>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXQuotation/CodeInfo.h"

namespace {

// A null rule, meaning the package holds none of that kind, gives a default FieldValue. Otherwise
// the rule writes its description into a local string, so the value is made with ofOwnedWText
// rather than from a pointer to static text.
FieldValue ruleDescription(const OrderRuleBase* rule) {
    if (!rule) return FieldValue();
    std::wstring text;
    rule->getDescribe(text);
    return FieldValue::ofOwnedWText(text);
}

}  // namespace

// Maps a report field number to a typed value; a number not listed gives a default FieldValue. The
// state, order time and order result come through atomic getters and the failure text through
// getMessage, because the placed root may change the outcome while a grid is reading.
FieldValue ConditionRule::getValue(int field) const {
    switch (field) {
    case 64: {
        const CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr;
        if (!info) return FieldValue();
        // The value is the instrument's own field 64, so a rule with no code, or whose code finds
        // no instrument, has nothing to show.
        return FieldValue(info->getValue(64), info);
    }
    case 129: {
        // Only a limit order carries a price of its own; for the other price types the name of the
        // type stands in the price column.
        if (priceType != kPriceTypeLimit) return FieldValue::ofWText(toText(static_cast<PriceType>(priceType)));
        const CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr;
        // The second argument fills the nested precision: 3520.5 reads "3520.5" for an instrument
        // with one decimal, and "3520.50" when the instrument is not found and 2 is used.
        return FieldValue::ofOwnedWText(fmt::format(L"{:.{}f}", price, info ? info->priceDecimals : 2));
    }
    case 130: return FieldValue::ofUInt(FVT_UINT, volume);
    case 163: return FieldValue::ofOwnedWText(getMessage());
    case 235: return FieldValue::ofTime(FVT_DATETIME, m_createTime);
    case 248: return FieldValue::ofInt(FVT_DATE, static_cast<int32_t>(tradingDay));
    case 348: return FieldValue::ofChar(FVT_HEDGE, hedge);
    case 8001: return FieldValue::ofByte(FVT_CONDITION_STATE, getState());
    case 8033: {
        const CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr;
        std::wstring text;
        appendCondition(text, info ? info->priceDecimals : 2);
        return FieldValue::ofOwnedWText(text);
    }
    case 8034: {
        const CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr;
        // The suffix needs all four conditions. The character comparison rules out both offset '0'
        // and an unset offset of 0, and an instrument that is not found counts as having no
        // useHistory.
        const bool closeToday = offset >= '1' && rulePackage.getCloseType() == RulePackage::kCloseTodayFirst &&
                                info && info->useHistory;
        return FieldValue::ofOwnedWText(fmt::format(L"{}{}{}", toText(static_cast<DirectionType>(direction)),
                                                    toText(static_cast<OCType>(offset)),
                                                    closeToday ? L" (平今优先)" : L""));
    }
    case 8035:
        // stopLossFloat alone does not fill this cell. With stopLoss 10, stopLossFloat 5 and
        // takeProfit 20 it reads "10 / 5 / 20".
        if (takeProfit == 0 && stopLoss == 0) return FieldValue::invalid();
        return FieldValue::ofOwnedWText(fmt::format(L"{} / {} / {}", stopLoss, stopLossFloat, takeProfit));
    case 8036: return ruleDescription(rulePackage.getFirstRule<OrderRuleSplit>().get());
    case 8037: return ruleDescription(rulePackage.getPursueRule().get());
    case 8039: return FieldValue::ofTime(FVT_DATETIME, getOrderTime());
    case 8058: return FieldValue::ofWText(toText(static_cast<ValidDateType>(validity)));
    case 8103: {
        const std::shared_ptr<SelAccGroupBase> ref = accGroupKey.getSelRef();
        if (!ref) return FieldValue();
        // The name is put in a shared string of its own, so the value does not depend on ref,
        // which is released on return.
        return FieldValue::ofWText(std::make_shared<const std::wstring>(ref->getShowName()));
    }
    case 8156: return FieldValue::ofWText(toText(static_cast<ConditionSendResult>(getOrderResult())));
    default: return FieldValue();
    }
}

// Sets a colour for the state field alone; for other fields cell.color keeps what the caller put
// there.
const wchar_t* ConditionRule::getCell(int field, ItemTextColor& cell) const {
    if (field == 8001) {
        switch (getState()) {
        case kRunning: cell.color = kColourRunning; break;
        case kPaused: cell.color = kColourPaused; break;
        case kNone:
        case kStopped: cell.color = kColourOther; break;
        // Reached only by a number outside State, so a new state needs its own case here.
        default:
            VX_ASSERT_FAIL();
            cell.color = kColourOther;
            break;
        }
    }
    return cell.set(getValue(field));
}

// One line of 28 columns, each followed by a tab, the last included, and without a line break. A
// group's rule, a missing account or an unknown instrument gives an empty string, never a partial
// line.
std::wstring ConditionRule::toHistoryLine() const {
    if (accGroupKey.getType() != SelAccGroupKeyView::kAccount) return {};
    const AccountRef account = AccountMgr::getInstance().getAccRef(accGroupKey.getID());
    const CodeInfoPtr info = codeKey ? codeKey.getCodeInfo() : nullptr;
    if (!account || !info) return {};

    std::wstring line;
    auto out = std::back_inserter(line);
    const auto created = static_cast<time_t>(m_createTime);
    struct tm local {};
    // localtime_r fills the local struct instead of a shared static one, so other threads
    // converting times cannot disturb it. tm_year counts from 1900 and tm_mon from 0, hence the
    // additions below.
    localtime_r(&created, &local);
    fmt::format_to(out, L"{}\t{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}\t", m_id, local.tm_year + 1900,
                   local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const uint8_t closeType = rulePackage.getCloseType();
    // A close type past the last known one becomes empty text; its tab is still written, so later
    // columns keep their places.
    const wchar_t* closeText = closeType <= RulePackage::kCloseYesterdayFirst
                                   ? toText(static_cast<ClosePriorityType>(closeType))
                                   : L"";
    std::wstring priceText;
    if (priceType != kPriceTypeLimit) {
        priceText = toText(static_cast<PriceType>(priceType));
    } else if (isValidNumber(price)) {
        wchar_t buf[ItemTextColor::kBufChars];
        toTextDouble(buf, price, kPlainDecimals);
        priceText = buf;
    } else {
        priceText = L"--";
    }
    // All bits set marks a rule without a trigger time. Otherwise the digits of HHMMSS are split:
    // 93005 gives 9, then 930 % 100 = 30, then 5, printed as "09:30:05".
    const std::wstring timeText = triggerTime == 0xFFFFFFFFu
                                      ? std::wstring(L"--")
                                      : fmt::format(L"{:02d}:{:02d}:{:02d}", triggerTime / 10000,
                                                    triggerTime / 100 % 100, triggerTime % 100);
    fmt::format_to(out, L"{}\t{}\t{}\t{}\t{}\t{}\t", account->getID(), to_wide(account->getUserId()),
                   to_wide(tradeCodeOf(codeKey)), closeText, priceText, volume);
    fmt::format_to(out, L"{}\t{}\t{}\t{}\t{}\t{}\t", toText(static_cast<DirectionType>(direction)),
                   toText(static_cast<OCType>(offset)), toText(static_cast<HedgeType>(hedge)),
                   triggerTypeText(triggerType), toText(static_cast<PriceType>(triggerPriceType)),
                   compareText(compareType));
    // Take profit comes before stop loss here, the reverse of field 8035.
    fmt::format_to(out, L"{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t", triggerPrice, triggerCount, timeText, takeProfit,
                   toText(static_cast<PriceType>(takeProfitPriceType)), stopLoss,
                   toText(static_cast<PriceType>(stopLossPriceType)), stopLossFloat);
    // The state is the current one, not getLeftState, so a rule suspended while running is not
    // exported as running. The order time is written as the raw number, 0 until one is set, unlike
    // the formatted creation time.
    fmt::format_to(out, L"{}\t{}\t{}\t{}\t{}\t{}\t", toText(static_cast<ValidDateType>(validity)),
                   toText(static_cast<ConditionStateType>(getState())), getOrderTime(), getOrderLID(),
                   toText(static_cast<ConditionSendResult>(getOrderResult())), getMessage());
    return line;
}
