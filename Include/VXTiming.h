#pragma once
// One timing profile for every time constant of the program (timer periods,
// time-outs, retry pauses). The defaults are the program's real values; tests
// shorten them through getInstance() before starting the code under test.

#include <chrono>

struct TimingProfile {
    using ms = std::chrono::milliseconds;

    // Add one member per constant, named for its use, with its real default.
    ms logFlushPeriod{5000};

    static TimingProfile& getInstance() {
        static TimingProfile profile;
        return profile;
    }
};
