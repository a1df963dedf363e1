// The simulated CTP trader library. Compiled once per record layout (VX_SIM_LAYOUT
// 1: v6.3.15, 2: v6.7.7, 3: v6.7.7 SM) and linked into each build of that layout
// with its version text (SimTraderBuild.cpp): RegisterFront + Init connect to a simulated
// trade front over TCP; every callback arrives on the library's own thread, never
// inside a request call. Requests return 0 when sent, the scripted refusal code, or
// -1 without a connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/sim/common/FrontLink.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "tools/sim/ctp_trader/SimTraderBuild.h"
#include "tools/sim/ctp_trader/SimWire.h"

#pragma GCC visibility push(default)
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiExports.h"
#pragma GCC visibility pop

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "Trade/VXTrade/TradeApi/Simulate/ThostFtdcTraderApi.h"

// VX_SIM_LAYOUT selects the record layout.
#if VX_SIM_LAYOUT == 1
namespace L = CTP_Sim;
using LibApi = CTP_Sim::CThostFtdcTraderApi;
constexpr const char* kLayout = "v6.3.15";
// The callback defaults belong to the program using the library; an optimised
// build of this library may still reference the default for failed order
// reports, so it gets a silent body of its own (the library's symbols are hidden).
void CTP_Sim::CThostFtdcTraderSpi::defaultErrRtn(const char*) {}
#elif VX_SIM_LAYOUT == 3
namespace L = CTP_677_SM;
using LibApi = CTP_677_SM::CThostFtdcTraderApi;
constexpr const char* kLayout = "v6.7.7";
#else
namespace L = CTP_677;
using LibApi = CTP_677::CThostFtdcTraderApi;
constexpr const char* kLayout = "v6.7.7";
#endif

// The proxy handshake code built into this library writes its assertion records
// to the program's log like its other records (the library carries no project
// library of its own).
void vx::log::assertRecord(const char* file, int line, const char* func) {
    SPDLOG_ERROR("assert {}:{} {}", file, line, func);
}

namespace {

// Reason code of a lost link (the SDK's "network read failure").
constexpr int kReasonReadFailure = 0x1001;

class SimTraderEx;

class SimTraderLib final : public LibApi {
public:
    explicit SimTraderLib(const char* flowPath)
        : m_flowPath(flowPath ? flowPath : ""), m_cancelFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void setEx(SimTraderEx* ex) { m_ex.store(ex); }
    int send(const char* name, const void* rec, size_t size, int requestId);

#if VX_SIM_LAYOUT == 3
    const char* GetSMCertAddr() override {
        std::lock_guard lock(m_stateMutex);
        return m_certAddr.c_str();
    }
#endif
    void Release() override;
    void Init() override;
    int Join() override {
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
        return 0;
    }
    const char* GetTradingDay() override {
        std::lock_guard lock(m_stateMutex);
        return m_tradingDay.c_str();
    }
#if VX_SIM_LAYOUT != 1
    void GetFrontInfo(CTP_677::CThostFtdcFrontInfoField* p) override {
        if (!p) return;
        std::memset(p, 0, sizeof(*p));
        std::lock_guard lock(m_stateMutex);
        if (!m_fronts.empty()) std::snprintf(p->FrontAddr, sizeof(p->FrontAddr), "%s", m_fronts[0].c_str());
    }
#endif
    void RegisterFront(char* address) override {
        std::lock_guard lock(m_stateMutex);
        if (address) m_fronts.emplace_back(address);
    }
    void RegisterNameServer(char*) override {}
    void RegisterFensUserInfo(L::CThostFtdcFensUserInfoField*) override {}
    void RegisterSpi(L::CThostFtdcTraderSpi* spi) override { m_spi.store(spi); }
    void SubscribePrivateTopic(THOST_TE_RESUME_TYPE) override {}
    void SubscribePublicTopic(THOST_TE_RESUME_TYPE) override {}
    int ReqAuthenticate(L::CThostFtdcReqAuthenticateField* p, int id) override {
        return send("ReqAuthenticate", p, sizeof(*p), id);
    }
    int RegisterUserSystemInfo(L::CThostFtdcUserSystemInfoField* p) override {
        return send("RegisterUserSystemInfo", p, sizeof(*p), 0);
    }
    int SubmitUserSystemInfo(L::CThostFtdcUserSystemInfoField* p) override {
        return send("SubmitUserSystemInfo", p, sizeof(*p), 0);
    }
#define SIM_REQ(Name, Rec) \
    int Name(L::CThostFtdc##Rec##Field* p, int id) override { return send(#Name, p, sizeof(*p), id); }
    CTP_REQUESTS_A(SIM_REQ)
    CTP_REQUESTS_B(SIM_REQ)
#if VX_SIM_LAYOUT != 1
    CTP_REQUESTS_677_MID(SIM_REQ)
    CTP_REQUESTS_677_TAIL1(SIM_REQ)
    CTP_REQUESTS_677_TAIL2(SIM_REQ)
#endif
#if VX_SIM_LAYOUT == 3
    int ReqUserLoginSM(CTP_677_SM::CThostFtdcReqUserLoginSMField* p, int id) override {
        return send("ReqUserLoginSM", p, sizeof(*p), id);
    }
#endif
#undef SIM_REQ

private:
    ~SimTraderLib() {
        if (m_cancelFd >= 0) ::close(m_cancelFd);
    }
    void run();
    int connectFront();
    bool session(int fd);
    void dispatch(const std::string& body, int fd);
    void callback(simctp::Reader& in);
    void pause();
    bool takeQuerySlot();

    std::string m_flowPath;
    std::atomic<L::CThostFtdcTraderSpi*> m_spi{nullptr};
    std::atomic<SimTraderEx*> m_ex{nullptr};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_deleteOnExit{false};

    std::mutex m_stateMutex;  // fronts, texts, scripts
    std::condition_variable m_wake;
    std::vector<std::string> m_fronts;
    std::string m_tradingDay;
    std::string m_certAddr;
    std::map<std::string, std::pair<int, int>> m_scripts;  // request -> return code, times left (<0: always)
    int m_queryRate = 0;                                    // queries per second, 0: any
    int m_inFlightLimit = 0;                                // requests awaiting their last answer, 0: any
    std::multiset<int> m_inFlight;                          // their request ids
    std::deque<std::chrono::steady_clock::time_point> m_querySent;  // within the last second

    std::mutex m_sendMutex;  // fd and writes
    int m_fd = -1;
    int m_cancelFd = -1;  // readable once released: ends a connect in progress
    bool m_welcomed = false;
};

// The asset-management extension of one instance.
class SimTraderEx final : public TradeAsset::CThostFtdcTraderApiEx {
public:
    explicit SimTraderEx(SimTraderLib* lib) : m_lib(lib) {}
    void Release() override {
        m_lib->setEx(nullptr);
        delete this;
    }
    void RegisterSpi(TradeAsset::CThostFtdcTraderSpiEx* spi) override { m_spi.store(spi); }
    int ReqQryInsertor(TradeAsset::CThostFtdcQryInsertorField* p, int id) override {
        return m_lib->send("ReqQryInsertor", p, sizeof(*p), id);
    }
    int ReqOrderInsert(TradeAsset::CThostFtdcInputOrderFieldEx* p, int id) override {
        return m_lib->send("ReqOrderInsertEx", p, sizeof(*p), id);
    }
    TradeAsset::CThostFtdcTraderSpiEx* spi() const { return m_spi.load(); }

private:
    ~SimTraderEx() = default;
    SimTraderLib* m_lib;
    std::atomic<TradeAsset::CThostFtdcTraderSpiEx*> m_spi{nullptr};
};

int SimTraderLib::send(const char* name, const void* rec, size_t size, int requestId) {
    // Taken first: latency measurements end at the moment the caller handed the request over.
    const int64_t entered =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    {
        std::lock_guard lock(m_stateMutex);
        auto it = m_scripts.find(name);
        if (it != m_scripts.end() && it->second.second != 0) {
            int code = it->second.first;
            if (it->second.second > 0) --it->second.second;
            return code;
        }
        if (m_queryRate > 0 && std::strncmp(name, "ReqQry", 6) == 0 && !takeQuerySlot()) return -3;
        if (m_inFlightLimit > 0 && m_inFlight.size() >= static_cast<size_t>(m_inFlightLimit)) return -2;
    }
    simctp::Writer out(simctp::Kind::Request);
    out.str(name).i32(requestId).u8(rec ? 1 : 0).bytes(rec, rec ? size : 0).i64(entered);
    bool awaited = std::strncmp(name, "Req", 3) == 0;
    // Awaited before it leaves: its answer may come back before this call returns.
    if (awaited) {
        std::lock_guard lock(m_stateMutex);
        m_inFlight.insert(requestId);
    }
    bool sent;
    {
        std::lock_guard lock(m_sendMutex);
        sent = m_fd >= 0 && m_welcomed && simctp::sendFrame(m_fd, out.body());
    }
    if (!sent && awaited) {
        std::lock_guard lock(m_stateMutex);
        if (auto it = m_inFlight.find(requestId); it != m_inFlight.end()) m_inFlight.erase(it);
    }
    return sent ? 0 : -1;
}

// A query may go when fewer than the allowed number went in the last second.
// Caller holds m_stateMutex.
bool SimTraderLib::takeQuerySlot() {
    auto now = std::chrono::steady_clock::now();
    while (!m_querySent.empty() && now - m_querySent.front() >= std::chrono::seconds(1)) m_querySent.pop_front();
    if (m_querySent.size() >= static_cast<size_t>(m_queryRate)) return false;
    m_querySent.push_back(now);
    return true;
}

void SimTraderLib::Init() {
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] { run(); });
}

void SimTraderLib::Release() {
    m_stop = true;
    if (m_cancelFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_cancelFd, &one, sizeof(one));
    }
    {
        std::lock_guard lock(m_sendMutex);
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    }
    {
        std::lock_guard lock(m_stateMutex);
        m_wake.notify_all();
    }
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        // Released from inside a callback: the library thread ends itself.
        m_thread.detach();
        m_deleteOnExit = true;
        return;
    }
    if (m_thread.joinable()) m_thread.join();
    delete this;
}

void SimTraderLib::pause() {
    std::unique_lock lock(m_stateMutex);
    m_wake.wait_for(lock, TimingProfile::getInstance().simCtpTraderReconnectPause, [this] { return m_stop.load(); });
}

// The link to the first front that answers, directly or through the proxy its
// address names. The socket is the library's link (m_fd) from the connect on,
// so that a release also ends a proxy handshake.
int SimTraderLib::connectFront() {
    std::vector<std::string> fronts;
    {
        std::lock_guard lock(m_stateMutex);
        fronts = m_fronts;
    }
    return simctp::connectFront(fronts, m_stop, m_cancelFd, [this](int fd) {
        std::lock_guard lock(m_sendMutex);
        m_fd = fd;
        m_welcomed = false;
        if (fd >= 0 && m_stop) ::shutdown(fd, SHUT_RDWR);
    });
}

void SimTraderLib::run() {
    while (!m_stop) {
        int fd = connectFront();
        if (fd < 0) {
            pause();
            continue;
        }
        bool opened = session(fd);
        {
            std::lock_guard lock(m_sendMutex);
            m_fd = -1;
            m_welcomed = false;
            ::close(fd);
        }
        if (opened && !m_stop) {
            if (auto* spi = m_spi.load()) spi->OnFrontDisconnected(kReasonReadFailure);
        }
        if (!m_stop) pause();
    }
    if (m_deleteOnExit) delete this;
}

// One connection: greeting, then frames until the link ends. True when the front
// was reported connected.
bool SimTraderLib::session(int fd) {
    simctp::Writer hello(simctp::Kind::Hello);
    hello.str(kLayout).str(simctp::kTraderVersionText);
    std::string body;
    if (!simctp::sendFrame(fd, hello.body()) || !simctp::readFrame(fd, body)) return false;
    simctp::Reader in(body);
    if (in.u8() != static_cast<uint8_t>(simctp::Kind::Welcome)) return false;
    std::string certAddr = in.str();
    uint32_t count = in.u32();
    {
        std::lock_guard lock(m_stateMutex);
        m_certAddr = certAddr;
        m_scripts.clear();
        for (uint32_t i = 0; i < count && in.good(); ++i) {
            in.u32();  // sequence
            std::string name = in.str();
            int code = in.i32();
            int times = in.i32();
            if (in.good()) m_scripts[name] = {code, times};
        }
        m_queryRate = std::max(0, in.i32());
        m_inFlightLimit = std::max(0, in.i32());
        m_querySent.clear();
        m_inFlight.clear();
    }
    if (!in.good()) return false;
    {
        std::lock_guard lock(m_sendMutex);
        m_welcomed = true;
    }
    if (auto* spi = m_spi.load()) spi->OnFrontConnected();
    while (!m_stop && simctp::readFrame(fd, body)) dispatch(body, fd);
    return true;
}

void SimTraderLib::dispatch(const std::string& body, int fd) {
    simctp::Reader in(body);
    auto kind = static_cast<simctp::Kind>(in.u8());
    if (kind == simctp::Kind::Script || kind == simctp::Kind::FlowLimits) {
        uint32_t seq = in.u32();
        if (kind == simctp::Kind::Script) {
            std::string name = in.str();
            int code = in.i32();
            int times = in.i32();
            if (!in.good()) return;
            std::lock_guard lock(m_stateMutex);
            if (times == 0) m_scripts.erase(name);
            else m_scripts[name] = {code, times};
        } else {
            int rate = in.i32();
            int inFlight = in.i32();
            if (!in.good()) return;
            std::lock_guard lock(m_stateMutex);
            m_queryRate = std::max(0, rate);
            m_inFlightLimit = std::max(0, inFlight);
        }
        simctp::Writer ack(simctp::Kind::ScriptAck);
        ack.u32(seq);
        std::lock_guard lock(m_sendMutex);
        simctp::sendFrame(fd, ack.body());
    } else if (kind == simctp::Kind::Callback) {
        callback(in);
    }
}

// A record of the callback's type from the frame's bytes; null when absent or of
// another size.
template <class Rec>
Rec* recordOf(const std::string& bytes, bool present, Rec& storage) {
    if (!present) return nullptr;
    if (bytes.size() != sizeof(Rec)) {
        std::fprintf(stderr, "simctp: record of %zu bytes where %zu expected\n", bytes.size(), sizeof(Rec));
        return nullptr;
    }
    std::memcpy(&storage, bytes.data(), sizeof(Rec));
    return &storage;
}

struct CallbackFrame {
    int requestId;
    bool isLast;
    bool hasRecord;
    std::string record;
    L::CThostFtdcRspInfoField info;
    bool hasInfo;
    L::CThostFtdcRspInfoField* rspInfo() { return hasInfo ? &info : nullptr; }
};

using Dispatcher = void (*)(L::CThostFtdcTraderSpi*, CallbackFrame&);

struct NamedDispatcher {
    std::string_view name;
    Dispatcher call;
};

// The callback of a name; null when unknown.
Dispatcher dispatcherOf(std::string_view name) {
#define SIM_CB_RSP(Name, Rec)                                                              \
    {#Name, [](L::CThostFtdcTraderSpi* s, CallbackFrame& c) {                              \
         L::CThostFtdc##Rec##Field rec;                                                    \
         s->Name(recordOf(c.record, c.hasRecord, rec), c.rspInfo(), c.requestId, c.isLast); \
     }},
#define SIM_CB_RTN(Name, Rec)                                                              \
    {#Name, [](L::CThostFtdcTraderSpi* s, CallbackFrame& c) {                              \
         L::CThostFtdc##Rec##Field rec;                                                    \
         s->Name(recordOf(c.record, c.hasRecord, rec));                                    \
     }},
#define SIM_CB_ERR(Name, Rec)                                                              \
    {#Name, [](L::CThostFtdcTraderSpi* s, CallbackFrame& c) {                              \
         L::CThostFtdc##Rec##Field rec;                                                    \
         s->Name(recordOf(c.record, c.hasRecord, rec), c.rspInfo());                       \
     }},
    // Trivially destructible: a library instance the program did not release
    // still receives callbacks on its own thread while the program exits.
    static const NamedDispatcher table[] = {
        CTP_CALLBACKS_A(SIM_CB_RSP, SIM_CB_RTN, SIM_CB_ERR)
        CTP_CALLBACKS_B(SIM_CB_RSP, SIM_CB_RTN, SIM_CB_ERR)
        CTP_CALLBACKS_C(SIM_CB_RSP, SIM_CB_RTN, SIM_CB_ERR)
#if VX_SIM_LAYOUT != 1
        CTP_CALLBACKS_677_MID(SIM_CB_RSP, SIM_CB_RTN, SIM_CB_ERR)
        CTP_CALLBACKS_677_TAIL(SIM_CB_RSP, SIM_CB_RTN, SIM_CB_ERR)
#endif
        {"OnRspError", [](L::CThostFtdcTraderSpi* s, CallbackFrame& c) {
             s->OnRspError(c.rspInfo(), c.requestId, c.isLast);
         }},
    };
#undef SIM_CB_ERR
#undef SIM_CB_RTN
#undef SIM_CB_RSP
    for (const NamedDispatcher& d : table)
        if (d.name == name) return d.call;
    return nullptr;
}

void SimTraderLib::callback(simctp::Reader& in) {
    CallbackFrame c{};
    std::string name = in.str();
    c.requestId = in.i32();
    c.isLast = in.u8() != 0;
    c.hasRecord = in.u8() != 0;
    c.record = in.bytes();
    c.hasInfo = in.u8() != 0;
    c.info.ErrorID = in.i32();
    std::string text = in.str();
    if (!in.good()) return;
    std::snprintf(c.info.ErrorMsg, sizeof(c.info.ErrorMsg), "%.*s",
                  static_cast<int>(std::min(text.size(), sizeof(c.info.ErrorMsg) - 1)), text.data());
    if (c.isLast) {
        // The request is answered (returns carry their request's id in the frame).
        std::lock_guard lock(m_stateMutex);
        if (auto it = m_inFlight.find(c.requestId); it != m_inFlight.end()) m_inFlight.erase(it);
    }
    if (name == "OnRspQryInsertor") {
        if (SimTraderEx* ex = m_ex.load()) {
            if (auto* spi = ex->spi()) {
                TradeAsset::CThostFtdcInsertorField rec;
                spi->OnRspQryInsertor(recordOf(c.record, c.hasRecord, rec), c.rspInfo(), c.requestId, c.isLast);
            }
        }
        return;
    }
    if (name == "OnRspUserLogin" && c.hasRecord && c.record.size() >= sizeof(TThostFtdcDateType)) {
        // The trading day leads the login record in every layout.
        std::lock_guard lock(m_stateMutex);
        m_tradingDay.assign(c.record.data(), strnlen(c.record.data(), sizeof(TThostFtdcDateType) - 1));
    }
    Dispatcher call = dispatcherOf(name);
    if (!call) {
        std::fprintf(stderr, "simctp: unknown callback %s\n", name.c_str());
        return;
    }
    if (auto* spi = m_spi.load()) call(spi, c);
}

}  // namespace

CThostFtdcTraderApi* CThostFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
    LibApi* api = new SimTraderLib(pszFlowPath);
    return reinterpret_cast<CThostFtdcTraderApi*>(api);
}

#if VX_SIM_LAYOUT == 2
CThostFtdcTraderApiEx* simctp::newTraderEx(CThostFtdcTraderApi* pApi) {
    if (!pApi) return nullptr;
    auto* lib = static_cast<SimTraderLib*>(reinterpret_cast<LibApi*>(pApi));
    auto* ex = new SimTraderEx(lib);
    lib->setEx(ex);
    TradeAsset::CThostFtdcTraderApiEx* base = ex;
    return reinterpret_cast<CThostFtdcTraderApiEx*>(base);
}
#endif
