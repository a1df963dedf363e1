#pragma once
// The one temporary folder of a benchmark run, "<temp>/vxbench-<pid>": the log,
// store and catalogue benchmarks write hundreds of megabytes there. It is removed
// when the run ends, also when it is interrupted (Ctrl-C, kill, a closed
// terminal); a run that died harder leaves it behind, and the next run removes
// the folders of runs that are gone, before it starts.

#include <filesystem>

namespace vxbench {

// The run's folder, made on first use; `sub` names a folder below it, made too.
std::filesystem::path scratchDir(const std::filesystem::path& sub = {});

// Removes folders left by benchmark runs whose process no longer exists: the
// run folders, the older "vxbench-store-<pid>", and the older fixed "vxbench-log"
// once nothing was written in it for ten minutes.
// Returns how many were removed.
int clearStaleScratch(const std::filesystem::path& temp);

}  // namespace vxbench
