/*
 * Keeps the registry of window layouts and loads, saves and restores the document of each one.
 * LayoutManager::load fills three lists that share the same LayoutInfo objects: list order, name
 * order and the shown ones, and each change has to keep all three in step. The documents are read
 * later, when loadLayout is called on a layout. Helpers ending in "Unsafe" take no lock themselves
 * and rely on the caller holding m_lock. Saving copies the registry into a JSON document under the
 * shared lock and writes the file after releasing it.
 */
#include "Halvane/Frame/LayoutManager.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

#include "Include/Thread/Timer.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/ReplaceFile.h"

namespace {

constexpr int kNarrowScreenMax = 1440;
// New file names tried before newLayout gives up: a whole digit's worth of
// names taken means a folder nobody should keep writing into.
constexpr int kMaxFileNameTries = 36 * 36;

// True for a folder as well as a file, and false for whatever makes stat fail, not just a missing
// entry.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The one order of m_byName, used for inserting and sorting; the binary search in findUnsafe
// compares names the same way and would miss entries under another order.
bool lessName(const LayoutInfoPtr& a, const LayoutInfoPtr& b) { return a->getName() < b->getName(); }

// The counter as stored: digits and capitals only, or it starts again.
std::string counterFrom(std::string_view stored) {
    // An empty text passes the test below and comes back empty; nextFileName then turns it into
    // "0", the first name.
    stored = stored.substr(0, LayoutInfo::kMaxFileName);
    const bool digits = std::all_of(stored.begin(), stored.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    });
    if (digits) return std::string(stored);
    VXLOG_WARN("layout list: file-name counter \"{}\" is not a counter; it starts again", stored);
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// LayoutFolders

std::string LayoutFolders::layoutDir() const {
    // A folder given explicitly wins over the folder table. Without an account the result is
    // empty, which callers take as "no folder".
    if (!layout.empty()) return layout;
    PathConfig& paths = PathConfig::getInstance();
    return paths.hasAccount() ? std::string(paths.dirAccLayoutA()) : std::string();
}

std::string LayoutFolders::factoryDir() const {
    if (!factory.empty()) return factory;
    const char* cfg = PathConfig::getInstance().dirCfgA();
    // An empty configuration folder stays empty instead of becoming "/UICfg" at the root of the
    // disk.
    return *cfg ? std::string(cfg) + "/UICfg" : std::string();
}

bool LayoutFolders::narrowScreen() const {
    // The limit itself counts as narrow: 1440 is narrow, 1441 is not.
    if (screenWidth > 0) return screenWidth <= kNarrowScreenMax;
    const RECT r = UIPlatform::get().primaryMonitor().rcMonitor;
    return r.right - r.left <= kNarrowScreenMax;
}

// ---------------------------------------------------------------------------
// LayoutInfo

LayoutInfo::LayoutInfo(std::shared_ptr<const LayoutFolders> folders, int32_t type, std::wstring name,
                       std::string fileName)
    : m_folders(std::move(folders)), m_type(type), m_name(std::move(name)), m_fileName(std::move(fileName)) {}

std::string LayoutInfo::filePath(const std::string& folder, const char* suffix) const {
    // Without this, an empty folder would give a path at the root of the disk. Folder "d", file
    // "A" and suffix "_m" give "d/A_m".
    if (folder.empty()) return {};
    return folder + "/" + m_fileName + suffix;
}

// The result is a view into the document, so it has to be taken again whenever the document it
// belongs to is replaced.
JObj LayoutInfo::mainWindowOf(const JDoc& doc) {
    JValue v = doc.root().get("MainWindow");
    return v.isObj() ? JObj(v) : JObj();
}

bool LayoutInfo::loadFactory(JDoc& doc) const {
    const std::string dir = m_folders->factoryDir();
    if (dir.empty()) return false;
    if (m_folders->narrowScreen()) {
        const std::string narrow = filePath(dir, "_m");
        // A narrow copy that is missing or does not load is passed over silently; the plain copy
        // is tried before an error is recorded.
        if (exists(narrow) && doc.load(narrow.c_str())) return true;
    }
    const std::string plain = filePath(dir);
    if (doc.load(plain.c_str())) return true;
    VXLOG_ERR("layout {}: no factory copy in {}", to_utf8String(m_name), dir);
    return false;
}

bool LayoutInfo::saveToFile(const JDocMut& doc) {
    const std::string dir = m_folders->layoutDir();
    // The file is written before any member changes, which is why a failed write leaves both
    // documents in place.
    if (dir.empty() || !doc.save(dir.c_str(), m_fileName.c_str())) {
        VXLOG_ERR("layout {} not written to {}/{}", to_utf8String(m_name), dir, m_fileName);
        return false;
    }
    // The old document must be moved out before m_doc is overwritten below. Only one step is kept:
    // after a second save the restore document is the first saved one, and the earlier one is
    // gone.
    if (m_type == kUser) {
        m_restore = std::move(m_doc);
        m_restoreMainWindow = m_mainWindow;
    }
    m_doc = doc;
    // Taken from the member, not the argument, so that the view belongs to the document held here.
    m_mainWindow = mainWindowOf(m_doc);
    return true;
}

void LayoutInfo::loadLayout() {
    // A held document is used without looking at the disk, so a file changed from outside is not
    // picked up.
    if (m_doc.isValid()) {
        if (!m_mainWindow.isValid()) VX_ASSERT_FAIL();
        return;
    }
    const std::string path = filePath(m_folders->layoutDir());
    if (!path.empty() && exists(path)) {
        if (m_doc.load(path.c_str())) {
            m_mainWindow = mainWindowOf(m_doc);
            return;
        }
        VXLOG_ERR("layout {}: {} cannot be read", to_utf8String(m_name), path);
    }
    // A user layout without a file of its own has no arrangement to apply.
    if (m_type == kUser || !loadFactory(m_doc)) {
        m_mainWindow = JObj();
        return;
    }
    m_mainWindow = mainWindowOf(m_doc);
}

// A user layout has no factory copy; its restore document comes from saveToFile.
void LayoutInfo::loadSysRestoreLayout() {
    if (m_type == kUser) return;
    if (m_restore.isValid()) {
        if (!m_restoreMainWindow.isValid()) VX_ASSERT_FAIL();
        return;
    }
    if (loadFactory(m_restore)) m_restoreMainWindow = mainWindowOf(m_restore);
}

bool LayoutInfo::takeRestoreDocument() {
    if (!m_restore.isValid()) return false;
    m_doc = std::move(m_restore);
    // Both views are renewed because the document moved: the main one is read from its new holder,
    // and the restore one is emptied as its document is no longer there.
    m_mainWindow = mainWindowOf(m_doc);
    m_restoreMainWindow = JObj();
    return true;
}

// ---------------------------------------------------------------------------
// LayoutManager

LayoutManager& LayoutManager::getInstance() {
    static LayoutManager& manager = []() -> LayoutManager& {
        Timers::getInstance();  // built first, so it outlives the manager's timer
        static LayoutManager instance;
        return instance;
    }();
    return manager;
}

LayoutManager::LayoutManager(LayoutFolders folders, uint32_t saveDelayMs)
    : SingleActionAsync(saveDelayMs), m_folders(std::make_shared<const LayoutFolders>(std::move(folders))) {}

// The delayed write calls save, which uses this class's members. It has to be stopped here,
// because the base destructor runs only after those members are gone.
LayoutManager::~LayoutManager() { cancel(); }

// The first character is the lowest digit: "9" gives "A", "Z1" carries to "02", and "Z" grows to
// "00". An empty counter gives "0".
std::string LayoutManager::nextFileName(std::string_view counter) {
    std::string next(counter);
    for (char& c : next) {
        if (c == '9') {
            c = 'A';
            return next;
        }
        if (c != 'Z') {
            ++c;
            return next;
        }
        c = '0';
    }
    next.push_back('0');
    return next;
}

bool LayoutManager::isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    // The cast keeps UTF-8 bytes above 0x7F from comparing as negative where char is signed, so
    // names with such characters pass.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

bool LayoutManager::readRegistry(JDoc& doc) const {
    const std::string account = m_folders->layoutDir(), factory = m_folders->factoryDir();
    // The account's list is tried first. A file that does not exist is skipped without a record,
    // since a new user has none yet.
    for (const std::string* dir : {&account, &factory}) {
        if (dir->empty()) continue;
        const std::string path = *dir + "/" + kFileName;
        if (!doc.load(path.c_str())) {
            if (exists(path)) VXLOG_ERR("layout list {} cannot be read", path);
            continue;
        }
        if (doc["Layouts"].isObj()) return true;
        // A list without layouts opens nothing: the next copy may.
        VXLOG_ERR("layout list {} has no \"Layouts\" object", path);
        doc = JDoc();
    }
    return false;
}

void LayoutManager::clearUnsafe() {
    m_layouts.clear();
    m_byName.clear();
    m_shown.clear();
    m_showSysCount = 0;
    m_lastLayout.clear();
    m_fileCounter.clear();
    m_sysCount = 0;
}

// The caller holds m_lock exclusively. The layout goes to the end of the list and of the shown
// ones, so both keep the same relative order.
void LayoutManager::addUnsafe(const LayoutInfoPtr& layout) {
    m_layouts.push_back(layout);
    // An equal name is inserted behind those already there, so findUnsafe returns the one
    // registered first.
    m_byName.insert(std::upper_bound(m_byName.begin(), m_byName.end(), layout, lessName), layout);
    if (!layout->m_shown) return;
    m_shown.push_back(layout);
    if (layout->isSystem()) ++m_showSysCount;
}

LayoutInfoPtr LayoutManager::findUnsafe(const std::wstring& name) const {
    auto it = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                               [](const LayoutInfoPtr& l, const std::wstring& n) { return l->getName() < n; });
    // The search stops at the first name not less than the wanted one, which may be a different,
    // greater name; hence the second comparison.
    return it != m_byName.end() && (*it)->getName() == name ? *it : nullptr;
}

void LayoutManager::eraseByNameUnsafe(const LayoutInfo* layout) {
    // By identity: two layouts may share a name.
    auto it = std::find_if(m_byName.begin(), m_byName.end(), [&](const LayoutInfoPtr& l) { return l.get() == layout; });
    if (it != m_byName.end()) m_byName.erase(it);
}

void LayoutManager::sortByNameUnsafe() { std::stable_sort(m_byName.begin(), m_byName.end(), lessName); }

LayoutInfoPtr LayoutManager::load() {
    // A kill while the list was written leaves its temporary file; the list
    // may not be written again this run, so it goes now.
    if (const std::string dir = m_folders->layoutDir(); !dir.empty())
        ReplaceFile::removeDeadTemps(dir + "/" + kFileName);
    JDoc doc;
    // The file is read before the lock is taken, so readers of the registry do not wait for the
    // disk.
    const bool read = readRegistry(doc);
    std::unique_lock lock(m_lock);
    if (m_sysCount != 0 || !m_layouts.empty()) {
        VX_ASSERT_FAIL();  // a second load starts the registry afresh
        clearUnsafe();
    }
    if (!read) {
        VXLOG_ERR("no layout list to open");
        return nullptr;
    }
    m_fileCounter = counterFrom(doc["MaxFileName"].isStr() ? doc["MaxFileName"].toUtf8() : std::string_view());
    for (const auto& [key, member] : JObj(doc["Layouts"])) {
        std::wstring name = to_wideFromUtf8(key);
        if (name.empty()) VX_ASSERT_FAIL();
        JValue file = member.get("FileName");
        if (!file.isStr()) {
            VX_ASSERT_FAIL();
            VXLOG_WARN("layout {} without \"FileName\" skipped", key);
            continue;
        }
        // Cut on a character's edge: half a character would make the list unwritable.
        const std::string fileName(utf8Prefix(file.toUtf8(), LayoutInfo::kMaxFileName));
        if (!isSafeFileName(fileName)) {
            VXLOG_WARN("layout {} skipped: \"{}\" is not a file name of the layout folder", key, file.toUtf8());
            continue;
        }
        JValue type = member.get("i");
        // Only the exact integer 2 makes a user layout; a missing or different value counts as
        // system.
        const int32_t kind = type.isInt() && type.toInt() == LayoutInfo::kUser ? LayoutInfo::kUser : LayoutInfo::kSystem;
        if (kind == LayoutInfo::kSystem) ++m_sysCount;
        // A repeated name is reported but still registered; a lookup by name keeps finding the
        // earlier entry.
        if (findUnsafe(name)) {
            VX_ASSERT_FAIL();
            VXLOG_WARN("layout name {} is listed twice", key);
        }
        auto layout = std::make_shared<LayoutInfo>(m_folders, kind, std::move(name), fileName);
        JValue show = member.get("isShow");
        // Only an explicit false hides a layout; a missing member or one that is not a boolean
        // leaves it shown.
        layout->m_shown = !(show.isBool() && !show.toBool());
        addUnsafe(layout);
    }
    if (m_layouts.empty()) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("layout list names no usable layout");
        return nullptr;
    }
    m_lastLayout = doc["LastLayout"].isStr() ? to_wideFromUtf8(doc["LastLayout"].toUtf8()) : std::wstring();
    if (!m_lastLayout.empty()) {
        if (LayoutInfoPtr last = findUnsafe(m_lastLayout)) return last;
        // A stale name must not keep the program from opening.
        VXLOG_WARN("last layout {} is not listed; the first layout opens", to_utf8String(m_lastLayout));
    }
    // The replacement name is recorded too, so the next save no longer carries the stale one.
    m_lastLayout = m_layouts.front()->getName();
    return m_layouts.front();
}

bool LayoutManager::save() {
    // Held from building the document until the file is written, so an older snapshot cannot
    // overwrite a newer one. m_lock is taken second, so a caller already holding it exclusively
    // would block itself here.
    std::lock_guard writing(m_saveLock);
    JDocMut doc;
    doc.create();
    {
        // The shared lock covers only the copying; changes to the registry need not wait for the
        // file to be written.
        std::shared_lock lock(m_lock);
        JObjMut layouts = doc.addObj("Layouts");
        for (const LayoutInfoPtr& l : m_layouts) {
            JObjMut member = layouts.addObj(std::wstring_view(l->getName()));
            member.addStr("FileName", l->getFileName());
            member.addUInt("i", static_cast<uint64_t>(l->getType()));
            member.addBool("isShow", l->isShow());
        }
        doc.add("LastLayout", m_lastLayout);
        doc.addStr("MaxFileName", m_fileCounter);
    }
    const std::string dir = m_folders->layoutDir();
    if (dir.empty() || !doc.save(dir.c_str(), kFileName)) {
        VXLOG_ERR("layout list not written to {}/{}", dir, kFileName);
        return false;
    }
    return true;
}

bool LayoutManager::saveAtExit() {
    // Not under the write lock: a delayed write that runs takes it, and cancel
    // waits for that write to end.
    cancel();
    return save();
}

bool LayoutManager::fileNameTakenUnsafe(const std::string& fileName) const {
    for (const LayoutInfoPtr& l : m_layouts)
        if (l->getFileName() == fileName) return true;
    // Files on disk count as well because a removed layout leaves its file behind, and a new
    // layout with that name would pick up the old arrangement.
    const std::string dir = m_folders->layoutDir();
    return !dir.empty() && exists(dir + "/" + fileName);
}

LayoutInfoPtr LayoutManager::newLayout(const std::wstring& name) {
    std::unique_lock lock(m_lock);
    if (findUnsafe(name)) VX_ASSERT_FAIL();  // the dialogs check names first
    std::string fileName = m_fileCounter;
    for (int tries = 0;; ++tries) {
        if (tries == kMaxFileNameTries) {
            VXLOG_ERR("no free layout file name after {}", m_fileCounter);
            return nullptr;
        }
        // The counter holds the last name given out, so it is advanced before the first test.
        fileName = nextFileName(fileName);
        // Past nine characters the names start over: "ZZZZZZZZZ" would become ten zeros and
        // becomes "0" instead.
        if (fileName.size() > LayoutInfo::kMaxFileName) fileName = "0";
        if (!fileNameTakenUnsafe(fileName)) break;
    }
    // Stored only on success; when no name is free the counter stays as it was.
    m_fileCounter = fileName;
    auto layout = std::make_shared<LayoutInfo>(m_folders, LayoutInfo::kUser, name, fileName);
    addUnsafe(layout);
    return layout;
}

void LayoutManager::setLastLayout(const LayoutInfoPtr& layout) {
    if (!layout) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(m_lock);
    // The name is recorded for system layouts too, and even for a layout that is no longer in the
    // lists.
    m_lastLayout = layout->getName();
    if (layout->isSystem()) return;
    // Just behind the system layouts, which stand first in both lists.
    auto toFront = [&](std::vector<LayoutInfoPtr>& list) {
        auto it = std::find(list.begin(), list.end(), layout);
        if (it == list.end()) return;
        auto front = std::find_if(list.begin(), list.end(), [](const LayoutInfoPtr& l) { return !l->isSystem(); });
        // The rotation moves one layout and keeps the order of the others: with system layout S,
        // choosing C in S, A, B, C gives S, C, A, B. Nothing moves when the layout is already the
        // first user one.
        if (front < it) std::rotate(front, it, it + 1);
    };
    toFront(m_layouts);
    if (layout->m_shown) toFront(m_shown);
}

// Rebuilds the shown list from the flags, so its order again follows m_layouts.
void LayoutManager::resetShowLayouts() {
    std::unique_lock lock(m_lock);
    m_shown.clear();
    m_showSysCount = 0;
    for (const LayoutInfoPtr& l : m_layouts) {
        if (!l->m_shown) continue;
        m_shown.push_back(l);
        if (l->isSystem()) ++m_showSysCount;
    }
}

// The caller holds m_lock exclusively. The flag of the layout is not touched here; setShown clears
// it beforehand.
void LayoutManager::delShowLayoutUnsafe(const LayoutInfoPtr& layout) {
    auto it = std::find(m_shown.begin(), m_shown.end(), layout);
    if (it == m_shown.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    m_shown.erase(it);
    if (layout->isSystem() && m_showSysCount > 0) --m_showSysCount;
}

void LayoutManager::setShown(const LayoutInfoPtr& layout, bool shown) {
    if (!layout || layout->m_shown == shown) return;
    if (!shown) {
        std::unique_lock lock(m_lock);
        layout->m_shown = false;
        delShowLayoutUnsafe(layout);
        return;
    }
    {
        // This scope ends before resetShowLayouts is called, because that locks m_lock again and a
        // shared_mutex cannot be locked twice by one thread. Showing needs the full rebuild to
        // find the layout's place, while hiding only erases an entry.
        std::unique_lock lock(m_lock);
        layout->m_shown = true;
    }
    resetShowLayouts();
}

void LayoutManager::delLayoutByIndex(uint32_t index) {
    std::unique_lock lock(m_lock);
    if (index >= m_layouts.size()) return;
    // A copy of the pointer, not a reference: the erase below would otherwise leave nothing valid
    // to pass on.
    const LayoutInfoPtr layout = m_layouts[index];
    m_layouts.erase(m_layouts.begin() + index);
    eraseByNameUnsafe(layout.get());
    if (layout->m_shown) delShowLayoutUnsafe(layout);
}

bool LayoutManager::upLayoutByIndex(uint32_t index) {
    std::unique_lock lock(m_lock);
    if (index == 0 || index >= m_layouts.size()) {
        VX_ASSERT_FAIL();
        return false;
    }
    LayoutInfoPtr moved = m_layouts[index], above = m_layouts[index - 1];
    // A user layout cannot climb above a system one, which keeps the system layouts in front.
    if (above->isSystem()) return false;
    std::swap(m_layouts[index], m_layouts[index - 1]);
    if (moved->m_shown) {
        auto it = std::find(m_shown.begin(), m_shown.end(), moved);
        // The shown list changes only if the two are neighbours there as well. With A hidden,
        // moving B up in S, A, B gives S, B, A, while the shown S, B is already right.
        if (it != m_shown.begin() && it != m_shown.end() && *(it - 1) == above) std::iter_swap(it, it - 1);
    }
    return true;
}

bool LayoutManager::downLayoutByIndex(uint32_t index) {
    std::unique_lock lock(m_lock);
    // Also refuses the last layout, which has nothing below it.
    if (index + 1 >= m_layouts.size()) {
        VX_ASSERT_FAIL();
        return false;
    }
    LayoutInfoPtr moved = m_layouts[index], below = m_layouts[index + 1];
    if (moved->isSystem()) return false;
    std::swap(m_layouts[index], m_layouts[index + 1]);
    // A hidden layout is not found here, so only the full list changes.
    auto it = std::find(m_shown.begin(), m_shown.end(), moved);
    if (it != m_shown.end() && it + 1 != m_shown.end() && *(it + 1) == below) std::iter_swap(it, it + 1);
    return true;
}

LayoutManager::Rename LayoutManager::renameLayout(const LayoutInfoPtr& layout, const std::wstring& name) {
    std::unique_lock lock(m_lock);
    if (!layout || std::find(m_layouts.begin(), m_layouts.end(), layout) == m_layouts.end()) return Rename::Missing;
    if (name.empty()) return Rename::Empty;
    // The layout itself is among those searched, so giving it the name it already has returns
    // Exists. The checks run in a fixed order: a system layout given a taken name also returns
    // Exists, not System.
    if (findUnsafe(name)) return Rename::Exists;
    if (layout->isSystem()) return Rename::System;
    // The current layout is found by name at the next start.
    if (m_lastLayout == layout->m_name) m_lastLayout = name;
    layout->m_name = name;
    // The list is searched by bisection, so it has to be put back in order before the lock is
    // released.
    sortByNameUnsafe();
    return Rename::Done;
}

LayoutInfoPtr LayoutManager::getLayoutByIndex(uint32_t index) const {
    std::shared_lock lock(m_lock);
    // The returned pointer shares ownership, so the layout stays usable after the lock is gone
    // even if it is then removed.
    return index < m_layouts.size() ? m_layouts[index] : nullptr;
}

LayoutInfoPtr LayoutManager::getLayoutByName(const std::wstring& name) const {
    std::shared_lock lock(m_lock);
    return findUnsafe(name);
}

bool LayoutManager::hasLayout(const std::wstring& name) const { return getLayoutByName(name) != nullptr; }

LayoutInfoPtr LayoutManager::getShowLayoutByIndex(uint32_t index) const {
    std::shared_lock lock(m_lock);
    return index < m_shown.size() ? m_shown[index] : nullptr;
}

LayoutInfoPtr LayoutManager::getShowUserLayoutByIndex(uint32_t index) const {
    std::shared_lock lock(m_lock);
    // The system layouts stand first in the shown list, so they are skipped by their count: with
    // two of them, index 1 reads m_shown[3].
    const size_t at = static_cast<size_t>(index) + m_showSysCount;
    return at < m_shown.size() ? m_shown[at] : nullptr;
}

uint32_t LayoutManager::getLayoutCount() const {
    std::shared_lock lock(m_lock);
    return static_cast<uint32_t>(m_layouts.size());
}

uint32_t LayoutManager::getShowCount() const {
    std::shared_lock lock(m_lock);
    return static_cast<uint32_t>(m_shown.size());
}

uint32_t LayoutManager::getShowSysCount() const {
    std::shared_lock lock(m_lock);
    return m_showSysCount;
}

std::wstring LayoutManager::getLastLayout() const {
    std::shared_lock lock(m_lock);
    // Returned by value, so the caller's text does not change or vanish once the lock is released.
    return m_lastLayout;
}

std::string LayoutManager::getFileNameCounter() const {
    std::shared_lock lock(m_lock);
    return m_fileCounter;
}
