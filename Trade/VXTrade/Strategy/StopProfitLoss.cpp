#include "Trade/VXTrade/Strategy/StopProfitLoss.h"

#include "Include/VXLog.h"
#include "VXUtility/Json/Json.h"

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
