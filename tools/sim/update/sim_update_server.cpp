// sim_update_server --releases DIR [--port N] [--compress]: the simulated
// update server on 127.0.0.1 for the demo. Each sub-folder of DIR named by a
// version ("1.0.0.2") is a release; a release added while it runs is offered
// from the next check on (the folder is read again every two seconds).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/sim/update/SimUpdateServer.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    std::string releases;
    uint16_t port = 0;
    bool compress = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--releases") && i + 1 < argc) releases = argv[++i];
        else if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = static_cast<uint16_t>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--compress")) compress = true;
        else {
            std::fprintf(stderr, "usage: sim_update_server --releases DIR [--port N] [--compress]\n");
            return 2;
        }
    }
    if (releases.empty()) {
        std::fprintf(stderr, "sim_update_server: --releases DIR is required\n");
        return 2;
    }
    vxsim::SimUpdateServer server(releases);
    server.editFaults([&](vxsim::SimUpdateFaults& f) { f.compressPages = compress; });
    if (!server.start(port)) {
        std::fprintf(stderr, "sim_update_server: cannot listen on port %u\n", port);
        return 1;
    }
    std::printf("sim_update_server listening on 127.0.0.1:%u, releases in %s\n", server.port(), releases.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    for (int tick = 0; !g_stop; ++tick) {
        ::usleep(200000);
        // A release published meanwhile is offered to the next check.
        if (tick % 10 == 9) server.reload();
    }
    server.stop();
    return 0;
}
