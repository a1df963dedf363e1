// Message boxes on a real X server: the box is a modal window of its owner, a click on
// the owner does nothing, Tab and Enter reach the box's buttons, a click on "确定"
// closes it, and the screen shows the button in the theme's primary-button colours; a
// box over a window in its own modal loop shows on the screen the picture its window
// holds.

#include <atomic>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/VXCtrl/gui/GuiFixture.h"
#include "tools/gallery/GalleryPages.h"

namespace {

using namespace std::chrono_literals;

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

VXButtonTextView* findButton(VXUIBase* root, const std::wstring& caption) {
    for (VXUIBase* c = root ? root->firstChild() : nullptr; c; c = c->nextSibling()) {
        auto* b = dynamic_cast<VXButtonTextView*>(c);
        wchar_t buffer[256];
        if (b && caption == b->getText(buffer, 256)) return b;
    }
    return nullptr;
}

VXColor pixelAt(GdkPixbuf* shot) {
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    return VXColor(p[0], p[1], p[2]);
}

// What the UI thread sees of the open box, for the thread that drives xdotool.
struct BoxState {
    std::mutex lock;
    bool ready = false;          // on the screen where its record says, with the keyboard
    bool ownerEnabled = true;
    POINT button{};              // screen centre of the watched button
    VXColor bk, frame;           // screen pixels inside the button and on its top edge
    std::chrono::steady_clock::time_point since;  // when the button last moved
};

class ModalBoxTest : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped()) return;
        PathConfig::getInstance().setInstallFolders();
        // The look the terminal ships: primary buttons have a background and a frame.
        gallery::installTheme(*app);
    }
    void TearDown() override {
        stop = true;
        if (ticker.joinable()) ticker.join();
        GuiFixture::TearDown();
    }

    // Looks at the topmost window from inside the box's loop, every 20 ms until `stop`:
    // a thread posts the look, so the loop keeps reading the X server's events between.
    // One look at a time: posted events run before input, and on a loaded machine a
    // look (which may start xdotool) can outlast the period, so looks queued behind
    // each other would keep the typed keys from ever reaching the box.
    void watch(VXWnd& owner, std::wstring caption) {
        stop = false;
        lookQueued = false;
        ticker = std::thread([this, &owner, caption] {
            while (!stop) {
                if (!lookQueued.exchange(true))
                    app->uiThread().post([this, &owner, caption] {
                        look(owner, caption);
                        lookQueued = false;
                    });
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    void endWatch() {
        stop = true;
        if (ticker.joinable()) ticker.join();
        pumpFor(50ms);  // the looks still queued
    }

    void look(VXWnd& owner, const std::wstring& caption) {
        UIPlatform& p = UIPlatform::get();
        auto order = p.zOrder();
        VXWnd* box = order.empty() ? nullptr : app->uiThread().findWnd(order.front());
        BoxState now;
        now.ownerEnabled = p.isWindowEnabled(owner.getHWND());
        if (box && box != &owner && placed(box->getHWND()) && focused(box->getHWND())) {
            if (VXButtonTextView* b = findButton(box->getRoot(), caption)) {
                RECT r = b->getRect();
                POINT o{0, 0};
                p.clientToScreen(box->getHWND(), &o);
                now.button = {o.x + (r.left + r.right) / 2, o.y + (r.top + r.bottom) / 2};
                GdkPixbuf* inside = screenshot(o.x + r.left + 5, now.button.y, 1, 1);
                GdkPixbuf* edge = screenshot(now.button.x, o.y + r.top, 1, 1);
                if (inside && edge) {
                    now.bk = pixelAt(inside);
                    now.frame = pixelAt(edge);
                    now.ready = true;
                }
                if (inside) g_object_unref(inside);
                if (edge) g_object_unref(edge);
            }
        }
        // The window manager may still be settling the frame: ready once the button has
        // stayed in place for a while.
        const auto t = std::chrono::steady_clock::now();
        std::lock_guard l(state.lock);
        if (!now.ready || !(now.button == state.button) || !(now.bk == state.bk)) state.since = t;
        now.ready = now.ready && t - state.since >= 300ms;
        state.ready = now.ready;
        state.ownerEnabled = now.ownerEnabled;
        state.button = now.button;
        state.bk = now.bk;
        state.frame = now.frame;
    }

    // Toolkit focus is enough for a click; keys also need the X server's focus.
    bool focused(HWND h) const { return keysNext ? keyboardIsOn(h) : UIPlatform::get().getFocus() == h; }

    // From the driving thread: waits until the box is ready for a click, or with
    // `forKeys` for keys (a readiness seen under the click rule does not count).
    bool waitReady(bool forKeys = false, std::chrono::milliseconds limit = 20s) {
        if (forKeys != keysNext) {
            keysNext = forKeys;
            std::lock_guard l(state.lock);
            state.ready = false;
            state.since = std::chrono::steady_clock::now();
        }
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard l(state.lock);
                if (state.ready) return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The driving thread's bound on a box that its input should have closed: a lost
    // key or click fails the test instead of leaving the modal loop running for ever.
    static bool waitClosed(const std::atomic<bool>& closed, std::chrono::milliseconds limit = 20s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!closed && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
        return closed;
    }

    // From the driving thread when it cannot go on: closes the topmost box, so the test
    // fails instead of waiting for ever.
    void abandon() {
        abandoned = true;
        app->uiThread().post([] {
            auto order = UIPlatform::get().zOrder();
            if (VXWnd* box = order.empty() ? nullptr : VXAppBase::getApp()->uiThread().findWnd(order.front()))
                box->closeWnd(4);
        });
    }

    BoxState state;
    std::atomic<bool> stop{false};
    std::atomic<bool> abandoned{false};
    std::atomic<bool> keysNext{false};  // the driver sends keys next
    std::atomic<bool> lookQueued{false};
    std::thread ticker;
};

TEST_F(ModalBoxTest, BoxIsModalOverItsOwnerAndTakesKeysAndClicks) {
    vxtest::RecView ownerRoot(nullptr, "owner");
    VXWnd owner(L"委托窗口", 1u, &ownerRoot);
    owner.show(nullptr, {100, 100, 700, 500}, 0x10);
    HWND oh = owner.getHWND();
    ASSERT_NE(oh, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return placed(oh); }));
    POINT ownerPoint{20, 20};  // clear of the box centred on the owner
    UIPlatform::get().clientToScreen(oh, &ownerPoint);

    // A confirmation: the owner ignores a click, Tab moves from "是" to "否", Enter picks it.
    std::string modalState;
    bool ownerWasDisabled = false;
    std::atomic<bool> confirmClosed{false};
    std::atomic<bool> infoClosed{false};
    std::thread driver([&] {
        if (!waitReady()) return abandon();
        std::string id = run("xdotool search --name 操作提示 | head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        if (id.empty()) return abandon();
        modalState = run("xprop -id " + id + " _NET_WM_STATE");
        {
            std::lock_guard l(state.lock);
            ownerWasDisabled = !state.ownerEnabled;
        }
        run("xdotool mousemove 0 0 mousemove --sync " + std::to_string(ownerPoint.x) + " " +
            std::to_string(ownerPoint.y) + " click 1");
        std::this_thread::sleep_for(300ms);
        // The window manager may hand the keyboard to the owner on the click; give it back.
        run("xdotool windowactivate --sync " + id);
        if (!waitReady(true)) return abandon();
        run("xdotool key Tab");
        std::this_thread::sleep_for(200ms);
        run("xdotool key Return");
        if (!waitClosed(confirmClosed)) abandon();
    });
    watch(owner, L"是");
    const bool yes = showConfirm(&owner, L"确定要撤销全部挂单吗？");
    confirmClosed = true;
    endWatch();
    driver.join();
    EXPECT_FALSE(abandoned) << "the box was closed by the test's bound, not by its input";
    EXPECT_FALSE(yes) << "Tab should have moved the focus to 否";
    EXPECT_NE(modalState.find("_NET_WM_STATE_MODAL"), std::string::npos) << modalState;
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(ownerRoot.clicks().empty()) << "the owner took a click while the box was open";
    EXPECT_TRUE(UIPlatform::get().isWindowEnabled(oh));

    // An information box: its button in the primary colours on the screen; a click closes it.
    VXColor bk, frame;
    std::thread clicker([&] {
        if (!waitReady()) return abandon();
        POINT at;
        {
            std::lock_guard l(state.lock);
            at = state.button;
            bk = state.bk;
            frame = state.frame;
        }
        run("xdotool mousemove 0 0 mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
            " click 1");
        if (!waitClosed(infoClosed)) abandon();
    });
    watch(owner, L"确定");
    showInfo(&owner, L"委托已全部撤销。");
    infoClosed = true;
    endWatch();
    clicker.join();
    EXPECT_FALSE(abandoned) << "the box was closed by the test's bound, not by its input";
    // The only button starts with the focus, and a focused button is drawn hot.
    const ButtonStyle& primary = getCurrentTheme()->primaryButton;
    EXPECT_EQ(bk, primary.bkHot);
    EXPECT_EQ(frame, primary.frameHot);
    owner.destroyWnd();
    pumpFor(100ms);
}

// The window's client area in the frame buffer against the picture the window itself
// holds (what `xwd -id` shows).
struct PictureCheck {
    bool read = false;     // both pictures could be read
    bool painted = false;  // the window's picture has more than one colour
    int differing = -1;    // pixels the frame buffer shows otherwise
};

PictureCheck checkPicture(GtkPlatform& gtk, HWND h) {
    PictureCheck out;
    GtkWindow* w = gtk.gtkWindow(h);
    GdkWindow* own = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
    RECT client{};
    POINT origin{0, 0};
    UIPlatform& p = UIPlatform::get();
    if (!own || !p.getClientRect(h, &client) || !p.clientToScreen(h, &origin)) return out;
    const int width = rectWidth(client), height = rectHeight(client);
    GdkPixbuf* mine = gdk_pixbuf_get_from_window(own, 0, 0, width, height);
    GdkPixbuf* shown = vxgui::GuiFixture::screenshot(origin.x, origin.y, width, height);
    if (mine && shown && gdk_pixbuf_get_n_channels(mine) == gdk_pixbuf_get_n_channels(shown)) {
        out.read = true;
        out.differing = 0;
        const int channels = gdk_pixbuf_get_n_channels(mine);
        const guchar* first = gdk_pixbuf_get_pixels(mine);
        for (int y = 0; y < height; ++y) {
            const guchar* a = gdk_pixbuf_get_pixels(mine) + y * gdk_pixbuf_get_rowstride(mine);
            const guchar* b = gdk_pixbuf_get_pixels(shown) + y * gdk_pixbuf_get_rowstride(shown);
            for (int x = 0; x < width; ++x) {
                if (std::memcmp(a + x * channels, b + x * channels, 3) != 0) ++out.differing;
                if (std::memcmp(a + x * channels, first, 3) != 0) out.painted = true;
            }
        }
    }
    if (mine) g_object_unref(mine);
    if (shown) g_object_unref(shown);
    return out;
}

// An error box raised from inside the loop of a modal window (the login window's
// refusal): the frame buffer shows the box's own picture, and both windows have the
// root's visual, so that screenshots which rebuild the screen visual by visual (xwd)
// show it too instead of a black body.
TEST_F(ModalBoxTest, BoxOverAModalWindowShowsItsOwnPictureOnTheScreen) {
    // A painted owner, as the login window is.
    struct Painted : VXUIBase {
        void onPaint(VXDC& dc, const RECT&) override { dc.fillRectA(getRect(), VXColor(30, 80, 160)); }
    } ownerRoot;
    VXDlgWndModal<VXWnd> owner(L"登录窗口", 1u, &ownerRoot);
    owner.show(nullptr, {300, 200, 1000, 700}, 0x10);
    HWND oh = owner.getHWND();
    ASSERT_NE(oh, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return placed(oh); }));

    // Looked at from inside the box's loop: the box closes once the frame buffer shows
    // its painted picture, or after the bound with the last look.
    PictureCheck last;
    bool boxUp = false, boxVisual = false, ownerVisual = false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto look = [&] {
        const bool late = std::chrono::steady_clock::now() > deadline;
        auto order = UIPlatform::get().zOrder();
        VXWnd* box = order.empty() ? nullptr : app->uiThread().findWnd(order.front());
        if (!box || box == &owner || !placed(box->getHWND())) {
            // Past the bound a box that never came up on top where its record
            // says is closed all the same: the test fails instead of hanging.
            if (!late) return;
            for (HWND h : order) {
                VXWnd* other = app->uiThread().findWnd(h);
                if (other && other != &owner) {
                    other->closeWnd(DlgResult::Dismiss);
                    break;
                }
            }
            return;
        }
        boxUp = true;
        boxVisual = hasRootVisual(gtk->gtkWindow(box->getHWND()));
        ownerVisual = hasRootVisual(gtk->gtkWindow(oh));
        last = checkPicture(*gtk, box->getHWND());
        if ((last.painted && last.differing == 0) || std::chrono::steady_clock::now() > deadline)
            box->closeWnd(DlgResult::Dismiss);
    };
    std::atomic<bool> stopLooks{false}, lookQueued{false};
    // A look still queued when the test ends finds this false and touches nothing.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    std::thread ticker([&] {
        while (!stopLooks) {
            // One look at a time: posted events run before the X server's, and
            // looks queued faster than a loaded machine runs them would keep
            // the box from ever being mapped.
            if (!lookQueued.exchange(true)) app->uiThread().post([alive, &look, &lookQueued] {
                if (!*alive) return;
                look();
                lookQueued = false;
            });
            std::this_thread::sleep_for(50ms);
        }
    });
    app->uiThread().post([&] {
        showError(&owner, L"用户名密码错误");
        owner.closeWnd(DlgResult::Dismiss);
    });
    owner.doModal();
    stopLooks = true;
    ticker.join();
    *alive = false;
    pumpFor(100ms);
    ASSERT_TRUE(boxUp);
    EXPECT_TRUE(last.read);
    EXPECT_TRUE(last.painted);
    EXPECT_EQ(last.differing, 0) << "pixels of the box's client area that the screen shows otherwise";
    EXPECT_TRUE(boxVisual);
    EXPECT_TRUE(ownerVisual);
    pumpFor(100ms);
}

// The same box closed by Enter: the keyboard goes back to the modal window under it
// at once, and keys typed right after, without a click, reach its focused view; the
// Enter's own character does not.
TEST_F(ModalBoxTest, KeysTypedRightAfterTheBoxClosesReachTheWindowUnderIt) {
    std::vector<std::string> log;
    vxtest::RecView ownerRoot(&log, "owner");
    ownerRoot.focusable = true;
    VXDlgWndModal<VXWnd> owner(L"登录窗口", 1u, &ownerRoot);
    owner.show(nullptr, {300, 200, 1000, 700}, 0x10);
    HWND oh = owner.getHWND();
    ASSERT_NE(oh, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return placed(oh); }));
    ownerRoot.setFocus();

    auto keyDowns = [&] {
        std::string typed;
        for (const auto& k : ownerRoot.keys)
            if (k.code == WndMsg::KeyDown && k.key >= 'A' && k.key <= 'Z') typed += static_cast<char>(k.key);
        return typed;
    };
    std::atomic<bool> boxClosed{false}, done{false};
    std::thread driver([&] {
        if (!waitReady(true)) return abandon();
        // Enter closes the box; the keys follow at once.
        run("xdotool key Return type --delay 40 ab");
        if (!waitClosed(boxClosed)) abandon();
    });
    watch(owner, L"确定");
    app->uiThread().post([&] {
        showError(&owner, L"用户名密码错误");
        boxClosed = true;
        endWatch();
        // The keys arrive in this loop; the window closes once they did or after the bound.
        pumpUntil([&] { return keyDowns() == "AB"; }, 10s);
        done = true;
        owner.closeWnd(DlgResult::Dismiss);
    });
    owner.doModal();
    driver.join();
    EXPECT_FALSE(abandoned) << "the box was closed by the test's bound, not by its input";
    EXPECT_TRUE(done);
    EXPECT_EQ(keyDowns(), "AB");
    // The closing key's own character stayed with the box.
    for (const auto& k : ownerRoot.keys) EXPECT_FALSE(k.code == WndMsg::Char && k.key == '\r');
    pumpFor(100ms);
}

}  // namespace
