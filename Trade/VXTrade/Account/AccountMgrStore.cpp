// The files written at a normal shutdown ("Accounts.json" scrambled, "SPLs.json"
// plain; never read back: "local.db" is the working store) and the
// stop-profit/loss watchers of every account read from the store at login.
//
// The writers read the manager under its shared lock and write outside it.
// Each account's stop-profit/loss lock is taken below the manager's lock,
// never the other way round.

#include <mutex>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"

namespace {

constexpr const char* kSPLsFileName = "SPLs.json";

// An empty entry of a copied list is reported and left out.
template <class Ref>
std::vector<Ref> copyPresent(const std::vector<Ref>& list) {
    std::vector<Ref> out;
    out.reserve(list.size());
    for (const Ref& ref : list)
        if (VX_ASSERT(ref)) out.push_back(ref);
    return out;
}

}  // namespace

void AccountMgr::save() const {
    JDocMut doc;
    // Account objects carry their passwords in plain text.
    doc.wipeOnFree();
    JArrMut deleted = doc.addArr("delAccs");
    std::vector<AccountRef> noGroup;
    std::vector<AccGroupRef> groups;
    {
        std::shared_lock lock(m_lock);
        doc.addInt("agk0", m_defKey.getType());
        doc.addUInt("agk2", m_defKey.getID());
        doc.addUInt("maxaccid", getMaxAccID());
        noGroup = copyPresent(m_noGroupAccs);
        groups = copyPresent(m_groupsByName);
        for (const std::string& userId : m_deletedUserIDs) deleted.addStr(userId);  // a set: byte order
    }
    JArrMut list = doc.addArr("groups");
    {
        JArrMut accs = list.addObj().addArr("accs");
        for (const AccountRef& acc : noGroup) {
            JObjMut one = accs.addObj();
            acc->save(one);
        }
    }
    for (const AccGroupRef& group : groups) {
        JObjMut one = list.addObj();
        one.add("name", group->getName());
        group->save(one);
    }
    const bool ok = doc.saveSecret(PathConfig::getInstance().dirAccountA());
    if (!ok) VXLOG_ERR("Accounts.json not written; the previous file is kept");
    VXLOG_INFO("save Accounts.json");

}

void AccountMgr::saveSPLs() const {
    JDocMut doc;
    doc.create();
    JArrMut list = doc.addArr("pls");
    for (const AccountRef& acc : copyPresent(copyAccs())) {
        JObjMut one = list.addObj();
        one.add("k", to_wide(acc->getUserId()));
        acc->stopProfitLosses().save(one);
    }
    const bool ok = doc.save(PathConfig::getInstance().dirAccountA(), kSPLsFileName);
    if (!ok) VXLOG_ERR("SPLs.json not written; the previous file is kept");

}

bool AccountMgr::loadSPLs() {
    LocalData* store = getStore();
    if (!VX_ASSERT(store)) return false;
    bool any = false;
    for (const AccountRef& acc : copyAccs()) {
        if (!VX_ASSERT(acc)) continue;
        const AccKey key(static_cast<int32_t>(acc->getID()));
        const std::vector<StopProfitLossRef> stored = store->loadSPLs(
            key.getAccountID(), [&key](const JDoc& doc) { return StopProfitLoss::fromStored(key, doc.root()); });
        if (stored.empty()) continue;
        // Not started: the user confirms them in the start-up strategies dialog.
        if (acc->stopProfitLosses().loadStored(stored) > 0) any = true;
    }
    return any;
}

void AccountMgr::startSPLs() {
    for (const AccountRef& acc : copyAccs())
        if (VX_ASSERT(acc)) acc->stopProfitLosses().startAll();
}

std::vector<StopProfitLossRef> AccountMgr::getSPLs() const {
    std::vector<StopProfitLossRef> out;
    std::shared_lock lock(m_lock);
    for (const AccountRef& acc : m_accs) {
        if (!VX_ASSERT(acc)) continue;
        std::vector<StopProfitLossRef> own = acc->stopProfitLosses().getSPLs();
        out.insert(out.end(), own.begin(), own.end());
    }
    return out;
}

void AccountMgr::clearSPLs() {
    for (const AccountRef& acc : copyAccs())
        if (VX_ASSERT(acc)) acc->stopProfitLosses().clearAll(kLogStopProfitLossStartPage);
}
