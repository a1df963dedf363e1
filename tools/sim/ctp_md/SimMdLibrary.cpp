// The simulated CTP market-data library. Three builds (SimMdBuild.cpp): the
// four-argument factory, only the three-argument one, no factory at all.
// RegisterFront + Init connect on the instance's own thread to a simulated
// market-data front (directly or through the proxy its address names); every
// callback arrives on that thread, never inside a request call, and none after
// Release has returned. A lost link is reported and the instance connects
// again after a pause, as the vendor's library does.

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "tools/sim/common/FrontLink.h"
#include "tools/sim/ctp_md/SimMdBuild.h"
#include "tools/sim/ctp_md/SimMdWire.h"

#pragma GCC visibility push(default)
#include "VXQuotation/CTP/ThostFtdcMdApi.h"
#pragma GCC visibility pop

// The proxy handshake code built into this library writes its assertion records
// to the program's log like its other records.
void vx::log::assertRecord(const char* file, int line, const char* func) {
    SPDLOG_ERROR("assert {}:{} {}", file, line, func);
}

namespace {

constexpr const char* kVersionText = "v6.7.7_20240607 15:51:36.7347 (simulated market data)";
// The SDK's "network read failure".
constexpr int kReasonReadFailure = 0x1001;

// Frames of one connection, read in large pieces as a vendor library reads
// its socket: one receive serves many records.
class FrameReader {
public:
    explicit FrameReader(int fd) : m_fd(fd) {}
    // The next frame's body; false at the end of the stream, on an error or a
    // length over the frame limit.
    bool next(std::string& body) {
        for (;;) {
            if (m_buffer.size() - m_at >= 4) {
                const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_at);
                const uint32_t n = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
                if (n == 0 || n > simctp::kMaxFrameBody) return false;
                if (m_buffer.size() - m_at - 4 >= n) {
                    body.assign(m_buffer, m_at + 4, n);
                    m_at += 4 + n;
                    return true;
                }
            }
            if (m_at > 0) {
                m_buffer.erase(0, m_at);
                m_at = 0;
            }
            char chunk[65536];
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

private:
    int m_fd;
    std::string m_buffer;
    size_t m_at = 0;
};

class SimMdLib final : public CThostFtdcMdApi {
public:
    SimMdLib() : m_cancelFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void Release() override;
    void Init() override {
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    const char* GetTradingDay() override {
        std::lock_guard lock(m_stateMutex);
        return m_tradingDay.c_str();
    }
    void RegisterFront(char* address) override {
        std::lock_guard lock(m_stateMutex);
        if (address) m_fronts.emplace_back(address, strnlen(address, 1024));
    }
    void RegisterSpi(CThostFtdcMdSpi* spi) override { m_spi.store(spi); }
    int SubscribeMarketData(char* ids[], int count) override { return sendIds(simmd::kSubscribe, ids, count); }
    int UnSubscribeMarketData(char* ids[], int count) override { return sendIds(simmd::kUnsubscribe, ids, count); }
    int ReqUserLogin(CTP_677::CThostFtdcReqUserLoginField* rec, int requestId) override {
        if (!rec) return -1;
        return send(simmd::kReqUserLogin, requestId, std::string(reinterpret_cast<const char*>(rec), sizeof *rec));
    }

private:
    ~SimMdLib() {
        if (m_cancelFd >= 0) ::close(m_cancelFd);
    }
    int sendIds(const char* name, char* ids[], int count);
    int send(const char* name, int requestId, const std::string& record);
    void run();
    int connectFront();
    bool session(int fd);
    void callback(simctp::Reader& in);
    void pause();

    std::atomic<CThostFtdcMdSpi*> m_spi{nullptr};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    std::mutex m_stateMutex;  // fronts, trading day
    std::condition_variable m_wake;
    std::vector<std::string> m_fronts;
    std::string m_tradingDay;

    std::mutex m_sendMutex;  // fd and writes
    int m_fd = -1;
    bool m_welcomed = false;
    int m_cancelFd = -1;  // readable once released: ends a connect in progress
};

int SimMdLib::sendIds(const char* name, char* ids[], int count) {
    if (count < 0 || (count > 0 && !ids)) return -1;
    std::string joined;
    for (int i = 0; i < count; ++i) {
        if (!ids[i]) return -1;
        joined.append(ids[i], strnlen(ids[i], sizeof(TThostFtdcInstrumentIDType) - 1));
        joined.push_back('\0');
    }
    return send(name, 0, joined);
}

int SimMdLib::send(const char* name, int requestId, const std::string& record) {
    simctp::Writer out(simctp::Kind::Request);
    out.str(name).i32(requestId).u8(1).bytes(record.data(), record.size());
    std::lock_guard lock(m_sendMutex);
    return m_fd >= 0 && m_welcomed && simctp::sendFrame(m_fd, out.body()) ? 0 : -1;
}

void SimMdLib::Release() {
    m_stop = true;
    if (m_cancelFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_cancelFd, &one, sizeof one);
    }
    {
        std::lock_guard lock(m_sendMutex);
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    }
    {
        std::lock_guard lock(m_stateMutex);
        m_wake.notify_all();
    }
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id()) {
            // The program never releases from a callback; a misuse must not
            // join itself.
            std::fprintf(stderr, "simmd: Release called on the callback thread\n");
            m_thread.detach();
            return;
        }
        m_thread.join();
    }
    delete this;
}

void SimMdLib::pause() {
    std::unique_lock lock(m_stateMutex);
    m_wake.wait_for(lock, TimingProfile::getInstance().simCtpMdReconnectPause, [this] { return m_stop.load(); });
}

// The link to the first registered front that answers, directly or through the
// proxy its address names.
int SimMdLib::connectFront() {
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

void SimMdLib::run() {
    while (!m_stop) {
        const int fd = connectFront();
        if (fd < 0) {
            pause();
            continue;
        }
        const bool opened = session(fd);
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
}

// One connection: greeting, then frames until the link ends. True when the
// front was reported connected.
bool SimMdLib::session(int fd) {
    simctp::Writer hello(simctp::Kind::Hello);
    hello.str(simmd::kLayout).str(kVersionText);
    std::string body;
    FrameReader frames(fd);
    if (!simctp::sendFrame(fd, hello.body()) || !frames.next(body)) return false;
    simctp::Reader in(body);
    if (in.u8() != static_cast<uint8_t>(simctp::Kind::Welcome)) return false;
    {
        std::lock_guard lock(m_sendMutex);
        m_welcomed = true;
    }
    if (m_stop) return false;
    if (auto* spi = m_spi.load()) spi->OnFrontConnected();
    while (!m_stop && frames.next(body)) {
        simctp::Reader frame(body);
        if (frame.u8() == static_cast<uint8_t>(simctp::Kind::Callback)) callback(frame);
    }
    return true;
}

// A record of the callback's type from the frame's bytes; null when absent or
// of another size.
template <class Rec>
Rec* recordOf(const std::string& bytes, bool present, Rec& storage) {
    if (!present || bytes.size() != sizeof(Rec)) return nullptr;
    std::memcpy(&storage, bytes.data(), sizeof(Rec));
    return &storage;
}

void SimMdLib::callback(simctp::Reader& in) {
    const std::string name = in.str();
    const int requestId = in.i32();
    const bool isLast = in.u8() != 0;
    const bool hasRecord = in.u8() != 0;
    const std::string record = in.bytes();
    const bool hasInfo = in.u8() != 0;
    CTP_677::CThostFtdcRspInfoField info{};
    info.ErrorID = in.i32();
    const std::string text = in.str();
    if (!in.good()) return;
    std::memcpy(info.ErrorMsg, text.data(), std::min(text.size(), sizeof info.ErrorMsg - 1));
    CTP_677::CThostFtdcRspInfoField* rspInfo = hasInfo ? &info : nullptr;
    CThostFtdcMdSpi* spi = m_spi.load();
    if (!spi) return;
    if (name == simmd::kOnRspUserLogin) {
        CTP_677::CThostFtdcRspUserLoginField rec;
        CTP_677::CThostFtdcRspUserLoginField* p = recordOf(record, hasRecord, rec);
        if (p && (!rspInfo || rspInfo->ErrorID == 0)) {
            std::lock_guard lock(m_stateMutex);
            m_tradingDay.assign(p->TradingDay, strnlen(p->TradingDay, sizeof p->TradingDay));
        }
        spi->OnRspUserLogin(p, rspInfo, requestId, isLast);
    } else if (name == simmd::kOnRspSubMarketData || name == simmd::kOnRspUnSubMarketData) {
        CThostFtdcSpecificInstrumentField rec;
        CThostFtdcSpecificInstrumentField* p = recordOf(record, hasRecord, rec);
        if (name == simmd::kOnRspSubMarketData)
            spi->OnRspSubMarketData(p, rspInfo, requestId, isLast);
        else
            spi->OnRspUnSubMarketData(p, rspInfo, requestId, isLast);
    } else if (name == simmd::kOnRtnDepthMarketData) {
        CTP_677::CThostFtdcDepthMarketDataField rec;
        spi->OnRtnDepthMarketData(recordOf(record, hasRecord, rec));
    } else if (name == simmd::kOnRspError) {
        spi->OnRspError(rspInfo, requestId, isLast);
    } else {
        std::fprintf(stderr, "simmd: unknown callback %s\n", name.c_str());
    }
}

}  // namespace

CThostFtdcMdApi* simmd::newMdLibrary() { return new SimMdLib(); }

const char* CThostFtdcMdApi::GetApiVersion() { return kVersionText; }
