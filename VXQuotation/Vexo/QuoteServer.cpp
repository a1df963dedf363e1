// Crossing: the quote-server login, the proxy switch and the user-visible log
// belong to the application's settings and log (Halvane/Configure,
// Halvane/Logs), which the connection reads and writes.
#include "VXQuotation/Vexo/QuoteServer.h"

#include <cstring>
#include <string>

#include <fmt/format.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/GlobalParamRequest.h"
#include "VXQuotation/Vexo/NetAddr.h"
#include "VXQuotation/Vexo/TrendDataRequest.h"
#include "VXUtility/MD5/MD5.h"

namespace {

// Upper-case hex MD5 of the password, the copy of the text wiped at once.
std::string passwordDigest(const char* password) {
    std::string text(password);
    std::string digest = MD5::hexOf(text);
    explicit_bzero(text.data(), text.size());
    return digest;
}

// UTF-16 text from a payload position up to its NUL, never past the end.
std::wstring utf16Text(const uint8_t* p, uint32_t size) {
    std::u16string units;
    for (uint32_t i = 0; i + 1 < size; i += 2) {
        const char16_t u = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    return from_u16(units);
}

}  // namespace

QuoteServer::QuoteServer() : QuoteServerBase(false, 0), m_trendsInFlight(std::make_shared<TrendsInFlight>()) {
    parserCache().setSnapshotReplyHook([this](const QuoteDataPtr& quote) { onQryQuotaDataReceived(quote); });
    // The destructor unregisters from the market list: built first, it is
    // destroyed after a connection owned by another singleton.
    QuoteDataMgr::getInstance();
}

QuoteServer::~QuoteServer() {
    // Its attempts read this connection's address; a pass ending meanwhile
    // may still ask it to start again, which retiring refuses.
    m_push.retireAndWait();
    m_tasks->close();
    retireAndWait();
    unregisterServices();
    // Requests queued while no connection was up, and the global parameter's
    // timer, would otherwise outlive the members they report to.
    stopTimers();
    for (const auto& req : takePendingRequests()) req->cancel();
    std::shared_ptr<GlobalParamRequest> global;
    {
        std::lock_guard<std::mutex> lk(m_globalMutex);
        global = std::move(m_globalInFlight);
    }
    global.reset();
    m_tablesTimer.stop();
}

bool QuoteServer::connecting(bool reconnect) {
    if (!_connect(reconnect)) return false;
    if (login([this](uint32_t code, const std::wstring& text) { onLoginDone(code, text); })) return true;
    VX_ASSERT_FAIL();
    // A connection that cannot log in is of no use; the next attempt starts afresh.
    close();
    return false;
}

bool QuoteServer::_connect(bool reconnect) {
    if (getState() != StateClosed) VX_ASSERT_FAIL();
    if (reconnect) close();
    {
        std::unique_lock<std::shared_mutex> lk(m_addresses.lock());
        if (m_addresses.emptyUnsafe()) m_addresses.reloadUnsafe();
    }
    const bool viaProxy = ProxyConfigure::getInstance().isEnabled();
    const auto timeout = TimingProfile::getInstance().quoteConnectTimeout;
    while (getState() == StateClosed && isRunning()) {
        std::shared_ptr<const QuoteServerAddress> addr = m_addresses.pop1();
        if (!addr) break;
        m_addr.store(addr);
        m_addrSock.store(nullptr);
        if (viaProxy) {
            VXLOG_INFO("[VXQuote] connect proxy {}:{}", addr->getAddress(), addr->getPort());
            if (connectSyncProxy(addr->getAddress(), static_cast<uint16_t>(addr->getPort()), timeout)) {
                m_pushPort.store(addr->getPushPort());
                return true;
            }
            VXLOG_ERR("[VXQuote] can't connect proxy {}:{}", addr->getAddress(), addr->getPort());
            continue;
        }
        if (connectDirect(*addr)) return true;
    }
    if (getState() == StateClosed) m_addresses.clear();
    return false;
}

bool QuoteServer::connectDirect(const QuoteServerAddress& addr) {
    NetAddr resolved(addr.getAddress(), addr.getPort());
    const auto& list = resolved.getAddrs();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const SockAddrPtr& sock = *it;
        const std::string text = sock->toString();
        VXLOG_INFO("[VXQuote] connect {}[{}]:{}", addr.getAddress(), text, addr.getPort());
        if (connectSync(sock->get(), sock->length(), TimingProfile::getInstance().quoteConnectTimeout)) {
            m_addrSock.store(sock);
            m_pushPort.store(addr.getPushPort());
            return true;
        }
        VXLOG_ERR("[VXQuote] can't connect {}[{}]:{}", addr.getAddress(), text, addr.getPort());
        if (getState() != StateClosed || !isRunning()) break;
    }
    return false;
}

bool QuoteServer::login(Callback callback) {
    // Frame type 180 with the user, the password's digest and the fixed values.
    class LoginRequest : public QuoteRequestInfoCallBackT {
    public:
        LoginRequest(std::string user, const char* password, Callback cb)
            : QuoteRequestInfoCallBackT(QFT_Login, 0, std::move(cb)), m_user(std::move(user)),
              m_digest(passwordDigest(password)) {}
        bool start(SendRing& ring) override {
            const uint32_t brokerId = static_cast<uint32_t>(Configs::getInstance().getVexoBrokerID());
            return FrameBuffer::addFrameUnsafe(ring, QFT_Login, getRequestNo(), "1=0|2=", m_user, "|3=", m_digest,
                                               "|9=", uint32_t(0), "|10=1511|11=", brokerId, "|14=",
                                               uint32_t(2090005), "|13=");
        }

    private:
        std::string m_user;
        std::string m_digest;
    };

    const JValue account = Configs::getInstance().getVexoUser();
    const char* user = account.getStr("UserName");
    const char* password = account.getStr("Password");
    if (!user || !*user || !password || !*password) {
        // Sent anyway, the server would see another user or an empty password.
        Logs::getInstance().logError(kLogVXQuote, {}, kLoginFailedFormat, kNoCredentialsText);
        return false;
    }
    return request(std::make_shared<LoginRequest>(user, password, std::move(callback)));
}

void QuoteServer::onLoginDone(uint32_t code, const std::wstring& text) {
    if (code != 0) {
        Logs::getInstance().logError(kLogVXQuote, {}, kLoginFailedFormat, text);
        // An unanswered login is tried again on a new connection (the
        // reconnect cycle), as is one whose connection ended first (the
        // server stopped or the link broke mid-login); a refused one is not,
        // the same user would be refused again.
        if (code == QRE_TIMEOUT) {
            if (isRunning()) close();
            return;
        }
        if (code == QRE_CLOSED) return;
        VX_ASSERT_FAIL();
        return;
    }
    Logs::getInstance().addLog(kLogVXQuote, {}, L"登录成功");
    if (std::shared_ptr<const QuoteServerAddress> addr = getAddr())
        VXLOG_INFO("[VXQuote] logged in to {}:{}", addr->getAddress(), addr->getPort());
    registerServices();
    requestServerFiles();
}

uint32_t QuoteServer::getLoginValue() const {
    std::lock_guard<std::mutex> lk(m_loginInfoMutex);
    return static_cast<uint32_t>(m_loginInfo[0]) | (static_cast<uint32_t>(m_loginInfo[1]) << 8) |
           (static_cast<uint32_t>(m_loginInfo[2]) << 16) | (static_cast<uint32_t>(m_loginInfo[3]) << 24);
}

void QuoteServer::onClosed(bool byPeer) {
    Logs::getInstance().logError(kLogVXQuote, {}, L"已断开");
    QuoteServerBase::onClosed(byPeer);
}

void QuoteServer::resetState() {
    // The requests of the ended connection are never answered: each fails
    // now, once, instead of timing out one by one later.
    {
        std::lock_guard<std::recursive_mutex> lk(m_generationMutex);
        ++m_generation;  // before the pending requests fail: their pass is over
    }
    resetBase(true);
    {
        std::lock_guard<std::mutex> rl(sendBuffer().mutex());
        m_awaitedDynData.clear();
    }
    m_trendsInFlight->clear();
    std::shared_ptr<GlobalParamRequest> global;
    {
        std::lock_guard<std::mutex> lk(m_globalMutex);
        global = std::move(m_globalInFlight);
    }
    // Released outside the mutex: its destructor waits for its timer, whose
    // callback takes the mutex.
    global.reset();
    clearRequests();
}

void QuoteServer::onPackReceived(const QuotePackage& package, const QuoteRequestInfoPtr& req) {
    const QuoteFrameHeader& h = package.header();
    const uint8_t* payload = package.data();
    const uint32_t size = package.size();
    if (h.lead != QuoteFrame::kLeadByte) {
        VX_ASSERT_FAIL();
        return;
    }
    if (req && h.type != QFT_Error && h.type != req->getFrameType()) VX_ASSERT_FAIL();
    if (h.type == QFT_Error) {
        onErrorReply(payload, size, req.get());
        return;
    }
    if (h.reserved != 0) VX_ASSERT_FAIL();
    switch (h.type) {
    case QFT_KeepAlive: break;
    case QFT_Login: onLoginReply(payload, size, req.get()); break;
    case QFT_Markets: onMarketInfo(payload, size); break;
    case QFT_File: onFileReply(payload, size, req); break;
    case QFT_TemplateData: {
        const bool handled = handleTemplateData(req.get(), payload, size);
        if (!req) break;
        if (handled) req->onFinished();
        else req->onError(QRE_PROTOCOL, kProtocolErrorText);
        break;
    }
    case QFT_Notice: onNotice(payload, size); break;
    default:
        VXLOG_WARN("quote package of type {} not handled", h.type);
        VX_ASSERT_FAIL();
        if (req) req->onError(QRE_PROTOCOL, kProtocolErrorText);
        break;
    }
}

void QuoteServer::onLoginReply(const uint8_t* payload, uint32_t size, QuoteRequestInfo* req) {
    if (size <= 1) VX_ASSERT_FAIL();
    if (size == 0) {
        if (req) req->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    const uint8_t result = payload[0];
    if (result != 0) {
        // A refused login must not count as logged in.
        VXLOG_ERR("quote login refused: result {}", result);
        if (req) req->onError(QRE_REFUSED, kLoginRefusedText);
        return;
    }
    if (size < 1 + kLoginInfoSize) {
        // Without the login information the push login could not be made.
        VX_ASSERT_FAIL();
        if (req) req->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    {
        std::lock_guard<std::mutex> lk(m_loginInfoMutex);
        std::memcpy(m_loginInfo.data(), payload + 1, kLoginInfoSize);
    }
    setLogined(true);
}

void QuoteServer::onErrorReply(const uint8_t* payload, uint32_t size, QuoteRequestInfo* req) {
    QuoteErrorReply reply;
    if (!QuoteErrorReply::parse(payload, size, reply)) {
        if (req) req->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    Logs::getInstance().logError(kLogVXQuote, {}, L"{}", reply.text);
    if (!req) return;
    if (reply.requestType != req->getFrameType()) VX_ASSERT_FAIL();
    // Code 0 would read as success to the request's owner.
    req->onError(reply.code != 0 ? uint32_t(reply.code) : uint32_t(QRE_PROTOCOL), reply.text);
}

void QuoteServer::onNotice(const uint8_t* payload, uint32_t size) {
    constexpr uint32_t kTextOffset = 36;
    if (size <= kTextOffset) {
        VX_ASSERT_FAIL();
        return;
    }
    Logs::getInstance().logError(kLogVXQuote, {}, L"{}", utf16Text(payload + kTextOffset, size - kTextOffset));
}
