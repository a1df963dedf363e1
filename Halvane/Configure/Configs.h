#pragma once
// The process-wide configuration store: the installation's edition profile
// ("License"), server file ("Server"), trade-server file ("VXTrade"), default
// global settings and report field lists, and the user's "Login.json" and
// "Global.json". The read-only documents stay open for the program's lifetime
// so that other subsystems can read further keys from them.
//
// Loading and save run on the UI thread. The edition profile members are
// constant after start-up and read without a lock. The "Trade" object of
// "Global.json" (trade settings "t1".."t16", risk settings "r1".."r17") is
// guarded by the trade settings lock: getters below say whether they take it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Halvane/Configure/JConfigGlobal.h"
#include "Halvane/Configure/SaveAccInfo.h"
#include "Halvane/Configure/TradeServerInfo/TradeOnLineTimes.h"
#include "Halvane/Configure/TradeShortKey.h"
#include "Include/VXFunctions.h"
#include "VXQuotation/CodeKey.h"
#include "VXUtility/Json/JDoc.h"

class PathConfig;
class VarietyBase;

class Configs {
public:
    // Messages of the application shell when start-up loading fails; the
    // second is followed by the failing path.
    static constexpr const wchar_t* kLicenseLoadFailed = L"License文件加载失败";
    static constexpr const wchar_t* kConfigLoadFailed = L"配置文件加载失败\r\n";

    static constexpr const wchar_t* kDefaultAppName = L"Halvane";
    static constexpr const wchar_t* kDefaultCopyRight = L"Copyright (C) Halvane. All rights reserved.";
    static constexpr const wchar_t* kDefaultTitleLinkName = L"交易分析报告";
    static constexpr uint16_t kDefaultLinkPort = 13159;

    // The program's store over the program's folder table.
    static Configs& getInstance();

    // A store over the given folder table (tests use their own).
    explicit Configs(PathConfig& paths);
    Configs(const Configs&) = delete;
    Configs& operator=(const Configs&) = delete;

    // ---- edition profile, read directly after loadLicense ----
    uint8_t softType = 0;
    std::wstring appName;
    std::wstring copyRight;
    uint16_t linkPort = kDefaultLinkPort;
    std::wstring titleLinkName;
    bool useLocalDataPath = false;
    bool singleMode = false;
    bool showCommission = true;
    bool riskRatioReciprocal = false;
    std::vector<TradeOnLineTime> tradeServerOnLineTimes;
    JValue loginUI;            // "LoginUI" inside the profile, or none
    std::wstring registerName;  // "LoginUI"."RegisterName"

    // Reads the scrambled edition profile; false (with an error record naming
    // the path) when it cannot be read or is not a JSON object.
    bool loadLicense(const char* path);
    const JDoc& getLicense() const { return m_license; }

    // ---- start-up loading ----
    // Server file, trade-server file, installation "Global.json", proxy
    // settings. Empty on success, else the path of the first file that failed.
    std::wstring load();
    bool loadServer(const char* path);
    // Reads the trade-server file's "Servers" into the process-wide list; with
    // no record the list stays and the result is false.
    static bool loadTradeServers(const char* path);
    // "Login.json", the user's "Global.json" and "Report.json"; empty or the
    // failing path.
    std::wstring loadUserConfigs();
    // A missing file is a fresh start (true); an unreadable or unparsable one
    // is false.
    bool loadGlobal(const char* path);
    // Writes "Login.json" and the user's "Global.json"; false when either
    // could not be written.
    bool save();
    // Writes the user's "Global.json" alone (the trade settings' "确定"
    // writes it at once); false when it could not be written, and then the
    // file is as it was.
    bool saveGlobal();

    // ---- server file ----
    // "VexoUser" (the login of the own quote servers) or none.
    JValue getVexoUser() const { return m_vexoUser; }
    // Its "BrokerID"; 0 when missing or not an integer.
    int32_t getVexoBrokerID() const;
    // "CTPServer"."IPs": the CTP market-data fronts for the quote service's
    // front list; none when the file has no such array.
    JValue getCTPServerIPs() const { return m_ctpServerIPs; }
    const JDoc& getServerDoc() const { return m_server; }

    // ---- installation and user documents ----
    // Installation "Global.json" (the default sound slots "aus").
    const JDoc& getInstallGlobal() const { return m_installGlobal; }
    // The user's "Global.json" and its typed settings table.
    JConfigGlobal& global() { return m_global; }
    bool isAgreementAccepted() const { return m_agreementAccepted; }
    void setAgreementAccepted(bool accepted) { m_agreementAccepted = accepted; }

    // ---- report field lists ----
    // Selects "DebugMode" in debug mode, else "SingleMode" or "MultiMode" by
    // the profile; true when that object exists.
    bool loadModeFields(bool debugMode);
    // The column-layout text of a grid: the mode object's, else the root's,
    // else "". Valid while the store lives.
    const char* getFieldsStr(const char* headerKey) const;
    // Replaces the field lists by a document's text and selects its mode object
    // again (tests and tools that build grids without an installation); false
    // for a text that is no JSON.
    bool setReportText(std::string_view json, bool debugMode = false);

    // ---- saved login accounts ----
    bool isRememberLogin() const { return m_rememberLogin; }
    const std::wstring& getLastLoginAccount() const { return m_lastLoginAccount; }
    size_t getLoginAccountCount() const { return m_loginAccounts.size(); }
    // Reads "Login.json"; an unreadable file changes nothing.
    void loadLogin();
    bool saveLogin();
    // Records a successful login, then writes "Login.json". secret is the
    // login form's second text (plain); it is held masked and never written.
    void addLoginAccount(bool remember, const std::wstring& serverName,
                         const std::wstring& accountId, const char* secret, bool flag);
    // The record of the last login, else the first, else empty.
    SaveAccInfoPtr findLoginAccount() const;
    SaveAccInfoPtr getLoginAccount(size_t index) const;

    // ---- trade and risk settings ("Trade" of the user's "Global.json") ----
    std::shared_mutex& tradeLock() { return m_tradeLock; }
    // The "Trade" object; the caller holds the trade settings lock.
    JObjMut getTradeObjUnsafe() const { return m_trade; }

    // Self-locking getters (shared hold).
    bool isAddToWatchListAfterOrder();   // "t1"
    bool isResetPriceAfterOrder();       // "t2"
    bool isResetVolumeAfterOrder();      // "t3"
    uint8_t getReverseMode();            // "t4": 1 only for a stored 1, else 0
    bool isConfirmThreeKeyOrder();       // "t7"
    bool isConfirmCancel();              // "t8"
    bool isConfirmPositionQuickOrder();  // "t9"
    bool isConfirmKeyboardOrder();       // "t10"
    bool isCancelPendingBeforeClose();   // "t11"
    bool isConfirmChangeOrder();         // "t12"
    bool isOutOfHoursToCondition();      // "t13"
    bool isAutoConfirmPopup();           // "t14"
    bool isAutoConfirmSettlement();      // "t15"
    bool isConfirmArbitrageOrder();      // "t16"
    bool isWarnOverExchangeMaxVolume();  // "r5"
    bool isWarnCloseFeeOverOpen();       // "r6"
    bool isCancelPendingOnClose();       // "r11"
    bool isPreventSelfTrade();           // "r12"
    bool isWarnColdContract();           // "r17"

    // Unlocked getters: the caller holds the trade settings lock.
    bool isLimitOrderVolume() const;          // "r1"
    bool isWarnMarketVolumeOverBook() const;  // "r3"
    uint32_t getR4() const;
    bool isWarnSpreadTicks() const;  // "r7"
    uint32_t getR8() const;
    bool isWarnPriceDeviation() const;  // "r9"
    uint32_t getR10() const;
    bool isLimitOpenOnEquityLoss() const;  // "r13"
    double getR14() const;
    bool isLimitOpenOnMarginRate() const;  // "r15"

    // In-place access of the caller holding the lock ("r2", "r16", "t5",
    // "t6"): a missing key or another JSON type gives the default; a real
    // reads any JSON number.
    bool getTradeBoolUnsafe(std::string_view key, bool def) const;
    uint32_t getTradeUIntUnsafe(std::string_view key, uint32_t def = 0) const;
    double getTradeRealUnsafe(std::string_view key, double def = 0.0) const;
    // Writers of the settings pages; the caller holds the lock exclusively.
    // key must outlive the document (a literal).
    void setTradeBoolUnsafe(const char* key, bool value);
    void setTradeUIntUnsafe(const char* key, uint32_t value);
    void setTradeRealUnsafe(const char* key, double value);

    // ---- keyboard shortcuts ("Trade"."c1") and default volumes ("Trade"."c0") ----
    // The shortcut list; the caller holds the trade settings lock. Consumers
    // take the first entry that matches.
    const std::vector<TradeShortKey>& getTradeShortKeysUnsafe() const { return m_shortKeys; }
    // A copy under the shared hold; the settings page replaces the list whole.
    std::vector<TradeShortKey> getTradeShortKeys();
    void setTradeShortKeys(std::vector<TradeShortKey> keys);
    // Replaces every member of "c1" by the array "c2" of the list.
    void saveTradeKeyboard(JObjMut& c1);

    // Default order volume per product, keyed by the product's interned trade key.
    using DefVolumes = std::map<CodeKey, int32_t>;
    DefVolumes getDefVolumes();
    void setDefVolumes(DefVolumes volumes);
    // Fills the table from "c0" (the first member of a product wins).
    void readDefVolumes(const JsonMutBase& c0);
    // Replaces every member of "c0" by the table.
    void saveDefVolumes(JObjMut& c0);
    // 1 when the table has no entry (or nothing to look up).
    int32_t getDefVolume(const std::shared_ptr<VarietyBase>& variety);
    int32_t getDefVolumeFor(const CodeInfoPtr& info);
    int32_t getDefVolumeForTradeCode(const CodeKey& key);

private:
    // The list from "c1"."c2", or the defaults without that array; the caller
    // holds the trade settings lock exclusively.
    void readTradeKeyboardUnsafe(const JsonMutBase& c1);

    // folder + "/" + name into a path buffer. An unset folder or a cut result
    // is refused: loading a cut path could read some other file.
    static bool makePath(char (&buf)[kMaxPath], const char* folder, const char* name);
    // Shared-hold getters of the self-locking kind.
    bool tradeBool(std::string_view key, bool def);

    PathConfig& m_paths;

    JDocSecret m_license;

    JDocSecret m_server;
    JValue m_vexoUser;
    JValue m_ctpServerIPs;

    JDoc m_installGlobal;
    JDoc m_report;
    JValue m_modeFields;
    bool m_modeLoaded = false;  // loadModeFields ran, whether or not the file has the mode's section

    bool m_rememberLogin = true;
    std::wstring m_lastLoginAccount;
    std::vector<SaveAccInfoPtr> m_loginAccounts;

    JConfigGlobal m_global;
    bool m_agreementAccepted = false;

    std::shared_mutex m_tradeLock;
    JObjMut m_trade;
    std::vector<TradeShortKey> m_shortKeys;  // guarded by m_tradeLock

    std::shared_mutex m_defVolumeLock;
    DefVolumes m_defVolumes;
};
