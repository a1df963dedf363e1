#pragma once
// The capture of one market-data library instance's exchange with the program,
// written only in the diagnostics mode: records back to back, each an 8-byte
// instance id (the instance's address), an event code and a body, integers
// little-endian, no file header. Every record is written whole under the
// recorder's mutex by one unbuffered write, so records of the library's thread
// and of subscribing threads never interleave. The program never reads it.

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class MdRecorder {
public:
    enum Event : uint8_t {
        kConnect = 2,        // block: the 260-byte front address buffer
        kRelease = 3,        // event
        kFrontConnected = 4,  // event
        kFrontDisconnected = 5,  // event
        kSubscribe = 6,      // list: the ids sent
        kUnsubscribe = 7,    // list: the ids sent
        kRspSub = 8,         // block: the 112-byte instrument record
        kRspUnSub = 9,       // block: the 112-byte instrument record
        kDepth = 9,          // block: the 584-byte depth record (told apart by length)
    };
    static constexpr size_t kAddressBuffer = 260;

    MdRecorder() = default;
    ~MdRecorder();
    MdRecorder(const MdRecorder&) = delete;
    MdRecorder& operator=(const MdRecorder&) = delete;

    // In the diagnostics mode: "<Log>/MD_<yyyymmdd>/<HHMMSS>_<pid>", created or
    // appended to. Outside it, or on failure, no file: writes do nothing.
    void open();
    // The same into a given file (tests and the diagnostics path above).
    void openFile(const std::string& path);
    bool isOpen() const;

    void writeEvent(const void* instance, uint8_t code);
    void writeBlock(const void* instance, uint8_t code, const void* bytes, uint16_t length);
    void writeList(const void* instance, uint8_t code, char* const* texts, int count);

    // The capture's copy of a front address: the proxy user and password of a
    // proxy form ("socks5://host:port/user:password@proxy:port") become "***".
    static void maskProxyCredentials(char (&address)[kAddressBuffer]);

private:
    void writeRecord(const std::string& record);

    std::mutex m_mutex;  // whole records, and the descriptor's close
    std::atomic<int> m_fd{-1};  // read unlocked to skip building records when off
};
