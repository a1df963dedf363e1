#pragma once
// The simulated own quote server: a main port and a push port (SimQuotePush)
// on 127.0.0.1 speaking the binary quote protocol. It checks the login (user and the password's MD5 digest),
// answers snapshot requests (function 10), trend (11), bar (13) and option
// information (5) requests from a SimMarket through the template-driven encoder, echoes keep-alives, and injects faults on command.
// Tests start it in-process on a free port; sim_quote_server runs it alone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/market/SimMarket.h"
#include "tools/sim/quote/SimEncoder.h"
#include "tools/sim/quote/SimQuotePush.h"
#include "tools/sim/quote/SimQuoteFiles.h"

namespace vxsim {

struct SimQuoteConfig {
    std::string user = "vexo";
    std::string password = "secret";
    uint32_t loginValue = 0x5EED0001;  // first value of the login information
    uint32_t priceRate = 100;          // raw prices are price × rate
    std::set<int32_t> indexMarkets;    // instruments of these markets go out as package 16
    std::string templates = kQuoteTemplates;
    std::string fileRoot;              // server files: "<fileRoot>/cfg", "<fileRoot>/block"
};

// One fault, applied to the next request of its frame type (0: any).
struct SimFault {
    enum Kind {
        DropLink,     // close the connection instead of answering
        Delay,        // answer after delay
        Withhold,     // never answer
        Error203,     // answer with an error reply (code, text)
        Notice190,    // send a notice (text) before the answer
        RefuseLogin,  // login reply with result 1
        ShortLogin,   // login reply of only its result byte
        BadLead,      // the answer's lead byte is 0x41
        BadLength,    // the answer's header announces 0xFFFF payload bytes
        HugeTotal,    // the answer's header announces 65535 frames
        NoInflate,    // the answer is flagged compressed but is not zlib data
        BadBlock,     // template data whose last block length points past the payload
        FileOverrun,  // a file chunk carries more data than the size it announces
        FileHugeTotal,  // a file chunk announces a size of 2 GiB
        WildcardBadNames,  // a wildcard answer also names "../x", "." and ""
        MarketsCut,   // the markets reply ends inside its last record
        RowsOutOfOrder,  // a trend reply's last two rows swapped
    };
    Kind kind = Withhold;
    uint8_t frameType = 0;
    std::chrono::milliseconds delay{0};
    uint16_t code = 1;
    std::u16string text;
    int function = 0;  // template-data requests: only this function (tag 1); 0 any
};

class SimQuoteServer {
public:
    SimQuoteServer(SimMarket& market, SimQuoteConfig config = {});
    ~SimQuoteServer();
    SimQuoteServer(const SimQuoteServer&) = delete;
    SimQuoteServer& operator=(const SimQuoteServer&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one), the push port on a free one.
    // False when it cannot.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_port; }
    uint16_t pushPort() const { return m_pushPort; }
    SimQuotePush& push() { return m_push; }

    void addFault(const SimFault& fault);
    // How data replies are cut and compressed.
    void setFrameOptions(const FrameOptions& options);
    // Closes every client connection (the clients see the peer's close).
    void dropClients();

    size_t acceptedCount() const { return m_accepted.load(); }  // on the main port
    size_t loginCount() const { return m_logins.load(); }
    // Requests on the main port (the push port's are the push side's).
    size_t requestCount(uint8_t frameType) const;
    // Payload of the latest request of a frame type on the main port.
    std::string lastPayload(uint8_t frameType) const;
    // Payloads of the requests of a frame type on the main port from the
    // request numbered `from` (a count read earlier) on, oldest first; only
    // the newest kHistory of a type are kept.
    std::vector<std::string> payloadsSince(uint8_t frameType, size_t from) const;
    static constexpr size_t kHistory = 512;
    const SimQuoteConfig& config() const { return m_config; }
    SimCatalogue& catalogue() { return m_catalogue; }
    // Sends a market's new status as pushed template data to every client.
    void pushMarketStatus(uint16_t marketId, uint8_t status);
    // Name-table requests of a market so far.
    size_t nameTableRequests(uint16_t marketId) const;
    // Template-data requests of a function (tag 1) so far.
    size_t functionRequests(int function) const;

private:
    // The socket is closed with the last owner, not when its loop ends: a
    // session's send or drop that runs late then reaches a shut-down socket,
    // never a number the process has since given to another connection.
    struct Client {
        ~Client();
        int fd = -1;
        bool push = false;  // accepted on the push port
        std::mutex sendMutex;
    };

    void acceptLoop();
    void clientLoop(const std::shared_ptr<Client>& client);
    // False when the connection must end.
    bool onFrame(Client& client, uint8_t type, uint16_t requestNo, const std::string& payload);
    bool takeFault(uint8_t type, int function, SimFault& fault);
    std::string fileReply(uint16_t requestNo, const std::string& payload, const SimFault* fault);
    std::string marketsReply(uint16_t requestNo, const SimFault* fault);
    // Template-data requests other than snapshots: name tables, status, global parameter.
    std::string catalogueReply(uint16_t requestNo, int function, const std::string& payload);
    std::string loginReply(uint16_t requestNo, const std::string& payload, const SimFault* fault);
    std::string snapshotReply(uint16_t requestNo, const std::string& payload, const SimFault* fault);
    // Trends (11), bars (13) and option information (5) from the market model.
    std::string seriesReply(uint16_t requestNo, int function, const std::string& payload, const SimFault* fault);
    static bool sendAll(Client& client, const std::string& bytes);

    SimMarket& m_market;
    const SimQuoteConfig m_config;
    const BlockEncoder m_encoder;
    SimQuotePush m_push{m_market, m_config, m_encoder};
    SimCatalogue m_catalogue;
    const SimFileStore m_files;
    std::map<uint16_t, size_t> m_nameTableRequests;  // under m_mutex
    std::map<int, size_t> m_functionRequests;        // under m_mutex

    int m_listen = -1;
    int m_pushListen = -1;
    uint16_t m_pushPort = 0;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Client>> m_clients;
    std::vector<std::thread> m_clientThreads;
    std::deque<SimFault> m_faults;
    FrameOptions m_frameOptions;
    size_t m_requests[256] = {};
    std::string m_lastPayload[256];
    std::deque<std::string> m_history[256];  // the newest requests' payloads, m_requests[t] - size() before them

    std::atomic<size_t> m_accepted{0};
    std::atomic<size_t> m_logins{0};
};

}  // namespace vxsim
