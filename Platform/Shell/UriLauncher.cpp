/*
 * Opens web and file addresses through a replaceable handler, by default GIO's launcher. launch()
 * screens the address first, so a replacement handler also sees only what passed. The handler is
 * shared between threads under g_lock.
 */
#include "Platform/Shell/UriLauncher.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace UriLauncher {
namespace {

std::mutex g_lock;
Handler g_handler;

Status desktopLaunch(const std::string& uri) {
    GError* error = nullptr;
    // The scheme's registered handler: never the address run as a command.
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return Status{true, {}};
    Status s{false, error && error->message ? error->message : "no handler"};
    if (error) g_error_free(error);
    return s;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    // The size test keeps std::equal inside text. Only text is lowered, so prefix must be lower
    // case.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

}  // namespace

bool isLaunchable(std::string_view uri) {
    for (std::string_view scheme : {"http://", "https://", "file://"})
        if (startsWithNoCase(uri, scheme)) return uri.size() > scheme.size();
    return false;
}

Status launch(const std::string& uri) {
    if (!isLaunchable(uri)) return Status{false, "not an http, https or file address"};
    // c_str() would end at the zero byte, so the desktop would get a shorter address than the one
    // checked.
    if (uri.find('\0') != std::string::npos) return Status{false, "address holds a zero byte"};
    Handler handler;
    {
        std::lock_guard lock(g_lock);
        // Copied so that the call runs without the lock; a handler may then call setHandler()
        // without deadlock.
        handler = g_handler;
    }
    return handler ? handler(uri) : desktopLaunch(uri);
}

Handler setHandler(Handler handler) {
    std::lock_guard lock(g_lock);
    std::swap(handler, g_handler);
    return handler;
}

std::string fileUri(std::string_view absolutePath) {
    std::string uri = "file://";
    if (absolutePath.empty() || absolutePath.front() != '/') uri += '/';
    uri.append(absolutePath);
    return uri;
}

}  // namespace UriLauncher
