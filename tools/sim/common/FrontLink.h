#pragma once
// How a simulated CTP library reaches its front: the first registered address
// that answers, directly or through the proxy the address names. Built into
// each simulated library (not a project library: the libraries stand alone).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace simctp {

// A connected socket to host:port (a name or a numeric address), or -1; a
// write to `cancelFd` ends the wait.
int connectTcp(const std::string& host, uint16_t port, int cancelFd);

// The link to the first of `fronts` that answers, or -1. `adopt` takes each
// socket from the connect on (so that a release also ends a proxy handshake)
// and -1 when its handshake failed, before the socket is closed.
int connectFront(const std::vector<std::string>& fronts, const std::atomic<bool>& stop, int cancelFd,
                 const std::function<void(int fd)>& adopt);

}  // namespace simctp
