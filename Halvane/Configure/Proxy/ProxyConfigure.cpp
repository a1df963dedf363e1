/*
 * Keeps one set of proxy settings behind a shared lock, stores it as JSON and applies it to
 * outgoing connections. Longer work, such as file access and name lookup, runs on a copy without
 * the lock. The resolved address is refreshed by load and save, not by the setters, so a new host
 * or port takes effect there only after the next save. getCTPAddr and handle_connect choose by
 * proxy type and do not look at the enabled flag, which is left to their caller.
 */
#include "Halvane/Configure/Proxy/ProxyConfigure.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include <strings.h>
#include <sys/stat.h>

#include "Halvane/Configure/Proxy/ProxyHandshake.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"
#include "VXUtility/Json/ReplaceFile.h"

namespace {

bool proxyPath(char (&path)[kMaxPath]) {
    path[0] = 0;
    const char* user = PathConfig::getInstance().dirUserA();
    if (!user[0]) {
        VX_ASSERT_FAIL();  // the user folder is set before the settings are used
        return false;
    }
    mformat(path, "{}/{}", user, ProxyConfigure::kFileName);
    return true;
}

// The bytes are overwritten before clear, which need only reset the length. A plain memset could
// be optimised away here, explicit_bzero is not.
void wipe(std::string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

std::string fromWide(const wchar_t* text) { return text ? to_narrowString(text) : std::string(); }

}  // namespace

// Copies from getSettings carry the password too, so each one wipes its own when it goes out of
// scope.
ProxyConfigure::Settings::~Settings() { wipe(password); }

ProxyConfigure& ProxyConfigure::getInstance() {
    static ProxyConfigure instance;
    return instance;
}

void ProxyConfigure::resolve(Settings& s) {
    // The old address goes first, so an emptied host does not keep the address of the one before.
    s.addr = {};
    // An empty host simply means no proxy address; only a named host that does
    // not resolve is worth a record.
    if (s.host.empty()) return;
    const uint16_t port = static_cast<uint16_t>(s.port);
    vxnet::resolveTcp(s.host.c_str(), port, s.addr);
}

bool ProxyConfigure::load() {
    char path[kMaxPath];
    if (!proxyPath(path)) return false;
    return load(path);
}

// A missing file counts as success and an unreadable one as failure; both leave the settings
// untouched.
bool ProxyConfigure::load(const char* path) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0) return true;  // no file: the defaults stand
    JDoc doc;
    if (!doc.load(path) || !doc.root().isObj()) {
        VXLOG_ERR("{} can not be read", path);
        return false;
    }
    const JValue root = doc.root();
    Settings s = getSettings();
    s.enabled = root["Enable"].toBool(false);
    s.type = static_cast<uint8_t>(root["Type"].toUInt(s.type) & 0xFF);
    s.host = root["Host"].toStr("");
    s.port = root["Port"].toInt(0);
    s.user = root["User"].toStr("");
    s.password = root["Password"].toStr("");
    // Resolved before the lock is taken, since a name lookup can take long and would hold up the
    // readers.
    resolve(s);
    std::unique_lock lock(m_lock);
    m_settings = s;
    return true;
}

void ProxyConfigure::save() {
    char path[kMaxPath];
    if (!proxyPath(path) || !save(path)) VXLOG_ERR("ProxyConfigure::save failed");
}

// The result tells whether the file was written. The address is refreshed even after a failed
// write, but not when no JSON text could be made.
bool ProxyConfigure::save(const char* path) {
    Settings s = getSettings();
    JDocMut doc;
    doc.create();
    doc.addBool("Enable", s.enabled);
    doc.addInt("Type", s.type);
    doc.addStr("Host", s.host);
    doc.addInt("Port", s.port);
    doc.addStr("User", s.user);
    doc.addStr("Password", s.password);
    std::string text;
    {
        JsonText json(doc);
        if (!json.isValid()) return false;
        text = json.text();
    }
    // The file holds the password in plain text: private to the user.
    ReplaceFile file(path ? path : "", 0600, true);
    // The chain stops at the first failure, so a partly written file is not committed.
    const bool ok = path && file.open() && file.write(text.data(), text.size()) && file.commit();
    wipe(text);

    resolve(s);
    std::unique_lock lock(m_lock);
    // Only the address is copied back: s was taken before the file was written, and a setter may
    // have changed other fields since.
    m_settings.addr = s.addr;
    return ok;
}

void ProxyConfigure::setEnabled(bool enabled) {
    std::unique_lock lock(m_lock);
    m_settings.enabled = enabled;
}

void ProxyConfigure::setType(uint8_t type) {
    std::unique_lock lock(m_lock);
    m_settings.type = type;
}

void ProxyConfigure::setHost(const wchar_t* host) {
    std::string h = fromWide(host);
    std::unique_lock lock(m_lock);
    m_settings.host = std::move(h);
}

void ProxyConfigure::setPort(int port) {
    std::unique_lock lock(m_lock);
    m_settings.port = port;
}

void ProxyConfigure::setUser(const wchar_t* user) {
    std::string u = fromWide(user);
    std::unique_lock lock(m_lock);
    m_settings.user = std::move(u);
}

void ProxyConfigure::setPassword(const wchar_t* password) {
    std::string p = fromWide(password);
    std::unique_lock lock(m_lock);
    // Wiped first, because the move assignment alone may leave the old text in memory.
    wipe(m_settings.password);
    m_settings.password = std::move(p);
}

ProxyConfigure::Settings ProxyConfigure::getSettings() const {
    std::shared_lock lock(m_lock);
    return m_settings;
}

bool ProxyConfigure::isEnabled() const {
    std::shared_lock lock(m_lock);
    return m_settings.enabled;
}

uint8_t ProxyConfigure::getType() const {
    std::shared_lock lock(m_lock);
    return m_settings.type;
}

ResolvedAddr ProxyConfigure::getProxyAddr() const {
    std::shared_lock lock(m_lock);
    return m_settings.addr;
}

bool ProxyConfigure::getCTPAddr(char* buf, size_t size, const char* frontAddr) const {
    if (!buf || size == 0) {
        VX_ASSERT_FAIL();
        return false;
    }
    buf[0] = 0;
    const char* slashes = frontAddr ? std::strstr(frontAddr, "//") : nullptr;
    if (!slashes) {
        VXLOG_ERR("[{}] Quote Address Parse Error", frontAddr ? frontAddr : "");
        return false;
    }
    const char* rest = slashes + 2;
    const Settings s = getSettings();
    switch (s.type) {
    case TypeHttp:
        // An HTTP proxy does not appear in the address: it names a relay port on this machine,
        // with empty user and password.
        mformat(buf, size, "socks5://{}/:@127.0.0.1:{}", rest, kRelayPort);
        return true;
    case TypeSocks4a:
        mformat(buf, size, "socks4://{}/{}:{}@{}:{}", rest, s.user, s.password, s.host, s.port);
        return true;
    case TypeSocks5:
        mformat(buf, size, "socks5://{}/{}:{}@{}:{}", rest, s.user, s.password, s.host, s.port);
        return true;
    default:
        VX_ASSERT_FAIL();
        return false;
    }
}

// The handshakes get no proxy address, so sock must already be connected to the proxy; host and
// port name the target behind it.
bool ProxyConfigure::handle_connect(int sock, const char* host, uint16_t port) const {
    const Settings s = getSettings();
    switch (s.type) {
    case TypeHttp:
        return httpConnectProxy(sock, host, port, s.user.c_str(), s.password.c_str());
    case TypeSocks4a:
        // SOCKS4a carries a user id but has no password field, so the password is not passed.
        return socks4aConnect(sock, host, port, s.user.c_str());
    case TypeSocks5:
        return socks5Connect(sock, host, port, s.user.c_str(), s.password.c_str());
    default:
        VX_ASSERT_FAIL();
        return false;
    }
}
