// A benchmark run in miniature for the scratch-folder tests:
//   scratch_run TEMP exit|signal N
// writes into its run folder below TEMP, notes the folder in TEMP/made, then
// exits normally or sends itself signal N as Ctrl-C or kill would.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/support/ScratchDir.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    setenv("TMPDIR", argv[1], 1);
    const std::filesystem::path dir = vxbench::scratchDir("log");
    std::ofstream(dir / "Halvane_20250530.log") << std::string(4096, 'x');
    std::ofstream(std::filesystem::path(argv[1]) / "made") << dir.parent_path().string();
    if (std::string(argv[2]) == "exit") return 0;
    ::kill(::getpid(), argc > 3 ? std::atoi(argv[3]) : SIGTERM);
    for (int i = 0; i < 1000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 3;  // the signal never ended the run
}
