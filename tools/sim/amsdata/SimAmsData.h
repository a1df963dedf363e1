#pragma once
// The fake account-report program's pages on the simulated web server: every
// request is written to a file of the working folder ("request-<n>.txt": the
// method, path, content type and body length on lines of their own, an empty
// line, then the body's bytes as they came), the report path answers a small
// page naming the posted account and dates (its style sheet "report.css" is
// relative: asked for, it shows that a page found the program's address), "/quit" answers and asks the
// program to end. What a real report program computes is outside the system.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "tools/sim/web/SimWebServer.h"

namespace vxsim {

inline constexpr const char* kAmsReportPath = "/api/dc/investor/report";
inline constexpr const char* kAmsQuitPath = "/quit";

// One request file as the program writes it, read back.
struct AmsRecordedRequest {
    std::string method, path, contentType, body;
};
std::string formatAmsRequest(const SimHttpRequest& r);
std::optional<AmsRecordedRequest> parseAmsRequest(std::string_view bytes);

// The page for a posted report body: the account and dates of a JSON object,
// else a refusal (status 400).
SimWebPage amsReportPage(const std::string& body);

class SimAmsData {
public:
    // Request files go to `folder`.
    explicit SimAmsData(std::string folder);
    // Serves on 127.0.0.1:port; false when the port is taken.
    bool start(uint16_t port);
    void stop() { m_server.stop(); }
    bool quitAsked() const { return m_quit.load(); }
    uint16_t port() const { return m_server.port(); }

private:
    void record(const SimHttpRequest& r);

    std::string m_folder;
    std::atomic<int> m_count{0};
    std::atomic<bool> m_quit{false};
    SimWebServer m_server;
};

}  // namespace vxsim
