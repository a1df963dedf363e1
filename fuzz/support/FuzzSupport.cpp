#include "fuzz/support/FuzzSupport.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <spdlog/spdlog.h>
#include <unistd.h>

// Libraries that allocate once at start-up and never free (CLN under GiNaC):
// not leaks of ours. GiNaC also loses the object it is building when its
// evaluation throws (an overflow of its floats, say); that allocation is made
// by its inline header code, so it is named by function, not by library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcln\nleak:libginac\nleak:GiNaC::dynallocate\n";
}

// Called once by libFuzzer (and by the replayer) before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The program runs with a UTF-8 locale; conversions depend on it.
    std::setlocale(LC_ALL, "C.UTF-8");
    // Every refused input writes records; millions of them are only noise.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

namespace vxfuzz {

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

namespace {
struct Folder {
    std::string path;
    Folder() {
        // Targets write every input to a file: memory-backed /dev/shm keeps
        // that from being most of the run time.
        const char* tmp = std::getenv("TMPDIR");
        std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        std::string pattern = base + "/vxfuzz.XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
        require(!path.empty(), "a temporary folder can be made");
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
}  // namespace

const std::string& tempFolder() {
    static Folder folder;
    return folder.path;
}

std::string writeTempFile(std::string_view name, const uint8_t* data, size_t size) {
    std::string path = tempFolder() + "/" + std::string(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr, "the input file can be written");
    if (size > 0) require(std::fwrite(data, 1, size, f) == size, "the input file can be written");
    std::fclose(f);
    return path;
}

}  // namespace vxfuzz
