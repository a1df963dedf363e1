#pragma once
// Window layouts. The registry "Layouts.json" names every layout (system ones
// shipped in the installation, user ones the user made) with the file that
// holds its arrangement in the account's layout folder; a user without a
// registry of their own starts from the installation's copy in "cfg/UICfg".
//
// The registry's lists, names, shown flags and counters change on the UI
// thread under its lock held exclusively; its delayed write runs on a timer
// thread and reads them under the lock held shared. The documents inside a
// LayoutInfo belong to the UI thread. Layouts are shared: the lists and the
// main window hold the same LayoutInfo, and a layout removed from the lists
// lives on while anyone still holds it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Include/Thread/SingleAction.h"
#include "VXUtility/Json/JDoc.h"

// Where layouts live. Empty folders are taken from the folder table at each
// use, so one registry serves whichever account logged in.
struct LayoutFolders {
    std::string layout;   // the account's layout folder
    std::string factory;  // the installation's copies ("UICfg" of the configuration folder)
    // Desktop width in pixels; at most 1440 picks the narrow factory copies
    // ("<file>_m"). 0: the primary monitor's.
    int screenWidth = 0;

    std::string layoutDir() const;
    std::string factoryDir() const;
    bool narrowScreen() const;
};

class LayoutInfo {
public:
    static constexpr int32_t kSystem = 1, kUser = 2;
    // Bytes of a file name; longer names are cut.
    static constexpr size_t kMaxFileName = 9;

    LayoutInfo(std::shared_ptr<const LayoutFolders> folders, int32_t type, std::wstring name,
               std::string fileName);

    int32_t getType() const { return m_type; }
    bool isSystem() const { return m_type != kUser; }
    // Name and shown flag change under the manager's exclusive lock on the UI
    // thread: the UI thread reads them freely, other threads under its lock.
    const std::wstring& getName() const { return m_name; }
    bool isShow() const { return m_shown; }
    const std::string& getFileName() const { return m_fileName; }

    // Writes the document as this layout's file and keeps it as the current
    // document (a user layout keeps the one before as its restore document).
    // False with an error record when it was not written; then both documents
    // stay as they were.
    bool saveToFile(const JDocMut& doc);
    // Reads the layout's file when no document is held. A system layout
    // without a readable file of its own takes its factory copy; a user
    // layout without one stays without document.
    void loadLayout();
    // A system layout's factory copy becomes its restore document when it
    // holds none.
    void loadSysRestoreLayout();
    // The restore document, when there is one, replaces the document
    // ("还原布局"); false when there was none.
    bool takeRestoreDocument();

    bool hasDocument() const { return m_doc.isValid(); }
    bool hasRestoreDocument() const { return m_restore.isValid(); }
    // The document's "MainWindow" object, or an empty view.
    JObj getMainWindow() const { return m_mainWindow; }
    JObj getRestoreMainWindow() const { return m_restoreMainWindow; }
    // The document's top level ("DockWnds" is read from there).
    JValue getRoot() const { return m_doc.root(); }

private:
    friend class LayoutManager;

    // Reads the factory copy (the narrow one first on a narrow screen).
    bool loadFactory(JDoc& doc) const;
    std::string filePath(const std::string& folder, const char* suffix = "") const;
    static JObj mainWindowOf(const JDoc& doc);

    const std::shared_ptr<const LayoutFolders> m_folders;
    const int32_t m_type;
    std::wstring m_name;
    const std::string m_fileName;
    bool m_shown = true;

    JDoc m_restore;
    JObj m_restoreMainWindow;
    JDoc m_doc;
    JObj m_mainWindow;
};

using LayoutInfoPtr = std::shared_ptr<LayoutInfo>;

class LayoutManager : public SingleActionAsync {
public:
    static constexpr const char* kFileName = "Layouts.json";
    // The list is written this long after the first of a run of changes.
    static constexpr uint32_t kSaveDelayMs = 5000;

    // The process's registry, built on first use.
    static LayoutManager& getInstance();

    explicit LayoutManager(LayoutFolders folders = {}, uint32_t saveDelayMs = kSaveDelayMs);
    ~LayoutManager() override;

    // Reads "Layouts.json" (the account's, else the installation's) and
    // returns the current layout; null, with a record, when no layout could
    // be registered (the program cannot open its main window then).
    LayoutInfoPtr load();
    // Writes "Layouts.json" into the account's layout folder now; false, with
    // an error record, when it was not written. The delayed write and the
    // exit's write never run at once.
    bool save();
    // Drops a scheduled delayed write and waits for one that runs.
    using SingleActionAsync::cancel;
    // Shutdown: cancel, then the exit's write, so a change still waiting for the
    // delayed write is not lost. False, with an error record, when not written.
    bool saveAtExit();

    // A new user layout with the next free file name (no file is written):
    // names already given to a layout or present in the layout folder are
    // skipped. Null, with a record, when none is free.
    LayoutInfoPtr newLayout(const std::wstring& name);
    // Records the current layout; a user layout moves to the front of the
    // user layouts in both lists.
    void setLastLayout(const LayoutInfoPtr& layout);
    void resetShowLayouts();
    void delShowLayoutUnsafe(const LayoutInfoPtr& layout);
    // Shows or hides a layout in the tab strip.
    void setShown(const LayoutInfoPtr& layout, bool shown);
    // Removes a layout from the registry; its file stays.
    void delLayoutByIndex(uint32_t index);
    // Moves a user layout one place; false when it did not move.
    bool upLayoutByIndex(uint32_t index);
    bool downLayoutByIndex(uint32_t index);

    enum class Rename { Done, Empty, Exists, System, Missing };
    // Gives a user layout another name (its file keeps its name); the current
    // layout's name follows.
    Rename renameLayout(const LayoutInfoPtr& layout, const std::wstring& name);

    LayoutInfoPtr getLayoutByIndex(uint32_t index) const;
    LayoutInfoPtr getLayoutByName(const std::wstring& name) const;
    bool hasLayout(const std::wstring& name) const;
    LayoutInfoPtr getShowLayoutByIndex(uint32_t index) const;
    LayoutInfoPtr getShowUserLayoutByIndex(uint32_t index) const;
    uint32_t getLayoutCount() const;
    uint32_t getShowCount() const;
    uint32_t getShowSysCount() const;
    std::wstring getLastLayout() const;
    // The last file name given out ("MaxFileName").
    std::string getFileNameCounter() const;

    // Readers that need several answers at once hold it shared.
    std::shared_mutex& layoutLock() const { return m_lock; }

    // The file-name counter's next value: base 36 ("0"-"9", then "A"-"Z"),
    // least significant digit first, growing by one digit on a carry.
    static std::string nextFileName(std::string_view counter);
    // A file name usable inside the layout folder: not empty, no separator,
    // no "..", nothing below a space.
    static bool isSafeFileName(std::string_view name);

protected:
    bool action() override { return save(); }

private:
    void clearUnsafe();
    void addUnsafe(const LayoutInfoPtr& layout);
    LayoutInfoPtr findUnsafe(const std::wstring& name) const;
    void eraseByNameUnsafe(const LayoutInfo* layout);
    void sortByNameUnsafe();
    bool fileNameTakenUnsafe(const std::string& fileName) const;
    // Reads the account's registry, else the installation's.
    bool readRegistry(JDoc& doc) const;

    const std::shared_ptr<const LayoutFolders> m_folders;
    // Serialises the writes of "Layouts.json" (timer thread and exit).
    std::mutex m_saveLock;

    mutable std::shared_mutex m_lock;  // guards everything below
    std::vector<LayoutInfoPtr> m_layouts;  // list order: system layouts first
    std::vector<LayoutInfoPtr> m_byName;   // sorted by name
    std::vector<LayoutInfoPtr> m_shown;    // shown ones in list order, system first
    uint32_t m_showSysCount = 0;
    std::wstring m_lastLayout;
    std::string m_fileCounter;
    int32_t m_sysCount = 0;
};
