// "新建套利合约" on a real X server in its own modal loop, clicked with
// xdotool as a user does: a contract ticked in each leg of the intertemporal
// page, then "确定", which ends the dialog with 2 after the spread reached the
// target list. A screenshot of the ticked page goes to the build tree's
// golden-out folder for whoever reads the output. A click the window manager
// lost under load is sent again, a leg's only while that leg is unticked (a
// second click would untick it); the dialog is closed when it never ends, so
// the test fails with its reason instead of waiting for ever in the loop.

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "Halvane/Blocks/BlockCustom.h"
#include "Halvane/Frame/DlgSetArbitrage.h"
#include "Halvane/Frame/DlgSubArbitrageInterPages.h"
#include "VXQuotation/CodeInfos.h"
#include "tests/Halvane/Controls/gui/CatalogueScreenFixture.h"

namespace {

using namespace std::chrono_literals;

class SpreadEditorScreen : public vxgui::CatalogueScreenFixture {
protected:
    // Runs on the UI thread inside the dialog's loop and waits for its answer.
    template <class F>
    static auto onUi(F f) {
        auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
        auto result = task->get_future();
        VXAppBase::getApp()->uiThread().post([task] { (*task)(); });
        return result.wait_for(20s) == std::future_status::ready ? result.get() : decltype(f())();
    }
    static int sh(const std::string& cmd) { return std::system(("timeout 20 " + cmd).c_str()); }
};

TEST_F(SpreadEditorScreen, TickAContractInEachLegAndConfirm) {
    DlgSetArbitrage dlg(nullptr);
    auto list = std::make_shared<ArbCustomBlock>(7, L"套利");
    list->setDeleted(false);
    dlg.setTargetList(list);
    auto* page = dynamic_cast<DlgSubArbitrageIntertemporal*>(dlg.page(0));
    ASSERT_NE(page, nullptr);
    // rb chosen in the variety combo, which tells the page.
    ComboVarietyView& combo = page->varietyCombo();
    for (int32_t row = 0; row < combo.dropList().getRowCount(); ++row) {
        const VarietyPtr v = combo.dropList().getRowVariety(row);
        if (v && v->getVarietyCode() == L"rb" && combo.chooseRow(row)) combo.onSelChanged();
    }

    std::string failure;
    std::atomic<bool> ticked{false};
    std::atomic<bool> ended{false};
    std::thread user([&] {
        if (sh("xdotool search --sync --onlyvisible --name 新建套利合约 >/dev/null") != 0) {
            failure = "the dialog never showed";
            onUi([&] { return dlg.wnd().closeWnd(DlgResult::Dismiss), true; });
            return;
        }
        // Window points of row 0 of leg A, row 1 of leg B and "确定", once laid out.
        struct Points {
            POINT a, b, ok;
            bool ready = false;
        };
        auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
        auto rowPoint = [](VXListView& l, int32_t row) {
            RECT r{};
            l.getRowRect(row, r);
            const RECT area = l.getRowsRect();
            return POINT{area.left + 40, (r.top + r.bottom) / 2};
        };
        const Points p = onUi([&] {
            Points q;
            q.a = rowPoint(page->legA().list(), 0);
            q.b = rowPoint(page->legB().list(), 1);
            q.ok = centre(dlg.okButton().getRect());
            q.ready = page->legA().list().getRowCount() > 1;
            return q;
        });
        if (!p.ready) {
            failure = "the page has no rows";
            onUi([&] { return dlg.wnd().closeWnd(DlgResult::Dismiss), true; });
            return;
        }
        const std::string w = "$(xdotool search --onlyvisible --name 新建套利合约 | head -1)";
        // The activation apart: a loaded window manager's failed answer to it
        // ended xdotool's chain before the click.
        auto click = [&](POINT at) {
            (void)sh("xdotool windowactivate --sync " + w + " >/dev/null 2>&1");
            return sh("xdotool mousemove --window " + w + " --sync " + std::to_string(at.x) + " " +
                      std::to_string(at.y) + " click 1");
        };
        for (int attempt = 0; attempt < 4 && !ticked; ++attempt) {
            const auto marks = onUi([&] {
                return std::pair<size_t, size_t>{page->legA().marked().size(), page->legB().marked().size()};
            });
            if (marks.first == 0) click(p.a);
            if (marks.second == 0) click(p.b);
            for (int i = 0; i < 100 && !ticked; ++i) {
                ticked = onUi([&] { return page->legA().marked().size() == 1 && page->legB().marked().size() == 1; });
                if (!ticked) std::this_thread::sleep_for(50ms);
            }
        }
        onUi([&] {
            const RECT r = dlg.mapWndToScreen(dlg.getRect());
            if (GdkPixbuf* shot = screenshot(r.left, r.top, r.right - r.left, r.bottom - r.top)) {
                std::filesystem::create_directories(VX_GOLDEN_OUT);
                gdk_pixbuf_save(shot, (std::string(VX_GOLDEN_OUT) + "/spread-editor-screen.png").c_str(), "png",
                                nullptr, nullptr);
                g_object_unref(shot);
            }
            return true;
        });
        if (!ticked) {
            failure = "the clicks ticked nothing";
            onUi([&] { return dlg.wnd().closeWnd(DlgResult::Dismiss), true; });
            return;
        }
        // Once the dialog has ended, its loop no longer runs tasks: nothing more is
        // asked of the UI thread then.
        for (int attempt = 0; attempt < 4 && !ended; ++attempt) {
            click(p.ok);
            for (int i = 0; i < 100 && !ended; ++i) std::this_thread::sleep_for(50ms);
        }
        if (!ended) {
            // What else was on the screen: a box of the page's refusal, or none.
            failure = "确定 did not end the dialog; windows shown: " +
                      commandOutput("timeout 20 xdotool search --onlyvisible --name '.+' getwindowname %@ 2>/dev/null | sort | tr '\\n' '|'");
            onUi([&] { return dlg.wnd().closeWnd(DlgResult::Dismiss), true; });
        }
    });
    const int result = dlg.run();
    ended = true;
    user.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(result, DlgResult::Yes);
    std::shared_lock lock(list->codeLock());
    ASSERT_EQ(list->codesUnsafe().size(), 1u);
    const auto arb = list->codesUnsafe()[0].getArbCodeInfo();
    ASSERT_NE(arb, nullptr);
    EXPECT_EQ(arb->getLegCount(), 2u);
}

}  // namespace
