#pragma once
// The user's proxy for every outgoing connection: the settings in "Proxy.json"
// of the user folder, the handshake towards the real destination on a socket
// already connected to the proxy, and the proxy form of CTP front addresses.
//
// The settings are written on the UI thread (start-up, proxy dialog) and read
// by connection and probe threads at the same time, so they sit under a
// reader/writer lock and readers take a consistent copy; a handshake runs on
// that copy outside the lock.

#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>

#include "VXUtility/OS/SocketIO.h"

class ProxyConfigure {
public:
    enum ProxyType : uint8_t { TypeHttp = 0, TypeSocks4a = 1, TypeSocks5 = 2 };

    static constexpr const char* kFileName = "Proxy.json";
    // Port of the local SOCKS5 relay that the HTTP type points CTP libraries at.
    static constexpr uint16_t kRelayPort = 3080;

    // A consistent copy of the settings; the password is wiped when it goes.
    struct Settings {
        bool enabled = false;
        uint8_t type = TypeSocks5;
        std::string host;
        int port = 0;
        std::string user;
        std::string password;
        ResolvedAddr addr;  // host and port resolved; empty when they do not resolve

        Settings() = default;
        Settings(const Settings&) = default;
        Settings& operator=(const Settings&) = default;
        ~Settings();
    };

    static ProxyConfigure& getInstance();

    ProxyConfigure() = default;
    ProxyConfigure(const ProxyConfigure&) = delete;
    ProxyConfigure& operator=(const ProxyConfigure&) = delete;

    // Reads "Proxy.json" of the user folder: a missing file is success with
    // nothing changed; a file that cannot be read or parsed is false.
    bool load();
    bool load(const char* path);
    // Writes "Proxy.json" into the user folder ("ProxyConfigure::save failed"
    // on failure; the settings stay in memory). Resolves the proxy again.
    void save();
    bool save(const char* path);

    // Setters of the proxy dialog; host, user and password come as wide text
    // (null stores an empty text).
    void setEnabled(bool enabled);
    void setType(uint8_t type);
    void setHost(const wchar_t* host);
    void setPort(int port);
    void setUser(const wchar_t* user);
    void setPassword(const wchar_t* password);

    Settings getSettings() const;
    bool isEnabled() const;
    uint8_t getType() const;
    // The proxy's resolved address that callers connect their sockets to.
    ResolvedAddr getProxyAddr() const;

    // The proxy form of a CTP front address ("scheme://host:port") into buf
    // (at most size - 1 characters and a terminator; a longer text is cut with
    // an "assert" record and still answers true). False for an address without
    // "//" ("[{}] Quote Address Parse Error") or an unknown type.
    bool getCTPAddr(char* buf, size_t size, const char* frontAddr) const;

    // The handshake of the configured type towards host:port on a socket that
    // is connected to the proxy.
    bool handle_connect(int sock, const char* host, uint16_t port) const;

private:
    // Resolves host and port into the settings' address (empty on failure).
    static void resolve(Settings& s);

    mutable std::shared_mutex m_lock;
    Settings m_settings;
};
