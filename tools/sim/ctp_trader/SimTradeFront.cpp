#include "tools/sim/ctp_trader/SimTradeFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "Trade/VXTrade/TradeApi/Simulate/SimRecordLayout.h"
#include "tools/sim/ctp_trader/SimWire.h"

namespace simctp {

struct SimTradeFront::Connection {
    int fd = -1;
    bool oldLayout = false;
    int sessionId = 0;
    bool authenticated = false;
    uint32_t ackedSeq = 0;
    bool closed = false;
    std::mutex sendMutex;

    bool send(const std::string& body) {
        std::lock_guard lock(sendMutex);
        return sendFrame(fd, body);
    }
};

struct SimTradeFront::Action {
    enum Kind { Error, Silence, Disconnect, Answer } kind = Silence;
    int errorId = 0;
    std::string text;  // GBK
    std::string callback;
    std::vector<std::string> records;
};

namespace {

std::condition_variable g_ackCv;  // script acknowledgements of every front

template <class Rec>
constexpr bool isWidened = requires { typename CTP_Sim::Widened<Rec>::Old; };

// A request record in the v6.7.7 layout, whatever layout the client speaks.
template <class Rec>
Rec readRecord(const std::string& bytes, bool oldLayout) {
    Rec rec{};
    if constexpr (isWidened<Rec>) {
        if (oldLayout) {
            typename CTP_Sim::Widened<Rec>::Old old{};
            std::memcpy(&old, bytes.data(), std::min(bytes.size(), sizeof(old)));
            CTP_Sim::widenInto(old, rec);
            return rec;
        }
    }
    std::memcpy(&rec, bytes.data(), std::min(bytes.size(), sizeof(rec)));
    return rec;
}

// A callback record in the client's layout.
template <class Rec>
std::string recordBytes(Rec rec, bool oldLayout) {
    if constexpr (isWidened<Rec>) {
        if (oldLayout) {
            CTP_Sim::narrowInPlace(rec);
            return std::string(reinterpret_cast<const char*>(&rec), sizeof(typename CTP_Sim::Widened<Rec>::Old));
        }
    }
    return std::string(reinterpret_cast<const char*>(&rec), sizeof(rec));
}

template <size_t N>
void setText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string clockText() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof(buf), "%H:%M:%S", &tm);
    return buf;
}

std::string gbk(const std::string& utf8) { return to_gbk(to_wide(utf8)); }

std::string callbackBody(const std::string& name, int requestId, bool last, const std::string* record,
                         int errorId, const std::string& gbkText, bool withInfo) {
    Writer out(Kind::Callback);
    out.str(name).i32(requestId).u8(last ? 1 : 0).u8(record ? 1 : 0);
    out.bytes(record ? record->data() : nullptr, record ? record->size() : 0);
    out.u8(withInfo ? 1 : 0).i32(errorId).str(gbkText);
    return out.body();
}

}  // namespace

SimTradeFront::SimTradeFront() = default;

SimTradeFront::~SimTradeFront() { stop(); }

bool SimTradeFront::start(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sa);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_port = ntohs(sa.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void SimTradeFront::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_listenFd < 0) return;
        m_stopping = true;
        ::shutdown(m_listenFd, SHUT_RDWR);
        for (auto& c : m_connections) ::shutdown(c->fd, SHUT_RDWR);
    }
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& t : threads) t.join();
    ::close(m_listenFd);
    m_listenFd = -1;
}

std::string SimTradeFront::address() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }

void SimTradeFront::setTradingDay(const std::string& yyyymmdd) {
    std::lock_guard lock(m_mutex);
    m_tradingDay = yyyymmdd;
}

void SimTradeFront::setMaxOrderRef(const std::string& ref) {
    std::lock_guard lock(m_mutex);
    m_maxOrderRef = ref;
}

void SimTradeFront::setCertAddr(const std::string& address) {
    std::lock_guard lock(m_mutex);
    m_certAddr = address;
}

void SimTradeFront::addUser(const std::string& brokerId, const std::string& userId, const std::string& password) {
    std::lock_guard lock(m_mutex);
    m_users[brokerId + '\n' + userId] = password;
}

bool SimTradeFront::refuse(const std::string& request, int code, int times) {
    std::unique_lock lock(m_mutex);
    m_refusals[request] = {code, times};
    uint32_t seq = ++m_scriptSeq;
    auto targets = m_connections;
    lock.unlock();
    Writer out(Kind::Script);
    out.u32(seq).str(request).i32(code).i32(times);
    for (auto& c : targets) c->send(out.body());
    lock.lock();
    return g_ackCv.wait_for(lock, TimingProfile::getInstance().simCtpScriptAckTimeout, [&] {
        return std::all_of(targets.begin(), targets.end(),
                           [&](const auto& c) { return c->closed || c->ackedSeq >= seq; });
    });
}

void SimTradeFront::addAction(const std::string& name, Action action, int times) {
    std::lock_guard lock(m_mutex);
    m_actions[name].emplace_back(std::make_shared<Action>(std::move(action)), times);
}

void SimTradeFront::failWith(const std::string& request, int errorId, const std::string& text, int times) {
    Action a;
    a.kind = Action::Error;
    a.errorId = errorId;
    a.text = gbk(text);
    addAction(request, std::move(a), times);
}

void SimTradeFront::ignore(const std::string& request, int times) {
    Action a;
    a.kind = Action::Silence;
    addAction(request, std::move(a), times);
}

void SimTradeFront::disconnectOn(const std::string& request, int times) {
    Action a;
    a.kind = Action::Disconnect;
    addAction(request, std::move(a), times);
}

void SimTradeFront::answer(const std::string& request, const std::string& callback, std::vector<std::string> records,
                           int errorId, const std::string& text, int times) {
    Action a;
    a.kind = Action::Answer;
    a.callback = callback;
    a.records = std::move(records);
    a.errorId = errorId;
    a.text = gbk(text);
    addAction(request, std::move(a), times);
}

bool SimTradeFront::takeAction(const std::string& name, Action& action) {
    std::lock_guard lock(m_mutex);
    auto it = m_actions.find(name);
    if (it == m_actions.end() || it->second.empty()) return false;
    auto& [scripted, times] = it->second.front();
    action = *scripted;
    if (times > 0 && --times == 0) it->second.erase(it->second.begin());
    return true;
}

void SimTradeFront::disconnectAll() {
    std::lock_guard lock(m_mutex);
    for (auto& c : m_connections) ::shutdown(c->fd, SHUT_RDWR);
}

size_t SimTradeFront::connectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

std::vector<std::string> SimTradeFront::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void SimTradeFront::acceptLoop() {
    for (;;) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(m_mutex);
        if (fd < 0 || m_stopping) {
            if (fd >= 0) ::close(fd);
            if (m_stopping) return;
            continue;
        }
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        m_threads.emplace_back([this, c] { serve(c); });
    }
}

void SimTradeFront::serve(const std::shared_ptr<Connection>& c) {
    std::string body;
    if (readFrame(c->fd, body)) {
        Reader hello(body);
        bool ok = hello.u8() == static_cast<uint8_t>(Kind::Hello);
        std::string layout = hello.str();
        ok = ok && hello.good();
        if (ok) {
            c->oldLayout = layout == "v6.3.15";
            // Welcome and registration under one lock: a refusal is either in the
            // welcome or sent to this connection.
            std::lock_guard lock(m_mutex);
            c->sessionId = m_nextSession++;
            Writer out(Kind::Welcome);
            out.str(m_certAddr).u32(static_cast<uint32_t>(m_refusals.size()));
            for (const auto& [name, rule] : m_refusals) out.u32(0).str(name).i32(rule.first).i32(rule.second);
            if (!m_stopping && c->send(out.body())) m_connections.push_back(c);
            else ok = false;
        }
        while (ok && readFrame(c->fd, body)) {
            Reader in(body);
            auto kind = static_cast<Kind>(in.u8());
            if (kind == Kind::ScriptAck) {
                uint32_t seq = in.u32();
                std::lock_guard lock(m_mutex);
                c->ackedSeq = std::max(c->ackedSeq, seq);
                g_ackCv.notify_all();
            } else if (kind == Kind::Request) {
                std::string name = in.str();
                int requestId = in.i32();
                in.u8();
                std::string record = in.bytes();
                if (!in.good()) break;
                handle(*c, name, requestId, record);
            }
        }
    }
    std::lock_guard lock(m_mutex);
    ::close(c->fd);
    c->closed = true;
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), c), m_connections.end());
    g_ackCv.notify_all();
}

void SimTradeFront::handle(Connection& c, const std::string& name, int requestId, const std::string& record) {
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(name);
    }
    Action action;
    if (takeAction(name, action)) {
        switch (action.kind) {
        case Action::Silence:
            return;
        case Action::Disconnect:
            ::shutdown(c.fd, SHUT_RDWR);
            return;
        case Action::Error:
            c.send(callbackBody("OnRspError", requestId, true, nullptr, action.errorId, action.text, true));
            return;
        case Action::Answer:
            if (action.records.empty()) {
                c.send(callbackBody(action.callback, requestId, true, nullptr, action.errorId, action.text, true));
            }
            for (size_t i = 0; i < action.records.size(); ++i) {
                c.send(callbackBody(action.callback, requestId, i + 1 == action.records.size(), &action.records[i],
                                    action.errorId, action.text, true));
            }
            return;
        }
    }
    if (builtIn(c, name, requestId, record)) return;
    // Anything else: an empty last answer of the request's own callback.
    std::string callback = name.rfind("Req", 0) == 0 ? "OnRsp" + name.substr(3) : name;
    c.send(callbackBody(callback, requestId, true, nullptr, 0, {}, false));
}

bool SimTradeFront::builtIn(Connection& c, const std::string& name, int requestId, const std::string& record) {
    if (name == "ReqAuthenticate") {
        auto req = readRecord<CTP_677::CThostFtdcReqAuthenticateField>(record, c.oldLayout);
        CTP_677::CThostFtdcRspAuthenticateField rsp{};
        std::memcpy(rsp.BrokerID, req.BrokerID, sizeof(rsp.BrokerID));
        std::memcpy(rsp.UserID, req.UserID, sizeof(rsp.UserID));
        std::memcpy(rsp.UserProductInfo, req.UserProductInfo, sizeof(rsp.UserProductInfo));
        std::memcpy(rsp.AppID, req.AppID, sizeof(rsp.AppID));
        rsp.AppType = THOST_FTDC_APP_TYPE_InvestorRelay;
        c.authenticated = true;
        std::string bytes = recordBytes(rsp, c.oldLayout);
        c.send(callbackBody("OnRspAuthenticate", requestId, true, &bytes, 0, {}, true));
        return true;
    }
    if (name == "ReqUserLogin" || name == "ReqUserLoginSM") {
        auto req = readRecord<CTP_677::CThostFtdcReqUserLoginField>(record, c.oldLayout);
        req.BrokerID[sizeof(req.BrokerID) - 1] = 0;
        req.UserID[sizeof(req.UserID) - 1] = 0;
        req.Password[sizeof(req.Password) - 1] = 0;
        int errorId = 0;
        std::string error;
        CTP_677::CThostFtdcRspUserLoginField rsp{};
        {
            std::lock_guard lock(m_mutex);
            auto user = m_users.find(std::string(req.BrokerID) + '\n' + req.UserID);
            if (name == "ReqUserLogin" && !c.authenticated) {
                errorId = 63;
                error = "CTP:客户端未认证";
            } else if (!m_users.empty() && (user == m_users.end() || user->second != req.Password)) {
                errorId = 3;
                error = "CTP:不合法的登录";
            }
            std::string now = clockText();
            setText(rsp.TradingDay, m_tradingDay);
            setText(rsp.LoginTime, now);
            setText(rsp.SystemName, "SimTrade");
            setText(rsp.MaxOrderRef, m_maxOrderRef);
            for (auto* t : {&rsp.SHFETime, &rsp.DCETime, &rsp.CZCETime, &rsp.FFEXTime, &rsp.INETime, &rsp.GFEXTime})
                setText(*t, now);
        }
        std::memcpy(rsp.BrokerID, req.BrokerID, sizeof(rsp.BrokerID));
        std::memcpy(rsp.UserID, req.UserID, sizeof(rsp.UserID));
        rsp.FrontID = 1;
        rsp.SessionID = c.sessionId;
        std::string bytes = recordBytes(rsp, c.oldLayout);
        c.send(callbackBody("OnRspUserLogin", requestId, true, errorId ? nullptr : &bytes, errorId, gbk(error), true));
        return true;
    }
    if (name == "ReqSettlementInfoConfirm") {
        auto rsp = readRecord<CTP_677::CThostFtdcSettlementInfoConfirmField>(record, c.oldLayout);
        {
            std::lock_guard lock(m_mutex);
            setText(rsp.ConfirmDate, m_tradingDay);
        }
        setText(rsp.ConfirmTime, clockText());
        std::string bytes = recordBytes(rsp, c.oldLayout);
        c.send(callbackBody("OnRspSettlementInfoConfirm", requestId, true, &bytes, 0, {}, true));
        return true;
    }
    return false;
}

}  // namespace simctp
