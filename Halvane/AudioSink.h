#pragma once
// Where the sound player's sounds go: a sink plays one file and returns when
// it has ended. The program plays through libcanberra; tests record.

#include <memory>
#include <string>

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Blocks until the sound has ended, or returns at once when it cannot be
    // played (no sound device, a missing file, not a sound file).
    virtual void play(const std::wstring& path) = 0;
};

// Plays through libcanberra; a failure writes a diagnostic record and returns.
std::unique_ptr<AudioSink> createCanberraSink();
