/*
 * Fills the store from JSON documents and writes the user's own back. The edition profile is
 * copied into plain members, while other settings stay as views into their documents, so a view is
 * dropped whenever its document is replaced. Choosing the report field lists comes last: it needs
 * the report document from loadUserConfigs and singleMode from loadLicense. The two start-up
 * loaders stop at the first required file that fails and return its path for the shell's message.
 */
#include "Halvane/Configure/Configs.h"

#include <mutex>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"

namespace {

// An empty buffer means makePath had no folder to work with, so the bare file name is reported
// instead.
std::wstring failedPath(const char* path, const char* name) {
    return *path ? to_wide(path) : to_wide(name);
}

}  // namespace

Configs& Configs::getInstance() {
    static Configs store(PathConfig::getInstance());
    return store;
}

// Only a reference is kept: the folder table must outlive the store, and folders are looked up
// again at each load or save.
Configs::Configs(PathConfig& paths) : m_paths(paths) {}

bool Configs::makePath(char (&buf)[kMaxPath], const char* folder, const char* name) {
    // Cleared before the folder check, because failedPath and the log lines read the buffer even
    // after a refusal.
    buf[0] = 0;
    if (!folder || !*folder) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("no folder for {}", name);
        return false;
    }
    // A size equal to kMaxPath is refused too, since the closing zero needs the last place.
    return mformat(buf, "{}/{}", folder, name).size < kMaxPath;
}

// ---------------------------------------------------------------------------
// Edition profile

bool Configs::loadLicense(const char* path) {
    loginUI = JValue();
    if (!path || !m_license.load(path) || !m_license.root().isObj()) {
        VXLOG_ERR("{} load failed", path ? path : "");
        // Also drops a document that parsed but whose root is no object, so getLicense never hands
        // it out. Members other than loginUI keep their earlier values.
        m_license = JDocSecret();
        return false;
    }
    const JValue root = m_license.root();

    registerName.clear();
    if (JValue ui = root["LoginUI"]; ui.isValid()) {
        loginUI = ui;
        if (JValue name = ui["RegisterName"]; name.isStr()) registerName = name.toStrW();
    }
    JValue v = root["SoftType"];
    softType = v.isUInt() ? static_cast<uint8_t>(v.toUInt()) : 0;
    v = root["AppName"];
    appName = v.isStr() ? v.toStrW() : kDefaultAppName;
    v = root["CopyRight"];
    copyRight = v.isStr() ? v.toStrW() : kDefaultCopyRight;
    v = root["TitleLinkName"];
    titleLinkName = v.isStr() ? v.toStrW() : kDefaultTitleLinkName;
    v = root["UseLocalDataPath"];
    useLocalDataPath = v.isBool() && v.toBool();
    v = root["SingleMode"];
    singleMode = v.isBool() && v.toBool();
    v = root["Vexo5LinkPort"];
    // Keeps the low 16 bits of a stored integer: -1 becomes 65535. Any other JSON type gives the
    // default port.
    linkPort = v.isInt() ? static_cast<uint16_t>(static_cast<uint32_t>(v.toInt())) : kDefaultLinkPort;
    v = root["ShowCommission"];
    // Unlike the other switches this one is on unless the profile stores false.
    showCommission = v.isBool() ? v.toBool() : true;
    v = root["RiskRatioReciprocal"];
    riskRatioReciprocal = v.isBool() && v.toBool();
    tradeServerOnLineTimes = readTradeServerOnLineTimes(root);
    return true;
}

// ---------------------------------------------------------------------------
// Start-up loading

std::wstring Configs::load() {
    char path[kMaxPath];
    // When makePath refuses, && skips the load, so a loader never sees an empty or cut path.
    if (!makePath(path, m_paths.dirCfgA(), "Server") || !loadServer(path)) {
        return failedPath(path, "Server");
    }
    if (!makePath(path, m_paths.dirTradeCfgA(), "VXTrade") || !loadTradeServers(path)) {
        return failedPath(path, "VXTrade");
    }
    if (!makePath(path, m_paths.dirCfgA(), "Global.json") || !m_installGlobal.load(path)) {
        VXLOG_ERR("{} load failed", path);
        return failedPath(path, "Global.json");
    }
    // "Update.json" of the same folder belongs to the updater's settings,
    // which the application shell hands it to.
    if (!makePath(path, m_paths.dirUserA(), ProxyConfigure::kFileName) ||
        !ProxyConfigure::getInstance().load(path)) {
        VXLOG_ERR("{} load failed", path);
        return failedPath(path, ProxyConfigure::kFileName);
    }
    return {};
}

bool Configs::loadServer(const char* path) {
    m_vexoUser = JValue();
    m_ctpServerIPs = JValue();
    if (!path || !m_server.load(path)) {
        VXLOG_ERR("{} load failed", path ? path : "");
        return false;
    }
    const JValue root = m_server.root();
    m_vexoUser = root.isObj() ? root["VexoUser"] : JValue();
    // "VexoUser" is required, while a file without "CTPServer" still loads.
    if (!m_vexoUser.isValid()) {
        VXLOG_ERR("{} can not find VexoUser", path);
        return false;
    }
    const JValue ctp = root["CTPServer"];
    if (!ctp.isValid()) {
        // The program runs without market-data fronts.
        VXLOG_ERR("{} can not find CTPServer", path);
        return true;
    }
    const JValue ips = ctp.isObj() ? ctp["IPs"] : JValue();
    if (ips.isArr()) {
        m_ctpServerIPs = ips;
    } else {
        // "CTPServer" without an "IPs" array is reported as a defect, yet the load succeeds and
        // the front list stays none.
        VX_ASSERT_FAIL();
    }
    return true;
}

int32_t Configs::getVexoBrokerID() const {
    const JValue id = m_vexoUser["BrokerID"];
    return id.isInt() ? id.toInt() : 0;
}

bool Configs::loadTradeServers(const char* path) {
    JDocSecret doc;
    if (!path || !doc.load(path)) {
        VXLOG_ERR("{} load failed", path ? path : "");
        return false;
    }
    // The records copy what they need: the document may go.
    const JValue servers = doc["Servers"];
    // Anything but an array is passed on as an empty list, so a missing "Servers" fails the same
    // way as one without records.
    if (!TradeServers::getInstance().loadServers(servers.isArr() ? JArr(servers) : JArr())) {
        VXLOG_ERR("{} has no trade server", path);
        return false;
    }
    return true;
}

std::wstring Configs::loadUserConfigs() {
    // Its outcome is not checked: an unreadable "Login.json" does not stop the start.
    loadLogin();
    char path[kMaxPath];
    if (!makePath(path, m_paths.dirUserA(), JConfigGlobal::kFileName) || !loadGlobal(path)) {
        return failedPath(path, JConfigGlobal::kFileName);
    }
    m_modeFields = JValue();
    if (!makePath(path, m_paths.dirCfgA(), "Report/Report.json") || !m_report.load(path)) {
        VXLOG_ERR("{} load failed", path);
        return failedPath(path, "Report.json");
    }
    return {};
}

bool Configs::loadGlobal(const char* path) {
    // The "Trade" view goes with a replaced document: both change under the lock.
    std::unique_lock lock(m_tradeLock);
    JDocMut& doc = m_global.doc();
    if (!path || !doc.load(path)) {
        VXLOG_ERR("{} load failed", path ? path : "");
        return false;
    }
    const JsonMutBase c13 = doc.get("c13");
    m_agreementAccepted = c13.isBool() && c13.toBool();
    // A "Trade" of another kind would swallow every setting written later
    // (writers refuse a non-object), so the settings start again from their
    // defaults in a fresh object.
    if (const JsonMutBase trade = doc.get("Trade"); trade.isValid() && !trade.isObj()) {
        VXLOG_WARN("{}: \"Trade\" is not an object; the trade settings start from their defaults", path);
        doc.remove("Trade");
    }
    m_trade = doc.getnObj("Trade");
    readDefVolumes(m_trade.getnObj("c0"));
    // Relies on the exclusive hold taken above, as the shortcut list is guarded by the same lock.
    readTradeKeyboardUnsafe(m_trade.getnObj("c1"));
    return true;
}

bool Configs::save() {
    // Both files are attempted: the login result is kept first, so its failure does not skip
    // saveGlobal.
    const bool login = saveLogin();
    return saveGlobal() && login;
}

bool Configs::saveGlobal() {
    JDocMut& doc = m_global.doc();
    doc.create();
    JValueMut(doc.getOrNewValue("c13")).setBool(m_agreementAccepted);
    // Declared outside the block because the writers run after the exclusive hold ends.
    // std::shared_mutex is not recursive, so calling them inside it would lock the same mutex
    // twice on one thread.
    JObjMut c0, c1;
    {
        // Members of "Trade" are added under the exclusive hold; the two
        // writers below take their own shared holds.
        std::unique_lock lock(m_tradeLock);
        if (!m_trade.isValid()) m_trade = doc.getnObj("Trade");
        c0 = m_trade.getnObj("c0");
        c1 = m_trade.getnObj("c1");
    }
    saveDefVolumes(c0);
    saveTradeKeyboard(c1);
    // The "Trade" subtree is written out under its own lock.
    std::shared_lock lock(m_tradeLock);
    return m_global.save(m_paths.dirUserA());
}

// ---------------------------------------------------------------------------
// Report field lists

bool Configs::loadModeFields(bool debugMode) {
    if (!m_report.isValid()) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (m_modeLoaded) {
        VX_ASSERT_FAIL();
        return m_modeFields.isValid();
    }
    // Set before the lookup, so a report without the mode's section also counts as loaded. A
    // second call asserts and repeats the first outcome.
    m_modeLoaded = true;
    const char* mode = debugMode ? "DebugMode" : singleMode ? "SingleMode" : "MultiMode";
    m_modeFields = m_report[mode];
    // A file without the mode's section is the user's to mend, not the
    // program's fault: the lists at the top level serve.
    if (!m_modeFields.isValid()) VXLOG_WARN("Report.json has no \"{}\" section: the common field lists are used", mode);
    return m_modeFields.isValid();
}

bool Configs::setReportText(std::string_view json, bool debugMode) {
    // Parsed into a local document first: text that is no JSON leaves the present lists untouched.
    JDoc doc(json.data(), json.size());
    if (!doc.isValid()) return false;
    m_report = std::move(doc);
    m_modeFields = JValue();
    // Without this reset loadModeFields would assert and return before selecting from the new
    // document.
    m_modeLoaded = false;
    loadModeFields(debugMode);
    return true;
}

const char* Configs::getFieldsStr(const char* headerKey) const {
    if (!headerKey) {
        VX_ASSERT_FAIL();
        return "";
    }
    if (!m_modeLoaded) VX_ASSERT_FAIL();  // read before the login chose the mode
    JValue field = m_modeFields[headerKey];
    // The fallback works per key: if the mode object has only "A", then "A" comes from it and "B"
    // from the root. A mode entry that exists but is no string gives "" without trying the root.
    if (!field.isValid()) field = m_report[headerKey];
    return field.isStr() ? field.toStr() : "";
}
