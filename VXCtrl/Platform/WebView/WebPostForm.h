#pragma once
// A form body posted through a page of its own: an HTML form with one hidden field per
// pair of the url-encoded body, sent by its own script as soon as it loads, so the
// browser makes the POST with "application/x-www-form-urlencoded" and the same fields.

#include <string>
#include <utility>
#include <vector>

namespace vxweb {

// "a=1&b=two+words" → {{"a","1"},{"b","two words"}}; percent escapes decoded, a bad
// escape kept as it stands, a pair without '=' an empty value.
std::vector<std::pair<std::string, std::string>> parseFormBody(const std::string& body);

// The self-submitting page for an address (UTF-8) and a body.
std::string postFormPage(const std::string& url, const std::string& body);

}  // namespace vxweb
