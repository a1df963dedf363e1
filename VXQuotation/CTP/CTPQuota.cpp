/*
 * Loads the CTP market-data library at run time and wraps one connection to a front in an object
 * that sends requests and receives callbacks. connectUnsafe creates and starts an instance; the
 * connected callback then sends the login, and the login answer goes on to VXQuotaCTP. Depth
 * records are captured, turned into QuoteData and, while this connection is the current one,
 * pushed to VXQuotation and then CodeInfos. m_mutex guards the instance pointer, which release()
 * clears before a pool task joins the library's thread, so callbacks that check it find null.
 * loadDLL must have succeeded before createApi can return an instance.
 */
#include "VXQuotation/CTP/CTPQuota.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "Halvane/Logs/Logs.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/OS/HeapReserve.h"

namespace CTPQuota {

namespace {

using Create4Fn = CThostFtdcMdApi* (*)(const char*, bool, bool, bool);
using Create3Fn = CThostFtdcMdApi* (*)(const char*, bool, bool);
using VersionFn = const char* (*)();

// At most one factory is set, since create3 is looked up only when create4 is missing. loaded is
// true only when one of them was found.
struct Library {
    bool loaded = false;
    Create4Fn create4 = nullptr;
    Create3Fn create3 = nullptr;
};

// Resolved once; the module stays loaded for the life of the process.
Library& library() {
    static Library lib;
    return lib;
}

Library loadOnce(const std::string& file) {
    Library lib;
    const std::string path = fmt::format("{}/{}", PathConfig::getInstance().dirExeA(), file);
    // RTLD_NOW resolves undefined symbols here, so a missing one fails this call instead of a
    // later one. RTLD_LOCAL keeps the library's symbols out of the lookup for modules loaded
    // afterwards.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // dlerror clears the error it returns, so its text is fetched once and kept; it can be
        // null, hence the test before formatting.
        const char* why = dlerror();
        VXLOG_ERR("[CTP Quote] load {} failed", file);
        VXLOG_INFO("dlopen {}: {}", path, why ? why : "");
        return lib;
    }
    lib.create4 = reinterpret_cast<Create4Fn>(dlsym(module, kExportCreateFtdcMdApi4));
    if (!lib.create4) lib.create3 = reinterpret_cast<Create3Fn>(dlsym(module, kExportCreateFtdcMdApi3));
    if (auto version = reinterpret_cast<VersionFn>(dlsym(module, kExportMdGetApiVersion))) {
        const char* text = version();
        // The text comes from the library, so the scan for its terminator stops after 128 bytes.
        VXLOG_INFO("[CTP Quote] API Version: {}", text ? std::string(text, strnlen(text, 128)) : std::string());
    } else {
        VXLOG_ERR("[CTP Quote] API Version: unknown");
    }
    if (!lib.create4 && !lib.create3) {
        VXLOG_ERR("[CTP Quote] GetProcAddress CreateFtdcMdApi failed");
        dlclose(module);
        return lib;
    }
    lib.loaded = true;
    return lib;
}

// Placeholder login: the front serves market data to anyone; every other field
// of the request stays zero.
constexpr const char* kLoginBroker = "90096";
constexpr const char* kLoginUser = "8";

// Zero-fills the field and copies at most N - 1 bytes, so the result is always terminated: with N
// = 11, a 15-character text keeps its first 10.
template <size_t N>
void putText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A text that fills its whole field may have no terminator, so the length stops at N. The view
// points into the record and must not outlive it.
template <size_t N>
std::string_view fieldText(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

}  // namespace

bool loadDLL(const std::string& file) {
    // The initialiser of a local static runs once even if several threads arrive together. Later
    // calls get that first result whatever file they name, and a failed load is not tried again.
    static const bool loaded = [&file] {
        library() = loadOnce(file);
        return library().loaded;
    }();
    return loaded;
}

std::wstring loadFailureText(const std::string& file) {
    return fmt::format(L"加载CTP行情库失败，{}", to_wide(file));
}

CThostFtdcMdApi* createApi() {
    const Library& lib = library();
    if (!lib.loaded) return nullptr;
    std::string folder = std::string(PathConfig::getInstance().dirCacheA()) + "/";
    if (folder.size() > 259) {
        VX_ASSERT_FAIL();
        folder.resize(259);
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The flags ask for no UDP, no multicast and production mode; the older factory takes only the
    // first two.
    if (lib.create4) return lib.create4(folder.c_str(), false, false, true);
    return lib.create3(folder.c_str(), false, false);
}

// ---------------------------------------------------------------------------
// VXQuotaCTPPrivate

VXQuotaCTPPrivate::VXQuotaCTPPrivate() { m_recorder.open(); }

VXQuotaCTPPrivate::~VXQuotaCTPPrivate() {
    // Released through release(); an instance left here would call back into
    // freed memory.
    if (m_api) {
        VX_ASSERT_FAIL();
        m_api->Release();
    }
}

// Works only while the object holds no instance. If the proxy cannot supply an address, the false
// return leaves m_api set, so the object must still be ended through release(); the destructor
// asserts on an instance left behind.
bool VXQuotaCTPPrivate::connectUnsafe(const char* address) {
    if (m_api) {
        VX_ASSERT_FAIL();
        return false;
    }
    m_api = createApi();
    if (!m_api) return false;
    m_instanceId = m_api;
    // Registered before Init, which starts the callback thread; otherwise the connected callback,
    // and with it the login, could be missed.
    m_api->RegisterSpi(this);
    char buffer[MdRecorder::kAddressBuffer] = {};
    ProxyConfigure& proxy = ProxyConfigure::getInstance();
    if (proxy.isEnabled()) {
        if (!proxy.getCTPAddr(buffer, sizeof buffer, address)) return false;
    } else {
        // The buffer starts zeroed and its last byte is held back, so the address stays terminated
        // even when strncpy cuts it.
        std::strncpy(buffer, address ? address : "", sizeof buffer - 1);
    }
    if (m_recorder.isOpen()) {
        // Masking is done on a copy because RegisterFront below still needs the real credentials.
        char captured[MdRecorder::kAddressBuffer];
        std::memcpy(captured, buffer, sizeof captured);
        MdRecorder::maskProxyCredentials(captured);
        m_recorder.writeBlock(m_api, MdRecorder::kConnect, captured, sizeof captured);
    }
    m_api->RegisterFront(buffer);
    m_api->Init();
    VXLOG_INFO("[CTP Quote] Connect {} ...", address ? address : "");
    return true;
}

// The caller must not hold mutex(), which is locked here. Unless the owner check fails, `owner` is
// empty afterwards. This object is then either destroyed already or may be at any moment by the
// pool task, so nothing may use it once ownership has moved.
void VXQuotaCTPPrivate::release(std::unique_ptr<VXQuotaCTPPrivate>& owner) {
    if (owner.get() != this) {
        VX_ASSERT_FAIL();
        return;
    }
    CThostFtdcMdApi* api = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_api) {
            m_recorder.writeEvent(m_instanceId, MdRecorder::kRelease);
            VXLOG_TRACE("[CTP Quote {}] Api Released", static_cast<const void*>(this));
        }
        // From here on a callback that takes the mutex sees null and stops, although the library's
        // thread keeps running until Release joins it.
        api = m_api;
        m_api = nullptr;
    }
    if (!api) {
        owner.reset();  // no instance, no callbacks to wait for
        return;
    }
    // Never on the library's own thread, never under the client mutex: Release
    // joins that thread, which may be waiting for the client mutex. Should the
    // pool drop the task (shutdown), the instance is released where it drops.
    struct Releaser {
        Releaser(CThostFtdcMdApi* a, std::unique_ptr<VXQuotaCTPPrivate> i) : api(a), instance(std::move(i)) {}
        // A copy would release the same instance a second time.
        Releaser(const Releaser&) = delete;
        Releaser& operator=(const Releaser&) = delete;
        CThostFtdcMdApi* api;
        std::unique_ptr<VXQuotaCTPPrivate> instance;
        ~Releaser() {
            // Release joins the callback thread first and only then is the object destroyed; in
            // the opposite order a late callback would run on freed memory.
            api->Release();
            instance.reset();
        }
    };
    // The shared_ptr lets the task be copied while the Releaser's destructor still runs just once,
    // when the last reference goes.
    auto releaser = std::make_shared<Releaser>(api, std::move(owner));
    VXThreadPool::getInstance().add([releaser = std::move(releaser)]() mutable { releaser.reset(); });
}

void VXQuotaCTPPrivate::OnFrontConnected() {
    {
        // connectUnsafe runs with this mutex held, so a connection reported during it waits until
        // it has finished. Holding the mutex through ReqUserLogin keeps release() from taking the
        // instance away in mid-call.
        std::lock_guard lock(m_mutex);
        if (!m_api) {
            VX_ASSERT_FAIL();
            return;
        }
        m_recorder.writeEvent(m_api, MdRecorder::kFrontConnected);
        VXLOG_TRACE("[CTP Quote {}] OnFrontConnected", static_cast<const void*>(this));
        CTP_677::CThostFtdcReqUserLoginField req{};
        putText(req.BrokerID, kLoginBroker);
        putText(req.UserID, kLoginUser);
        putText(req.Password, kLoginUser);
        putText(req.UserProductInfo, kLoginBroker);
        m_api->ReqUserLogin(&req, 0);
    }
    // The quotes that fire orders arrive on this thread; its heap reserve is
    // touched while the login travels.
    heap_reserve::reserveThreadHeap(heap_reserve::kCallbackThreadBytes);
}

void VXQuotaCTPPrivate::OnFrontDisconnected(int nReason) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_api) return;  // released already
        m_recorder.writeEvent(m_api, MdRecorder::kFrontDisconnected);
    }
    VXLOG_DEBUG("[CTP Quote {}] front disconnected, reason {}", static_cast<const void*>(this), nReason);
    // Called after the block has given up m_mutex: the client locks its own mutex before an
    // instance's, so calling it with m_mutex held could deadlock.
    VXQuotaCTP::getInstance().onDisconnected(this);
}

// A login error does not end the handling: the trading day is still read, and `info` reaches the
// client with its error code.
void VXQuotaCTPPrivate::OnRspUserLogin(CTP_677::CThostFtdcRspUserLoginField*, CTP_677::CThostFtdcRspInfoField* info,
                                       int, bool) {
    if (info && info->ErrorID != 0) VX_ASSERT_FAIL();
    {
        std::lock_guard lock(m_mutex);
        if (!m_api) return;
        const char* day = m_api->GetTradingDay();
        if (!day) {
            VX_ASSERT_FAIL();
        } else {
            int value = 0;
            // Takes at most eight leading digits, which always fit an int. "12x" gives 1, then 12,
            // and stops at the x; an empty text gives 0.
            for (size_t i = 0; i < 8 && day[i] >= '0' && day[i] <= '9'; ++i) value = value * 10 + (day[i] - '0');
            m_tradingDay = value;
        }
        VXLOG_INFO("[CTP Quote] Trading Day: {}", m_tradingDay);
    }
    VXQuotaCTP::getInstance().onLogined(this, info);
}

void VXQuotaCTPPrivate::OnRspUserLogout(CTP_677::CThostFtdcUserLogoutField*, CTP_677::CThostFtdcRspInfoField* info,
                                        int, bool) {
    if (info && info->ErrorID != 0) VX_ASSERT_FAIL();
}

void VXQuotaCTPPrivate::OnRspError(CTP_677::CThostFtdcRspInfoField* info, int requestId, bool) {
    VX_ASSERT_FAIL();
    // The message is GBK in a fixed-size field, so it is bounded by fieldText and converted to
    // UTF-8 for the log.
    if (info)
        VXLOG_WARN("[CTP Quote] OnRspError {} {}: {}", requestId, info->ErrorID,
                   to_utf8String(from_gbk(fieldText(info->ErrorMsg))));
}

bool VXQuotaCTPPrivate::subscribeMarketData(char* ids[], int count) { return sendIds(true, ids, count); }
bool VXQuotaCTPPrivate::unSubscribeMarketData(char* ids[], int count) { return sendIds(false, ids, count); }

// An empty list sends nothing and counts as success, even without an instance. Otherwise the mutex
// is held across the request so that release() cannot take the instance away meanwhile.
bool VXQuotaCTPPrivate::sendIds(bool subscribe, char* ids[], int count) {
    if (count < 1) return true;
    std::lock_guard lock(m_mutex);
    if (!m_api) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Logs ten ids to a line: 23 ids give three lines, starting at 0, 10 and 20, the last with
    // three ids.
    for (int i = 0; i < count; i += 10) {
        std::string line = subscribe ? "[CTP Quote] reg: " : "[CTP Quote] unreg: ";
        for (int j = i; j < count && j < i + 10; ++j) {
            if (j > i) line += ';';
            line += ids[j];
        }
        VXLOG_INFO("{}", line);
    }
    const int rc = subscribe ? m_api->SubscribeMarketData(ids, count) : m_api->UnSubscribeMarketData(ids, count);
    if (rc != 0) VXLOG_WARN(subscribe ? "SubscribeMarketData failed" : "UnSubscribeMarketData failed");
    // Written even when the request failed, so the record shows what was attempted, not what was
    // accepted.
    m_recorder.writeList(m_api, subscribe ? MdRecorder::kSubscribe : MdRecorder::kUnsubscribe, ids, count);
    return rc == 0;
}

void VXQuotaCTPPrivate::OnRspSubMarketData(CThostFtdcSpecificInstrumentField* rec,
                                           CTP_677::CThostFtdcRspInfoField* info, int, bool) {
    if (info && info->ErrorID != 0) VX_ASSERT_FAIL();
    if (!rec) {
        VX_ASSERT_FAIL();
        return;
    }
    VXQuotaCTP::getInstance().onRspSubData(this, *rec);
    // m_instanceId is used because no lock is held here and release() may already have cleared
    // m_api.
    m_recorder.writeBlock(m_instanceId, MdRecorder::kRspSub, rec, sizeof *rec);
}

void VXQuotaCTPPrivate::OnRspUnSubMarketData(CThostFtdcSpecificInstrumentField* rec,
                                             CTP_677::CThostFtdcRspInfoField* info, int, bool) {
    if (info && info->ErrorID != 0) VX_ASSERT_FAIL();
    if (!rec) {
        VX_ASSERT_FAIL();
        return;
    }
    VXQuotaCTP::getInstance().onRspUnSubData(this, *rec);
    m_recorder.writeBlock(m_instanceId, MdRecorder::kRspUnSub, rec, sizeof *rec);
}

void VXQuotaCTPPrivate::OnRtnDepthMarketData(CTP_677::CThostFtdcDepthMarketDataField* rec) {
    if (!rec) {
        VX_ASSERT_FAIL();
        return;
    }
    // Captured before any check on the content, so records dropped further down still appear in
    // the capture.
    m_recorder.writeBlock(m_instanceId, MdRecorder::kDepth, rec, sizeof *rec);
    auto quote = std::make_shared<QuoteData>(QS_CTP_MD, *rec);
    if (!quote->codeKey) {
        // An empty instrument id names nothing the road could file it under.
        VXLOG_WARN("[CTP Quote] depth record without instrument dropped");
        return;
    }
    // An instance being released can deliver quotes until its thread is joined; those of a
    // connection that is no longer current stop here.
    if (!VXQuotaCTP::getInstance().isCurrent(this)) return;
    // A snapshot the store refuses as stale still runs the rest of the road.
    VXQuotation::getInstance().onQuoteDataPush(quote);
    CodeInfos::getInstance().onQuoteDataUpdated(true, quote);
}

}  // namespace CTPQuota
