// The binding's connection: connect through the chosen front, authenticate and
// log in (driven by the account), reconnect after failures, release.

#include "Trade/VXTrade/TradeBase.h"

#include <charconv>

#include <string.h>

#include <filesystem>
#include <system_error>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Include/VXTiming.h"
#include "Halvane/LocalData/LocalData.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeApi/TradeLoader.h"
#include "Trade/VXTrade/TradeApi/TraderReleaser.h"
#include "Trade/VXTrade/TradeDates.h"
#include "Trade/VXTrade/TradeRequest.h"
#include "VXConfig/Paths.h"

using trade_request::copyText;

namespace {

uint32_t msOf(std::chrono::milliseconds ms) { return static_cast<uint32_t>(ms.count()); }

// Longest front address handed to the library in its proxy form.
constexpr size_t kMaxProxyAddr = 512;

}  // namespace

TradeBase::TradeBase(AccountBase* owner) : m_owner(owner) {}

TradeBase::TradeBase(AccountBase* owner, const char* userId, const char* password, std::string_view tradeServerName)
    : m_owner(owner) {
    copyText(m_userId, userId);
    m_password.setPwd(password);
    auto& servers = TradeServers::getInstance();
    m_serverLink.setServer(tradeServerName.empty() ? servers.getDefTradeServerInfo()
                                                   : servers.findByName(to_wideFromUtf8(tradeServerName)));
}

TradeBase::~TradeBase() {
    m_started = false;
    m_serverLink.release();
    // No virtual call from here: the account's part is gone already.
    releaseInstance(false);
    m_watchdog.stop();
    m_reconnectTimer.stop();
    {
        std::lock_guard lock(m_apiLock);
        if (m_running) stopRequestingUnsafe();
    }
    joinWorker();
    m_requestTimer.stop();
    m_reRequestTimer.stop();
    endDroppedRequests(false);
}

int32_t TradeBase::parseDay(std::string_view text) {
    if (text.size() != 8) return 0;
    int32_t day = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), day);
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    const int32_t month = day / 100 % 100, dayOfMonth = day % 100;
    if (day < 19000101 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > 31) return 0;
    return day;
}

std::wstring TradeBase::logSource() const { return to_wide(m_userId); }

int TradeBase::getVariant() const {
    std::lock_guard lock(m_apiLock);
    return m_api ? m_variant : 0;
}

bool TradeBase::hasApi() const {
    std::lock_guard lock(m_apiLock);
    return m_api != nullptr;
}

const wchar_t* TradeBase::connecting(const char* accountId) {
    if (!m_started) return kNotStarted;
    if (!accountId) accountId = "";
    VXLOG_INFO("[CTP Trade] ({},{}) Login ...", accountId, m_userId);
    TradeServerInfoPtr server = m_serverLink.getServer();
    if (!server) {
        VX_ASSERT_FAIL();
        m_started = false;
        return kNoServer;
    }
    CTPAddrPtr addr = m_serverLink.getAddr();
    if (!addr) {
        // The account waits for a reachable front; the login stays wanted.
        VX_ASSERT_FAIL();
        return kNoAddress;
    }
    char front[kMaxProxyAddr + 1] = {};
    if (ProxyConfigure::getInstance().isEnabled()) {
        if (!ProxyConfigure::getInstance().getCTPAddr(front, sizeof front, addr->text())) {
            m_started = false;
            return kBadProxyAddress;
        }
    } else {
        copyText(front, addr->text());
    }

    char flow[kMaxPath] = {};
    const char* cache = PathConfig::getInstance().dirCacheA();
    if (cache[0] == 0) {
        // No data folder: never a folder made from a rootless path; the library
        // keeps its flow files in the working folder.
        VX_ASSERT_FAIL();
    } else {
        mformat(flow, "{}/{}/", cache, accountId);  // a cut path writes its assertion record
        std::error_code ec;
        std::filesystem::create_directories(flow, ec);
    }

    std::unique_lock lock(m_apiLock);
    // A connect asked while another thread lets the last session go (a dropped
    // link's reconnect) waits, bounded, for the whole release: its tail stops
    // the request worker and drops the address, which must not hit the new
    // session. A release on this very thread (its logout hooks) is not waited
    // for, nor a live instance: a second connect is refused at once (a timer's
    // connect that waited would hold up the front's answer, which stops it).
    const auto released = [this] {
        return m_releaser == std::thread::id() || m_releaser == std::this_thread::get_id();
    };
    if (!m_apiReleased.wait_for(lock, kReleaseWait, released) || m_api) {
        VXLOG_WARN("API 没有正确释放");
        return nullptr;
    }
    auto [api, variant] = TradeLoader::getInstance().CreateTraderApi(server, getSelf(), flow);
    if (!api) {
        VX_ASSERT_FAIL();
        m_started = false;
        return kNoApi;
    }
    // Until Init has returned: no order reaches an instance half set up.
    std::lock_guard sending(m_sendLock);
    m_api = std::move(api);
    m_variant = variant;
    noteInstanceServerUnsafe(*server);
    const TradeLoader::CTPTradeDll* dll = TradeLoader::getInstance().LoadDll(server);
    const char* version = dll && dll->getApiVersion ? dll->getApiVersion() : nullptr;
    if (!version) version = "not found api version";

    m_api->SubscribePublicTopic(THOST_TERT_RESTART);
    m_api->SubscribePrivateTopic(THOST_TERT_QUICK);
    m_api->RegisterFront(front);
    VXLOG_INFO("[CTP Trade] ver:{} user:{} addr:{} Connect ...", version, m_userId, front);

    std::weak_ptr<TradeBase> weak = getSelf();
    m_watchdog.start(msOf(TimingProfile::getInstance().tradeConnectWatchdog), 0, [weak] {
        if (auto self = weak.lock()) {
            self->onConnectTimeout();
            self->reconnectLater();
        }
    });
    m_api->Init();
    return nullptr;
}

bool TradeBase::adoptApiUnsafe(std::unique_ptr<TraderApi> api, int variant) {
    if (m_api || !api) {
        VX_ASSERT_FAIL();
        return false;
    }
    std::lock_guard sending(m_sendLock);
    m_api = std::move(api);
    m_variant = variant;
    if (const TradeServerInfoPtr server = m_serverLink.getServer()) noteInstanceServerUnsafe(*server);
    return true;
}

void TradeBase::noteInstanceServerUnsafe(const TradeServerInfo& server) {
    trade_request::copyText(m_instanceBrokerId, server.getBrokerId().c_str());
    m_instanceAsset = server.isAsset();
}

bool TradeBase::releaseInstance(bool markReleaser) {
    std::lock_guard lock(m_apiLock);
    if (!m_api) return false;
    // An order inside the library ends before the instance is given up.
    std::lock_guard sending(m_sendLock);
    if (markReleaser) m_releaser = std::this_thread::get_id();
    // Callbacks from now on reach the inert sink; the binding stays alive until
    // Release has returned, because a callback may be running inside it now.
    // Release itself runs on the releaser: this may be a library callback, and
    // the API lock is held.
    // A refused certificate login releases the instance before the
    // certificate dialogs ask for the address it reported.
    if (m_variant == TradeLoader::kV677SM)
        if (const char* address = m_api->GetSMCertAddr()) m_certAddr.assign(address, strnlen(address, 1024));
    auto keep = m_api->replaceSpi(TraderSpi::inert());
    TraderReleaser::getInstance().add(std::move(m_api), std::move(keep));
    m_variant = 0;
    m_apiReleased.notify_all();
    return true;
}

void TradeBase::endRelease() {
    std::lock_guard lock(m_apiLock);
    m_releaser = std::thread::id();
    m_apiReleased.notify_all();
}

void TradeBase::joinWorker() {
    std::thread worker;
    {
        std::lock_guard lock(m_apiLock);
        worker = std::move(m_worker);
    }
    if (!worker.joinable()) return;
    // The worker never joins itself: it ends on its own once the flag is clear.
    if (worker.get_id() == std::this_thread::get_id()) worker.detach();
    else worker.join();
}

void TradeBase::releaseApi() {
    const bool wasLogined = m_logined.exchange(false);
    if (!releaseInstance(true)) return;
    VXLOG_INFO("[CTP Trade] {} released", m_userId);
    m_watchdog.stop();
    {
        std::lock_guard lock(m_apiLock);
        stopRequestingUnsafe();
    }
    joinWorker();
    // Outside the API lock: their actions take it.
    m_requestTimer.stop();
    m_reRequestTimer.stop();
    endDroppedRequests(true);
    onLogout(wasLogined);
    m_serverLink.dropAddr();
    endRelease();
}

void TradeBase::reconnectLater() {
    releaseApi();
    std::weak_ptr<TradeBase> weak = getSelf();
    std::lock_guard lock(m_apiLock);
    // A reconnect already pending is kept: two failures in a row connect once.
    m_reconnectTimer.start(
        msOf(TimingProfile::getInstance().tradeReconnectPause), 0,
        [weak] {
            if (auto self = weak.lock()) self->connecting();
        },
        false);
}

void TradeBase::fillAuthField(CTP_677::CThostFtdcReqAuthenticateField& rec) const {
    std::memset(&rec, 0, sizeof rec);
    copyText(rec.UserID, m_userId);
    if (auto server = m_serverLink.getServer()) {
        copyText(rec.BrokerID, server->getBrokerId().c_str());
        copyText(rec.UserProductInfo, server->getProductInfo().c_str());
        copyText(rec.AuthCode, server->getAuthCode().c_str());
        copyText(rec.AppID, server->getAppId().c_str());
    }
}

void TradeBase::fillLoginField(CTP_677_SM::CThostFtdcReqUserLoginSMField& rec) const {
    std::memset(&rec, 0, sizeof rec);
    copyText(rec.UserID, m_userId);
    if (auto server = m_serverLink.getServer()) {
        copyText(rec.BrokerID, server->getBrokerId().c_str());
        copyText(rec.UserProductInfo, server->getProductInfo().c_str());
        copyText(rec.BrokerName, server->getBrokerName().c_str());
        copyText(rec.AuthCode, server->getAuthCode().c_str());
        copyText(rec.AppID, server->getAppId().c_str());
    }
}

bool TradeBase::reqUserLogin() {
    std::lock_guard lock(m_apiLock);
    if (!m_api) return false;
    CTP_677::CThostFtdcReqUserLoginField rec;
    std::memset(&rec, 0, sizeof rec);
    copyText(rec.UserID, m_userId);
    if (auto server = m_serverLink.getServer()) {
        copyText(rec.BrokerID, server->getBrokerId().c_str());
        copyText(rec.UserProductInfo, server->getProductInfo().c_str());
    }
    {
        std::shared_lock pwd(m_pwdLock);
        SecretChars<41>::Plain plain(m_password);
        copyText(rec.Password, plain.c_str());
    }
    int result = m_api->ReqUserLogin(&rec, 0);
    // The record held the plain password: it does not outlive the call.
    explicit_bzero(&rec, sizeof rec);
    return result == 0;
}

void TradeBase::setPassword(const wchar_t* password) {
    std::string narrow = to_narrowString(password ? password : L"");
    {
        std::unique_lock pwd(m_pwdLock);
        m_password.setPwd(narrow.c_str());
    }
    explicit_bzero(narrow.data(), narrow.size());
}

void TradeBase::setUserId(const char* userId) {
    std::memset(m_userId, 0, sizeof m_userId);
    copyText(m_userId, userId ? userId : "");
}

void TradeBase::setPasswordText(const char* password) {
    std::unique_lock pwd(m_pwdLock);
    m_password.setPwd(password);
}

void TradeBase::setPin(const char* pin) {
    std::unique_lock pwd(m_pwdLock);
    m_pin.setPwd(pin);
}

void TradeBase::onPasswordChanged(const char* newPassword) {
    {
        std::unique_lock pwd(m_pwdLock);
        m_password.setPwd(newPassword);
    }
    // The store keeps the password the next start logs in with.
    AccountBase* owner = getOwner();
    LocalData* store = AccountMgr::getStore();
    if (owner && store && !owner->weak_from_this().expired()) store->addAccRef(owner->storedRef());
}

void TradeBase::OnFrontConnected() {
    m_watchdog.stop();
    m_reconnectTimer.stop();
}

void TradeBase::OnFrontDisconnected(int nReason) {
    VXLOG_INFO("[CTP Trade] {} OnFrontDisconnected {}", m_userId, nReason);
    reconnectLater();
}

void TradeBase::OnHeartBeatWarning(int nTimeLapse) {
    VX_ASSERT_FAIL();
    VXLOG_INFO("[CTP Trade] {} OnHeartBeatWarning {}", m_userId, nTimeLapse);
}

void TradeBase::OnRspUserLogin(CTP_677::CThostFtdcRspUserLoginField* p, CThostFtdcRspInfoField* info,
                               int requestId, bool isLast) {
    (void)info;
    (void)requestId;
    (void)isLast;
    if (p) {
        AllTradeTimes::getInstance().setTimes(*p);
        m_frontId = p->FrontID;
        m_sessionId = p->SessionID;
        // A malformed day keeps the last good one: it would start a false day switch.
        if (int32_t day = parseDay(p->TradingDay)) m_tradingDay = day;
        else VX_ASSERT_FAIL();
        auto text = [](const auto& field) { return std::string(field, strnlen(field, sizeof field)); };
        VXLOG_INFO("[CTP Trade] {} Logined {}, {}, {}, {}, {}, {}", text(p->UserID), text(p->TradingDay), p->FrontID,
                   p->SessionID, text(p->MaxOrderRef), text(p->SysVersion), text(p->SystemName));
    }
    startRequesting();
}
