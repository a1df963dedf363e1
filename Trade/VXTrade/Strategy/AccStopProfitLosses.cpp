#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"

#include <algorithm>
#include <mutex>

#include <fmt/xchar.h>

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "VXUtility/Json/Json.h"

bool AccStopProfitLosses::Less::operator()(const StopProfitLossRef& a, const StopProfitLossRef& b) const {
    if (!a || !b) return !a && b;
    return PosKey::compare(*a, *b) < 0;
}

void AccStopProfitLosses::queueSave(const StopProfitLossRef& spl) {
    if (LocalData* store = AccountMgr::getStore()) store->addSPLRef(spl->storedRef());
}

size_t AccStopProfitLosses::loadStored(const std::vector<StopProfitLossRef>& stored) {
    size_t taken = 0;
    std::unique_lock lock(m_lock);
    VX_ASSERT(m_list.empty());
    for (const StopProfitLossRef& spl : stored) {
        if (!VX_ASSERT(spl)) continue;
        // A second row of one position: the later one stands, as addSPL does.
        if (auto held = m_list.find(spl); held != m_list.end()) m_list.erase(held);
        m_list.insert(spl);
        spl->setDeleted(false);
        ++taken;
    }
    return taken;
}

void AccStopProfitLosses::startAll() {
    std::unique_lock lock(m_lock);
    for (const StopProfitLossRef& spl : m_list) {
        if (!VX_ASSERT(spl)) continue;
        spl->start(kLogTypeStartUp);
    }
}

void AccStopProfitLosses::clearAll(int32_t logType) {
    std::set<StopProfitLossRef, Less> old;
    {
        std::unique_lock lock(m_lock);
        for (const StopProfitLossRef& spl : m_list) {
            if (!VX_ASSERT(spl)) continue;
            spl->stop(logType);
            spl->setDeleted(true);
            queueSave(spl);
        }
        old.swap(m_list);
    }
    // The watchers go after the lock is released.
}

void AccStopProfitLosses::save(JObjMut& obj) const {
    JArrMut arr = obj.addArr("apl0");
    std::shared_lock lock(m_lock);
    for (const StopProfitLossRef& spl : m_list) {
        if (!spl) continue;
        JObjMut item = arr.addObj();
        spl->save(item);
    }
}

std::vector<StopProfitLossRef> AccStopProfitLosses::getSPLs() const {
    std::vector<StopProfitLossRef> out;
    std::shared_lock lock(m_lock);
    out.reserve(m_list.size());
    for (const StopProfitLossRef& spl : m_list) {
        if (!VX_ASSERT(spl)) continue;
        out.push_back(spl);
    }
    return out;
}

void AccStopProfitLosses::addSPL(const StopProfitLossRef& spl) {
    if (!VX_ASSERT(spl)) return;
    std::unique_lock lock(m_lock);
    auto held = m_list.find(spl);
    if (held != m_list.end()) {
        VXLOG_WARN("SPL already exists");
        m_list.erase(held);
    }
    m_list.insert(spl);
    spl->start(kLogTypeUserAdd);
    spl->setDeleted(false);
    queueSave(spl);
}

bool AccStopProfitLosses::addSPL(const PosKey& pos, const OrderSPLInfo& params, uint32_t volume, double fillPrice,
                                 int32_t logType) {
    std::unique_lock lock(m_lock);
    // One watcher per position: a short list.
    auto held = std::find_if(m_list.begin(), m_list.end(),
                             [&](const StopProfitLossRef& spl) { return spl && PosKey::compare(*spl, pos) == 0; });
    if (held != m_list.end()) {
        const StopProfitLossRef& spl = *held;
        if (!spl->addSPL(params, volume, fillPrice, logType)) return false;
        VX_ASSERT(!spl->isDeleted());
        queueSave(spl);
        return true;
    }
    auto spl = std::make_shared<StopProfitLoss>(AccKey(m_owner.getAccountID()), pos, params, volume, fillPrice);
    if (spl->getEntries().empty()) return false;
    if (const wchar_t* failure = spl->checkCode()) {
        Logs::getInstance().addErrorText(logType, m_owner.getShowName(),
                                         fmt::format(L"添加止损止盈失败，{}", failure));
        return false;
    }
    m_list.insert(spl);
    spl->setDeleted(false);
    queueSave(spl);
    spl->start(logType);
    return true;
}

StopProfitLossRef AccStopProfitLosses::getSPL(const PosKey& key) const {
    std::shared_lock lock(m_lock);
    // One watcher per position: a short list.
    auto it = std::find_if(m_list.begin(), m_list.end(),
                           [&](const StopProfitLossRef& spl) { return spl && PosKey::compare(*spl, key) == 0; });
    return it == m_list.end() ? nullptr : *it;
}

void AccStopProfitLosses::onCloseOrder(const OrderInfo& order) {
    if (order.offsetFlag <= '0') VX_ASSERT_FAIL();
    // A sell closes a long position, a buy a short one.
    const char side = order.offsetFlag <= '0' ? order.direction : (order.direction == '0' ? '1' : '0');
    const StopProfitLossRef spl = getSPL(
        PosKey(order.codeKey, static_cast<DirectionType>(side), static_cast<HedgeType>(order.hedgeFlag)));
    // The watcher's entries, and their shrink to the position's available
    // volume, join with the watchers' own work; until then a watcher protects
    // no volume that a close could take away.
    (void)spl;
}

size_t AccStopProfitLosses::size() const {
    std::shared_lock lock(m_lock);
    return m_list.size();
}
