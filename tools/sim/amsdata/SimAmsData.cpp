/*
 * Keeps a numbered file of each HTTP request and answers a posted JSON report request with a small
 * HTML page. The constructor hooks record() and the page handlers into the web server, and start()
 * opens the port. The quit handler only raises a flag, which the program's main loop polls before
 * it stops the server. formatAmsRequest() and parseAmsRequest() describe the same layout from both
 * sides, so a change to one needs the other.
 */
#include "tools/sim/amsdata/SimAmsData.h"

#include <cstdio>
#include <fstream>

#include <rapidjson/document.h>

namespace vxsim {

namespace {

std::string escapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace

std::string formatAmsRequest(const SimHttpRequest& r) {
    return r.method + "\n" + r.path + "\n" + r.contentType + "\n" + std::to_string(r.body.size()) + "\n\n" + r.body;
}

std::optional<AmsRecordedRequest> parseAmsRequest(std::string_view bytes) {
    AmsRecordedRequest out;
    std::string* lines[] = {&out.method, &out.path, &out.contentType};
    // Each line is cut off before the blank line is looked for, so an empty content type is not
    // taken for the separator.
    for (std::string* line : lines) {
        const size_t end = bytes.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        line->assign(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    // At most nine digits keep the length at 999999999 or below, so the sum cannot overflow; "012"
    // and an empty length are refused.
    const size_t end = bytes.find("\n\n");
    // The length as the program writes it: digits without a leading zero.
    if (end == std::string_view::npos || end == 0 || end > 9 || (end > 1 && bytes[0] == '0')) return std::nullopt;
    size_t length = 0;
    for (char c : bytes.substr(0, end)) {
        if (c < '0' || c > '9') return std::nullopt;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    bytes.remove_prefix(end + 2);
    if (bytes.size() != length) return std::nullopt;
    out.body.assign(bytes);
    return out;
}

SimWebPage amsReportPage(const std::string& body) {
    rapidjson::Document doc;
    doc.Parse(body.data(), body.size());
    SimWebPage page;
    // Order matters: RapidJSON asserts on a member lookup in a non-object and on operator[] with a
    // missing name.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("account") || !doc["account"].IsString()) {
        page.status = 400;
        page.body = "<!DOCTYPE html><html><body><p>请求无法解析</p></body></html>";
        return page;
    }
    // A missing or non-integer date shows as "?" without refusing the page; the string "20240612"
    // counts as non-integer.
    auto number = [&](const char* name) -> std::string {
        auto it = doc.FindMember(name);
        return it != doc.MemberEnd() && it->value.IsInt64() ? std::to_string(it->value.GetInt64()) : "?";
    };
    const rapidjson::Value& account = doc["account"];
    page.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>交易分析报告</title>"
                "<link rel=\"stylesheet\" href=\"report.css\"></head><body>"
                "<h1 id=\"account\">账户 " +
                escapeHtml({account.GetString(), account.GetStringLength()}) + "</h1><p id=\"range\">" +
                number("beginDate") + " - " + number("endDate") + "</p></body></html>";
    return page;
}

SimAmsData::SimAmsData(std::string folder) : m_folder(std::move(folder)) {
    m_server.onRequest([this](const SimHttpRequest& r) { record(r); });
    m_server.setHandler(kAmsReportPath, [](const SimHttpRequest& r) { return amsReportPage(r.body); });
    m_server.setHandler(kAmsQuitPath, [this](const SimHttpRequest&) {
        m_quit.store(true);
        return SimWebPage{"text/plain; charset=utf-8", "bye", {}, 200};
    });
}

bool SimAmsData::start(uint16_t port) { return m_server.start(port); }

void SimAmsData::record(const SimHttpRequest& r) {
    // Written whole, then renamed: a reader never sees half a request.
    const std::string name = m_folder + "/request-" + std::to_string(++m_count) + ".txt";
    {
        // The block closes the stream, so its buffer is flushed before the rename.
        std::ofstream out(name + ".part", std::ios::binary | std::ios::trunc);
        out << formatAmsRequest(r);
    }
    std::rename((name + ".part").c_str(), name.c_str());
}

}  // namespace vxsim
