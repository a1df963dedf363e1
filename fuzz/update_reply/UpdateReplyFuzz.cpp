// Reply assembly and dispatch of the update check: bytes arrive in pieces
// into the receive buffer, packages are cut, inflated and handled as the
// receive thread handles them (version walk, file lists, downloads into the
// update folder). The first input byte chooses the piece size (at least a
// 64th of the input). Whatever the server sends, no file is written outside
// the update folder.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "Include/VXTiming.h"
#include "VXUpdate/VXUpdate.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;
namespace fs = std::filesystem;

namespace {

class FuzzUpdate : public VXUpdate {
public:
    using VXUpdate::VXUpdate;

    // The receive thread's part: bytes into the buffer, then onReceived.
    bool feed(const uint8_t* data, size_t size) {
        while (size > 0) {
            auto [room, ptr] = recvBuffer().getEmptyPtr();
            if (room == 0) return false;
            const size_t take = std::min<size_t>(room, size);
            std::memcpy(ptr, data, take);
            recvBuffer().addDataLen(static_cast<uint32_t>(take));
            onReceived(static_cast<uint32_t>(take));
            data += take;
            size -= take;
        }
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // At most kMaxReads reads an input: each read that leaves a package
    // unfinished restarts the request timer, which costs more than the
    // parsing; a short input is still cut anywhere, down to single bytes.
    constexpr size_t kMaxReads = 64;
    const size_t chosen = 1 + data[0] * 32;
    ++data;
    --size;
    const size_t piece = std::max(chosen, (size + kMaxReads - 1) / kMaxReads);
    // No timer of the check fires while an input runs.
    TimingProfile::getInstance().updateSaveDelay = std::chrono::hours(1);
    static const fs::path root = fs::path(vxfuzz::tempFolder()) / "update_reply";
    static const fs::path updateFolder = root / "data" / "update";
    std::error_code ec;
    fs::remove_all(root, ec);
    UpdateConfigs configs;
    configs.appName = "KTW";
    configs.timeOutMs = 3600000;
    {
        FuzzUpdate update(configs, VXUpdate::Folders{updateFolder.string(), (root / "install").string()});
        update.enabled = true;
        for (size_t at = 0; at < size; at += piece) {
            if (!update.feed(data + at, std::min(piece, size - at))) break;
            if (update.getState() != SocketThread::StateClosed) break;
        }
    }
    // Only the update folder (and nothing beside it) was written.
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec))
        require(e.path().filename() == "data", "nothing is written beside the update folder");
    for (const fs::directory_entry& e : fs::directory_iterator(root / "data", ec))
        require(e.path().filename() == "update", "nothing is written beside the update folder");
    return 0;
}
