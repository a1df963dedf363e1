#pragma once
// The simulated update server: serves a folder of releases over the update
// protocol on 127.0.0.1 (version-list pages, file-list pages, file
// information and 4096-byte chunks, digests), records what clients ask, and
// injects faults on command. Tests start it in-process on a free port;
// sim_update_server runs it alone for the demo.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/update/SimReleases.h"
#include "VXUpdate/UpdateFrames.h"

namespace vxsim {

// Faults; the one-shot ones clear themselves when applied.
struct SimUpdateFaults {
    bool split = false;            // every reply goes out in pieces with pauses between them
    bool compressPages = false;    // version and file pages are zlib-compressed (flag bit 0)
    int silentType = -1;           // requests of this package type get no answer
    bool closeMidFile = false;     // one-shot: the next download closes after its first chunk
    std::string wrongDigestPath;   // this path is listed with a wrong digest
    bool oversize = false;         // one-shot: the next version list is a 9000-byte plain payload
    bool inflatesOversize = false; // one-shot: the next version list inflates to 9000 bytes
    bool noInflate = false;        // one-shot: the next version list is flagged compressed, not zlib
    bool unsafePaths = false;      // file lists also name "../outside.txt" and "/etc/evil"
    bool wrongChunkOffset = false; // one-shot: the next download skips a byte: its first chunk starts at offset + 1
    bool serverMessage = false;    // one-shot: the next version list is answered by a type-1 message
    std::string filesEndFor;       // the file list of this version is answered by type 66
    std::string emptyPageFor;      // the file list of this version is a page of total 0
    size_t versionPageSize = 100;  // entries per version page
    size_t filePageSize = 100;     // entries per file page
};

// What clients asked, in arrival order.
struct SimUpdateLog {
    int logins = 0;
    std::vector<std::string> adapters;                           // login adapter texts
    std::vector<std::string> versionLists;                       // client version texts
    std::vector<std::string> fileLists;                          // version texts
    std::vector<std::pair<std::string, std::string>> reports;    // from, to
    std::vector<updwire::DownloadArgs> downloads;
    std::vector<uint32_t> filesDone;                             // transfer numbers
    std::vector<std::chrono::steady_clock::time_point> heartbeats;
    std::vector<std::string> order;                              // request names in order
};

// One reply frame: header and payload, deflated when compress is set.
std::vector<uint8_t> updateReplyFrame(uint8_t type, const std::vector<uint8_t>& payload, bool compress = false);
// Payloads of the version-list and file-list pages.
std::vector<uint8_t> versionPagePayload(uint16_t total, uint16_t first, const std::vector<SimRelease>& releases);
std::vector<uint8_t> filePagePayload(const std::string& prefix, uint16_t total, uint16_t first,
                                     const std::vector<updwire::FileEntry>& entries);

class SimUpdateServer {
public:
    explicit SimUpdateServer(std::string releasesFolder);
    ~SimUpdateServer();
    SimUpdateServer(const SimUpdateServer&) = delete;
    SimUpdateServer& operator=(const SimUpdateServer&) = delete;

    // Reads the releases and listens (port 0: a free one). False when it cannot.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_port; }
    // Reads the releases folder again (a release published while running).
    void reload();

    void editFaults(const std::function<void(SimUpdateFaults&)>& edit);
    SimUpdateLog log() const;
    // Waits until pred holds for the log or the time is up; the last result.
    bool waitFor(const std::function<bool(const SimUpdateLog&)>& pred,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Closes every client connection now.
    void dropClients();
    int connections() const { return m_connections.load(); }

private:
    struct Client;
    void acceptLoop();
    void serve(const std::shared_ptr<Client>& client);
    bool handle(Client& client, const updwire::Header& header, const std::vector<uint8_t>& payload);
    bool reply(Client& client, uint8_t type, const std::vector<uint8_t>& payload, bool compress = false,
               bool fakeCompressed = false);
    bool sendRaw(Client& client, const std::vector<uint8_t>& bytes, bool split);
    bool sendVersionList(Client& client, const std::string& clientVersion);
    bool sendFileList(Client& client, const std::string& versionText);
    bool sendFile(Client& client, const updwire::DownloadArgs& args);
    void note(const std::function<void(SimUpdateLog&)>& edit);

    const std::string m_folder;
    mutable std::mutex m_lock;  // releases, faults, log, clients
    mutable std::condition_variable m_changed;
    std::map<Version, std::shared_ptr<const SimRelease>> m_releases;  // replaced whole by reload
    SimUpdateFaults m_faults;
    SimUpdateLog m_log;
    std::vector<std::shared_ptr<Client>> m_clients;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptThread;
    uint32_t m_transferNo = 100;
};

}  // namespace vxsim
