/*
 * Plays sound files on one worker thread fed by two queues, one of slot ids and one of file paths,
 * with a single mutex guarding both queues and the slot table. Callers push an entry and wake the
 * worker, which looks up a slot's path only when it takes the id, so a change made while the id
 * waits still counts. load has to run before loadFromSettings, because it overwrites the user's
 * values as well as the defaults.
 */
#include "Halvane/AudioPlayer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

constexpr const char* kKey = "aus";

bool fileExists(const std::wstring& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(to_utf8String(file)), ec);
}

// Needs a non-empty name, since front() of an empty string is undefined; joinRes tests that first.
// A colon in second place is enough, so "C:a.wav" counts as absolute.
bool isAbsoluteName(const std::wstring& file) {
    return (file.size() >= 2 && file[1] == L':') || file.front() == L'\\' || file.front() == L'/';
}

}  // namespace

AudioPlayer& AudioPlayer::getInstance() {
    static AudioPlayer player(createCanberraSink(), PathConfig::getInstance().dirResW());
    return player;
}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioSink> sink, std::wstring resFolder)
    : m_sink(std::move(sink)), m_resFolder(std::move(resFolder)) {}

AudioPlayer::~AudioPlayer() { stop(); }

void AudioPlayer::play(int32_t id) {
    if (id < 0 || id >= kSlotCount) return;
    std::lock_guard lock(m_lock);
    // Removing the id first keeps it in the queue at most once, so the queue never outgrows
    // kSlotCount. With 3, 5 waiting, play(3) leaves 5, 3.
    m_queue.remove(id);
    m_queue.push_back(id);
    m_wake.notify_one();
}

void AudioPlayer::playFile(std::wstring path) {
    if (path.empty()) return;
    std::lock_guard lock(m_lock);
    // Unlike slot ids, paths are not merged: the same file queued twice plays twice.
    m_files.push_back(std::move(path));
    m_wake.notify_one();
}

void AudioPlayer::setSlot(int32_t id, const std::wstring& file, bool enabled) {
    if (id < 0 || id >= kSlotCount) {
        VX_ASSERT_FAIL();
        return;
    }
    // The worker reads a slot between the two steps at worst with the new
    // file and the old flag, as the page's save always did.
    {
        std::lock_guard lock(m_lock);
        // getSoundPath reads only m_resFolder and takes no lock; if it locked m_lock, this call
        // would deadlock, as the mutex is not recursive.
        std::wstring path = getSoundPath(file);
        if (!path.empty()) {
            SoundSlot& slot = m_slots[static_cast<size_t>(id)];
            slot.file = file;
            slot.path = std::move(path);
        }
    }
    std::lock_guard lock(m_lock);
    m_slots[static_cast<size_t>(id)].enabled = enabled ? 1 : 0;
}

AudioPlayer::SoundSlot AudioPlayer::getSlot(int32_t id) const {
    if (id < 0 || id >= kSlotCount) return {};
    std::lock_guard lock(m_lock);
    return m_slots[static_cast<size_t>(id)];
}

void AudioPlayer::clearQueued() {
    std::lock_guard lock(m_lock);
    m_queue.clear();
    m_files.clear();
}

std::vector<int32_t> AudioPlayer::queued() const {
    std::lock_guard lock(m_lock);
    return {m_queue.begin(), m_queue.end()};
}

// ---------------------------------------------------------------------------
// Settings

void AudioPlayer::readSlotsUnsafe(const void* arrayNode, bool defaults) {
    const JArr array(static_cast<const vxjson::Node*>(arrayNode));
    size_t i = 0;
    for (JValue element : array) {
        // Elements past the eleventh have no slot.
        if (i >= m_slots.size()) break;
        // The index advances before the element is checked, so a malformed element uses up its own
        // slot and those after it keep their positions.
        SoundSlot& slot = m_slots[i++];
        const JArr pair(element.node());
        // An element that is not an array yields two invalid values: both checks below assert, and
        // the slot keeps its earlier flag and file.
        const JValue enabled = element.isArr() ? pair.get(0) : JValue();
        const JValue file = element.isArr() ? pair.get(1) : JValue();
        if (enabled.isBool()) slot.enabled = enabled.toBool() ? 1 : 0;
        else VX_ASSERT_FAIL();
        if (file.isStr()) slot.file = file.toStrW();
        else VX_ASSERT_FAIL();
        if (defaults) {
            slot.defFile = slot.file;
            slot.defEnabled = slot.enabled;
            slot.path = joinRes(slot.file);
        } else {
            // A file that exists as written wins, which for a bare name means one in the working
            // folder. Otherwise the resource folder is assumed without testing that the file is
            // there.
            slot.path = fileExists(slot.file) ? slot.file : joinRes(slot.file);
        }
    }
}

void AudioPlayer::load(const JDoc& doc) {
    const JValue aus = doc[kKey];
    if (!aus.isArr()) return;
    std::lock_guard lock(m_lock);
    readSlotsUnsafe(aus.node(), true);
}

void AudioPlayer::loadFromSettings(JDocMut& doc) {
    const JsonMutBase aus = doc.get(kKey);
    if (!aus.isArr()) return;
    std::lock_guard lock(m_lock);
    readSlotsUnsafe(aus.node(), false);
}

void AudioPlayer::save(JDocMut& doc) {
    doc.remove(kKey);
    JArrMut aus = doc.addArr(kKey);
    std::lock_guard lock(m_lock);
    for (const SoundSlot& slot : m_slots) {
        JArrMut pair = aus.addArr();
        pair.addBool(slot.enabled != 0);
        // The name is stored as the user gave it, not the resolved path, so a bare name is looked
        // up afresh at the next load.
        pair.addStrUnicode(slot.file);
    }
}

std::wstring AudioPlayer::joinRes(const std::wstring& file) const {
    if (file.empty()) return {};
    if (isAbsoluteName(file) || m_resFolder.empty()) return file;
    std::wstring joined = m_resFolder;
    if (joined.back() != L'/' && joined.back() != L'\\') joined += L'/';
    return joined + file;
}

// The empty result is what tells setSlot to leave the slot's file and path alone.
std::wstring AudioPlayer::getSoundPath(const std::wstring& file) const {
    if (file.empty()) return {};
    if (fileExists(file)) return file;
    std::wstring joined = joinRes(file);
    return fileExists(joined) ? joined : std::wstring();
}

// ---------------------------------------------------------------------------
// Worker

void AudioPlayer::start() {
    std::lock_guard lock(m_lock);
    // Assigning to a std::thread that is still joinable would terminate the process, so a worker
    // not yet joined blocks a new start. After stop has joined it, start works again and plays
    // whatever stayed queued.
    if (m_running || m_worker.joinable()) return;
    m_running = 1;
    m_worker = std::thread([this] { run(); });
}

void AudioPlayer::stop() {
    {
        std::lock_guard lock(m_lock);
        // Cleared under the lock, so the worker cannot test the flag, miss the notification and
        // then sleep for good.
        m_running = 0;
        m_wake.notify_one();
    }
    // Joined without the lock, because the worker needs it to see the cleared flag. The join lasts
    // until the current sound ends, and a worker calling stop itself must not wait for its own
    // end.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
}

void AudioPlayer::run() {
    VXLOG_INFO("[AudioPlayer] thread start.");
    for (;;) {
        int32_t id = -1;
        std::wstring path;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return !m_running || !m_queue.empty() || !m_files.empty(); });
            if (!m_running) break;
            if (!m_queue.empty()) {
                id = m_queue.front();
                m_queue.pop_front();
                const SoundSlot& slot = m_slots[static_cast<size_t>(id)];
                // The path is copied while the lock is held, since setSlot may replace it during
                // playback. For a disabled slot it stays empty, so the id is used up silently.
                if (slot.enabled) path = slot.path;
            } else {
                path = std::move(m_files.front());
                m_files.pop_front();
            }
        }
        // The sink blocks until the sound ends, so it runs outside the lock; otherwise each play
        // call would wait that long.
        if (!path.empty() && m_sink) m_sink->play(path);
        if (id >= 0) VXLOG_INFO("[AudioPlayer] play {}", id);
        else VXLOG_INFO("[AudioPlayer] play file {}", to_utf8String(path));
    }
    VXLOG_INFO("[AudioPlayer] thread exit.");
}
