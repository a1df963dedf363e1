// sim_web_server --pages DIR [--port N] [--centre]: the simulated web server
// on 127.0.0.1 for the demo, serving the files of DIR (and, with --centre, the
// margin-monitoring centre's pages); each request is printed as
// "<method> <path>" so that a script sees which pages were loaded.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/sim/web/SimCentrePages.h"
#include "tools/sim/web/SimWebServer.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    std::string pages;
    uint16_t port = 0;
    bool centre = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) pages = argv[++i];
        else if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = static_cast<uint16_t>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--centre")) centre = true;
        else {
            std::fprintf(stderr, "usage: sim_web_server --pages DIR [--port N] [--centre]\n");
            return 2;
        }
    }
    if (pages.empty()) {
        std::fprintf(stderr, "sim_web_server: --pages DIR is required\n");
        return 2;
    }
    vxsim::SimWebServer server(pages);
    if (centre) vxsim::addCentrePages(server);
    server.onRequest([](const vxsim::SimHttpRequest& r) {
        std::printf("%s %s\n", r.method.c_str(), r.path.c_str());
        std::fflush(stdout);
    });
    if (!server.start(port)) {
        std::fprintf(stderr, "sim_web_server: cannot listen on port %u\n", port);
        return 1;
    }
    std::printf("sim_web_server listening on 127.0.0.1:%u, pages in %s\n", server.port(), pages.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) ::usleep(200000);
    server.stop();
    return 0;
}
