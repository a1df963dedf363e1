/*
 * Runs one certificate operation as a chain: the address reported for the account gives the
 * library, host and port, the library is loaded and initialised, a handle is opened with PIN and
 * password, and the operation's result goes through finish. The first step that fails returns its
 * text, so later steps can rely on the earlier ones. The module stays loaded until unload, which
 * the destructor also calls. Secrets are passed between steps in stack buffers that wipe
 * themselves.
 */
#include "Trade/VXTrade/CertApi.h"

#include <dlfcn.h>
#include <string.h>

#include <charconv>
#include <mutex>
#include <shared_mutex>

#include <fmt/format.h>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeBase.h"
#include "VXConfig/Paths.h"

namespace {

constexpr const wchar_t* kNoAccount = L"账号信息为空";
constexpr const wchar_t* kNoServer = L"获取服务器信息失败";
constexpr const wchar_t* kNoCertServer = L"获取证书服务器为空";
constexpr const wchar_t* kUnknownType = L"未知的证书类型";
constexpr const wchar_t* kBadAddress = L"证书地址解析失败";
constexpr const wchar_t* kLoadFailed = L"加载证书SDK失败";

struct SdkFolder {
    std::mutex lock;
    std::string folder;  // empty: the executable's
};
SdkFolder& sdkFolder() {
    static SdkFolder f;
    return f;
}

// A plain text of at most 40 bytes on the stack of one call, wiped when it ends.
class PlainText {
public:
    PlainText() = default;
    explicit PlainText(const char* text) { set(text); }
    ~PlainText() { explicit_bzero(m_text, sizeof m_text); }
    PlainText(const PlainText&) = delete;
    PlainText& operator=(const PlainText&) = delete;
    void set(const char* text) {
        // Clearing first removes a longer earlier text and provides the terminator: at most 40 of
        // the 41 bytes are copied, so the last stays 0.
        explicit_bzero(m_text, sizeof m_text);
        if (text) std::memcpy(m_text, text, strnlen(text, sizeof m_text - 1));
    }
    const char* c_str() const { return m_text; }
    bool empty() const { return m_text[0] == 0; }

private:
    char m_text[41] = {};
};

// A wide PIN from a dialog in the system code page, at most 40 bytes.
void narrowPin(const wchar_t* pin, PlainText& out) {
    std::string narrow = to_narrowString(pin ? pin : L"");
    out.set(narrow.c_str());
    // The conversion's own copy would otherwise leave the PIN behind in released memory;
    // explicit_bzero is not optimised away.
    explicit_bzero(narrow.data(), narrow.size());
}

void passwordOf(const TradeBase& account, PlainText& out) {
    std::shared_lock lock(account.passwordLock());
    SecretChars<41>::Plain plain(account.passwordUnsafe());
    out.set(plain.c_str());
}

}  // namespace

// Codes outside the list, negative ones included, get the default text. 0 has a text too, but the
// callers here test for it first and return null instead.
const wchar_t* CertApi::errorText(int code) {
    switch (static_cast<unsigned>(code)) {
        case 0: return L"成功";
        case 0xA000001: return L"失败";
        case 0xA000002: return L"本地主动调用异步接口重试";
        case 0xA000100: return L"内部未知错误";
        case 0xA000101: return L"产生密钥对失败";
        case 0xA000102: return L"摘要失败";
        case 0xA000103: return L"base64编码失败";
        case 0xA000104: return L"产生随机数失败";
        case 0xA000105: return L"协同签名失败";
        case 0xA000200: return L"空参数";
        case 0xA000201: return L"参数非法";
        case 0xA000202: return L"缓冲区太小";
        case 0xA000300: return L"连接出错";
        case 0xA000301: return L"请求错误";
        case 0xA000302: return L"响应错误";
        case 0xA000400: return L"存储未知错误";
        case 0xA000401: return L"PIN 不正确";
        case 0xA000402: return L"PIN 已锁定";
        case 0xA000403: return L"本地证书不存在";
        case 0xA000404: return L"证书过期";
        case 0xA000405: return L"证书个数超限";
        case 0xA000406: return L"证书无效，以及其他未定义错误";
        case 0xA000407: return L"错误的用户名或密码";
        case 0xA000408: return L"PIN码格式不正确";
        case 0xA000409: return L"用户登录错误次数过多，账户已锁定";
        default: return L"未定义错误";
    }
}

const wchar_t* CertApi::parseAddress(std::string_view address, Address& out) {
    if (address.size() < 3 || address.substr(0, 2) != "sm") return kUnknownType;
    switch (address[2]) {
        case 'k': out.library = "smk_certsdk.so"; break;
        case 's': out.library = "sms_certsdk.so"; break;
        case 'i': out.library = "smi_certsdk.so"; break;
        default: return kUnknownType;
    }
    if (address.substr(3, 3) != "://") return kBadAddress;
    // Position 6 is within the text or at its end, since the check above matched characters 3 to
    // 5; substr would throw beyond that.
    std::string_view rest = address.substr(6);
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return kBadAddress;
    std::string_view host = rest.substr(0, colon);
    std::string_view port = rest.substr(colon + 1);
    // The SDK's host field holds 63 characters: a longer host is refused, not cut.
    if (host.empty() || host.size() > kMaxHostChars) return kBadAddress;
    int value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole port text must be a number: 8080x stops the parse at x, so end falls short and the
    // address is refused. A second colon fails the same way, as the split at the first one leaves
    // it in the port.
    if (ec != std::errc() || end != port.data() + port.size() || port.empty()) return kBadAddress;
    out.host = std::string(host);
    out.port = value;
    return nullptr;
}

void CertApi::setSdkFolder(std::string folder) {
    std::lock_guard lock(sdkFolder().lock);
    sdkFolder().folder = std::move(folder);
}

bool CertApi::loadLibrary(const char* fileName) {
    std::string folder;
    {
        // Copying the folder lets the lock go before dlopen, which can be slow and runs the
        // library's initialisers.
        std::lock_guard lock(sdkFolder().lock);
        folder = sdkFolder().folder;
    }
    if (folder.empty()) folder = PathConfig::getInstance().dirExeA();
    const std::string path = fmt::format("{}/{}", folder, fileName);
    // RTLD_NOW makes unresolved functions fail here rather than in the middle of an operation, and
    // RTLD_LOCAL keeps the SDK's symbols out of the lookups of libraries loaded later.
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        const char* why = dlerror();
        VXLOG_INFO("dlopen {}: {}", path, why ? why : "");
        return false;
    }
    m_init = reinterpret_cast<SMCertSDK_InitFn>(dlsym(m_module, "SMCertSDK_Init"));
    m_new = reinterpret_cast<SMCertSDK_NewFn>(dlsym(m_module, "SMCertSDK_New"));
    m_certEnroll = reinterpret_cast<SMCertSDK_CertEnrollFn>(dlsym(m_module, "SMCertSDK_CertEnroll"));
    m_free = reinterpret_cast<SMCertSDK_FreeFn>(dlsym(m_module, "SMCertSDK_Free"));
    m_clean = reinterpret_cast<SMCertSDK_CleanFn>(dlsym(m_module, "SMCertSDK_Clean"));
    m_certDelay = reinterpret_cast<SMCertSDK_CertDelayFn>(dlsym(m_module, "SMCertSDK_CertDelay"));
    m_resetPin = reinterpret_cast<SMCertSDK_ResetPinFn>(dlsym(m_module, "SMCertSDK_ResetPin"));
    if (m_init && m_new && m_certEnroll && m_free && m_clean && m_certDelay && m_resetPin) return true;
    // An SDK without one of its functions would be called through a null pointer.
    VXLOG_INFO("{} lacks an SMCertSDK function", path);
    dlclose(m_module);
    // Nulled so that unload returns at once and does not call m_clean, which may be the very
    // function that is missing.
    m_module = nullptr;
    return false;
}

const wchar_t* CertApi::load(TradeBase* account, const char* pin) {
    if (!account) {
        VX_ASSERT_FAIL();
        return kNoAccount;
    }
    TradeServerInfoPtr server = account->serverLink().getServer();
    if (!server) return kNoServer;
    std::string addressText;
    {
        std::lock_guard lock(account->apiLock());
        TraderApi* api = account->getApiUnsafe();
        const char* address = api ? api->GetSMCertAddr() : nullptr;
        // An API that is present but reports no address ends in kNoCertServer; the address kept
        // from a released API is used only when there is no API at all.
        if (address) addressText.assign(address, strnlen(address, 1024));
        else if (!api) addressText = account->releasedCertAddrUnsafe();
    }
    if (addressText.empty()) return kNoCertServer;
    Address address;
    if (const wchar_t* error = parseAddress(addressText, address)) return error;
    if (!m_module && !loadLibrary(address.library)) return kLoadFailed;
    if (int result = m_init("certsdk.log")) return errorText(result);

    PlainText password;
    passwordOf(*account, password);
    PlainText chosenPin(pin);
    if (chosenPin.empty()) {
        std::shared_lock lock(account->passwordLock());
        SecretChars<41>::Plain stored(account->pinUnsafe());
        chosenPin.set(stored.c_str());
    }
    if (chosenPin.empty()) chosenPin.set(password.c_str());

    // The struct only points at its texts, so password, chosenPin and address must outlive the
    // m_new call; all three are locals of this function.
    SMCertParam param{server->getBrokerId().c_str(), server->getBrokerName().c_str(), account->getUserId(),
                      chosenPin.c_str(), password.c_str(), address.host.c_str(), address.port, -1, 60000};
    if (int result = m_new(&param, &m_handle)) return errorText(result);
    return nullptr;
}

// Success keeps the handle for unload to free. On failure it is freed and nulled here, so unload
// does not free it again.
const wchar_t* CertApi::finish(int result) {
    if (result == 0) return nullptr;
    if (m_handle) {
        m_free(m_handle);
        m_handle = nullptr;
    }
    return errorText(result);
}

const wchar_t* CertApi::certEnroll(TradeBase* account, const wchar_t* pin) {
    PlainText chosen;
    narrowPin(pin, chosen);
    // An empty PIN becomes the password before load sees it, so load falls back to the stored PIN
    // only if the password is empty as well.
    if (chosen.empty() && account) passwordOf(*account, chosen);
    if (const wchar_t* error = load(account, chosen.c_str())) return error;
    return finish(m_certEnroll(m_handle));
}

const wchar_t* CertApi::certDelay(TradeBase* account) {
    if (const wchar_t* error = load(account, nullptr)) return error;
    return finish(m_certDelay(m_handle));
}

const wchar_t* CertApi::resetPin(TradeBase* account, const wchar_t* newPin) {
    PlainText chosen;
    narrowPin(newPin, chosen);
    if (chosen.empty() && account) passwordOf(*account, chosen);
    // The handle is opened with the stored PIN, or the password when none is stored; the new PIN
    // goes only to m_resetPin.
    if (const wchar_t* error = load(account, nullptr)) return error;
    return finish(m_resetPin(m_handle, chosen.c_str()));
}

// The order matters: the handle is freed by the library that made it, then the SDK cleans up, and
// only then is its code unloaded. With m_module null a repeated call does nothing.
void CertApi::unload() {
    if (!m_module) return;
    if (m_handle) m_free(m_handle);
    m_handle = nullptr;
    m_clean();
    dlclose(m_module);
    m_module = nullptr;
}
