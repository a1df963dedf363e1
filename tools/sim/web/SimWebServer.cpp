/*
 * Reads one HTTP request per connection, records it, and answers it with a page chosen by its
 * path. The connection's thread collects bytes until the parser reports a complete or bad request,
 * then stores the request, wakes waiters, calls the listener and looks up the page. One mutex,
 * shared with the connection front, guards the pages, handlers, recorded requests and open
 * descriptors. Listeners and handlers are copied under it but run without it, so they can call
 * back into the server.
 */
#include "tools/sim/web/SimWebServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <thread>

#include "VXUtility/OS/SocketIO.h"

namespace vxsim {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, so bytes above 127 go through unsigned char
    // first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Without '?' or '#' the search gives npos, and substr then returns the whole path.
std::string withoutQuery(const std::string& path) { return path.substr(0, path.find_first_of("?#")); }

// The match is case-sensitive: "/a.PNG" is sent as application/octet-stream.
std::string contentTypeOf(const std::string& path) {
    const auto ends = [&](std::string_view ext) {
        return path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
    };
    if (ends(".html") || ends(".htm")) return "text/html; charset=utf-8";
    if (ends(".txt")) return "text/plain; charset=utf-8";
    if (ends(".png")) return "image/png";
    if (ends(".css")) return "text/css";
    return "application/octet-stream";
}

}  // namespace

// Parses from the first byte at every call, so the caller passes everything received so far. `out`
// is written only when the result is Complete.
HttpParse parseHttpRequest(std::string_view bytes, SimHttpRequest* out) {
    const size_t headEnd = bytes.find("\r\n\r\n");
    // An endless head is refused once it passes the limit, so the caller's buffer does not keep
    // growing while it waits for the blank line.
    if (headEnd == std::string_view::npos) return bytes.size() > kMaxHead ? HttpParse::Bad : HttpParse::Incomplete;
    if (headEnd > kMaxHead) return HttpParse::Bad;
    const std::string_view head = bytes.substr(0, headEnd);
    const size_t lineEnd = std::min(head.find("\r\n"), head.size());
    const std::string_view line = head.substr(0, lineEnd);
    const size_t s1 = line.find(' ');
    if (s1 == 0 || s1 == std::string_view::npos) return HttpParse::Bad;
    // A request line without a third part is accepted: for "GET /x" s2 is npos and the path runs
    // to the end of the line.
    const size_t s2 = line.find(' ', s1 + 1);
    const std::string_view path =
        line.substr(s1 + 1, s2 == std::string_view::npos ? std::string_view::npos : s2 - s1 - 1);
    if (path.empty() || path.front() != '/') return HttpParse::Bad;
    SimHttpRequest r;
    r.method = std::string(line.substr(0, s1));
    r.path = std::string(path);
    size_t length = 0;
    // `head` excludes the closing blank line, so its last header has no line break and ends at
    // head.size(). For "GET / HTTP/1.1\r\nA: b" `at` starts at 14, skips to 16, and the header
    // ends at 20, the size, which stops the loop.
    for (size_t at = lineEnd; at < head.size();) {
        at += 2;  // the line break before this header
        const size_t end = std::min(head.find("\r\n", at), head.size());
        const std::string_view header = head.substr(at, end - at);
        at = end;
        const size_t colon = header.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = lower(trim(header.substr(0, colon)));
        const std::string_view value = trim(header.substr(colon + 1));
        r.headers.emplace_back(std::string(trim(header.substr(0, colon))), std::string(value));
        if (name == "content-type") {
            r.contentType = std::string(value);
        } else if (name == "content-length") {
            // Eight digits at most keep the number within unsigned long, so std::stoul cannot
            // throw; the size limit is checked after it.
            if (value.empty() || value.size() > 8 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return HttpParse::Bad;
            length = std::stoul(std::string(value));
            if (length > kMaxBody) return HttpParse::Bad;
        }
    }
    // The blank line was found, so bytes.size() is at least headEnd + 4 and the subtraction cannot
    // wrap. Bytes beyond the stated length are ignored.
    if (bytes.size() - headEnd - 4 < length) return HttpParse::Incomplete;
    r.body = std::string(bytes.substr(headEnd + 4, length));
    if (out) *out = std::move(r);
    return HttpParse::Complete;
}

SimWebServer::SimWebServer(std::string pagesFolder) : m_folder(std::move(pagesFolder)) {}

// Connection threads use members that are declared after m_front and so destroyed before it; they
// have to end before any member goes.
SimWebServer::~SimWebServer() { stop(); }

bool SimWebServer::start(uint16_t port) {
    return m_front.start(port, [this](int fd) -> LoopbackFront::Serve {
        // Recorded before the serving function is handed back, so that stop can reach the
        // connection.
        m_fds.push_back(fd);
        return [this, fd] { serve(fd); };
    });
}

void SimWebServer::stop() {
    m_front.stop([this] {
        // Shutdown wakes a thread blocked in recv but leaves the descriptor open; serve remains
        // the one that removes and closes it.
        for (int fd : m_fds) ::shutdown(fd, SHUT_RDWR);
    });
}

std::string SimWebServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

void SimWebServer::setPage(const std::string& path, SimWebPage page) {
    std::lock_guard lock(m_lock);
    m_pages[path] = std::move(page);
}

void SimWebServer::setHandler(const std::string& path, Handler handler) {
    std::lock_guard lock(m_lock);
    m_handlers[path] = std::move(handler);
}

void SimWebServer::setDefaultPage(SimWebPage page) {
    std::lock_guard lock(m_lock);
    m_default = std::move(page);
}

void SimWebServer::onRequest(std::function<void(const SimHttpRequest&)> listener) {
    std::lock_guard lock(m_lock);
    m_listener = std::move(listener);
}

std::vector<SimHttpRequest> SimWebServer::requests() const {
    std::lock_guard lock(m_lock);
    return m_requests;
}

std::optional<SimHttpRequest> SimWebServer::find(const std::string& path) const {
    std::lock_guard lock(m_lock);
    // Recorded paths keep their query, so it is cut off here: "/help?id=3" is found as "/help".
    for (const SimHttpRequest& r : m_requests)
        if (withoutQuery(r.path) == path) return r;
    return std::nullopt;
}

bool SimWebServer::waitFor(const std::string& path, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_lock);
    // The condition is tested before waiting, so a request recorded earlier returns true at once.
    // Nothing is consumed: a second wait for the same path succeeds immediately.
    return m_changed.wait_for(lock, timeout, [&] {
        return std::any_of(m_requests.begin(), m_requests.end(),
                           [&](const SimHttpRequest& r) { return withoutQuery(r.path) == path; });
    });
}

// Looks for a handler, then a set page, then a file, then the default page; nullopt makes serve
// answer 404.
std::optional<SimWebPage> SimWebServer::pageFor(const SimHttpRequest& request) const {
    const std::string path = withoutQuery(request.path);
    Handler handler;
    {
        std::lock_guard lock(m_lock);
        if (auto it = m_handlers.find(path); it != m_handlers.end()) handler = it->second;
        else if (auto page = m_pages.find(path); page != m_pages.end()) return page->second;
    }
    // Runs after the lock is released: the mutex is not recursive, so a handler that called
    // setPage or requests would otherwise deadlock. Handlers may run on several connection threads
    // at once.
    if (handler) return handler(request);
    // A path that climbs out of the folder is not a file of it.
    if (!m_folder.empty() && path.find("..") == std::string::npos && path != "/") {
        // The path begins with '/', which the parser ensures, so no separator is added. Percent
        // escapes are not decoded: "/a%20b.html" looks for a file of exactly that name.
        std::ifstream in(m_folder + path, std::ios::binary);
        if (in) {
            SimWebPage page;
            page.contentType = contentTypeOf(path);
            page.body.assign(std::istreambuf_iterator<char>(in), {});
            return page;
        }
    }
    std::lock_guard lock(m_lock);
    return m_default;
}

void SimWebServer::serve(int fd) {
    const auto deadline = vxnet::deadlineAfter(std::chrono::seconds(30));
    std::string in;
    char buf[4096];
    SimHttpRequest request;
    HttpParse state = HttpParse::Incomplete;
    while (state == HttpParse::Incomplete) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Leaving here keeps the state Incomplete, so the connection is closed without an answer.
        if (n <= 0 || std::chrono::steady_clock::now() > deadline) break;
        in.append(buf, static_cast<size_t>(n));
        state = parseHttpRequest(in, &request);
    }
    std::string answer;
    if (state == HttpParse::Complete) {
        std::function<void(const SimHttpRequest&)> listener;
        {
            std::lock_guard lock(m_lock);
            // Recorded before the answer is sent, so a client that has its answer can rely on find
            // seeing the request.
            m_requests.push_back(request);
            listener = m_listener;
        }
        // Waiters may be waiting for different paths, so all are woken and each checks its own.
        m_changed.notify_all();
        if (listener) listener(request);
        if (const std::optional<SimWebPage> page = pageFor(request)) {
            // The lock is not held while sleeping, so other connections are served meanwhile.
            if (page->delay.count() > 0) std::this_thread::sleep_for(page->delay);
            const std::string status = page->status == 200 ? "200 OK" : std::to_string(page->status) + " Refused";
            answer = "HTTP/1.1 " + status + "\r\nContent-Type: " + page->contentType +
                     "\r\nContent-Length: " + std::to_string(page->body.size()) + "\r\nConnection: close\r\n\r\n" +
                     page->body;
        } else {
            answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
    } else if (state == HttpParse::Bad) {
        answer = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    if (!answer.empty()) vxnet::sendAll(fd, answer.data(), answer.size(), vxnet::deadlineAfter(std::chrono::seconds(5)));
    // Closed under the lock stop shuts connections down with, so that stop
    // never reaches a number the system has given to another socket meanwhile.
    std::lock_guard lock(m_lock);
    std::erase(m_fds, fd);
    ::close(fd);
}

}  // namespace vxsim
