/*
 * Answers a posted login form with a page that echoes the account id it carried. The form body is
 * split into pairs and decoded, and the handler then picks a refusal or a success page by the key
 * id. Request text is escaped before it goes into the HTML.
 */
#include "tools/sim/web/SimCentrePages.h"

#include <glib.h>

#include <algorithm>

namespace vxsim {

namespace {

// Plus signs are replaced before the percent escapes are decoded, so "%2B" still yields a real
// plus.
std::string unescape(std::string text) {
    std::replace(text.begin(), text.end(), '+', ' ');
    gchar* plain = g_uri_unescape_string(text.c_str(), nullptr);
    std::string out = plain ? plain : text;  // a bad escape: the text as it came
    g_free(plain);
    return out;
}

std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Title and text go into the HTML unchanged, so callers pass request data through htmlEscaped
// first.
SimWebPage page(int status, const std::string& title, const std::string& text) {
    SimWebPage p;
    p.status = status;
    p.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" +
             title + "</h1><p id=\"who\">" + text + "</p></body></html>";
    return p;
}

}  // namespace

// Pairs are split before they are decoded, which keeps an escaped "%26" or "%3D" inside its value.
std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = 0;
    // A trailing '&' gives one last empty pair: after "a=1&" `at` is 4, equal to the size, so the
    // loop runs once more.
    while (at <= body.size() && !body.empty()) {
        const size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) out.emplace_back(unescape(pair), std::string());
        else out.emplace_back(unescape(pair.substr(0, eq)), unescape(pair.substr(eq + 1)));
        at = end + 1;
    }
    return out;
}

void addCentrePages(SimWebServer& server) {
    server.setPage("/", page(200, "保证金监控中心", "请登录"));
    server.setHandler(kCentreLoginPath, [](const SimHttpRequest& r) {
        if (r.method != "POST") return page(405, "Method Not Allowed", "POST only");
        std::string user, key;
        // When a field is repeated, its last value counts.
        for (const auto& [name, value] : decodeForm(r.body)) {
            if (name == "userid") user = value;
            else if (name == "keyid") key = value;
        }
        // Compared as text, so "01" or a missing key id is refused too.
        if (key != std::to_string(kCentreKeyId)) return page(403, "登录失败", "unknown key id " + htmlEscaped(key));
        return page(200, "投资者查询", "logged in: " + htmlEscaped(user));
    });
}

}  // namespace vxsim
