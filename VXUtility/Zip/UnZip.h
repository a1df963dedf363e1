#pragma once
// One zlib inflation stream, fed in as many pieces as the data arrives in.

#include <cstddef>
#include <cstdint>
#include <utility>

#include <zlib.h>

class UnZip {
public:
    // (bytes written to the output, bytes consumed from the input).
    using Result = std::pair<int64_t, int64_t>;
    // Data error, memory error or a stream that needs a preset dictionary.
    static constexpr Result kFailed{0, -1};

    UnZip();
    ~UnZip();
    UnZip(const UnZip&) = delete;
    UnZip& operator=(const UnZip&) = delete;

    // Starts a fresh stream in the zlib format; a stream still open is ended first.
    bool init();
    // Ends the stream and frees the library's state; harmless when not started.
    void end();

    // One inflate step without flushing. The stream is not reset between calls.
    Result unzip(const void* input, size_t inputLength, void* output, size_t outputCapacity);

    int lastResult() const { return m_result; }
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_result == Z_STREAM_END; }

private:
    z_stream m_stream{};
    int m_result = Z_OK;
    bool m_started = false;
};
