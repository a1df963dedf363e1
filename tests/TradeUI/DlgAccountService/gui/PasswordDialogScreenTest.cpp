// The password dialogs on a real X server (GTK backend) against the simulated
// broker, typed into with xdotool as a user does: the trade-password dialog
// changes the login password, the funds-password dialog the funds password
// and shows its success box. Screenshots of each step go to
// $VX_SCREEN_OUT (default: password-screens beside the test program).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Account/e2e/AccountSimFixture.h"
#include "Platform/UI/GtkPlatform.h"
#include "TradeUI/DlgAccountService/DlgChangeFundPassword.h"
#include "TradeUI/DlgAccountService/DlgChangeTradePassword.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXUtility/Json/Json.h"

namespace vxtest {
namespace {

class ScreenApp : public VXAppBase {};

std::string sh(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class PasswordDialogScreen : public AccountSimFixture {
protected:
    void SetUp() override {
        VX_NEED_DISPLAY();
        AccountSimFixture::SetUp();
        auto p = std::make_unique<GtkPlatform>();
        ASSERT_TRUE(p->ready());
        for (int i = 0; i < 100 && !GtkPlatform::windowManagerRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        UIPlatform::install(std::move(p));
        ui = std::make_unique<ScreenApp>();
        ASSERT_EQ(ui->init(), 0);
        // The look the terminal ships.
        JDoc empty("{}", 2);
        ui->themeHolder() = VXUITheme::loadJson(empty.root());
        setCurrentTheme(ui->themeHolder().get());
        PathConfig::getInstance().setInstallFolders();
        const char* out = std::getenv("VX_SCREEN_OUT");
        shots = out ? std::filesystem::path(out) : std::filesystem::current_path() / "password-screens";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override {
        if (driver.joinable()) driver.join();
        ui.reset();
        UIPlatform::install(nullptr);
        AccountSimFixture::TearDown();
    }
    void shot(const std::string& name) {
        const std::string xwd = (shots / (name + ".xwd")).string();
        sh("xwd -root -silent > " + xwd + " && python3 " VX_SOURCE_DIR "/scripts/read-captcha.py --png " + xwd + " " +
           (shots / (name + ".png")).string() + " && rm -f " + xwd);
    }
    // The visible window of that title, waited for (bounded: a window that never
    // comes fails the test instead of holding it).
    static std::string window(const std::string& title) {
        return sh("timeout 120 xdotool search --sync --onlyvisible --name '" + title + "' | head -n 1");
    }
    // The first of the titled windows to show, with its id (empty if none came
    // within the bound).
    static std::pair<std::string, std::string> firstBox(const std::vector<std::string>& titles) {
        std::pair<std::string, std::string> found;
        waitFor([&] {
            for (const std::string& title : titles) {
                const std::string id = sh("xdotool search --onlyvisible --name '" + title + "' | head -n 1");
                if (!id.empty()) {
                    found = {title, id};
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Keys go to the window that holds the keyboard: each step waits for it.
    // The visible window titled `title` activated and holding the keyboard; its
    // id, empty when none did within the bound. Found again on each try: the
    // first id a search gives may be gone by the time it is activated (a
    // BadWindow was seen under a full test run's load).
    static std::string activated(const std::string& title) {
        std::string id;
        const bool done = waitFor([&] {
            id = sh("xdotool search --onlyvisible --name '" + title + "' | head -n 1");
            if (id.empty()) return false;
            sh("xdotool windowactivate --sync " + id + " 2>/dev/null");
            return sh("xdotool getwindowfocus") == id;
        });
        return done ? id : std::string();
    }
    static bool focused(const std::string& w) {
        return !w.empty() && waitFor([&] { return sh("xdotool getwindowfocus") == w; });
    }
    static bool gone(const std::string& title) {
        return waitFor([&] { return sh("xdotool search --onlyvisible --name '" + title + "' | head -n 1").empty(); });
    }
    static bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
    static void pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        UIThread& thread = VXAppBase::getApp()->uiThread();
        while (!done() && std::chrono::steady_clock::now() < end) {
            // The broker's answer comes as a queued UI event.
            if (thread.hasPendingEvents()) thread.processEvents();
            if (UIPlatform::get().dispatchPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::shared_ptr<Account> loggedIn() {
        auto a = makeAccount(1, "u1");
        a->login();
        EXPECT_TRUE(waitLogined(*a));
        EXPECT_TRUE(eventually([&] { return a->waitingCount() == 0 && !a->getCurrentRequest(0); }));
        return a;
    }

    std::unique_ptr<ScreenApp> ui;
    std::filesystem::path shots;
    std::thread driver;
};

// Typed, "确定" clicked, the success box answered with Enter: the broker holds
// the new password and the dialog is gone.
TEST_F(PasswordDialogScreen, TradePasswordChangedByTyping) {
    auto account = loggedIn();
    DlgChangeTradePassword dlg;
    driver = std::thread([this] {
        const std::string w = window("修改交易密码");
        sh("xdotool windowactivate --sync " + w);
        EXPECT_TRUE(focused(w));
        shot("trade-1-open");
        // The focus is in the old password.
        sh("xdotool type --delay 40 secret; xdotool key Tab; xdotool type --delay 40 Scr33n-pw;"
           " xdotool key Tab; xdotool type --delay 40 Scr33n-pw");
        shot("trade-2-typed");
        sh("xdotool mousemove --window " + w + " 80 157 click 1");
        // Either box may come: an error box is a failure that names itself,
        // and the dialog is closed so that the test ends instead of waiting.
        const auto [title, box] = firstBox({"信息提示", "错误提示"});
        EXPECT_EQ(title, "信息提示") << "the change was answered with another box (screenshot trade-3-answer)";
        sh("xdotool windowactivate --sync " + box);
        EXPECT_TRUE(focused(box));
        shot("trade-3-answer");
        sh("xdotool key Return");
        if (title == "错误提示" && gone(title)) {
            sh("xdotool windowactivate --sync " + w);
            sh("xdotool key alt+F4");
        }
    });
    dlg.show(account, nullptr);
    driver.join();
    EXPECT_EQ(dlg.body().wnd().getHWND(), nullptr);
    EXPECT_EQ(front.broker().account("9999", "u1")->password, "Scr33n-pw");
}

// The funds-password dialog is no modal window: the test's own loop runs it.
TEST_F(PasswordDialogScreen, FundPasswordChangedByTyping) {
    auto account = loggedIn();
    DlgChangeFundPassword dlg;
    dlg.show(account, nullptr);
    driver = std::thread([this] {
        const std::string w = window("修改资金密码");
        sh("xdotool windowactivate --sync " + w);
        EXPECT_TRUE(focused(w));
        sh("xdotool type --delay 40 anyold; xdotool key Tab; xdotool type --delay 40 fund-2;"
           " xdotool key Tab; xdotool type --delay 40 fund-3");
        shot("fund-0-typed");
        sh("xdotool mousemove --window " + w + " 80 157 click 1");
        EXPECT_FALSE(activated("错误提示").empty()) << "no mismatch box holds the keyboard";
        shot("fund-1-mismatch");
        sh("xdotool key Return");
        EXPECT_TRUE(gone("错误提示"));
        // Mend the confirmation's last character.
        sh("xdotool windowactivate --sync " + w);
        EXPECT_TRUE(focused(w));
        sh("xdotool mousemove --window " + w + " 200 123 click 1; xdotool key End BackSpace; xdotool type 2");
        shot("fund-2-mended");
        sh("xdotool mousemove --window " + w + " 80 157 click 1");
        EXPECT_FALSE(activated("信息提示").empty()) << "no answer box holds the keyboard";
        shot("fund-3-changed");
        sh("xdotool key Return");
    });
    pumpUntil([&] { return !dlg.body().wnd().getHWND(); });
    driver.join();
    EXPECT_EQ(dlg.body().wnd().getHWND(), nullptr);
    EXPECT_EQ(front.broker().account("9999", "u1")->fundPassword, "fund-2");
    EXPECT_EQ(front.broker().account("9999", "u1")->password, "secret");
}

}  // namespace
}  // namespace vxtest
