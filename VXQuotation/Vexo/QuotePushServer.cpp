// Crossing: the broker id of the push login and the user-visible log belong
// to the application's settings and log (Halvane/Configure, Halvane/Logs).
#include "VXQuotation/Vexo/QuotePushServer.h"

#include <mutex>

#include <fmt/format.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/PushRegFrames.h"
#include "VXQuotation/Vexo/QuoteServer.h"

namespace {

// "Vexo reg: " lines of ten instruments each.
void logCodes(const char* head, const CodeKeySet& keys) {
    std::string line;
    int n = 0;
    for (const CodeKey& key : keys) {
        const CodeKey vx = key ? key.getVXCodeKey() : CodeKey();
        const VXCodeKey* quoteKey = vx ? vx.asVXCodeKey() : nullptr;
        if (!quoteKey) continue;
        line += fmt::format("{}{}", n % 10 == 0 ? "" : " ", quoteKey->code());
        if (++n % 10 == 0) {
            VXLOG_INFO("{}{}", head, line);
            line.clear();
        }
    }
    if (!line.empty()) VXLOG_INFO("{}{}", head, line);
}

}  // namespace

QuotePushServer::QuotePushServer(QuoteServer& owner) : QuoteServerBase(true, kAttemptLimit), m_owner(owner) {}

QuotePushServer::~QuotePushServer() { retireAndWait(); }

bool QuotePushServer::restart() {
    stop();
    m_failedLogins.store(0);
    return start();
}

bool QuotePushServer::connecting(bool reconnect) {
    // An earlier attempt of this cycle may have left its socket open.
    if (reconnect && getState() != StateClosed) close();
    return m_owner._connectPush();
}

bool QuotePushServer::login(uint32_t loginValue, Callback callback) {
    class LoginRequest : public QuoteRequestInfoCallBackT {
    public:
        LoginRequest(uint32_t value, Callback cb)
            : QuoteRequestInfoCallBackT(QFT_Login, kLoginFunction, std::move(cb)), m_value(value) {}
        bool start(SendRing& ring) override {
            const uint32_t brokerId = static_cast<uint32_t>(Configs::getInstance().getVexoBrokerID());
            return FrameBuffer::addFrameUnsafe(ring, QFT_Login, getRequestNo(), "1=1|6=", m_value, "|10=1511|11=",
                                               brokerId);
        }

    private:
        uint32_t m_value;
    };
    return request(std::make_shared<LoginRequest>(loginValue, std::move(callback)));
}

void QuotePushServer::onLoginDone(uint32_t code, const std::wstring& text) {
    if (code != 0) {
        Logs::getInstance().logError(kLogVXQuote, {}, L"{}", kLoginFailedText);
        if (text.empty()) VXLOG_ERR("[VXQuote Push] Login Error");
        else VXLOG_ERR("[VXQuote Push] Login Error {}", to_narrowString(text));
        // A refused or unanswered login is one failed attempt; the third in a
        // row makes the whole quotation reconnect, the others try again.
        if (m_failedLogins.fetch_add(1) + 1 >= getAttemptLimit()) {
            m_failedLogins.store(0);
            VXQuotation::getInstance().reconnectVexo();
        } else if (isRunning()) {
            close();  // the reconnect cycle makes the next attempt
        }
        return;
    }
    m_failedLogins.store(0);
    {
        VXQuotation& facade = VXQuotation::getInstance();
        std::unique_lock lock(facade.regLock());
        facade.reRegAllQuotesUnsafe();
    }
    Logs::getInstance().addLog(kLogVXQuote, {}, L"登录成功");
    VXLOG_INFO("[VXQuote Push] Connected");
}

void QuotePushServer::onReconnectFailed() {
    VXLOG_ERR("[VXQuote Push] Reconnect Failed");
    VXQuotation::getInstance().reconnectVexo();
}

void QuotePushServer::onClosed(bool byPeer) {
    Logs::getInstance().logError(kLogVXQuote, {}, L"已断开");
    QuoteServerBase::onClosed(byPeer);
}

// ---------------------------------------------------------------------------
// Registration frames

bool QuotePushServer::sendFrames(const std::vector<std::string>& payloads) {
    SendRing& ring = sendBuffer();
    std::lock_guard<std::mutex> rl(ring.mutex());
    std::lock_guard<std::mutex> pl(pendingMutex());
    for (const std::string& payload : payloads) {
        // No answer comes: the number is not kept as pending.
        if (!FrameBuffer::addFrameUnsafe(ring, QFT_Push, nextRequestNo(), std::string_view(payload))) {
            // The caller writes the one assertion record of a refused frame.
            notifySend();
            return false;
        }
    }
    notifySend();
    return true;
}

bool QuotePushServer::regPush(int kind, const CodeKeySet& keys) {
    if (keys.empty() || !isLogined()) return true;
    std::vector<std::string> payloads;
    if (kind == PushRegFrames::kKindReplace) payloads.push_back(PushRegFrames::removeAll());
    for (std::string& p : PushRegFrames::build(kind, keys)) payloads.push_back(std::move(p));
    if (!sendFrames(payloads)) return false;
    logCodes("Vexo reg: ", keys);
    return true;
}

bool QuotePushServer::unregPush(const CodeKeySet& keys) {
    if (keys.empty() || !isLogined()) return true;
    if (!sendFrames(PushRegFrames::build(PushRegFrames::kKindRemove, keys))) return false;
    logCodes("Vexo unreg: ", keys);
    return true;
}

bool QuotePushServer::unregPushAll() {
    if (!isLogined()) return true;
    return sendFrames({PushRegFrames::removeAll()});
}

// ---------------------------------------------------------------------------
// Received packages

void QuotePushServer::onPackReceived(const QuotePackage& package, const QuoteRequestInfoPtr& req) {
    const QuoteFrameHeader& h = package.header();
    if (h.lead != QuoteFrame::kLeadByte) VX_ASSERT_FAIL();
    // Keep-alive answers carry nothing.
    if (h.lead != QuoteFrame::kLeadByte || h.type == QFT_KeepAlive) return;
    const uint8_t* payload = package.data();
    const uint32_t size = package.size();
    if (!req) {
        if (h.type != QFT_Push) VX_ASSERT_FAIL();
        onPushed(payload, size);
        return;
    }
    if (h.type == QFT_Error) {
        QuoteServer::onErrorReply(payload, size, req.get());
        return;
    }
    if (h.type != req->getFrameType()) {
        // Read as the login's answer, another package could log in without
        // a result byte; the login fails instead, and data stays data.
        VX_ASSERT_FAIL();
        if (h.type == QFT_Push) onPushed(payload, size);
        req->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    if (h.reserved != 0) VX_ASSERT_FAIL();
    switch (h.type) {
    case QFT_Login: onLoginReply(payload, size, req.get()); break;
    case QFT_Push: onPushed(payload, size); break;
    case QFT_Notice: QuoteServer::onNotice(payload, size); break;
    default: VX_ASSERT_FAIL(); break;
    }
}

void QuotePushServer::onPushed(const uint8_t* payload, uint32_t size) {
    if (!isLogined()) {
        // Quotes of a session that has not logged in are not trusted.
        m_earlyPushes.fetch_add(1);
        VXLOG_WARN("[VXQuote Push] pushed package before the push login dropped");
        return;
    }
    if (!handleTemplateData(nullptr, payload, size)) VXLOG_WARN("[VXQuote Push] pushed package cut short");
}

void QuotePushServer::onLoginReply(const uint8_t* payload, uint32_t size, QuoteRequestInfo* req) {
    if (size == 0) {
        VX_ASSERT_FAIL();
        req->onError(QRE_PROTOCOL, kProtocolErrorText);
        return;
    }
    // The result byte decides: a refused login must not carry registrations.
    if (payload[0] != 0) {
        VXLOG_ERR("push login refused: result {}", payload[0]);
        req->onError(QRE_REFUSED, QuoteServer::kLoginRefusedText);
        return;
    }
    setLogined(true);
}
