// The updater's state file as a start-up reads it, and the installation it
// resumes when the file says one was under way. Whatever the file names, no
// file is written outside the installation and the update folder.

#include <cstdint>
#include <filesystem>
#include <string>

#include "VXUpdate/VXUpdate.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;
namespace fs = std::filesystem;

namespace {

const fs::path& root() {
    static const fs::path path = fs::path(vxfuzz::tempFolder()) / "update_state";
    return path;
}

// One updater for the whole run: building one maps a megabyte send ring
// afresh, most of an input's time under the address sanitizer. load() reads
// everything an input decides again (the lists, the installation under way
// and its backup version); what the ring keeps is never sent.
VXUpdate& updater() {
    // The log registry outlives the updater, which logs while it stops.
    vx::log::touchRegistry();
    static VXUpdate update(UpdateConfigs{},
                           VXUpdate::Folders{(root() / "data" / "update").string(), (root() / "install").string()});
    static const bool quiet = [] {
        // Its own log is not what is fuzzed; every input removes its file.
        if (auto log = spdlog::get("VXUpdate")) log->set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    return update;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VXUpdate& update = updater();
    const fs::path updateFolder = root() / "data" / "update";
    std::error_code ec;
    fs::remove_all(root(), ec);
    fs::create_directories(updateFolder, ec);
    fs::create_directories(root() / "install", ec);
    {
        FILE* f = std::fopen((updateFolder / ".update").c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    update.load();
    if (update.updating) update.resumeUpdate();
    update.save();
    update.stop();
    for (const fs::directory_entry& e : fs::directory_iterator(root(), ec))
        require(e.path().filename() == "data" || e.path().filename() == "install",
                "nothing is written beside the installation and the data folder");
    for (const fs::directory_entry& e : fs::directory_iterator(root() / "data", ec))
        require(e.path().filename() == "update", "nothing is written beside the update folder");
    return 0;
}
