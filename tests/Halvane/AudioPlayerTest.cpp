// The sound player: a de-duplicating queue played by one worker through a
// sink, slots read from and written to "aus", files resolved in Res.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Halvane/AudioPlayer.h"
#include "Include/VXFunctions.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "support/TestSupport.h"
#include "tests/Halvane/RecordingSink.h"

namespace {

using vxtest::RecordingSink;

// Every slot enabled with "sN.wav" except the disabled ones.
std::string ausText(const std::vector<int>& disabled = {}) {
    // "other" is a member outside "aus"; the saving test uses it to see that the rest of the
    // document survives a save.
    std::string text = R"({"other":1,"aus":[)";
    for (int i = 0; i < 11; ++i) {
        const bool on = std::find(disabled.begin(), disabled.end(), i) == disabled.end();
        // The explicit std::string makes the chain a string concatenation rather than pointer
        // arithmetic on literals; with slot 3 disabled, i = 3 adds ,[false,"s3.wav"].
        text += (i ? "," : "") + std::string("[") + (on ? "true" : "false") + ",\"s" + std::to_string(i) + ".wav\"]";
    }
    return text + "]}";
}

// Holds a player that is not started, so a test can queue or load first and call start() itself;
// the sink's state is shared, which lets the test read what was played after the player took
// ownership of the sink.
class AudioPlayerTest : public ::testing::Test {
protected:
    AudioPlayerTest() : player(std::make_unique<RecordingSink>(state), to_wide(res.str())) {}

    // The temporary stream closes at the end of its statement, so the text is on disk before
    // load() reads it. A failed ASSERT leaves only this helper, not the calling test.
    void loadUser(const std::string& text) {
        const auto path = dir / "Global.json";
        std::ofstream(path) << text;
        JDocMut doc;
        ASSERT_TRUE(doc.load(path.string().c_str()));
        player.loadFromSettings(doc);
    }
    std::wstring slotPath(int i) const { return to_wide(res.str()) + L"/s" + std::to_wstring(i) + L".wav"; }
    // Queues a last sound and waits until it played: everything before it is done.
    std::vector<std::wstring> drain(int sentinel = 10) {
        player.play(sentinel);
        std::unique_lock lock(state->m);
        // If the last sound does not arrive within 30 s, the list is returned as it stands and the
        // caller's comparison fails instead of the test hanging.
        state->cv.wait_for(lock, std::chrono::seconds(30),
                           [&] { return !state->played.empty() && state->played.back() == slotPath(sentinel); });
        return state->played;
    }
    void holdWorkerOn(int slot) {
        // Set before play(), because a running worker may take the sound at once; the wait below
        // returns only when the sink has it, so later calls find the worker busy.
        state->holdFirst = true;
        player.play(slot);
        std::unique_lock lock(state->m);
        state->cv.wait(lock, [&] { return state->entered; });
    }
    void release() {
        std::lock_guard lock(state->m);
        state->released = true;
        state->cv.notify_all();
    }

    // Declaration order matters: the player's initializer uses res and state, so both must be
    // built before it, and they are destroyed after it.
    vxtest::TempDir dir, res;
    std::shared_ptr<RecordingSink::State> state = std::make_shared<RecordingSink::State>();
    AudioPlayer player;
};

// Traces the queue for {4, 2, 4}: the second 4 takes the first one's place at the back, leaving 2,
// 4, so with the sounds around them the sink sees s0, s2, s4, s10.
TEST_F(AudioPlayerTest, ARepeatedSoundMovesToTheBackAndPlaysOnce) {
    struct Case {
        std::vector<int> queued;
        std::vector<int> played;
    } cases[] = {
        {{4, 4, 4}, {4}},
        {{4, 2}, {4, 2}},
        {{4, 2, 4}, {2, 4}},
    };
    for (const Case& c : cases) {
        auto st = std::make_shared<RecordingSink::State>();
        AudioPlayer p(std::make_unique<RecordingSink>(st), to_wide(res.str()));
        const auto path = dir / "Global.json";
        std::ofstream(path) << ausText();
        JDocMut doc;
        ASSERT_TRUE(doc.load(path.string().c_str()));
        p.loadFromSettings(doc);
        p.start();
        // Slot 0 keeps the worker occupied while the case is queued. Without it the worker could
        // play the first 4 before the next arrives, and nothing would be left to de-duplicate.
        st->holdFirst = true;
        p.play(0);
        {
            std::unique_lock lock(st->m);
            st->cv.wait(lock, [&] { return st->entered; });
        }
        for (int id : c.queued) p.play(id);
        {
            std::lock_guard lock(st->m);
            st->released = true;
            st->cv.notify_all();
        }
        p.play(10);
        std::vector<std::wstring> expected{slotPath(0)};
        for (int id : c.played) expected.push_back(slotPath(id));
        expected.push_back(slotPath(10));
        std::unique_lock lock(st->m);
        // Waiting for the count is enough: a 4 played twice in {4, 4, 4} would stand third, where
        // s10 is expected, and the comparison would fail.
        st->cv.wait_for(lock, std::chrono::seconds(30), [&] { return st->played.size() >= expected.size(); });
        EXPECT_EQ(st->played, expected);
    }
}

TEST_F(AudioPlayerTest, ADisabledSlotIsRecordedAndSilentAndForeignIdsQueueNothing) {
    loadUser(ausText({3}));
    // Valid ids run from 0 to 10, so these are the nearest ones outside; with the worker not yet
    // started, the queue can be inspected without a race.
    player.play(11);
    player.play(-1);
    EXPECT_TRUE(player.queued().empty());
    vxtest::LogCapture log;
    player.play(3);
    player.start();
    EXPECT_EQ(drain(), (std::vector<std::wstring>{slotPath(10)}));
    // Stopped before the log is examined, since the worker's exit record is among the expected
    // ones.
    player.stop();
    EXPECT_EQ(log.count("[AudioPlayer] play 3"), 1u);
    EXPECT_EQ(log.count("[AudioPlayer] play 10"), 1u);
    EXPECT_TRUE(log.has("[AudioPlayer] thread exit."));
}

// The sound page's play button: a file waits behind the slots already queued,
// an empty path queues nothing, and the caller never waits for the sink.
TEST_F(AudioPlayerTest, ASingleFilePlaysAfterTheWaitingSlots) {
    loadUser(ausText());
    player.start();
    holdWorkerOn(0);
    const std::wstring file = to_wide((res / "page.wav").string());
    player.playFile(L"");
    // Slots 3 and 10 are queued after the file and still come before it. page.wav is never
    // created, so the path must reach the sink without a check that it exists.
    player.playFile(file);
    player.play(3);
    player.play(10);
    release();
    std::unique_lock lock(state->m);
    ASSERT_TRUE(state->cv.wait_for(lock, std::chrono::seconds(30), [&] { return state->played.size() >= 4; }));
    EXPECT_EQ(state->played, (std::vector<std::wstring>{slotPath(0), slotPath(3), slotPath(10), file}));
}

TEST_F(AudioPlayerTest, IdsQueuedBeforeStartPlayOnceItRuns) {
    loadUser(ausText());
    player.play(5);
    player.start();
    EXPECT_EQ(drain(), (std::vector<std::wstring>{slotPath(5), slotPath(10)}));
}

TEST_F(AudioPlayerTest, SavingTwiceLeavesOneAusOfElevenSlots) {
    loadUser(ausText({1}));
    const auto path = dir / "Global.json";
    JDocMut doc;
    ASSERT_TRUE(doc.load(path.string().c_str()));
    player.save(doc);
    player.save(doc);
    ASSERT_TRUE(doc.save(path.string().c_str()));
    JDoc back;
    ASSERT_TRUE(back.load(path.string().c_str()));
    size_t members = 0;
    // Counts by walking the members, because a lookup by name could not reveal a second "aus".
    for (auto [key, value] : JObj(back.root())) members += key == "aus";
    EXPECT_EQ(members, 1u);
    const JArr aus(back["aus"]);
    ASSERT_EQ(aus.size(), 11u);
    // The fallback is true, so a missing or ill-typed value fails here as well as a wrong one.
    EXPECT_FALSE(JArr(aus[1]).get(0).toBool(true));
    EXPECT_EQ(std::string(JArr(aus[10]).get(1).toStr()), "s10.wav");
    EXPECT_EQ(back["other"].toInt(), 1);
}

// Extra elements have no slot; an ill-typed entry keeps the slot's value.
TEST_F(AudioPlayerTest, BadAusEntriesAreRecordedAndKeepTheSlot) {
    loadUser(ausText());
    // Created after the first load, so only the second load's records are counted.
    vxtest::AssertCounter asserts;
    std::string text = R"({"aus":[[false,7],"x",[true],)";
    for (int i = 3; i < 11; ++i) text += "[true,\"n.wav\"],";
    text += R"([true,"twelfth.wav"],[1,2]]})";
    loadUser(text);
    EXPECT_EQ(asserts.delta(), 4u);  // slot 0's file, slot 1's both entries, slot 2's file
    // The valid half of an entry still applies: false is taken from [false,7] while the file stays
    // s0.wav.
    EXPECT_EQ(player.getSlot(0).enabled, 0);
    EXPECT_EQ(player.getSlot(0).file, L"s0.wav");
    EXPECT_EQ(player.getSlot(1).enabled, 1);
    EXPECT_EQ(player.getSlot(2).file, L"s2.wav");
    EXPECT_EQ(player.getSlot(10).file, L"n.wav");
}

TEST_F(AudioPlayerTest, FilesResolveAsFullPathsOrInRes) {
    const std::string full = (dir / "mine.wav").string();
    std::ofstream(full) << "x";
    std::ofstream(res / "ding.wav") << "x";
    EXPECT_EQ(player.getSoundPath(to_wide(full)), to_wide(full));
    EXPECT_EQ(player.getSoundPath(L"ding.wav"), to_wide((res / "ding.wav").string()));
    EXPECT_EQ(player.getSoundPath(L"missing.wav"), L"");
    // A full path that does not exist is not retried by its file name, although ding.wav is in
    // Res.
    EXPECT_EQ(player.getSoundPath(L"/nowhere/ding.wav"), L"");
    EXPECT_EQ(player.getSoundPath(L""), L"");
    // The user's setting: a full path that exists is kept; a bare name goes to Res.
    std::string text = R"({"aus":[[true,")" + full + R"("],[true,"ding.wav"]]})";
    loadUser(text);
    EXPECT_EQ(player.getSlot(0).path, to_wide(full));
    EXPECT_EQ(player.getSlot(1).path, to_wide((res / "ding.wav").string()));
    // The installation's defaults always lie in Res.
    const auto install = dir / "install.json";
    std::ofstream(install) << R"({"aus":[[true,"open.wav"]]})";
    JDoc defaults;
    ASSERT_TRUE(defaults.load(install.string().c_str()));
    player.load(defaults);
    EXPECT_EQ(player.getSlot(0).defFile, L"open.wav");
    EXPECT_EQ(player.getSlot(0).defEnabled, 1);
    // Slot 0 held the user's full path until now; loading the defaults replaces it, and open.wav
    // need not exist for that.
    EXPECT_EQ(player.getSlot(0).path, to_wide((res / "open.wav").string()));
}

// A short sound, a missing file and a file that is no sound: each returns,
// played or refused, also where the machine has no sound device.
TEST(CanberraSinkTest, PlaysOrFailsWithoutBlocking) {
    vxtest::TempDir dir;
    const auto wav = dir / "beep.wav";
    {
        // 50 ms of silence, 8 kHz mono 8-bit PCM.
        const uint32_t samples = 400;
        // 400 samples at 8000 per second last 50 ms.
        std::ofstream out(wav, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out << "RIFF";
        // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
        // for the data header make 36, plus 400 samples gives 436.
        u32(36 + samples);
        out << "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
        out << "data";
        u32(samples);
        // Unsigned 8-bit PCM has its midpoint at 0x80, so this is silence; zero bytes would be the
        // lowest amplitude.
        out << std::string(samples, '\x80');
    }
    const auto text = dir / "notes.wav";
    std::ofstream(text) << "not a sound";
    auto sink = createCanberraSink();
    for (const auto& path : {wav, dir / "missing.wav", text}) {
        // Runs on another thread so that a blocked play() shows up as a timeout; only the return
        // is checked, not whether a sound was heard.
        auto done = std::async(std::launch::async, [&] { sink->play(to_wide(path.string())); });
        EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << path;
    }
}

}  // namespace
