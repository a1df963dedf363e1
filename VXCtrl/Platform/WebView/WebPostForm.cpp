/*
 * Turns a url-encoded form body back into plain pairs and writes them into an HTML page that posts
 * itself. parseFormBody cuts the body and decodes both halves of a pair; postFormPage escapes the
 * decoded text for HTML, so the browser can encode it afresh. Nothing is kept between calls.
 */
#include "VXCtrl/Platform/WebView/WebPostForm.h"

namespace vxweb {

namespace {

// -1 marks a character that is no hex digit; decode tests for it before joining two digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. An escape cut short by the end, as in
            // "%4", fails the length test and is copied as text.
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string escapeHtml(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c; break;
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parseFormBody(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // The cut comes before decoding, so %26 and %3D stay data. The first '=' separates:
            // "a=b=c" gives "a" and "b=c".
            const size_t eq = pair.find('=');
            if (eq == std::string::npos) out.emplace_back(decode(pair), std::string());
            else out.emplace_back(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
        }
        // After the last pair end is the body's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return out;
}

std::string postFormPage(const std::string& url, const std::string& body) {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
        "<form id=\"f\" method=\"post\" enctype=\"application/x-www-form-urlencoded\" accept-charset=\"utf-8\" "
        "action=\"" +
        escapeHtml(url) + "\">";
    for (const auto& [name, value] : parseFormBody(body))
        page += "<input type=\"hidden\" name=\"" + escapeHtml(name) + "\" value=\"" + escapeHtml(value) + "\">";
    page += "</form><script>document.getElementById('f').submit();</script></body></html>";
    return page;
}

}  // namespace vxweb
