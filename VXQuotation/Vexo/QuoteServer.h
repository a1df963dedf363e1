#pragma once
// The main connection to the own quote server: it picks a server (directly or
// through the configured proxy), logs in, and dispatches every reply package
// by its type. The login and each later step carry a completion callback that
// reports once (QuoteRequestInfoCallBackT).
//
// Threads: connecting runs on the starting thread or the reconnect thread;
// onPackReceived and the callbacks of answered requests on the receive thread;
// a time-out's callback on the request timer's thread. A callback must never
// wait for the receive thread.

#include <array>
#include <chrono>
#include <map>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Include/Thread/Timer.h"

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/QuoteMarket.h"
#include "VXQuotation/Vexo/QuoteAddresses.h"
#include "VXQuotation/Vexo/QuotePushServer.h"
#include "VXQuotation/Vexo/QuoteServerBase.h"
#include "VXQuotation/Vexo/SockAddr.h"
#include "VXQuotation/Vexo/TaskGate.h"

class QuoteFileDownLoad;
class GlobalParamRequest;
class TrendsInFlight;
struct FileChunkReply;

class QuoteServer : public QuoteServerBase {
public:
    static constexpr double kDefaultGlobalRate = 0.03;
    static constexpr size_t kLoginInfoSize = 460;
    static constexpr const wchar_t* kLoginFailedFormat = L"登录失败:{}";
    static constexpr const wchar_t* kLoginRefusedText = L"服务器拒绝登录";
    static constexpr const wchar_t* kNoCredentialsText = L"行情账号的用户名或密码为空";

    using Callback = QuoteRequestInfoCallBackT::Callback;
    using FileCallback = std::function<void(uint32_t code, const std::wstring& text, bool updated)>;

    QuoteServer();
    ~QuoteServer() override;

    // Queues the login with the configured user; false when the user name or
    // password is empty (error record) or the request cannot be queued.
    bool login(Callback callback);

    // Asks for snapshots of the instruments' quote keys (function 10), in
    // frames of up to 4000 bytes or 990 instruments; an instrument asked for
    // within the guard time and not answered yet is left out. The answers
    // come as template data without a pending request. True when nothing was
    // to be asked; false without a socket.
    bool requestDynData(const std::vector<CodeKey>& keys);
    // The guard; true when the instrument is to be asked for now. Caller
    // holds the send-buffer mutex.
    bool addReqDynDataUnsafe(const CodeKey& vxKey);
    // A snapshot reply arrived: its instrument may be asked for again.
    void onQryQuotaDataReceived(const QuoteDataPtr& quote);

    // Asks for an instrument's trend (function 11) from a bar time (HHMM of
    // the last bar held; 0xFFFF the whole day). False, and nothing sent, while
    // the instrument's trend is in flight, for a key without quote key or code
    // text (a record), before the templates are loaded, or when the frame
    // cannot be sent.
    bool requestTrendData(const CodeKey& key, uint16_t startTime);
    bool isTrendInFlight(const CodeKey& vxKey) const;

    // The first value of the login information: what the push login sends.
    // --- server files (QuoteServerFiles.cpp) ---
    // Queues a download of a server file into a local folder (a name with
    // '*' or '?' asks for a wildcard set); the callback reports once, when the
    // download ends. False (assertion record) for an empty name.
    bool requestFile(const std::string& fileName, const std::string& folder, FileCallback callback);
    // Asks for the next chunk of a running download under a new number.
    bool requestFile(const std::shared_ptr<QuoteFileDownLoad>& download);
    // The six server files of every login, each handed to its reader on the
    // thread pool whether its download worked or not.
    void requestServerFiles();
    // Loads the reply templates after their download; false (with an error
    // record) when the name tables could not be read with what is loaded.
    bool loadTemplates(bool updated);

    // --- markets, name tables, status, global parameter (QuoteServerCatalogue.cpp) ---
    bool requestMarkets(Callback callback);
    // Applies a markets reply: markets before a record that does not fit stay
    // applied; the version values are stored only after the last record.
    bool onMarketInfo(const uint8_t* payload, uint32_t size);
    bool requestMarketStatus();
    // One market's name table again (a market whose status turned to 2).
    void requestNameTable(const QuoteMarketPtr& market);
    void onNameTableReceived(int32_t marketId);
    // A single name table that failed is no longer awaited.
    void onNameTableFailed(int32_t marketId);
    // Forgets the awaited name tables and stops their timer.
    void clearRequests();
    // Sends the global-parameter request unless one is in flight.
    bool requestGlobalParam();
    void onGlobalParamReceived(GlobalParamRequest* req);
    void onGlobalParamTimeout(GlobalParamRequest* req);
    double getGlobalRate() const { return m_globalRate.load(); }
    // Name-table passes of the connect sequence that ended with success.
    size_t getCompletedPassCount() const { return m_completedPasses.load(); }
    bool isNameTableAwaited(int32_t marketId) const;

    uint32_t getLoginValue() const;
    std::shared_ptr<const QuoteServerAddress> getAddr() const { return m_addr.load(); }
    SockAddrPtr getAddrSock() const { return m_addrSock.load(); }
    int getPushPort() const { return m_pushPort.load(); }

    // Stops the push connection and starts it again: one attempt to the
    // server this connection reached, with the push login; its reconnects
    // follow on their own. False when that first attempt fails; the caller
    // then reconnects the whole quotation.
    bool connectPush();
    QuotePushServer& getPushServer() { return m_push; }

    // Error (203) and notice (190) packages, on either connection: a log
    // record, and the waiting request fails with the server's code and text.
    static void onErrorReply(const uint8_t* payload, uint32_t size, QuoteRequestInfo* req);
    static void onNotice(const uint8_t* payload, uint32_t size);

protected:
    bool connecting(bool reconnect) override;
    // The end of a connect sequence's name-table pass started on connection
    // `generation`.
    void onNameTablePassDone(bool ok, uint64_t generation);
    // reconnectWhole, but only while connection `generation` is the current
    // one: a late answer of an ended connection must not close the next.
    void reconnectIfCurrent(uint64_t generation);
    uint64_t getGeneration() const { return m_generation.load(); }
    void onClosed(bool byPeer) override;
    void onPackReceived(const QuotePackage& package, const QuoteRequestInfoPtr& req) override;
    void resetState() override;

private:
    bool _connect(bool reconnect);
    bool connectDirect(const QuoteServerAddress& addr);
    // One attempt of the push connection (its connecting): the same server
    // and, without a proxy, the same socket address, on the push port.
    bool _connectPush();
    void onLoginReply(const uint8_t* payload, uint32_t size, QuoteRequestInfo* req);
    void onLoginDone(uint32_t code, const std::wstring& text);
    void onFileReply(const uint8_t* payload, uint32_t size, const QuoteRequestInfoPtr& req);
    void onWildcardChunk(const std::shared_ptr<QuoteFileDownLoad>& set, const FileChunkReply& chunk);
    void onMarketsDone(uint32_t code, const std::wstring& text);
    void runNameTablePass();
    void onNameTablesSettled();
    // Makes the whole quotation connect again (push connection included).
    void reconnectWhole();
    // Registers this connection as the block layer's file source and the
    // market list's name-table source (after a login).
    void registerServices();
    void unregisterServices();
    // Runs work on the thread pool while this connection lives.
    void runTask(std::function<void()> task);

    QuoteAddresses m_addresses;
    mutable std::mutex m_loginInfoMutex;
    std::array<uint8_t, kLoginInfoSize> m_loginInfo{};
    std::atomic<std::shared_ptr<const QuoteServerAddress>> m_addr;
    std::atomic<SockAddrPtr> m_addrSock;
    std::atomic<int> m_pushPort{0};
    QuotePushServer m_push{*this};

    friend class QuotePushServer;  // its connecting is _connectPush

    // Connections so far: a name-table pass of an ended connection must not
    // reconnect the next one.
    std::atomic<uint64_t> m_generation{0};
    // Held while the generation moves on and while a generation-bound
    // reconnect closes, so that no connection ends and its successor starts
    // between the check and the close (recursive: the close moves it on).
    std::recursive_mutex m_generationMutex;
    std::atomic<size_t> m_completedPasses{0};
    std::atomic<bool> m_servicesRegistered{false};

    mutable std::shared_mutex m_awaitLock;
    std::set<int32_t> m_awaitedTables;
    Timer m_tablesTimer;

    // Instruments whose trend request lives; emptied with the connection.
    const std::shared_ptr<TrendsInFlight> m_trendsInFlight;

    // Instruments whose snapshot was asked for, with the time; send-buffer mutex.
    std::map<CodeKey, std::chrono::steady_clock::time_point> m_awaitedDynData;

    std::mutex m_globalMutex;
    std::shared_ptr<GlobalParamRequest> m_globalInFlight;
    std::atomic<double> m_globalRate{kDefaultGlobalRate};

    // Closed first in the destructor: no task runs on a dying connection.
    std::shared_ptr<TaskGate> m_tasks = std::make_shared<TaskGate>();
};
