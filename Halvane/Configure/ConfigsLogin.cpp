// The saved login accounts of the login form, kept in "Login.json" of the user
// folder with the front address chosen for each trade server. Used on the UI
// thread only. The form's second text is held masked in memory and never
// written to the file.

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/JConfigMut.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"

namespace {

constexpr const char* kLoginFile = "Login.json";

// An item of another JSON type becomes empty text with a record, so one bad item does not stop the
// rest of the file from being read.
std::wstring wideItem(const JValue& item) {
    if (!item.isStr()) {
        VX_ASSERT_FAIL();
        return {};
    }
    return item.toStrW();
}

}  // namespace

// Replaces the saved list, then hands each stored front address to its server. TradeServers must
// know its servers before this runs, since a choice whose name finds no server is dropped.
void Configs::loadLogin() {
    char path[kMaxPath];
    if (!makePath(path, m_paths.dirUserA(), kLoginFile)) return;
    JDoc doc;
    // A missing or damaged file leaves the defaults: the user logs in anew.
    if (!doc.load(path) || !doc.root().isObj()) return;
    // Cleared only once the file has proved readable, so a failed load keeps the accounts already
    // in memory.
    m_loginAccounts.clear();

    const JValue c5 = doc["c5"];
    m_rememberLogin = c5.isBool() ? c5.toBool() : true;
    const JValue c11 = doc["c11"];
    m_lastLoginAccount = c11.isStr() ? c11.toStrW() : std::wstring();

    if (const JValue c10 = doc["c10"]; c10.isArr()) {
        for (const JValue rec : JArr(c10)) {
            auto info = std::make_shared<SaveAccInfo>();
            const JArr items(rec);
            info->serverName = wideItem(items[0]);
            info->accountId = wideItem(items[1]);
            const JValue number = items[2];
            // The range is checked before the cast: 65536 would be cut to 0 and pass for a real
            // number. Out of range, the field keeps its initial value and the account is still
            // added.
            if (number.isUInt() && number.toUInt() <= UINT16_MAX) {
                info->number = static_cast<uint16_t>(number.toUInt());
            } else {
                VX_ASSERT_FAIL();
            }
            info->flag = items[3].toBool(false);
            m_loginAccounts.push_back(std::move(info));
        }
    }

    if (const JValue c12 = doc["c12"]; c12.isArr()) {
        TradeServers& servers = TradeServers::getInstance();
        for (const JValue rec : JArr(c12)) {
            const JArr items(rec);
            const std::wstring name = wideItem(items[0]);
            const JValue addr = items[1];
            if (!addr.isStr()) {
                VX_ASSERT_FAIL();
                continue;
            }
            if (TradeServerInfoPtr server = servers.getTradeServerInfo(name)) {
                server->setSelectedAddr(addr.toStr());
            }
        }
    }
}

// Builds a new document, so the file holds just the members added here. The item order must match
// the indexes loadLogin reads: server name, account, number and flag in "c10", name and address in
// "c12".
bool Configs::saveLogin() {
    JDocMut doc;
    doc.create();
    doc.addBool("c5", m_rememberLogin);
    doc.add("c11", m_lastLoginAccount);
    JConfigMut::JConfigArrMut c10(doc.addArr("c10"));
    for (const SaveAccInfoPtr& info : m_loginAccounts) {
        if (!VX_ASSERT(info)) continue;
        JConfigMut::JConfigArrMut rec = c10.addArr();
        rec.addStrUnicode(info->serverName);
        rec.addStrUnicode(info->accountId);
        rec.addInt(info->number);
        rec.addBool(info->flag);
    }
    JConfigMut::JConfigArrMut c12(doc.addArr("c12"));
    for (const TradeServerInfoPtr& server : TradeServers::getInstance().getServers()) {
        if (!VX_ASSERT(server)) continue;
        // Read under the server's own lock.
        if (const CTPAddrPtr addr = server->getSelectedAddr()) {
            JConfigMut::JConfigArrMut rec = c12.addArr();
            rec.addStrUnicode(server->getName());
            rec.addStr(addr->text());
        }
    }
    const char* folder = m_paths.dirUserA();
    if (!*folder || !doc.save(folder, kLoginFile)) {
        VXLOG_ERR("{}/{} could not be written", folder, kLoginFile);
        return false;
    }
    return true;
}

// Matches on the account id alone: the same id used with another server changes the existing
// record instead of adding a second. With remember off, the list and the last account stay as they
// are.
void Configs::addLoginAccount(bool remember, const std::wstring& serverName,
                              const std::wstring& accountId, const char* secret, bool flag) {
    m_rememberLogin = remember;
    if (remember) {
        m_lastLoginAccount = accountId;
        SaveAccInfoPtr info;
        for (const SaveAccInfoPtr& rec : m_loginAccounts) {
            if (rec && rec->accountId == accountId) {
                info = rec;
                break;
            }
        }
        if (!info) {
            info = std::make_shared<SaveAccInfo>();
            info->accountId = accountId;
            m_loginAccounts.push_back(info);
        }
        info->serverName = serverName;
        info->secret.setPwd(secret);
        info->number = 0;
        info->flag = flag;
    }
    // Saved in both cases, because turning remember off must reach the file too. A failed write is
    // logged there, and the change still holds in memory.
    saveLogin();
}

// Gives the record of the last account, else the first one: with A and B saved and C as the last
// account, A is returned. An empty list gives null.
SaveAccInfoPtr Configs::findLoginAccount() const {
    for (const SaveAccInfoPtr& rec : m_loginAccounts) {
        if (rec && rec->accountId == m_lastLoginAccount) return rec;
    }
    return m_loginAccounts.empty() ? SaveAccInfoPtr() : m_loginAccounts.front();
}

SaveAccInfoPtr Configs::getLoginAccount(size_t index) const {
    return index < m_loginAccounts.size() ? m_loginAccounts[index] : SaveAccInfoPtr();
}
