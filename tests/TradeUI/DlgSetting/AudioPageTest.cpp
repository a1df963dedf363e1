// The sound page headless over a player of its own (a recording sink, a
// resource folder of the test): what each row shows and stores, names that
// resolve and names that do not, the file dialog, "恢复默认" and "取消", the
// play button on the player's worker, and "aus" after the configuration's
// save at stop.

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/AudioPlayer.h"
#include "SettingsFixture.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureAudio.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXUtility/Json/Json.h"
#include "tests/Halvane/RecordingSink.h"

using namespace settingstest;

using vxtest::RecordingSink;

class AudioPage : public SettingsFixture {
protected:
    AudioPage() : player(std::make_unique<RecordingSink>(sink), to_wide(res.str())) {}

    void SetUp() override {
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) std::ofstream(res / name) << "RIFF";
        // Defaults: slot i plays "d<i>.wav", the even slots on.
        std::string aus = R"({"aus":[)";
        for (int i = 0; i < 11; ++i) {
            std::ofstream(res / ("d" + std::to_string(i) + ".wav")) << "RIFF";
            aus += (i ? "," : "") + std::string("[") + (i % 2 ? "false" : "true") + ",\"d" + std::to_string(i) + ".wav\"]";
        }
        aus += "]}";
        player.load(JDoc(aus.c_str(), aus.size()));
        // The user's: slot 0 "a.wav" on, slot 1 "b.wav" off, slot 2 nothing.
        const std::string user = R"({"aus":[[true,"a.wav"],[false,"b.wav"],[false,""]]})";
        std::ofstream(res / "user.json") << user;
        JDocMut doc;
        ASSERT_TRUE(doc.load((res / "user.json").string().c_str()));
        player.loadFromSettings(doc);
        withGlobal("{}");
        openPage();
    }
    void openPage() {
        open(&player);
        ASSERT_TRUE(dialog->wnd().show(0));
        hp().setForegroundWindow(dialog->wnd().getHWND());
        hp().dispatchPending();
        page_ = &page<DlgTradeConfigureAudio>(3);
    }
    // Replaces an edit's text as a user does: all selected, typed over.
    void typeInto(VXEdit& edit, const std::wstring& text) {
        if (!edit.isFocus()) ASSERT_TRUE(edit.setFocus());
        edit.selAll();
        const HWND h = dialog->wnd().getHWND();
        auto key = [&](uint32_t keyval, uint32_t unicode) {
            NativeKeyEvent e;
            e.keyval = keyval;
            e.unicode = unicode;
            hp().injectKey(h, e);
            e.press = false;
            hp().injectKey(h, e);
            hp().dispatchPending();
        };
        // The first character replaces the selection; nothing typed erases it.
        if (text.empty()) key(0xff08, 0);  // BackSpace
        for (wchar_t ch : text) key(static_cast<uint32_t>(ch), static_cast<uint32_t>(ch));
        ASSERT_EQ(edit.getText(), text);
    }
    void TearDown() override {
        setFileDialogRunner(nullptr);
        player.stop();
    }

    AudioSetting& row(int32_t i) { return page_->row(i); }
    std::wstring resPath(const std::string& name) const { return to_wide((res / name).string()); }
    // Waits until the sink played `n` sounds.
    bool playedCount(size_t n) {
        std::unique_lock lock(sink->m);
        return sink->cv.wait_for(lock, std::chrono::seconds(30), [&] { return sink->played.size() >= n; });
    }

    vxtest::TempDir res;
    std::shared_ptr<RecordingSink::State> sink = std::make_shared<RecordingSink::State>();
    AudioPlayer player;
    DlgTradeConfigureAudio* page_ = nullptr;
};

TEST_F(AudioPage, RowsShowTheSlotsAndTheBoxFollowsTheEdit) {
    const wchar_t* labels[] = {L"下单成功时", L"下单失败时", L"撤单成功时", L"撤单失败时", L"成交时",  L"开盘时",
                               L"收盘时",     L"止损触发时", L"止盈触发时", L"条件单触发时", L"套利缺腿时"};
    for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(std::wstring(row(i).label()), labels[i]) << i;

    struct Shown {
        const wchar_t* file;
        bool checked, disabled;
    };
    const Shown loaded[] = {{L"a.wav", true, false}, {L"b.wav", false, false}, {L"", false, true}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i).edit().getText(), loaded[i].file);
        EXPECT_EQ(row(i).check().isChecked(), loaded[i].checked);
        EXPECT_EQ(row(i).check().isDisabled(), loaded[i].disabled);
    }

    typeInto(row(0).edit(), L"");
    EXPECT_FALSE(row(0).check().isChecked());
    EXPECT_TRUE(row(0).check().isDisabled());
    typeInto(row(0).edit(), L"c");
    EXPECT_TRUE(row(0).check().isChecked());
    EXPECT_FALSE(row(0).check().isDisabled());
    // An enabled box keeps what the user made of it while the name changes.
    typeInto(row(1).edit(), L"c.wav");
    EXPECT_FALSE(row(1).check().isChecked());
}

// What "确定" leaves in each slot: a name that resolves with its full path,
// anything else keeps the slot's file while the flag follows the box; then
// the configuration's save at stop writes all eleven.
TEST_F(AudioPage, ConfirmStoresResolvedNamesAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::wstring typed;
        bool ticked;
        std::wstring file, path;
        bool enabled;
    };
    const std::wstring absolute = resPath("c.wav");
    const Case cases[] = {
        {"relative name in Res", L"b.wav", true, L"b.wav", resPath("b.wav"), true},
        {"absolute path", absolute, true, absolute, absolute, true},
        {"name that resolves to nothing", L"missing.wav", false, L"d2.wav", resPath("d2.wav"), false},
        {"empty edit", L"", true, L"d3.wav", resPath("d3.wav"), false},
        {"300 characters", std::wstring(296, L'x') + L".wav", true, L"d4.wav", resPath("d4.wav"), true},
        {"missing folder", L"nofolder/a.wav", true, L"d5.wav", resPath("d5.wav"), true},
    };
    // Slots 2 to 5 start from their defaults.
    for (int32_t i = 2; i < 6; ++i) row(i).showChoice(L"d" + std::to_wstring(i) + L".wav", true);
    dialog->confirm();
    openPage();
    for (int32_t i = 0; i < 6; ++i) {
        // As a user would: the name, then the box when it can be clicked.
        typeInto(row(i).edit(), cases[i].typed);
        if (!row(i).check().isDisabled()) row(i).check().setChecked(cases[i].ticked);
    }
    dialog->confirm();
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].name);
        const AudioPlayer::SoundSlot slot = player.getSlot(i);
        EXPECT_EQ(slot.file, cases[i].file);
        EXPECT_EQ(slot.path, cases[i].path);
        EXPECT_EQ(slot.enabled != 0, cases[i].enabled);
    }

    player.save(configs->global().doc());
    const std::string text = saved();
    JDoc doc(text.c_str(), text.size());
    const JArr aus(doc["aus"].node());
    ASSERT_EQ(aus.size(), 11u);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].name);
        const JArr pair(aus.get(static_cast<size_t>(i)).node());
        EXPECT_EQ(pair.get(0).toBool(!cases[i].enabled), cases[i].enabled);
        EXPECT_EQ(pair.get(1).toStrW(), cases[i].file);
    }
}

TEST_F(AudioPage, BrowseOffersWavFilesAndRefusesWhatDoesNotResolve) {
    std::vector<FileDialogRequest> requests;
    std::optional<std::wstring> answer;
    setFileDialogRunner([&](const FileDialogRequest& r) {
        requests.push_back(r);
        return answer;
    });
    answer = L"/nonexistent/x.wav";
    {
        BoxCloser boxes(hp());
        row(2).browse();
        EXPECT_EQ(boxes.boxes(), (std::vector<std::string>{"错误提示|文件没有找到"}));
    }
    EXPECT_EQ(row(2).edit().getText(), L"");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].folder, to_wide(res.str()) + L"/");
    EXPECT_EQ(requests[0].name, L"");
    EXPECT_EQ(requests[0].filterIndex, 2);
    EXPECT_EQ(requests[0].filters, (std::vector<std::pair<std::wstring, std::wstring>>{{L"All", L"*.*"}, {L"WAV", L"*.WAV"}}));
    EXPECT_EQ(requests[0].flags, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);

    // A relative name starts in Res at that file; a picked file goes in whole.
    typeInto(row(2).edit(), L"b.wav");
    answer = resPath("c.wav");
    row(2).browse();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].folder, to_wide(res.str()));
    EXPECT_EQ(requests[1].name, L"b.wav");
    EXPECT_EQ(row(2).edit().getText(), resPath("c.wav"));
    EXPECT_TRUE(row(2).check().isChecked());
    EXPECT_FALSE(row(2).check().isDisabled());

    answer.reset();  // cancelled
    row(2).browse();
    EXPECT_EQ(row(2).edit().getText(), resPath("c.wav"));

    // A name longer than any path is not proposed cut: the dialog starts in Res.
    typeInto(row(2).edit(), std::wstring(296, L'x') + L".wav");
    answer = resPath("a.wav");
    row(2).browse();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3].folder, to_wide(res.str()) + L"/");
    EXPECT_EQ(requests[3].name, L"");
    EXPECT_EQ(row(2).edit().getText(), resPath("a.wav"));
}

TEST_F(AudioPage, RestoreShowsTheDefaultsAndCancelLeavesThePlayer) {
    std::vector<AudioPlayer::SoundSlot> before;
    for (int32_t i = 0; i < 11; ++i) before.push_back(player.getSlot(i));
    dialog->restore();
    for (int32_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i).edit().getText(), L"d" + std::to_wstring(i) + L".wav");
        EXPECT_EQ(row(i).check().isChecked(), i % 2 == 0);
    }
    dialog->cancel();
    for (int32_t i = 0; i < 11; ++i) {
        const AudioPlayer::SoundSlot slot = player.getSlot(i);
        EXPECT_EQ(slot.file, before[static_cast<size_t>(i)].file) << i;
        EXPECT_EQ(slot.path, before[static_cast<size_t>(i)].path) << i;
        EXPECT_EQ(slot.enabled, before[static_cast<size_t>(i)].enabled) << i;
    }
}

// The edit's file, not the slot's, reaches the sink on the worker while the
// UI thread goes on; an empty edit plays nothing.
TEST_F(AudioPage, PlayHandsTheEditsFileToTheSinkOffTheUIThread) {
    player.start();
    sink->holdFirst = true;
    typeInto(row(0).edit(), L"b.wav");
    row(0).onButtonClicked(&row(0).playButton());  // returns while the sink still plays
    {
        std::unique_lock lock(sink->m);
        ASSERT_TRUE(sink->cv.wait_for(lock, std::chrono::seconds(30), [&] { return sink->entered; }));
        sink->released = true;
        sink->cv.notify_all();
    }
    ASSERT_TRUE(playedCount(1));
    row(2).play();  // empty as loaded
    row(1).play();  // "b.wav" as loaded: the last one queued
    ASSERT_TRUE(playedCount(2));
    std::lock_guard lock(sink->m);
    EXPECT_EQ(sink->played, (std::vector<std::wstring>{resPath("b.wav"), resPath("b.wav")}));
    for (const auto& id : sink->threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(player.getSlot(0).file, L"a.wav") << "playing saves nothing";
}
