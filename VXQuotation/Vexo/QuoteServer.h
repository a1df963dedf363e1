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
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VXQuotation/CodeKey.h"
#include "VXQuotation/Vexo/QuoteAddresses.h"
#include "VXQuotation/Vexo/QuotePushServer.h"
#include "VXQuotation/Vexo/QuoteServerBase.h"
#include "VXQuotation/Vexo/SockAddr.h"

class QuoteServer : public QuoteServerBase {
public:
    // Log types of the user-visible records of the main connection.
    static constexpr int32_t kLogType = 1001;  // "VX行情": connection, login, notices
    static constexpr size_t kLoginInfoSize = 460;
    static constexpr const wchar_t* kLoginFailedFormat = L"登录失败:{}";
    static constexpr const wchar_t* kLoginRefusedText = L"服务器拒绝登录";
    static constexpr const wchar_t* kNoCredentialsText = L"行情账号的用户名或密码为空";

    using Callback = QuoteRequestInfoCallBackT::Callback;

    QuoteServer();
    ~QuoteServer() override;

    // Queues the login with the configured user; false when the user name or
    // password is empty (error record) or the request cannot be queued.
    bool login(Callback callback);

    // Asks for snapshots of the instruments' quote keys in one request frame
    // (function 10); the answers come as template data without a pending
    // request. True when nothing was to be asked; false without a socket.
    bool requestDynData(const std::vector<CodeKey>& keys);

    // The first value of the login information: what the push login sends.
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

    QuoteAddresses m_addresses;
    mutable std::mutex m_loginInfoMutex;
    std::array<uint8_t, kLoginInfoSize> m_loginInfo{};
    std::atomic<std::shared_ptr<const QuoteServerAddress>> m_addr;
    std::atomic<SockAddrPtr> m_addrSock;
    std::atomic<int> m_pushPort{0};
    QuotePushServer m_push{*this};

    friend class QuotePushServer;  // its connecting is _connectPush
};
