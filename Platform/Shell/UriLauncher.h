#pragma once
// Hands an address to the desktop's handler for its scheme (the browser for web
// pages, the file manager for a folder). Only http, https and file addresses are
// taken: a configured link must never name a program to run. Tests replace the
// handler to see what would have been opened. UI thread or any thread.

#include <functional>
#include <string>
#include <string_view>

namespace UriLauncher {

struct Status {
    bool ok = false;
    std::string why;  // empty when ok
};

// True for an address of the schemes above (case-insensitive) with something after "//".
bool isLaunchable(std::string_view uri);

// Refuses any other scheme; otherwise the handler's answer.
Status launch(const std::string& uri);

// The handler behind launch (null: the desktop's). Returns the previous one.
using Handler = std::function<Status(const std::string& uri)>;
Handler setHandler(Handler handler);

// "file://" and an absolute folder path: the address of a local folder or file.
std::string fileUri(std::string_view absolutePath);

}  // namespace UriLauncher
