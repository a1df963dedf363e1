// The file dialogs on GTK's chooser, driven by xdotool: it opens in the folder of the
// initial path, gives back the path typed into it, and Escape gives nothing.

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtk/gtk.h>

#include "tests/VXCtrl/gui/GuiFixture.h"
#include "tests/support/Watchdog.h"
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
        dir = fs::temp_directory_path() / ("vx-chooser-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "other");
        std::ofstream(dir / "data.csv") << "x\n";
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
        GuiFixture::TearDown();
    }
    // Keys for the chooser titled `title`, sent from another thread while the dialog's
    // loop runs on this one.
    static std::thread keys(const std::string& title, const std::string& after) {
        return std::thread([=] {
            // Keys go through the server's test extension in commands of their own:
            // chained after the search they would be sent events, which GTK ignores.
            // Bounded: a chooser that never shows must not keep the test waiting.
            std::string cmd = "timeout 30 xdotool search --sync --name '^" + title +
                              "$' windowactivate --sync && sleep 0.5 && xdotool " + after;
            (void)std::system(cmd.c_str());
        });
    }
    // On the GTK main context (g_idle_add): cancels the open chooser with that title.
    static gboolean cancelChooser(gpointer title) {
        GList* all = gtk_window_list_toplevels();
        for (GList* w = all; w; w = w->next) {
            const gchar* t = gtk_window_get_title(GTK_WINDOW(w->data));
            if (GTK_IS_DIALOG(w->data) && t && std::string(t) == static_cast<const char*>(title))
                gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
        }
        g_list_free(all);
        return G_SOURCE_REMOVE;
    }
    fs::path dir;
};

TEST_F(FileChooserScreenTest, SaveReturnsTheTypedNameInTheInitialFolder) {
    // The proposed name is replaced by the one typed; the folder is the initial path's.
    std::thread t = keys("Export table", "key End; xdotool key --repeat 20 --delay 20 BackSpace; xdotool type --delay 30 typed.csv; xdotool sleep 0.3 key Return");
    const std::wstring chosen =
        showSaveFileDialog(nullptr, L"Export table", (dir / "proposed.csv").wstring(), L"CSV\0*.csv\0\0", 1);
    t.join();
    EXPECT_EQ(chosen, (dir / "typed.csv").wstring());
}

TEST_F(FileChooserScreenTest, OpenFindsTheFileTypedInTheInitialFolder) {
    // A name typed alone starts GTK's search, where Return opens nothing; a path that
    // begins with "/" goes to the location entry, and Return opens it.
    const std::string path = (dir / "data.csv").string();
    std::thread t = keys("Import table", "type --delay 30 '" + path + "'; xdotool sleep 0.5 key Return");
    std::wstring chosen;
    {
        // A chooser that does not answer is closed after a while: the test fails, it
        // does not hang.
        vxtest::Watchdog watchdog(std::chrono::seconds(40), [] { g_idle_add(cancelChooser, (gpointer) "Import table"); });
        chosen = showOpenFileDialog(nullptr, L"Import table", (dir.wstring() + L"/"), L"CSV\0*.csv\0All\0*\0\0", 1);
        EXPECT_FALSE(watchdog.fired()) << "the typed path did not open";
    }
    t.join();
    EXPECT_EQ(chosen, (dir / "data.csv").wstring());
}

TEST_F(FileChooserScreenTest, EscapeGivesNothing) {
    std::thread t = keys("Cancel me", "key Escape");
    const std::wstring chosen = showSaveFileDialog(nullptr, L"Cancel me", (dir / "a.csv").wstring(), L"", 1);
    t.join();
    EXPECT_EQ(chosen, L"");
}

}  // namespace
