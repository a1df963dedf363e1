// One program instance as far as the instance pipe goes, for the tests that
// run several processes: pipe_instance EXE_FOLDER PORT_FILE STOP_FILE.
// Prints its role ("master PORT", "slave PORT" or "idle") once started, and
// stops when STOP_FILE exists. The diagnostic log goes to stderr.
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "Halvane/Pipe/AppPipe.h"
#include "Include/VXFunctions.h"

namespace {

class Instance : public SocketPipe::INotify {
public:
    void checkVersion() override {}
    void onSlaveReceived(const uint8_t*, const uint8_t*) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pipe_instance EXE_FOLDER PORT_FILE STOP_FILE\n");
        return 2;
    }
    Instance notify;
    // Client closes run on this program's one worker: here, at once on a
    // thread of their own is enough.
    AppPipe pipe(&notify, [](std::function<void()> task) { std::thread(std::move(task)).detach(); });
    pipe.start(to_wideFromUtf8(argv[1]), argv[2]);
    const uint16_t port = SocketPipe::readPortFile(argv[2]);
    switch (pipe.state()) {
    case SocketPipe::Master: std::printf("master %u\n", port); break;
    case SocketPipe::Slave: std::printf("slave %u\n", port); break;
    default: std::printf("idle\n"); break;
    }
    std::fflush(stdout);
    while (!std::filesystem::exists(argv[3])) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pipe.stop();
    return 0;
}
