#pragma once
// The process-wide table of folders: installation, data and logged-in account.
// Every folder is kept as narrow (system code page) and wide text in fixed path
// buffers, so callers of either kind of file function use them as they are.
// Filled at start-up and at each login on the UI thread; read everywhere else
// without a lock. No folder ends with a separator; an unset one is "".

#include <string>

#include "Include/VXFunctions.h"

class PathConfig {
public:
    // The program's table, built from the running executable on first use.
    static PathConfig& getInstance();

    // From /proc/self/exe.
    PathConfig();
    // From the given full path of an executable.
    explicit PathConfig(const std::wstring& exePath);
    PathConfig(const PathConfig&) = delete;
    PathConfig& operator=(const PathConfig&) = delete;

    // Points the table at another executable's folder, every derived folder
    // unset (tests run the program's start-up on fixture installations).
    void resetToExecutable(const std::wstring& exePath);

    // Installation root := parent of the executable's folder; resource,
    // configuration, trade configuration and installation block folders below it.
    bool setInstallFolders();

    // The edition profile's "UseLocalDataPath": data under the installation root.
    void setUseLocalDataPath(bool use) { m_useLocalDataPath = use; }
    bool useLocalDataPath() const { return m_useLocalDataPath; }

    // Chooses the data root (the installation root, or "Halvane" under
    // $LOCALAPPDATA, else $XDG_DATA_HOME, else ~/.local/share) and creates it.
    bool chooseDataRoot();
    // Derives the data folders from the data root and creates User, Log, Cache
    // and Cache/cfg/Block. False when a folder is missing afterwards.
    bool setDataRoot();
    // Derives the folders of the account and creates it with Orders and Log,
    // private to the user. An id that is not a single folder name is refused.
    bool setAccount(const std::wstring& accountId);

    const char* dirExeA() const { return m_exe.a; }
    const wchar_t* dirExeW() const { return m_exe.w; }
    const char* dirRootA() const { return m_root.a; }
    const wchar_t* dirRootW() const { return m_root.w; }
    const char* dirDataRootA() const { return m_dataRoot.a; }
    const wchar_t* dirDataRootW() const { return m_dataRoot.w; }
    const char* dirCfgA() const { return m_cfg.a; }
    const wchar_t* dirCfgW() const { return m_cfg.w; }
    const char* dirTradeCfgA() const { return m_tradeCfg.a; }
    const wchar_t* dirTradeCfgW() const { return m_tradeCfg.w; }
    const char* dirUserA() const { return m_user.a; }
    const wchar_t* dirUserW() const { return m_user.w; }
    // True once setAccount has succeeded.
    bool hasAccount() const { return m_account.a[0] != 0; }
    // The account accessors write an assertion record while no account is set.
    const char* dirAccountA() const;
    const wchar_t* dirAccountW() const;
    const char* dirAccLayoutA() const;
    const char* dirAccLogA() const;
    const wchar_t* dirAccLogW() const;
    const char* dirAccPositionA() const { return m_accPosition.a; }
    const wchar_t* dirAccPositionW() const { return m_accPosition.w; }
    const char* dirDataA() const { return m_data.a; }
    const wchar_t* dirDataW() const { return m_data.w; }
    const char* dirResA() const { return m_res.a; }
    const wchar_t* dirResW() const { return m_res.w; }
    const char* dirAccOrdersA() const { return m_accOrders.a; }
    const wchar_t* dirAccOrdersW() const { return m_accOrders.w; }
    const char* dirLogA() const { return m_log.a; }
    const wchar_t* dirLogW() const { return m_log.w; }
    const char* dirCacheA() const { return m_cache.a; }
    const wchar_t* dirCacheW() const { return m_cache.w; }
    const char* dirUpdateA() const { return m_update.a; }
    const wchar_t* dirUpdateW() const { return m_update.w; }
    const char* dirCacheCfgA() const { return m_cacheCfg.a; }
    const wchar_t* dirCacheCfgW() const { return m_cacheCfg.w; }
    const char* dirCacheBlockA() const { return m_cacheBlock.a; }
    const wchar_t* dirCacheBlockW() const { return m_cacheBlock.w; }
    const char* dirCfgBlockA() const { return m_cfgBlock.a; }

private:
    struct Slot {
        char a[kMaxPath] = {};
        wchar_t w[kMaxPath] = {};
        void clear() {
            a[0] = 0;
            w[0] = 0;
        }
    };

    void setExecutable(const std::wstring& exePath);
    // Stores both forms when each fits; otherwise clears the slot.
    static bool assign(Slot& slot, const std::string& narrow, const std::wstring& wide,
                       const char* what);
    // slot := base + "/" + leaf in both forms (narrow only when wanted). A base
    // that is unset or a result that does not fit leaves the slot unset, so no
    // folder is ever made from a cut or rootless path.
    static bool join(Slot& slot, const Slot& base, const char* leaf, const char* what,
                     bool narrowOnly = false);

    Slot m_exe, m_root, m_dataRoot, m_cfg, m_tradeCfg, m_user, m_account, m_accLayout, m_accLog,
        m_accPosition, m_data, m_res, m_accOrders, m_log, m_cache, m_update, m_cacheCfg,
        m_cacheBlock, m_cfgBlock;
    bool m_useLocalDataPath = false;
};
