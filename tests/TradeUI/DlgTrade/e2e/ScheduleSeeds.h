#pragma once
// The seeds a panel schedule's tests run. CI runs fixed seeds in batches: one
// test runs a batch of short seeds in turn on the same logged-in accounts (a
// program's start and a login cost more than a short seed), and the batches
// are tests of their own that ctest runs side by side; then fresh seeds, each
// drawn when its test runs, so that the test list stays the same between
// listing and running. Environment, by the schedule's prefix P:
//   P_SEED   replays that one seed alone;
//   P_SEEDS  how many fresh seeds follow the fixed ones (default 1);
//   P_STEPS  the steps a seed (default: the batch's, 40 for a fresh seed).
// A failure names the seed, the command that replays it, and the seeds that
// ran before it in its batch.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace vxtest {

struct SeedRun {
    uint32_t first;
    uint32_t count;
    bool fresh;
};
inline void PrintTo(const SeedRun& r, std::ostream* os) {
    *os << (r.fresh ? "fresh" : "seeds ") << r.first << "+" << r.count;
}

inline uint32_t envNumber(const std::string& name, uint32_t fallback) {
    const char* v = std::getenv(name.c_str());
    return v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : fallback;
}

// `shards` batches of `shardSeeds` fixed seeds, then the fresh ones; or the
// one seed of P_SEED.
inline std::vector<SeedRun> seedRuns(const std::string& prefix, uint32_t shards, uint32_t shardSeeds) {
    if (std::getenv((prefix + "_SEED").c_str())) return {{envNumber(prefix + "_SEED", 0), 1, false}};
    std::vector<SeedRun> out;
    for (uint32_t s = 0; s < shards; ++s) out.push_back({1 + s * shardSeeds, shardSeeds, false});
    const uint32_t fresh = envNumber(prefix + "_SEEDS", 1);
    for (uint32_t i = 1; i <= fresh; ++i) out.push_back({i, 1, true});
    return out;
}
inline std::string seedRunName(const ::testing::TestParamInfo<SeedRun>& info) {
    const SeedRun& r = info.param;
    if (r.fresh) return "fresh" + std::to_string(r.first);
    if (r.count == 1) return "seed" + std::to_string(r.first);
    return fmt::format("seeds{}to{}", r.first, r.first + r.count - 1);
}
inline uint32_t freshSeed() {
    std::random_device device;
    return 1000 + std::uniform_int_distribution<uint32_t>(0, 999999999)(device);
}
// The command that runs `filter` again on the seed, from the build folder.
inline std::string replayCommand(const std::string& prefix, const std::string& filter, uint32_t seed, int steps) {
    return fmt::format("cd tests/TradeUIDlgTrade && {}_SEED={} {}_STEPS={} TZ=Asia/Shanghai "
                       "FONTCONFIG_FILE=$PWD/../../../../cfg/fonts.conf ./test_TradeUIDlgTrade_e2e "
                       "--gtest_filter='{}'",
                       prefix, seed, prefix, steps, filter);
}

// Runs the batch's seeds in turn through run(seed, steps), which returns the
// first broken promise (empty when all held); the first one fails the test.
template <class Run>
void runSeeds(const SeedRun& r, const std::string& prefix, const std::string& filter, int shardSteps, Run run) {
    const bool shard = !r.fresh && !std::getenv((prefix + "_SEED").c_str());
    const int steps = static_cast<int>(envNumber(prefix + "_STEPS", static_cast<uint32_t>(shard ? shardSteps : 40)));
    for (uint32_t i = 0; i < r.count; ++i) {
        const uint32_t seed = r.fresh ? freshSeed() : r.first + i;
        // A sanitizer's report names no seed: the line before it does.
        std::cout << prefix << " seed " << seed << ", " << steps << " steps" << std::endl;
        const std::string broken = run(seed, steps);
        ASSERT_TRUE(broken.empty()) << broken << "\nreplay from the build folder: "
                                    << replayCommand(prefix, filter, seed, steps)
                                    << (i > 0 ? fmt::format(" (here it followed seeds {} to {})", r.first, seed - 1)
                                              : "");
    }
}

}  // namespace vxtest
