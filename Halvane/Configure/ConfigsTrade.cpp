// The trade and risk settings: flat members of "Trade" in the user's
// "Global.json", read from the live document at every call so that a change of
// the settings pages takes effect at once. Types are exact: a value of another
// JSON type reads as the key's default, silently (a missing key is normal).
// Reals are the exception: the page writes 5.0, but a hand-edited 5 means the
// same 5 %, and reading it as 0 would switch a risk limit off unseen.

#include <mutex>

#include "Halvane/Configure/Configs.h"
#include "Include/VXLog.h"

bool Configs::getTradeBoolUnsafe(std::string_view key, bool def) const {
    const JsonMutBase v = m_trade.get(key);
    return v.isBool() ? v.toBool() : def;
}

uint32_t Configs::getTradeUIntUnsafe(std::string_view key, uint32_t def) const {
    const JsonMutBase v = m_trade.get(key);
    return v.isUInt() ? static_cast<uint32_t>(v.toUInt()) : def;
}

double Configs::getTradeRealUnsafe(std::string_view key, double def) const {
    const JsonMutBase v = m_trade.get(key);
    if (v.isReal()) return v.toDouble(def);
    if (v.isUInt()) return static_cast<double>(v.toUInt());
    if (v.isSInt()) return static_cast<double>(v.toInt64());
    return def;
}

void Configs::setTradeBoolUnsafe(const char* key, bool value) {
    if (!VX_ASSERT(m_trade.isValid())) return;
    m_trade.setBool(key, value);
}

void Configs::setTradeUIntUnsafe(const char* key, uint32_t value) {
    if (!VX_ASSERT(m_trade.isValid())) return;
    m_trade.setUInt(key, value);
}

void Configs::setTradeRealUnsafe(const char* key, double value) {
    if (!VX_ASSERT(m_trade.isValid())) return;
    m_trade.setDouble(key, value);
}

bool Configs::tradeBool(std::string_view key, bool def) {
    std::shared_lock lock(m_tradeLock);
    return getTradeBoolUnsafe(key, def);
}

bool Configs::isAddToWatchListAfterOrder() { return tradeBool("t1", true); }
bool Configs::isResetPriceAfterOrder() { return tradeBool("t2", true); }
bool Configs::isResetVolumeAfterOrder() { return tradeBool("t3", true); }

uint8_t Configs::getReverseMode() {
    // Only 1 opens first: any other stored number (257 cut to a byte reads 1)
    // must not pick the risky mode nobody chose.
    std::shared_lock lock(m_tradeLock);
    const JsonMutBase v = m_trade.get("t4");
    return v.isUInt() && v.toUInt() == 1 ? 1 : 0;
}

bool Configs::isConfirmThreeKeyOrder() { return tradeBool("t7", true); }
bool Configs::isConfirmCancel() { return tradeBool("t8", true); }
bool Configs::isConfirmPositionQuickOrder() { return tradeBool("t9", true); }
bool Configs::isConfirmKeyboardOrder() { return tradeBool("t10", true); }
bool Configs::isCancelPendingBeforeClose() { return tradeBool("t11", true); }
bool Configs::isConfirmChangeOrder() { return tradeBool("t12", true); }
bool Configs::isOutOfHoursToCondition() { return tradeBool("t13", true); }
bool Configs::isAutoConfirmPopup() { return tradeBool("t14", true); }
bool Configs::isAutoConfirmSettlement() { return tradeBool("t15", true); }
bool Configs::isConfirmArbitrageOrder() { return tradeBool("t16", true); }
bool Configs::isWarnOverExchangeMaxVolume() { return tradeBool("r5", true); }
bool Configs::isWarnCloseFeeOverOpen() { return tradeBool("r6", false); }
bool Configs::isCancelPendingOnClose() { return tradeBool("r11", false); }
bool Configs::isPreventSelfTrade() { return tradeBool("r12", false); }
bool Configs::isWarnColdContract() { return tradeBool("r17", false); }

bool Configs::isLimitOrderVolume() const { return getTradeBoolUnsafe("r1", false); }
bool Configs::isWarnMarketVolumeOverBook() const { return getTradeBoolUnsafe("r3", false); }
uint32_t Configs::getR4() const { return getTradeUIntUnsafe("r4"); }
bool Configs::isWarnSpreadTicks() const { return getTradeBoolUnsafe("r7", false); }
uint32_t Configs::getR8() const { return getTradeUIntUnsafe("r8"); }
bool Configs::isWarnPriceDeviation() const { return getTradeBoolUnsafe("r9", false); }
uint32_t Configs::getR10() const { return getTradeUIntUnsafe("r10"); }
bool Configs::isLimitOpenOnEquityLoss() const { return getTradeBoolUnsafe("r13", false); }
double Configs::getR14() const { return getTradeRealUnsafe("r14"); }
bool Configs::isLimitOpenOnMarginRate() const { return getTradeBoolUnsafe("r15", false); }
