// release --httpport=N: the fake account-report program. Serves the report
// pages on 127.0.0.1:N, writes each request to a file of the working folder,
// ends on "/quit", SIGTERM or SIGINT. Exit code 1 when the port cannot be had.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/sim/amsdata/SimAmsData.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    long port = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strncmp(argv[i], "--httpport=", 11)) {
            char* end = nullptr;
            port = std::strtol(argv[i] + 11, &end, 10);
            if (*end || port <= 0 || port > 65535) port = -1;
        }
    }
    if (port < 0) {
        std::fprintf(stderr, "usage: release --httpport=PORT\n");
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    vxsim::SimAmsData program(".");
    if (!program.start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "release: cannot listen on port %ld\n", port);
        return 1;
    }
    std::printf("release listening on 127.0.0.1:%ld\n", port);
    std::fflush(stdout);
    while (!g_stop && !program.quitAsked()) ::usleep(20000);
    program.stop();
    return 0;
}
