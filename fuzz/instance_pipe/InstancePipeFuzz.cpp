// The instance pipe's messages on arbitrary bytes. Any local process may
// connect to the master's loopback port, and a slave trusts whatever listens
// on the port its "port" file names; the input is the byte stream of one such
// connection: type byte, length byte, payload, repeated, cut anywhere.
// Master side: the stream arrives on a connected client's socket and runs
// through the pipe's own receive thread into the application's handlers
// (check for updates, install, version query), which answer on that socket.
// Slave side: the same messages, framed as the slave loop frames them, go to
// the application's handler of the master's messages (downloaded, installed,
// version answer).
// Promises checked: each whole version query is answered with one 14-byte
// answer of the updater's version and date, and nothing else is sent back; each
// whole install request goes to the pool, never runs on the pipe's thread;
// a cut message is never handled; a master message with a payload of another
// length changes nothing, one of the right length sets the updater's version
// (and date) from its bytes.

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Pipe/AppPipe.h"
#include "VXUpdate/UpdateFrames.h"
#include "VXUpdate/VXUpdate.h"
#include "fuzz/support/FuzzSupport.h"

using vxfuzz::require;

namespace {

constexpr size_t kMaxInput = 16384;  // stays within the sockets' buffers
constexpr uint64_t kDownloaded = Version(2, 0, 0, 7).value;
constexpr uint32_t kDownloadedDate = 20240612;
constexpr Version kApp(1, 0, 0, 1);
constexpr Version kInstalled(1, 0, 0, 1);

// Told when the client is gone: its receive thread has handled its last
// message and left the client set.
struct Ended {
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
};

// The application's client, which also tells when it goes.
class FuzzClient : public AppPipe::Client {
public:
    FuzzClient(AppPipe& owner, int socket, Ended& ended) : AppPipe::Client(owner, socket), m_ended(ended) {}
    ~FuzzClient() override {
        std::lock_guard lock(m_ended.mutex);
        m_ended.ended = true;
        m_ended.cv.notify_all();
    }

private:
    Ended& m_ended;
};

class FuzzPipe : public AppPipe {
public:
    // `ended` outlives the pipe: the client's notice at its end never meets
    // a destroyed mutex.
    explicit FuzzPipe(Ended& ended)
        : AppPipe(nullptr, [](std::function<void()>) { require(false, "no task is posted"); }), m_ended(ended) {}
    // A slave connected: its client and receive thread, as the accept loop adds them.
    void connectClient(int socket) { addClient(socket); }
    // Waits until the client is gone (bounded); the program stops the pipe
    // before it goes, and a pipe destroyed earlier would meet the thread's
    // handlers half destroyed.
    bool waitClientGone() {
        std::unique_lock lock(m_ended.mutex);
        return m_ended.cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_ended.ended; });
    }

protected:
    ClientPtr newClient(int socket) override { return std::make_shared<FuzzClient>(*this, socket, m_ended); }

private:
    Ended& m_ended;
};

VXUpdate& updater() {
    static VXUpdate update(UpdateConfigs{}, VXUpdate::Folders{vxfuzz::tempFolder() + "/update",
                                                              vxfuzz::tempFolder() + "/install"});
    return update;
}

struct Message {
    uint8_t type;
    uint8_t length;
    const uint8_t* payload;
};

// The whole messages of the stream; a cut last one is left out.
std::vector<Message> framed(const uint8_t* data, size_t size) {
    std::vector<Message> out;
    size_t at = 0;
    while (size - at >= 2 && size - at - 2 >= data[at + 1]) {
        out.push_back({data[at], data[at + 1], data + at + 2});
        at += 2 + data[at + 1];
    }
    return out;
}

std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

void masterSide(const uint8_t* data, size_t size, const std::vector<Message>& messages) {
    VXUpdate& update = updater();
    int fds[2];
    require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "a socket pair can be made");
    require(::send(fds[1], data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size), "the stream fits the socket");
    ::shutdown(fds[1], SHUT_WR);
    size_t pooled = 0;
    const std::thread::id fuzzThread = std::this_thread::get_id();
    Ended ended;
    {
        // Not started: the pipe's event worker is never asked for.
        FuzzPipe pipe(ended);
        AppPipe::AppHooks hooks;
        hooks.appVersion = [] { return kApp; };
        hooks.exeVersion = [] { return kInstalled; };
        hooks.runOnPool = [&](std::function<void()> task) {
            require(std::this_thread::get_id() != fuzzThread, "the pipe's own thread asks for the install");
            ++pooled;  // installing moves program files: the request is counted, not run
            (void)task;
        };
        pipe.bind(update, std::move(hooks));
        pipe.connectClient(fds[0]);
        require(pipe.waitClientGone(), "the receive thread reads the stream to its end");
        // The pipe's destructor waits for the thread's last touch of it.
    }
    const std::string answers = readAll(fds[1]);
    ::close(fds[1]);

    size_t queries = 0, installs = 0;
    for (const Message& m : messages) {
        queries += m.type == AppPipe::kVersion;
        installs += m.type == AppPipe::kInstall;
    }
    require(pooled == installs, "each whole install request, and only those, goes to the pool");
    require(answers.size() == queries * 14, "each whole version query has one answer");
    const auto version = updwire::versionBytes(kDownloaded);
    for (size_t i = 0; i < queries; ++i) {
        const auto* a = reinterpret_cast<const uint8_t*>(answers.data() + i * 14);
        require(a[0] == AppPipe::kVersion && a[1] == 12, "an answer is a version message of 12 bytes");
        require(std::memcmp(a + 2, version.data(), version.size()) == 0, "an answer carries the version");
        uint32_t date = 0;
        for (int k = 0; k < 4; ++k) date |= uint32_t(a[10 + k]) << (8 * k);
        require(date == kDownloadedDate, "an answer carries the version's date");
    }
}

void slaveSide(const std::vector<Message>& messages) {
    VXUpdate& update = updater();
    Ended unused;
    FuzzPipe pipe(unused);
    size_t installedNotes = 0;
    AppPipe::AppHooks hooks;
    hooks.appVersion = [] { return kApp; };
    hooks.exeVersion = [] { return kInstalled; };
    hooks.newVersionInstalled = [&](Version) { ++installedNotes; };
    pipe.bind(update, std::move(hooks));
    for (const Message& m : messages) {
        // The slave loop's buffer: the payload, then whatever an earlier message left.
        uint8_t payload[256];
        std::memcpy(payload, m.payload, m.length);
        const uint8_t head[2] = {m.type, m.length};
        const uint64_t versionBefore = update.version.load();
        const uint32_t dateBefore = update.versionDate.load();
        const size_t notesBefore = installedNotes;
        pipe.onSlaveReceived(head, payload);
        const size_t expected = m.type == AppPipe::kDownloaded || m.type == AppPipe::kInstalled ? 8
                                : m.type == AppPipe::kVersion                                 ? 12
                                                                                               : 0;
        if (expected == 0 || m.length != expected) {
            require(update.version.load() == versionBefore && update.versionDate.load() == dateBefore &&
                        installedNotes == notesBefore,
                    "a message of another length changes nothing");
            continue;
        }
        if (m.type == AppPipe::kInstalled) {
            require(installedNotes == notesBefore + 1 && update.version.load() == versionBefore,
                    "an installed version is announced, the updater's version stays");
            continue;
        }
        require(update.version.load() == updwire::readVersionBytes(m.payload), "the version is read from the bytes");
        if (m.type == AppPipe::kVersion) {
            const uint32_t date = uint32_t(m.payload[8]) | uint32_t(m.payload[9]) << 8 |
                                  uint32_t(m.payload[10]) << 16 | uint32_t(m.payload[11]) << 24;
            require(update.versionDate.load() == date, "the date is read from the bytes");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min(size, kMaxInput);
    VXUpdate& update = updater();
    update.enabled = false;  // a check request goes nowhere: no network in the fuzzer
    update.version = kDownloaded;
    update.versionDate = kDownloadedDate;
    const std::vector<Message> messages = framed(data, size);
    masterSide(data, size, messages);
    slaveSide(messages);
    return 0;
}
