#include "Trade/VXTrade/Strategy/StopProfitLoss.h"

#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "VXQuotation/CodeInfo.h"
#include "VXUtility/Json/Json.h"

StopProfitLoss::StopProfitLoss(const AccKey& acc, const PosKey& pos, const OrderSPLInfo& params, uint32_t volume,
                               double fillPrice)
    : AccPosKey(acc, pos) {
    std::unique_lock guard(m_lock);
    addSPLUnsafe(params, volume, fillPrice);
}

StopProfitLossInfoRef StopProfitLoss::addSPLUnsafe(const OrderSPLInfo& params, uint32_t volume, double fillPrice) {
    if (!isValidSPLPrice(fillPrice)) {
        VXLOG_WARN("dTradedPrice is invalid");
        return nullptr;
    }
    const CodeInfoBasePtr info = code ? code->getCodeInfoBase() : nullptr;
    if (!info) {
        VXLOG_WARN("codeInfo is null");
        return nullptr;
    }
    auto entry =
        std::make_shared<StopProfitLossInfo>(params, static_cast<char>(direction), volume, fillPrice, info->priceTick);
    m_entries.push_back(entry);
    return entry;
}

bool StopProfitLoss::addSPL(const OrderSPLInfo& params, uint32_t volume, double fillPrice, int32_t logType) {
    const auto [failure, day] = checkTradeCode(code);
    if (failure) return false;
    std::unique_lock guard(m_lock);
    const StopProfitLossInfoRef entry = addSPLUnsafe(params, volume, fillPrice);
    if (!entry) return false;
    entry->tradingDay = static_cast<uint32_t>(day);
    // Arming the new entry at once joins with the quote triggers.
    m_logType.store(logType, std::memory_order_relaxed);
    return true;
}

const wchar_t* StopProfitLoss::checkCode() {
    const auto [failure, day] = checkTradeCode(code);
    if (failure) return failure;
    std::unique_lock guard(m_lock);
    for (const StopProfitLossInfoRef& entry : m_entries)
        if (entry) entry->tradingDay = static_cast<uint32_t>(day);
    return nullptr;
}

std::vector<StopProfitLossInfoRef> StopProfitLoss::getEntries() const {
    std::shared_lock guard(m_lock);
    return m_entries;
}

void StopProfitLoss::start(int32_t logType) {
    m_logType.store(logType, std::memory_order_relaxed);
    m_running.store(true, std::memory_order_relaxed);
}

void StopProfitLoss::stop(int32_t logType) {
    m_logType.store(logType, std::memory_order_relaxed);
    m_running.store(false, std::memory_order_relaxed);
}

FieldValue StopProfitLoss::getValue(int field) const {
    if (field != kFieldStopProfit && field != kFieldStopLoss) return FieldValue();
    // No entry is held yet, so no line has a price to show.
    return FieldValue();
}

void StopProfitLoss::save(JObjMut& obj) const {
    obj.addUInt("r", static_cast<uint32_t>(getAccountID()));
    PosKey::save(obj);
}

std::shared_ptr<StoredSPL> StopProfitLoss::storedRef() {
    return std::shared_ptr<StoredSPL>(shared_from_this(), &m_stored);
}

std::shared_ptr<StopProfitLoss> StopProfitLoss::fromStored(const AccKey& acc, const JValue& obj) {
    if (!obj.isObj() || !obj.get("pok").isArr()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const PosKey pos{JObj(obj)};
    if (!pos.code) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return std::make_shared<StopProfitLoss>(acc, pos);
}
