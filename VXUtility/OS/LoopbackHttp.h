#pragma once
// A minimal HTTP/1.1 client for programs of our own on the loopback address
// (the account-report program): one POST per connection ("Connection: close"),
// every wait bounded by one deadline, the answer read until the peer closes or
// its "Content-Length" is complete. Chunked answers and anything but 127.0.0.1
// are out of scope: a real browser talks to the rest of the world.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vxnet {

struct HttpAnswer {
    int status = 0;
    std::string contentType;  // as sent, empty when none
    std::string body;
};

// What the bytes of an answer hold so far. A head over kMaxAnswerHead bytes,
// a body over kMaxAnswerBody, a status line that is not "HTTP/1.x NNN", a
// "Content-Length" that is no number, or a chunked body is Bad. `closed`: the
// peer has closed, so a body without "Content-Length" ends here and a shorter
// one than announced is Bad.
enum class HttpAnswerParse { Incomplete, Complete, Bad };
inline constexpr size_t kMaxAnswerHead = 16 * 1024, kMaxAnswerBody = 16 * 1024 * 1024;
HttpAnswerParse parseHttpAnswer(std::string_view bytes, bool closed, HttpAnswer* out);

struct HttpPostResult {
    std::optional<HttpAnswer> answer;
    std::string error;  // why there is no answer
};

// POSTs `body` to http://127.0.0.1:port<path> with the content type given.
HttpPostResult postLoopback(uint16_t port, const std::string& path, const std::string& contentType,
                            const std::string& body, std::chrono::milliseconds timeout);

}  // namespace vxnet
