// The update notice headless: what it shows for the versions the updater
// knows, how event 1043 changes it while open, and where its main button
// sends the install request (here, to the master instance, or nowhere).

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Halvane/Frame/DlgUpdate.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "VXUpdate/VXUpdate.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace {

const Version kRunning(1, 2, 3, 4);

class UpdateNotice : public vxtest::UIFixture {
protected:
    UpdateNotice() {
        VXUpdate& u = VXUpdate::getInstance();
        u.enabled = false;
        u.updating = false;
        u.version = kRunning.value;
        u.versionDate = 0;
        UpdateHooks hooks;
        hooks.sendToMaster = [this](uint8_t type) {
            sentToMaster.push_back(type);
            return true;
        };
        u.setHooks(std::move(hooks));
    }
    ~UpdateNotice() override { VXUpdate::getInstance().setHooks({}); }

    // Clicks the main button inside the notice's loop and answers the
    // question with `answer`; after a "no" the notice is closed by hand once
    // the box is gone. The notice's result.
    //
    // Injected input is handled only when no task is queued, so a thread
    // hands the answerer to the loop every few milliseconds instead of a task
    // that posts itself again.
    int pressMain(DlgUpdate& dlg, const wchar_t* answer) {
        EXPECT_TRUE(dlg.wnd().show(0));
        const RECT r = dlg.mainButton().getRect();
        app->uiThread().post([this, &dlg, r] {
            vxtest::clickAt(*hp, dlg.wnd().getHWND(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
        const std::wstring caption = answer;
        const bool closeAfterNo = caption == L"否";
        int step = 0;  // 0 waiting for the question, 1 waiting for the notice on top, 2 done
        std::atomic<bool> stop{false};
        std::thread pump([&] {
            for (int i = 0; i < 400 && !stop.load(); ++i) {
                app->uiThread().post([&] {
                    VXWnd* top = vxtest::topWnd(*hp);
                    if (step == 0) {
                        VXButtonTextView* b = top ? vxtest::findButton(top->getRoot(), caption) : nullptr;
                        if (!b) return;
                        const RECT br = b->getRect();
                        vxtest::clickAt(*hp, top->getHWND(), {(br.left + br.right) / 2, (br.top + br.bottom) / 2});
                        step = closeAfterNo ? 1 : 2;
                    } else if (step == 1 && top == &dlg.wnd()) {
                        dlg.wnd().closeWnd(DlgResult::Dismiss);
                        step = 2;
                    }
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const int result = dlg.wnd().doModal();
        stop.store(true);
        pump.join();
        app->uiThread().clearEvents();
        dlg.wnd().destroyWnd();
        EXPECT_EQ(step, 2) << "the question was not answered";
        return result;
    }

    std::vector<uint8_t> sentToMaster;
};

TEST_F(UpdateNotice, ShowsTheKnownVersionItsDateAndWhetherItIsNewer) {
    struct Case {
        Version known;
        uint32_t date;
        const wchar_t* title;
        const wchar_t* button;
        bool cancel;
        const wchar_t* version;
    };
    const Case cases[] = {
        {kRunning, 0, DlgUpdate::kLatest, L"确定", false, L"1.2.3.4"},
        {Version(1, 2, 3, 5), 20261201, DlgUpdate::kNewer, L"立即更新", true, L"1.2.3.5"},
        {Version(1, 2, 3, 3), 20250101, DlgUpdate::kLatest, L"确定", false, L"1.2.3.3"},
        {Version(2, 0, 0, 0), 0, DlgUpdate::kNewer, L"立即更新", true, L"2.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.known.toStringA());
        VXUpdate::getInstance().version = c.known.value;
        VXUpdate::getInstance().versionDate = c.date;
        DlgUpdate dlg(nullptr, kRunning);
        EXPECT_EQ(dlg.titleText(), c.title);
        EXPECT_EQ(dlg.mainButtonText(), c.button);
        EXPECT_EQ(dlg.isCancelShown(), c.cancel);
        EXPECT_EQ(dlg.versionText(), c.version);
        EXPECT_EQ(dlg.isDateShown(), c.date != 0);
        if (c.date != 0) EXPECT_EQ(dlg.dateText(), std::to_wstring(c.date));
    }
}

TEST_F(UpdateNotice, EventOfANewerVersionSwitchesTheOpenNotice) {
    DlgUpdate dlg(nullptr, kRunning);
    ASSERT_TRUE(dlg.wnd().show(0));
    const RECT mainBefore = dlg.mainButton().getRect();
    ASSERT_FALSE(dlg.isNewer());
    VXUpdate::getInstance().version = Version(1, 3, 0, 0).value;
    CompanyMsgCenter::getInstance().dispatchMsg(kMsgUpdateDownloaded, nullptr);
    EXPECT_TRUE(dlg.isNewer());
    EXPECT_EQ(dlg.titleText(), DlgUpdate::kNewer);
    EXPECT_TRUE(dlg.isCancelShown());
    // The pair is centred now: the main button moved right of the cancel.
    EXPECT_GT(dlg.mainButton().getRect().left, mainBefore.left);
    EXPECT_LT(dlg.cancelButton().getRect().right, dlg.mainButton().getRect().left);
    dlg.wnd().destroyWnd();
}

TEST_F(UpdateNotice, MainButtonAsksThenRequestsTheInstallWhereTheUpdaterRuns) {
    struct Case {
        const char* name;
        Version known;
        bool enabled, updating;
        const wchar_t* answer;
        int result;
        std::vector<uint8_t> sent;
        bool updatingAfter;
    };
    const Case cases[] = {
        {"up to date: asks, closes, installs nothing", kRunning, false, false, L"是", DlgResult::Yes, {}, false},
        {"answer no: stays open", Version(1, 3, 0, 0), false, false, L"否", DlgResult::Dismiss, {}, false},
        {"another instance runs the updater: message 3", Version(1, 3, 0, 0), false, false, L"是", DlgResult::Yes,
         {3}, false},
        {"installation under way: no second one", Version(1, 3, 0, 0), true, true, L"是", DlgResult::Yes, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sentToMaster.clear();
        VXUpdate& u = VXUpdate::getInstance();
        u.version = c.known.value;
        u.enabled = c.enabled;
        u.updating = c.updating;
        DlgUpdate dlg(nullptr, kRunning);
        EXPECT_EQ(pressMain(dlg, c.answer), c.result);
        EXPECT_EQ(sentToMaster, c.sent);
        EXPECT_EQ(u.updating.load(), c.updatingAfter);
    }
}

}  // namespace
