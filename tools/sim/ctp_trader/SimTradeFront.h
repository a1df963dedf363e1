#pragma once
// The simulated CTP trade front: a TCP server on the loopback address that the
// simulated trader library connects to. It answers authenticate, login (trading
// day, front id, session id, maximum order reference, exchange times), settlement
// confirmation and, for any request, what a test scripted: a refusal code returned
// by the library itself, an error answer, silence, a disconnect, or given records.
// Requests without a script or built-in answer get an empty last answer.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simctp {

class SimTradeFront {
public:
    SimTradeFront();
    ~SimTradeFront();
    SimTradeFront(const SimTradeFront&) = delete;
    SimTradeFront& operator=(const SimTradeFront&) = delete;

    // Listens on 127.0.0.1:port (0: a free port). False when the port is taken.
    bool start(uint16_t port = 0);
    void stop();
    uint16_t port() const { return m_port; }
    // "tcp://127.0.0.1:<port>", the form RegisterFront takes.
    std::string address() const;

    // Login data. Without users every user id and password is accepted.
    void setTradingDay(const std::string& yyyymmdd);
    void setMaxOrderRef(const std::string& ref);
    void setCertAddr(const std::string& address);
    void addUser(const std::string& brokerId, const std::string& userId, const std::string& password);

    // Scripts for the next `times` requests of the given name (times < 0: all).
    // The library itself returns `code` (-1, -2, -3) instead of sending; returns
    // once every connected library has taken the script.
    bool refuse(const std::string& request, int code, int times = 1);
    // OnRspError with the error id and text (UTF-8, sent as GBK).
    void failWith(const std::string& request, int errorId, const std::string& text, int times = 1);
    // No answer at all.
    void ignore(const std::string& request, int times = 1);
    // The front closes the connection on receipt.
    void disconnectOn(const std::string& request, int times = 1);
    // Answers with `callback`, one call per record (records in the client's layout,
    // none: one call with a null record), the last flagged; an error id and text
    // go with every call.
    void answer(const std::string& request, const std::string& callback, std::vector<std::string> records,
                int errorId = 0, const std::string& text = {}, int times = 1);

    // Closes every connection (the libraries report OnFrontDisconnected).
    void disconnectAll();
    size_t connectionCount() const;
    // Names of the requests received so far, in order.
    std::vector<std::string> requests() const;

    struct Connection;
    struct Action;

private:
    void acceptLoop();
    void serve(const std::shared_ptr<Connection>& c);
    void handle(Connection& c, const std::string& name, int requestId, const std::string& record);
    bool takeAction(const std::string& name, Action& action);
    void addAction(const std::string& name, Action action, int times);
    bool builtIn(Connection& c, const std::string& name, int requestId, const std::string& record);

    mutable std::mutex m_mutex;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::thread m_acceptThread;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<std::thread> m_threads;
    std::vector<std::string> m_requests;
    std::map<std::string, std::vector<std::pair<std::shared_ptr<Action>, int>>> m_actions;
    std::map<std::string, std::pair<int, int>> m_refusals;  // name -> code, times
    std::map<std::string, std::string> m_users;  // broker + '\n' + user -> password
    std::string m_tradingDay = "20240611";
    std::string m_maxOrderRef = "1";
    std::string m_certAddr;
    uint32_t m_scriptSeq = 0;
    int m_nextSession = 1;
    bool m_stopping = false;
};

}  // namespace simctp
