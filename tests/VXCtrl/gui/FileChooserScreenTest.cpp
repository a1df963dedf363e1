// The file dialogs on GTK's chooser, driven by xdotool: it opens in the folder of the
// initial path, gives back the path typed into it, Escape gives nothing, and it speaks
// Chinese with no place of other programs' recent files.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>

#include "tests/VXCtrl/gui/ChooserDriver.h"
#include "tests/VXCtrl/gui/GuiFixture.h"
#include "tests/support/Watchdog.h"
#include "Platform/UI/PlatformStart.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"

namespace {

namespace fs = std::filesystem;

class FileChooserScreenTest : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        // The chooser stores its own settings; without a session bus they would be
        // retried without end, so they stay in memory here.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        GuiFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // GLib's and GTK's complaints (a signal disconnected from a destroyed dialog,
        // a widget destroyed twice) fail the test: they mean use of freed memory.
        for (const char* domain : kDomains)
            handlers.push_back(g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                                                 onComplaint, &complaints));
        dir = fs::temp_directory_path() / ("vx-chooser-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "other");
        std::ofstream(dir / "data.csv") << "x\n";
    }
    void TearDown() override {
        for (size_t i = 0; i < handlers.size(); ++i) g_log_remove_handler(kDomains[i], handlers[i]);
        EXPECT_EQ(complaints, 0) << "GLib or GTK complained while the chooser ran";
        if (!dir.empty()) fs::remove_all(dir);
        GuiFixture::TearDown();
    }
    // Drives the chooser titled `title` from another thread while the dialog's loop
    // runs on this one: `steps` once the chooser holds the keyboard. A chooser the
    // steps could not answer is cancelled, and `stuck` says where they stopped.
    std::thread drive(const std::string& title, std::function<bool(vxgui::ChooserDriver&)> steps) {
        return std::thread([this, title, steps = std::move(steps)] {
            vxgui::ChooserDriver chooser(title);
            if (!chooser.takeKeyboard(std::chrono::seconds(30))) {
                stuck = "the chooser never held the keyboard";
            } else if (!steps(chooser)) {
                const vxgui::ChooserDriver::Look seen = chooser.last();
                stuck = "the entry held '" + seen.text + "', accept " + (seen.acceptEnabled ? "enabled" : "disabled") +
                        (seen.completing ? ", its completion list shown" : "");
            }
            if (!stuck.empty()) chooser.cancel();
        });
    }
    // A chooser that does not answer is closed after a while: the test fails, it
    // does not hang.
    static vxtest::Watchdog bound(const char* title) {
        return vxtest::Watchdog(std::chrono::seconds(60), [title] { vxgui::ChooserDriver(title).cancel(); });
    }
    static void onComplaint(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer count) {
        ++*static_cast<std::atomic<int>*>(count);
        g_log_default_handler(domain, level, message, nullptr);
    }
    static constexpr const char* kDomains[] = {"GLib", "GLib-GObject", "Gtk"};
    std::vector<guint> handlers;
    std::atomic<int> complaints{0};
    fs::path dir;
    std::string stuck;  // written by the driving thread, read after it is joined
};

TEST_F(FileChooserScreenTest, SaveReturnsTheTypedNameInTheInitialFolder) {
    // The proposed name is replaced by the one entered; the folder is the initial path's.
    std::thread t = drive("Export table", [](vxgui::ChooserDriver& c) {
        return c.enter("typed.csv", std::chrono::seconds(30)) && c.confirm("typed.csv", std::chrono::seconds(30));
    });
    std::wstring chosen;
    {
        const vxtest::Watchdog watchdog = bound("Export table");
        chosen = showSaveFileDialog(nullptr, L"Export table", (dir / "proposed.csv").wstring(), L"CSV\0*.csv\0\0", 1);
        EXPECT_FALSE(watchdog.fired()) << "the typed name was not saved";
    }
    t.join();
    EXPECT_EQ(stuck, "");
    EXPECT_EQ(chosen, (dir / "typed.csv").wstring());
}

TEST_F(FileChooserScreenTest, OpenFindsTheFileTypedInTheInitialFolder) {
    // The whole path goes to the location entry (a name typed on the list would start
    // GTK's search, where Return opens nothing), and Return opens it.
    const std::string path = (dir / "data.csv").string();
    std::thread t = drive("Import table", [path](vxgui::ChooserDriver& c) {
        return c.enter(path, std::chrono::seconds(30)) && c.confirm(path, std::chrono::seconds(30));
    });
    std::wstring chosen;
    {
        const vxtest::Watchdog watchdog = bound("Import table");
        chosen = showOpenFileDialog(nullptr, L"Import table", (dir.wstring() + L"/"), L"CSV\0*.csv\0All\0*\0\0", 1);
        EXPECT_FALSE(watchdog.fired()) << "the typed path did not open";
    }
    t.join();
    EXPECT_EQ(stuck, "");
    EXPECT_EQ(chosen, (dir / "data.csv").wstring());
}

TEST_F(FileChooserScreenTest, EscapeGivesNothing) {
    std::thread t = drive("Cancel me", [](vxgui::ChooserDriver& c) { return c.send("key Escape"); });
    std::wstring chosen;
    {
        const vxtest::Watchdog watchdog = bound("Cancel me");
        chosen = showSaveFileDialog(nullptr, L"Cancel me", (dir / "a.csv").wstring(), L"", 1);
        EXPECT_FALSE(watchdog.fired()) << "Escape did not close the chooser";
    }
    t.join();
    EXPECT_EQ(stuck, "");
    EXPECT_EQ(chosen, L"");
}

}  // namespace

// GTK's own words (buttons and places) come from its Chinese catalogue, as the rest
// of the program is Chinese; "Recent" (other programs' files) is not offered.
TEST_F(FileChooserScreenTest, SpeaksChineseWithoutRecentFiles) {
    ASSERT_TRUE(PlatformStart::chineseMessagesAvailable()) << "zh_CN.UTF-8 missing: bash scripts/install-deps.sh";
    std::vector<std::string> labels;
    std::thread t = drive("Chinese", [&labels](vxgui::ChooserDriver& c) {
        labels = c.last().labels;
        return c.send("key Escape");
    });
    {
        const vxtest::Watchdog watchdog = bound("Chinese");
        showOpenFileDialog(nullptr, L"Chinese", (dir.wstring() + L"/"), L"CSV\0*.csv\0\0", 1);
    }
    t.join();
    EXPECT_EQ(stuck, "");
    const auto shown = [&labels](const std::string& text) {
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    };
    for (const char* text : {"取消(C)", "打开(O)", "主目录", "其他位置"}) EXPECT_TRUE(shown(text)) << text;
    for (const char* text : {"Cancel", "_Cancel", "Open", "Home", "Recent", g_dgettext("gtk30", "Recent")})
        EXPECT_FALSE(shown(text)) << text;
}
