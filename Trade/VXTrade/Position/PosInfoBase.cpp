/*
 * Derives a position's figures from its volumes, frozen counters, instrument record and quote: the
 * volume free to close, profit, option value, greeks and the cells of the grids. getValue ties
 * them together: it looks the instrument up once through PosCodeFacts and passes the record on to
 * the profit and market value calculations, which fetch the quote themselves. Figures that cannot
 * be computed are answered with the INVALID_VALUE or NOTYET_VALUE marker, so the arithmetic has to
 * leave those markers unscaled. getCloseAllOrder only builds an order and sends nothing.
 */
#include "Trade/VXTrade/Position/PosInfoBase.h"

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/MoneyInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "VXQuotation/QuoteData/OptionInfo.h"

namespace {

// A negative volume left means the frozen counters are broken: recorded, and
// answered as it is so the grid shows the fault rather than hides it.
int32_t checked(int64_t v) {
    // Callers sum in 64 bits, so nothing wraps before it gets here. A result of -3 is recorded and
    // still returned as -3, while 3000000000 is recorded and cut to INT32_MAX.
    if (v < 0) VX_ASSERT_FAIL();
    if (v > INT32_MAX || v < INT32_MIN) {
        VX_ASSERT_FAIL();
        return v < 0 ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

FieldValue infoValue(const CodeInfoPtr& info, int field) {
    if (!info) {
        VX_ASSERT_FAIL();
        return FieldValue();
    }
    return info->getValue(field);
}

}  // namespace

int32_t PosInfoBase::getVolume() const {
    // Widened before adding, since two volumes of 2000000000 would overflow 32 bits; here they
    // give INT32_MAX.
    const int64_t v = int64_t(tdVolume) + int64_t(ydVolume);
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int32_t PosInfoBase::getAvailable() const {
    // The first operand makes the whole chain 64 bits wide. With 5 today and 10 yesterday, of
    // which 3 are frozen by closes and 1 by an exercise, 11 are left.
    return checked(int64_t(tdVolume) + ydVolume - ydCloseFrozen - tdCloseFrozen - ydExecFrozen - tdExecFrozen -
                   ydAbandonFrozen - tdAbandonFrozen);
}

int32_t PosInfoBase::getTdFrozen() const {
    // A position that is not split is expected to keep its frozen volume in the yesterday counters
    // alone, so a today counter other than zero is recorded and answered as 0.
    if (split) return tdCloseFrozen;
    if (tdCloseFrozen != 0) VX_ASSERT_FAIL();
    return 0;
}

int32_t PosInfoBase::getTdAvailable() const {
    // Without a split, getYdAvailable reports the whole free volume, so today's share must be 0
    // for the two to add up to getAvailable.
    if (!split) {
        if (tdCloseFrozen != 0 || tdExecFrozen != 0 || tdAbandonFrozen != 0) VX_ASSERT_FAIL();
        return 0;
    }
    return checked(int64_t(tdVolume) - tdExecFrozen - getTdFrozen() - tdAbandonFrozen);
}

int32_t PosInfoBase::getYdAvailable() const {
    if (!split) return getAvailable();
    return checked(int64_t(ydVolume) - ydAbandonFrozen - ydExecFrozen - ydCloseFrozen);
}

PosCodeFacts::PosCodeFacts(const CodeKey& code) {
    CodeInfoBasePtr base = code ? code->getCodeInfoBase() : nullptr;
    // Without a record the member defaults stand: a null info, 2 decimals for prices and the plain
    // decimals.
    if (!base) return;
    // A record with 1 decimal shows prices with 2, one with 4 keeps 4; decimalsOr16 takes the
    // record's number unchanged.
    priceDecimals = std::max<uint8_t>(base->priceDecimals, 2);
    decimalsOr16 = base->priceDecimals;
    // Moves base away, so this has to come after its decimals are read.
    info = toCodeInfo(std::move(base));
}

std::pair<double, double> PosInfoBase::calcPLs(const CodeInfoPtr& info) const {
    if (!info) return {INVALID_VALUE, NOTYET_VALUE};
    // Profit from the position price is a plain future's only.
    const bool future = isPlainFuture(info->commodityType);
    const uint32_t volume = static_cast<uint32_t>(getVolume());
    // A position without volume has a known profit of 0, so it is answered before the quote is
    // looked up and does not need one.
    if (volume == 0) return {0, future ? 0 : INVALID_VALUE};
    QuoteDataPtr quote = TradeQuotes::find(info->tradeCodeKey);
    if (!quote) return {INVALID_VALUE, INVALID_VALUE};
    const double latest = quote->getNewPrice();
    const TradeAlgorithm algorithm(info);
    const char dir = static_cast<char>(direction);
    return {algorithm.calcPL(latest, volume, dir, getOpenPrice()),
            future ? algorithm.calcPL(latest, volume, dir, getPosPrice()) : INVALID_VALUE};
}

double optionMarketValue(const PosKey& pos, int64_t volume) {
    return optionMarketValue(pos, volume, pos.code.getCodeInfo());
}

double optionMarketValue(const PosKey& pos, int64_t volume, const CodeInfoPtr& info) {
    if (!info) return NOTYET_VALUE;
    if (!(info->commodityType & CT_OPTION)) return INVALID_VALUE;
    QuoteDataPtr quote = TradeQuotes::find(pos.code);
    if (!quote) return NOTYET_VALUE;
    const double latest = quote->getNewPrice();
    if (!isValidNumber(latest)) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    // A latest price of 50, 3 lots and a multiple of 10 give 1500 for a bought option and -1500
    // for a sold one. The product is formed in doubles, so a large volume cannot overflow it.
    const double value = latest * double(volume) * info->volumeMultiple;
    return pos.direction == DirectionType::Sell ? -value : value;
}

double positionGreek(const PosKey& pos, int64_t volume, double (CodeInfo::*of)() const) {
    CodeInfoPtr info = pos.code.getCodeInfo();
    if (!info) {
        VX_ASSERT_FAIL();
        return INVALID_VALUE;
    }
    // Greeks are an option's: a futures row leaves the cell empty. The
    // record's own Greek would assert for it, once per cell per repaint.
    if (!(info->commodityType & CT_OPTION)) return INVALID_VALUE;
    const double g = ((*info).*of)();
    // An invalid greek is passed on as it is, because scaling or negating the marker would leave a
    // number that is no longer the marker.
    if (!isValidNumber(g)) return g;
    // A greek of 0.5 on 4 lots gives 2 for a long position and -2 for a short one.
    const double v = g * double(volume);
    return pos.direction == DirectionType::Sell ? -v : v;
}

// The five getters below differ only in the member function they pass, so the rules for missing
// records and for the sign live in positionGreek alone.
double PosInfoBase::greek(double (CodeInfo::*of)() const) const { return positionGreek(*this, getVolume(), of); }

double PosInfoBase::getDelta() const { return greek(&CodeInfo::getDelta); }
double PosInfoBase::getGamma() const { return greek(&CodeInfo::getGamma); }
double PosInfoBase::getVega() const { return greek(&CodeInfo::getVega); }
double PosInfoBase::getTheta() const { return greek(&CodeInfo::getTheta); }
double PosInfoBase::getRho() const { return greek(&CodeInfo::getRho); }

// Turns a field number into a typed cell value; a number without a case gives an empty value. The
// greek cells do not use the record found here, as positionGreek looks it up again.
FieldValue PosInfoBase::getValue(int field) const {
    const PosCodeFacts facts(code);
    const CodeInfoPtr& info = facts.info;
    const uint8_t priceDecimals = facts.priceDecimals;
    const uint8_t decimalsOr16 = facts.decimalsOr16;
    switch (field) {
    case 101: return FieldValue::ofDouble(FVT_MONEY, calcPL(info), 2);
    case 103: return FieldValue::ofDouble(FVT_MONEY, calcPosPL(info), 2);
    case 122: {
        // The cell shows field 122 of the option's underlying, so it stays empty for anything but
        // an option and for an option without an underlying record.
        if (!info || !(info->commodityType & CT_OPTION)) return FieldValue();
        CodeInfoPtr underlying = info->getUnderlyingCodeInfo();
        return underlying ? underlying->getValue(122) : FieldValue();
    }
    case 135: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(getVolume()));
    case 136: return FieldValue::ofDouble(FVT_PRICE, getOpenPrice(), priceDecimals);
    case 137: return FieldValue::ofInt(FVT_INT, getAvailable());
    case 139: return FieldValue::ofDouble(FVT_PRICE, getPosPrice(), priceDecimals);
    case 152: return FieldValue::ofDouble(FVT_PRICE, getMargin(), decimalsOr16);
    case 153:
    case 8304: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(tdVolume));
    case 270: return FieldValue::ofChar(FVT_DIRECTION, static_cast<char>(direction));
    case 348: return FieldValue::ofChar(FVT_HEDGE, static_cast<char>(hedge));
    case 754:
    case 3004:
    case 8144:
    case 8153:
    case 8159: return infoValue(info, field);
    case 1014: {
        const double spread = info ? TradeAlgorithm(info).calcProfitSpread(static_cast<char>(direction), getOpenPrice())
                                   : INVALID_VALUE;
        return FieldValue::ofDouble(FVT_MONEY, spread, priceDecimals);
    }
    case 8100: return FieldValue::ofDouble(FVT_PRICE, getOpenCost(), 2);
    case 8105:
    case 8305: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(ydVolume));
    case 8106: return FieldValue::ofInt(FVT_INT, getTdAvailable());
    case 8107: return FieldValue::ofInt(FVT_INT, getYdAvailable());
    case 8122: return FieldValue::ofDouble(FVT_PRICE, getMarketValue(info), decimalsOr16);
    case 8130: return FieldValue::ofDouble(FVT_PRICE, getDelta(), 4);
    case 8131: return FieldValue::ofDouble(FVT_PRICE, getGamma(), 4);
    case 8132: return FieldValue::ofDouble(FVT_PRICE, getVega(), 4);
    case 8133: return FieldValue::ofDouble(FVT_PRICE, getTheta(), 4);
    case 8134: return FieldValue::ofDouble(FVT_PRICE, getRho(), 4);
    case 8142: {
        auto opt = info ? info->getOptInfo() : nullptr;
        if (!opt) return FieldValue();
        // Volatility is held as a fraction and shown in percent, so 0.25 becomes 25.00. An invalid
        // one is replaced by the marker instead of being multiplied.
        return FieldValue::ofDouble(FVT_PRICE, isValidNumber(opt->volatility) ? opt->volatility * 100 : INVALID_VALUE, 2);
    }
    case 8148: return FieldValue::ofInt(FVT_INT, tdExecFrozen + ydExecFrozen);
    case 8149: return FieldValue::ofInt(FVT_INT, tdExecFrozen);
    case 8150: return FieldValue::ofInt(FVT_INT, ydExecFrozen);
    case 8151: return FieldValue::ofChar(FVT_OPT_DIR, static_cast<char>(direction));
    case 8152: {
        const double pl = info ? TradeAlgorithm(info).calcPLAtCounterPrice(static_cast<uint32_t>(getVolume()),
                                                                            static_cast<char>(direction), getOpenPrice())
                               : INVALID_VALUE;
        return FieldValue::ofDouble(FVT_MONEY, pl, 2);
    }
    case 8300:
    case 8302: return FieldValue::ofInt(FVT_INT, getTdFrozen());
    case 8301:
    case 8303: return FieldValue::ofInt(FVT_INT, ydCloseFrozen);
    default: return FieldValue();
    }
}

const wchar_t* PosInfoBase::getText(int field, ItemTextColor& cell) const { return cell.set(getValue(field)); }

const wchar_t* PosInfoBase::getValueWithMoney(const MoneyInfo& money, double optionMarketValue, int field,
                                              ItemTextColor& cell) const {
    // Only the margin share needs the money block; every other field goes through the virtual
    // getText, so a derived class's own version applies.
    if (field != 8102) return getText(field, cell);
    const double base = money.getBalance() + optionMarketValue;
    // A margin of 2000 against a balance of 9000 plus option value of 1000 gives 20.00. Sold
    // options have a negative value and so raise the share. A base of 0 is sorted out before the
    // division.
    const double share = isValidNumber(base) && base != 0 && isValidNumber(getMargin()) ? getMargin() * 100 / base
                                                                                        : INVALID_VALUE;
    return cell.set(FieldValue::ofDouble(FVT_PRICE, share, 2));
}

std::optional<InsertOrderInfoEx> PosInfoBase::getCloseAllOrder(const std::shared_ptr<AccountBase>& account,
                                                               PriceType priceType) const {
    // Without an account the error messages below still appear, with an empty source name.
    const std::wstring source = account ? account->getShowName() : std::wstring();
    CodeInfoPtr info = code.getCodeInfo();
    if (!info) {
        Logs::getInstance().addErrorText(kLogUserCloseAll, source, L"获取合约信息失败");
        VXLOG_ERR("closeAll: no instrument record of {}", getTradeCode());
        return std::nullopt;
    }
    // The quote is only required to exist; its price is not read, since the order leaves here
    // without one.
    if (!TradeQuotes::find(code)) {
        Logs::getInstance().addErrorText(kLogUserCloseAll, source, L"获取行情信息失败");
        VXLOG_ERR("closeAll: no quote of {}", getTradeCode());
        return std::nullopt;
    }
    InsertOrderInfoEx order;
    order.code = code;
    order.target = SelAccGroup(account);
    // Closing trades against the position: a long is sold with '1', a short is bought back with
    // '0'.
    order.direction = direction == DirectionType::Buy ? '1' : '0';
    order.offsetFlag = '1';
    order.hedgeFlag = static_cast<char>(hedge);
    // The whole position, not only what is free: the engine cancels what holds the rest.
    order.volume = getVolume();
    // No price is fixed at this point; priceType travels with the order to say which kind is
    // wanted.
    order.price = INVALID_VALUE;
    order.priceType = priceType;
    order.orderCondition = OrderConditionType::GFD;
    // Time and volume conditions are both derived from the same order condition, so a change of
    // that condition has to be made in all three lines.
    order.timeCondition = getTimeType(OrderConditionType::GFD);
    order.volumeCondition = getVolumeType(OrderConditionType::GFD);
    return order;
}
