// The main connection's side of the push connection: starting it, and each
// attempt, which reaches the very server (and socket address) the main
// connection used last.
//
// Crossing: the proxy switch and the user-visible log belong to the
// application's settings and log (Halvane/Configure, Halvane/Logs).
#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "VXQuotation/Vexo/QuoteServer.h"

bool QuoteServer::connectPush() {
    if (m_push.restart()) return true;
    VXLOG_ERR("[VXQuote Push] not started");
    return false;
}

bool QuoteServer::_connectPush() {
    const auto timeout = TimingProfile::getInstance().quoteConnectTimeout;
    const uint16_t pushPort = static_cast<uint16_t>(m_pushPort.load());
    if (ProxyConfigure::getInstance().isEnabled()) {
        const std::shared_ptr<const QuoteServerAddress> addr = m_addr.load();
        if (!addr) {
            VXLOG_ERR("[VXQuote Push] connect failed, m_addr is null");
            return false;
        }
        if (!m_push.connectSyncProxy(addr->getAddress(), pushPort, timeout)) return false;
    } else {
        const SockAddrPtr sock = m_addrSock.load();
        if (!sock) {
            VXLOG_ERR("[VXQuote Push] connect failed, m_addrSock is null");
            return false;
        }
        const std::unique_ptr<sockaddr_storage> target = sock->getSockAddr(pushPort);
        if (!target) return false;
        if (!m_push.connectSync(reinterpret_cast<const sockaddr*>(target.get()), sock->length(), timeout))
            return false;
    }
    const auto done = [this](uint32_t code, const std::wstring& text) { m_push.onLoginDone(code, text); };
    if (m_push.login(getLoginValue(), done)) return true;
    Logs::getInstance().logError(kLogVXQuote, {}, L"{}", QuotePushServer::kLoginFailedText);
    return false;
}
