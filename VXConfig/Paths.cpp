/*
 * Builds the program's folder paths as fixed-size narrow and wide strings, each derived from its
 * parent's slot. The order matters: the executable's folder comes first, then setInstallFolders,
 * chooseDataRoot, setDataRoot and setAccount, because join refuses a parent that is still empty. A
 * path that does not fit leaves its slot empty rather than cut short, so folders below it fail
 * too. Failures are logged and returned as false.
 */
#include "VXConfig/Paths.h"

#include <cstdlib>
#include <cwchar>
#include <pwd.h>
#include <unistd.h>

#include "Include/VXLog.h"
#include "VXUtility/OS/FileSystem.h"

namespace {

// Account folders hold credentials and order history.
constexpr mode_t kPrivateFolder = 0700;

// Empty on failure. readlink adds no terminator and cuts a long path silently, so a result that
// fills the whole buffer counts as cut and is refused.
std::string executablePath() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

// Cuts at the last separator; false when there is none.
bool cutAtLastSeparator(std::wstring& path) {
    const size_t pos = path.find_last_of(L"/\\");
    if (pos == std::wstring::npos) return false;
    path.resize(pos);
    return true;
}

// A lone "/" stays, as it is the root folder: "/data//" becomes "/data".
void trimTrailingSeparators(std::string& path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
}

// An account id names exactly one folder below User.
bool isFolderName(const std::wstring& id) {
    if (id.empty() || id == L"." || id == L"..") return false;
    for (wchar_t c : id) {
        if (c == L'/' || c == L'\\' || c < 0x20) return false;
    }
    return true;
}

// HOME wins over the user database, so a changed environment moves the data with it; an empty HOME
// counts as unset.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// dst := base + "/" + leaf; false (with the mformat record) when it was cut.
bool joinInto(char* dst, const char* base, const char* leaf) {
    return mformat(dst, kMaxPath, fmt::string_view("{}/{}"),
                   fmt::format_args(fmt::make_format_args(base, leaf)))
               .size < kMaxPath;
}

bool joinInto(wchar_t* dst, const wchar_t* base, const wchar_t* leaf) {
    return mformat(dst, kMaxPath, fmt::wstring_view(L"{}/{}"),
                   fmt::wformat_args(fmt::make_wformat_args(base, leaf)))
               .size < kMaxPath;
}

}  // namespace

PathConfig& PathConfig::getInstance() {
    static PathConfig table;
    return table;
}

PathConfig::PathConfig() {
    const std::string exe = executablePath();
    if (exe.empty()) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("PathConfig: the executable's path is unknown");
        return;
    }
    setExecutable(to_wide(exe));
}

PathConfig::PathConfig(const std::wstring& exePath) { setExecutable(exePath); }

void PathConfig::resetToExecutable(const std::wstring& exePath) {
    // A slot missing from this list would keep its path from the previous executable.
    for (Slot* slot : {&m_exe, &m_root, &m_dataRoot, &m_cfg, &m_tradeCfg, &m_user, &m_account, &m_accLayout,
                       &m_accLog, &m_accPosition, &m_data, &m_res, &m_accOrders, &m_log, &m_cache, &m_update,
                       &m_cacheCfg, &m_cacheBlock, &m_cfgBlock})
        slot->clear();
    m_useLocalDataPath = false;
    setExecutable(exePath);
}

void PathConfig::setExecutable(const std::wstring& exePath) {
    std::wstring folder = exePath;
    // "/app" cuts to an empty string, which is refused like a path without a separator.
    if (!cutAtLastSeparator(folder) || folder.empty()) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("PathConfig: no folder in the executable's path {}", to_narrowString(exePath));
        return;
    }
    if (assign(m_exe, to_narrowString(folder), folder, "executable folder")) {
        // Until setInstallFolders moves it one level up, the root is the executable's own folder.
        m_root = m_exe;
    }
}

// Fills both forms or neither. The slot is cleared before the texts are read, so they must not be
// views into that same slot; the callers pass strings of their own.
bool PathConfig::assign(Slot& slot, const std::string& narrow, const std::wstring& wide,
                        const char* what) {
    slot.clear();
    // Equal to kMaxPath is already too long, because the terminator needs a place. The two forms
    // are checked separately as their lengths can differ.
    if (narrow.size() >= kMaxPath || wide.size() >= kMaxPath) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("PathConfig: {} too long: {}", what, narrow);
        return false;
    }
    narrow.copy(slot.a, narrow.size());
    slot.a[narrow.size()] = 0;
    wide.copy(slot.w, wide.size());
    slot.w[wide.size()] = 0;
    return true;
}

// With narrowOnly the wide form stays empty, so such a slot can't be the parent of an ordinary
// join. The slot is cleared before the base is read and so must not be its own base.
bool PathConfig::join(Slot& slot, const Slot& base, const char* leaf, const char* what,
                      bool narrowOnly) {
    slot.clear();
    if (!base.a[0] || (!narrowOnly && !base.w[0])) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("PathConfig: {} has no parent folder yet", what);
        return false;
    }
    bool fits = joinInto(slot.a, base.a, leaf);
    if (fits && !narrowOnly) fits = joinInto(slot.w, base.w, to_wide(leaf).c_str());
    if (!fits) {
        VXLOG_ERR("PathConfig: {} too long below {}", what, base.a);
        slot.clear();
        return false;
    }
    return true;
}

bool PathConfig::setInstallFolders() {
    // From the executable's folder, not the root slot: a second call (a test
    // fixture, a restart of the start-up) keeps the same root instead of climbing.
    std::wstring root = m_exe.w;
    if (root.empty() || !cutAtLastSeparator(root) || root.empty()) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("PathConfig: no installation root above {}", m_exe.a);
        // With the root cleared, the joins below fail and the method returns false. This happens
        // for "/bin/app", whose folder "/bin" has nothing but the bare separator above it.
        m_root.clear();
    } else {
        // "/opt/vx/bin/app" has the folder "/opt/vx/bin" and so the root "/opt/vx".
        assign(m_root, to_narrowString(root), root, "installation root");
    }
    bool ok = join(m_res, m_root, "Res", "resource folder");
    // join stands left of && so that it runs even after an earlier failure; the other way round,
    // one bad folder would leave the later slots untouched. Parents come before children:
    // m_tradeCfg and m_cfgBlock need m_cfg.
    ok = join(m_cfg, m_root, "cfg", "configuration folder") && ok;
    ok = join(m_tradeCfg, m_cfg, "TradeCfg", "trade configuration folder") && ok;
    ok = join(m_cfgBlock, m_cfg, "Block", "installation block folder", true) && ok;
    return ok;
}

// Takes the first source that applies: the installation root when local data is asked for,
// LOCALAPPDATA, XDG_DATA_HOME, then the home folder. A relative XDG_DATA_HOME is passed over,
// since it would depend on the working directory.
bool PathConfig::chooseDataRoot() {
    std::string root;
    if (m_useLocalDataPath) {
        root = m_root.a;
    } else if (const char* local = std::getenv("LOCALAPPDATA"); local && *local) {
        root = std::string(local) + "/Halvane";
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        root = std::string(xdg) + "/Halvane";
    } else if (std::string home = homeFolder(); !home.empty()) {
        root = home + "/.local/share/Halvane";
    }
    trimTrailingSeparators(root);
    if (root.empty()) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("PathConfig: no folder for the user's data");
        m_dataRoot.clear();
        return false;
    }
    if (!assign(m_dataRoot, root, to_wide(root), "data root")) return false;
    // The local root is the installation's own folder, so it is not created here or given the
    // private mode.
    if (m_useLocalDataPath) return true;
    if (!createDirectoryA(m_dataRoot.a, kPrivateFolder)) {
        VXLOG_ERR("PathConfig: cannot create the data root {}", m_dataRoot.a);
        return false;
    }
    return true;
}

bool PathConfig::setDataRoot() {
    if (!m_dataRoot.a[0]) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("PathConfig: data root not chosen");
        return false;
    }
    // A copy is needed, because assign clears m_dataRoot before it reads the text.
    std::string root = m_dataRoot.a;
    trimTrailingSeparators(root);
    if (!assign(m_dataRoot, root, to_wide(root), "data root")) return false;

    bool ok = join(m_data, m_dataRoot, "Data", "data folder");
    ok = join(m_log, m_dataRoot, "Log", "log folder") && ok;
    ok = join(m_cache, m_dataRoot, "Cache", "cache folder") && ok;
    ok = join(m_user, m_dataRoot, "User", "user folder") && ok;
    ok = join(m_cacheCfg, m_cache, "cfg", "downloaded configuration folder") && ok;
    ok = join(m_update, m_cache, "update", "update folder") && ok;
    ok = join(m_cacheBlock, m_cacheCfg, "Block", "downloaded block folder") && ok;
    if (!ok) return false;

    // Data and update folders are created by their users.
    for (const char* folder : {m_user.a, m_log.a, m_cache.a, m_cacheBlock.a}) {
        if (!createDirectoryA(folder)) {
            VXLOG_ERR("PathConfig: cannot create {}", folder);
            // The loop goes on, so one folder that can't be made does not keep the others from
            // being created.
            ok = false;
        }
    }
    return ok;
}

bool PathConfig::setAccount(const std::wstring& accountId) {
    // Cleared before the id is checked, so after a refused id no path still leads to the previous
    // account's folders.
    m_account.clear();
    m_accLayout.clear();
    m_accLog.clear();
    m_accPosition.clear();
    m_accOrders.clear();
    if (!isFolderName(accountId)) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("PathConfig: account id is not a folder name: {}", to_narrowString(accountId));
        return false;
    }
    const std::string id = to_narrowString(accountId);
    if (!join(m_account, m_user, id.c_str(), "account folder")) return false;
    // The wide form carries the exact id, not a round trip through the code page.
    if (!joinInto(m_account.w, m_user.w, accountId.c_str())) {
        VXLOG_ERR("PathConfig: account folder too long below {}", m_user.a);
        m_account.clear();
        return false;
    }
    // Built from m_account only now that its wide form is final, so the wide paths below carry the
    // exact id as well.
    bool ok = join(m_accLayout, m_account, "Layout", "account layout folder", true);
    ok = join(m_accLog, m_account, "Log", "account log folder") && ok;
    ok = join(m_accPosition, m_account, "Position", "account position folder") && ok;
    ok = join(m_accOrders, m_account, "Orders", "account orders folder") && ok;
    if (!ok) return false;

    // Layout and Position are created by their users.
    for (const char* folder : {dirAccountA(), dirAccOrdersA(), dirAccLogA()}) {
        // The account folder comes first because the other two lie inside it.
        if (!createDirectoryA(folder, kPrivateFolder)) {
            VXLOG_ERR("PathConfig: cannot create {}", folder);
            ok = false;
        }
    }
    return ok;
}

// The pointer leads into the slot itself: the next setAccount rewrites the text behind it, so copy
// it if it must outlast a change of account. The assertion catches a call before an account is
// set.
const char* PathConfig::dirAccountA() const {
    VX_ASSERT(m_account.a[0]);
    return m_account.a;
}

const wchar_t* PathConfig::dirAccountW() const {
    VX_ASSERT(m_account.w[0]);
    return m_account.w;
}

// This folder has a narrow form only, as setAccount joins it with narrowOnly.
const char* PathConfig::dirAccLayoutA() const {
    VX_ASSERT(m_accLayout.a[0]);
    return m_accLayout.a;
}

const char* PathConfig::dirAccLogA() const {
    VX_ASSERT(m_accLog.a[0]);
    return m_accLog.a;
}

// Filled by the same join as the narrow form, so after setAccount both are set or both are empty.
const wchar_t* PathConfig::dirAccLogW() const {
    VX_ASSERT(m_accLog.w[0]);
    return m_accLog.w;
}
