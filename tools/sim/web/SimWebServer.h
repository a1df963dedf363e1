#pragma once
// A simulated web server on 127.0.0.1 for the pages the terminal shows in its
// web views (the user agreement, help pages): each request is recorded
// (method, path, content type, body) and answered with the page set for its
// path, else a file of the pages folder, else the default page, else 404.
// One thread per connection, one request per connection ("Connection:
// close"), so a slow page holds back nothing else. Tests start it in-process;
// sim_web_server runs it for the demo.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/common/LoopbackFront.h"

namespace vxsim {

struct SimHttpRequest {
    std::string method, path, contentType, body;
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
};

// What a request's bytes hold so far. A head over kMaxHead bytes or a body
// over kMaxBody bytes, a head without a method and path, or a
// "Content-Length" that is no number is Bad: the request is refused.
enum class HttpParse { Incomplete, Complete, Bad };
inline constexpr size_t kMaxHead = 16 * 1024, kMaxBody = 1024 * 1024;
HttpParse parseHttpRequest(std::string_view bytes, SimHttpRequest* out);

struct SimWebPage {
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    // The answer waits this long (a slow page).
    std::chrono::milliseconds delay{0};
    int status = 200;  // 200 "OK", else answered as "<status> Refused"
};

class SimWebServer {
public:
    // `pagesFolder`: files served under their relative paths (none when empty).
    explicit SimWebServer(std::string pagesFolder = {});
    ~SimWebServer();
    SimWebServer(const SimWebServer&) = delete;
    SimWebServer& operator=(const SimWebServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when the port is taken.
    bool start(uint16_t port = 0);
    // Ends every connection and waits for their threads.
    void stop();
    uint16_t port() const { return m_front.port(); }
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const;

    void setPage(const std::string& path, SimWebPage page);
    // A page made for each request of the path (before set pages and files).
    using Handler = std::function<SimWebPage(const SimHttpRequest&)>;
    void setHandler(const std::string& path, Handler handler);
    // The answer to a path nothing else serves (404 without one).
    void setDefaultPage(SimWebPage page);
    // Called with each request once it is recorded (the demo prints them).
    void onRequest(std::function<void(const SimHttpRequest&)> listener);

    std::vector<SimHttpRequest> requests() const;
    // The first request for the path (without its query), if any.
    std::optional<SimHttpRequest> find(const std::string& path) const;
    // Waits up to `timeout` for a request for the path.
    bool waitFor(const std::string& path, std::chrono::milliseconds timeout) const;

private:
    void serve(int fd);
    // The page for a path: set, from the folder, or the default.
    std::optional<SimWebPage> pageFor(const SimHttpRequest& request) const;

    const std::string m_folder;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    LoopbackFront m_front{m_lock};
    std::vector<int> m_fds;  // open connections, shut down by stop
    std::map<std::string, SimWebPage> m_pages;
    std::map<std::string, Handler> m_handlers;
    std::optional<SimWebPage> m_default;
    std::function<void(const SimHttpRequest&)> m_listener;
    std::vector<SimHttpRequest> m_requests;
};

}  // namespace vxsim
