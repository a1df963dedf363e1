#pragma once
// The sound player: trading events (an order accepted or refused, a trade, a
// market opening) ask for one of eleven sound slots from any thread and return
// at once; one worker plays the queued slots one after another. A slot asked
// for again before it played moves to the back of the queue and plays once.
//
// The slots come from "aus" of the installation's "Global.json" (defaults),
// then of the user's, and are saved into the user's: element i is
// [enabled, file] of slot i. Stopped until start (start-up); stop joins the
// worker (shutdown); ids still queued then are not played.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/AudioSink.h"

class JDoc;
class JDocMut;

class AudioPlayer {
public:
    static constexpr int32_t kSlotCount = 11;

    struct SoundSlot {
        std::wstring defFile;  // the installation's file
        std::wstring file;     // as the user stored it: a bare name or a path
        std::wstring path;     // the file to play; empty is silent
        uint8_t enabled = 0;
        uint8_t defEnabled = 0;
    };

    static AudioPlayer& getInstance();

    // A player of its own with its sink and resource folder (tests); the
    // process uses getInstance (libcanberra, the installation's Res folder).
    AudioPlayer(std::unique_ptr<AudioSink> sink, std::wstring resFolder);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Any thread; an id outside 0..10 is ignored.
    void play(int32_t id);
    // Queues one file for the worker, after the slots already waiting; the
    // caller never waits for the sink (the sound page's play button). An
    // empty path is ignored.
    void playFile(std::wstring path);
    // The sound page's choice for a slot, in two steps under the lock: a file
    // that resolves becomes the slot's file with its resolved path (one that
    // does not leaves the slot's file as it was), then the on/off flag.
    void setSlot(int32_t id, const std::wstring& file, bool enabled);
    // "aus" of the installation's settings: the slots and their defaults.
    void load(const JDoc& doc);
    // "aus" of the user's settings; the defaults stay.
    void loadFromSettings(JDocMut& doc);
    // Replaces "aus" with the eleven slots.
    void save(JDocMut& doc);
    // A file as the sound page resolves it: the name when such a file exists,
    // else the file in Res when that exists, else empty.
    std::wstring getSoundPath(const std::wstring& file) const;

    // The folder bare names are looked up in (the installation's Res).
    const std::wstring& getResFolder() const { return m_resFolder; }

    void start();
    void stop();

    SoundSlot getSlot(int32_t id) const;
    // The ids waiting, oldest first.
    std::vector<int32_t> queued() const;
    // Drops the ids waiting: a process whose player never started (tests)
    // would otherwise carry one session's sounds into the next.
    void clearQueued();

private:
    void run();
    std::wstring joinRes(const std::wstring& file) const;
    // Reads the array into the slots; the caller holds the lock.
    void readSlotsUnsafe(const void* arrayNode, bool defaults);

    mutable std::mutex m_lock;
    std::array<SoundSlot, kSlotCount> m_slots;
    std::thread m_worker;
    std::condition_variable m_wake;
    uint8_t m_running = 0;
    std::list<int32_t> m_queue;
    std::list<std::wstring> m_files;  // single files, played after the slots
    std::unique_ptr<AudioSink> m_sink;
    std::wstring m_resFolder;
};
