/*
 * Keeps an account's stop watchers in a set ordered by position and moves them between listed, out
 * for editing and retired. A fill or the dialog brings a watcher in through addSPL, modifySPL
 * moves it to m_editing, and the dialog's addSPL ends the edit. Closing orders, position updates
 * and a new trading day cut the entries, and fitAll retires watchers left with none. m_lock guards
 * both sets; changes for the store are queued with saveSPLSoon.
 */
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <fmt/xchar.h>

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXUtility/Json/Json.h"

// An empty reference sorts before a real one and two empty ones are equal, which keeps the order
// strict. The overloads below follow the same order, so find() can take a PosKey without building
// a watcher.
bool AccStopProfitLosses::Less::operator()(const StopProfitLossRef& a, const StopProfitLossRef& b) const {
    if (!a || !b) return !a && b;
    return PosKey::compare(*a, *b) < 0;
}

bool AccStopProfitLosses::Less::operator()(const StopProfitLossRef& a, const PosKey& b) const {
    return !a || PosKey::compare(*a, b) < 0;
}

bool AccStopProfitLosses::Less::operator()(const PosKey& a, const StopProfitLossRef& b) const {
    return b && PosKey::compare(a, *b) < 0;
}

void AccStopProfitLosses::retire(const StopProfitLossRef& spl) {
    // Marked before it is queued, so that a write cannot take it for a live watcher.
    spl->setDeleted(true);
    saveSPLSoon(spl);
}

size_t AccStopProfitLosses::loadStored(const std::vector<StopProfitLossRef>& stored) {
    size_t taken = 0;
    std::unique_lock lock(m_lock);
    VX_ASSERT(m_list.empty());
    for (const StopProfitLossRef& spl : stored) {
        if (!VX_ASSERT(spl)) continue;
        // A second row of one position: the first one stays.
        if (!m_list.insert(spl).second) {
            VXLOG_WARN("SPL of {} loaded twice", spl->PosKey::getTradeCode());
            continue;
        }
        // Reached only by watchers that entered the list; a rejected duplicate keeps its flag.
        spl->setDeleted(false);
        ++taken;
    }
    return taken;
}

void AccStopProfitLosses::startAll() {
    std::unique_lock lock(m_lock);
    for (const StopProfitLossRef& spl : m_list) {
        if (!VX_ASSERT(spl)) continue;
        spl->start(kLogStopProfitLossStartPage);
    }
}

void AccStopProfitLosses::clearAll(int32_t logType) {
    std::set<StopProfitLossRef, Less> old, editing;
    {
        std::unique_lock lock(m_lock);
        for (const StopProfitLossRef& spl : m_list) {
            if (!VX_ASSERT(spl)) continue;
            spl->stop(logType);
            retire(spl);
        }
        // Stopped already; their stored rows would outlive the list (an
        // account deleted while its dialog is open).
        for (const StopProfitLossRef& spl : m_editing) retire(spl);
        old.swap(m_list);
        editing.swap(m_editing);
    }
    // The watchers go after the lock is released.
}

void AccStopProfitLosses::save(JObjMut& obj) const {
    // The array is added before the loop, so an account without watchers still writes an empty
    // "apl0".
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
    // The cut comes before the count check because it can leave the watcher without entries.
    spl->shrinkVolume(kLogUserStopProfitLoss, m_owner);
    if (spl->entryCount() == 0) {
        Logs::getInstance().logError(kLogUserStopProfitLoss, m_owner.getShowName(),
                                     L"添加止损止盈失败，[{}]没有可用数量", spl->keyText());
        // An edited watcher left empty removes the position's row.
        if (!getSPL(*spl)) retire(spl);
        return;
    }
    if (const wchar_t* failure = spl->checkCode()) {
        Logs::getInstance().logError(kLogUserStopProfitLoss, m_owner.getShowName(), L"添加止损止盈失败，{}", failure);
        return;
    }
    StopProfitLossRef displaced;
    {
        std::unique_lock lock(m_lock);
        auto held = m_list.find(spl);
        // The look-up goes by position, so the pointer comparison tells another watcher of that
        // position from the same object added again.
        if (held != m_list.end() && *held != spl) {
            VXLOG_WARN("SPL already exists");
            displaced = *held;
            // Two running watchers of one position would both close it.
            displaced->stop(kLogUserStopProfitLoss);
            displaced->setDeleted(true);
            // The set refuses a second element with an equal key, so the old watcher must leave
            // before the insert below.
            m_list.erase(held);
        }
        m_list.insert(spl);
        // The edit of this position ends: the old watcher came back or was replaced.
        m_editing.erase(spl);
        spl->start(kLogUserStopProfitLoss);
        spl->setDeleted(false);
        // The pending set keeps the last of a key: the new watcher's row.
        saveSPLSoon(spl);
    }
    spl->postChanged();
}

bool AccStopProfitLosses::addSPL(const PosKey& pos, const OrderSPLInfo& params, uint32_t volume, double fillPrice,
                                 int32_t logType) {
    std::unique_lock lock(m_lock);
    // A listed watcher takes the fill as a further entry and is not started again; only a new one
    // is started below.
    if (auto held = m_list.find(pos); held != m_list.end()) {
        const StopProfitLossRef& spl = *held;
        if (!spl->addSPL(params, volume, fillPrice, logType)) return false;
        VX_ASSERT(!spl->isDeleted());
        saveSPLSoon(spl);
        return true;
    }
    auto spl = std::make_shared<StopProfitLoss>(AccKey(m_owner.getAccountID()), pos, params, volume, fillPrice);
    // Checked before the insert, so a watcher without an entry or with a failing instrument is
    // never listed or queued.
    if (spl->entryCount() == 0) return false;
    if (const wchar_t* failure = spl->checkCode()) {
        Logs::getInstance().addErrorText(logType, m_owner.getShowName(),
                                         fmt::format(L"添加止损止盈失败，{}", failure));
        return false;
    }
    m_list.insert(spl);
    spl->setDeleted(false);
    saveSPLSoon(spl);
    spl->start(logType);
    return true;
}

StopProfitLossRef AccStopProfitLosses::modifySPL(const PosKey& key) {
    std::unique_lock lock(m_lock);
    auto held = m_list.find(key);
    if (held == m_list.end()) return nullptr;
    StopProfitLossRef spl = *held;
    m_list.erase(held);
    // An insert would keep an older watcher of the same position, so that one is erased first and
    // the newest takes its place.
    m_editing.erase(spl);
    m_editing.insert(spl);
    spl->stop(kLogUserStopProfitLossModify);
    // Not queued: the store keeps this watcher until the edited one is
    // handed back, so a crash while the dialog is open loses nothing.
    return spl;
}

void AccStopProfitLosses::clearSPL(const PosKey& key) {
    StopProfitLossRef gone;
    {
        std::unique_lock lock(m_lock);
        auto held = m_list.find(key);
        if (held == m_list.end()) {
            VX_ASSERT_FAIL();
            return;
        }
        // Counted again under the lock, since a fill may have added an entry after delSPL saw
        // none.
        if ((*held)->entryCount() != 0) return;
        // This reference keeps the watcher alive past the erase and the end of the lock.
        gone = *held;
        m_list.erase(held);
        retire(gone);
    }
}

void AccStopProfitLosses::delSPL(const StopProfitLossRef& spl, const StopProfitLossInfoRef& entry) {
    if (!spl || !entry) {
        VX_ASSERT_FAIL();
        return;
    }
    spl->delInfo(entry);
    if (spl->entryCount() != 0) saveSPLSoon(spl);
    else clearSPL(*spl);
    spl->postChanged();
}

StopProfitLossRef AccStopProfitLosses::getSPL(const PosKey& key) const {
    std::shared_lock lock(m_lock);
    auto it = m_list.find(key);
    return it == m_list.end() ? nullptr : *it;
}

void AccStopProfitLosses::onCloseOrder(const OrderInfo& order) {
    if (order.offsetFlag <= '0') VX_ASSERT_FAIL();
    // A sell closes a long position, a buy a short one.
    const char side = order.offsetFlag <= '0' ? order.direction : (order.direction == '0' ? '1' : '0');
    const StopProfitLossRef spl = getSPL(
        PosKey(order.codeKey, static_cast<DirectionType>(side), static_cast<HedgeType>(order.hedgeFlag)));
    if (!spl) return;
    // A false result means nothing was cut, so there is nothing to store or to announce.
    if (spl->shrinkVolume(kLogStopProfitLossCloseCut, m_owner)) {
        saveSPLSoon(spl);
        spl->postChanged();
    }
}

template <class Fit>
void AccStopProfitLosses::fitAll(Fit&& fit) {
    // Locals are destroyed in reverse order, so this vector must be declared before the lock to
    // release its watchers after unlocking.
    std::vector<StopProfitLossRef> gone;  // let go after the lock
    std::unique_lock lock(m_lock);
    for (auto it = m_list.begin(); it != m_list.end();) {
        const StopProfitLossRef spl = *it;
        if (!VX_ASSERT(spl)) {
            it = m_list.erase(it);
            continue;
        }
        fit(spl);
        if (spl->entryCount() != 0) {
            ++it;
            continue;
        }
        gone.push_back(spl);
        retire(spl);
        // erase returns the following element; the old iterator is invalid and must not be
        // advanced.
        it = m_list.erase(it);
    }
}

void AccStopProfitLosses::shrinkAll() {
    fitAll([this](const StopProfitLossRef& spl) {
        // fitAll already holds m_lock exclusively, so this callback must not call members that
        // lock it, such as getSPL.
        if (spl->shrinkVolume(kLogPositionUpdate, m_owner)) saveSPLSoon(spl);
    });
}

void AccStopProfitLosses::onNewTradingDay() {
    // Read once, so that every watcher is cut by the same day. Unlike shrinkAll, each watcher is
    // queued whether or not it changed.
    const uint32_t day = TradeDates::getInstance().getCurTradingDay();
    fitAll([day](const StopProfitLossRef& spl) {
        spl->onNewTradingDay(day);
        saveSPLSoon(spl);
    });
}

size_t AccStopProfitLosses::size() const {
    std::shared_lock lock(m_lock);
    return m_list.size();
}
