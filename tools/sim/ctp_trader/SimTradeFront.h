#pragma once
// The simulated CTP trade front: a TCP server on the loopback address that the
// simulated trader library connects to. The broker behind it (SimBroker) answers
// from its accounts and books; what a test scripted wins over the broker: a
// refusal code returned by the library itself, an error answer, silence, a delay,
// a disconnect, or given records. Requests the broker has no handler for get an
// empty last answer.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/common/LoopbackFront.h"
#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimRecords.h"
#include "tools/sim/ctp_trader/SimWire.h"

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
    uint16_t port() const { return m_front.port(); }
    // "tcp://127.0.0.1:<port>", the form RegisterFront takes.
    std::string address() const;

    // The broker's accounts, books, prices and trading day.
    SimBroker& broker() { return m_broker; }

    // Login data. Without users every user id and password is accepted.
    void setTradingDay(const std::string& yyyymmdd);
    void setMaxOrderRef(const std::string& ref);
    void setCertAddr(const std::string& address);
    // Adds an account with no money, or changes the password of one.
    void addUser(const std::string& brokerId, const std::string& userId, const std::string& password);
    // New connections get no greeting: the library never reports the front
    // connected.
    void setSilent(bool silent);

    // Scripts for the next `times` requests of the given name (times < 0: all).
    // The library itself returns `code` (-1, -2, -3) instead of sending; returns
    // once every connected library has taken the script.
    bool refuse(const std::string& request, int code, int times = 1);
    // OnRspError with the error id and text (UTF-8, sent as GBK).
    void failWith(const std::string& request, int errorId, const std::string& text, int times = 1);
    // Flow control of the library: at most `perSecond` queries (ReqQry…) in any
    // second, the others return -3 (0: no limit). Returns once every connected
    // library has taken it.
    bool setQueryRate(int perSecond);
    // At most `requests` requests awaiting their last answer, the next returns -2
    // (0: no limit). An ignored request stays awaited until the link ends.
    bool setInFlightLimit(int requests);
    // No answer at all.
    void ignore(const std::string& request, int times = 1);
    // The answer (scripted or the broker's) leaves `ms` milliseconds later; the
    // connection's later requests wait behind it.
    void delay(const std::string& request, int ms, int times = 1);
    // The front closes the connection on receipt.
    void disconnectOn(const std::string& request, int times = 1);
    // Forgets the scripts still waiting for requests of the name, so that the
    // next one scripted meets the next request.
    void dropScripts(const std::string& request);
    // The broker acts on the request, then the front closes the connection
    // before any answer or return of it leaves: the answer goes with the link.
    void disconnectAfter(const std::string& request, int times = 1);
    // Answers with `callback`, one call per record (records in the client's layout,
    // none: one call with a null record), the last flagged; an error id and text
    // go with every call.
    void answer(const std::string& request, const std::string& callback, std::vector<std::string> records,
                int errorId = 0, const std::string& text = {}, int times = 1);

    // Pushes to every connection (instrument status: the broker's trading phase
    // of the instrument or product too) or to the sessions of one investor ("" for
    // all sessions) (trading notice).
    void pushInstrumentStatus(const std::string& exchange, const std::string& instrument, char status,
                              char reason = '1');
    void pushTradingNotice(const std::string& brokerId, const std::string& investorId, const std::string& text);
    // An order of the investor from another terminal (session `sessionId` of
    // front 9): its reports reach every session of the investor, none asked.
    void insertForeignOrder(const std::string& brokerId, const std::string& investorId, int sessionId,
                            const CTP_677::CThostFtdcInputOrderField& order);
    // The broker's risk desk force-closes `volume` lots of the investor's
    // position on side `posDirection` at `price`; its reports reach every
    // session of the investor. False when the position is short.
    bool forceClose(const std::string& brokerId, const std::string& investorId, const std::string& instrument,
                    char posDirection, int volume, double price);
    // The exchange's results of every pending exercise and self-close request.
    void finishExercises(char execResult = THOST_FTDC_OER_OK);
    // One beat of the broker's clock (SimBroker::beat): its returns go to
    // the sessions they are for, phase statuses to every connection.
    void beat(std::chrono::system_clock::time_point now);
    // Closes every connection (the libraries report OnFrontDisconnected).
    void disconnectAll();
    size_t connectionCount() const;
    // Quiescence probe: returns once every request received before the call
    // has been handled (a delayed one included) and every frame sent to the
    // libraries before that has been handed to their callbacks. A library
    // handles frames in order and acknowledges a script after the frames
    // before it, and the front handles a connection's requests before that
    // connection's later acknowledgement; two rounds, as the answers of the
    // requests handled in the first go out after its probe. False when a
    // library did not acknowledge in time.
    bool quiesce();
    // Names of the requests received so far, in order.
    std::vector<std::string> requests() const;

    // One request as received: its record in the client's layout.
    struct Received {
        std::string name;
        int requestId = 0;
        int sessionId = 0;
        bool hasRecord = false;
        std::string record;
        bool oldLayout = false;
        // When the library's request call began (steady clock).
        std::chrono::steady_clock::time_point entered;
        // The record in the v6.7.7 layout.
        template <class Rec>
        Rec as() const {
            return readRecord<Rec>(record, oldLayout);
        }
    };
    std::vector<Received> received() const;
    // How many requests were received, and one of them by its index (an
    // empty record past the end): reads without copying the whole list.
    size_t receivedCount() const;
    Received receivedAt(size_t index) const;

    struct Connection;
    struct Action;

private:
    void serve(const std::shared_ptr<Connection>& c);
    void handle(Connection& c, const std::string& name, int requestId, bool hasRecord, const std::string& record,
                std::chrono::steady_clock::time_point entered);
    bool takeAction(const std::string& name, Action& action);
    void addAction(const std::string& name, Action action, int times);
    // Sends a script body (made with its sequence) to every connection and waits
    // for their acknowledgements.
    bool broadcastScript(const std::string& bodyAfterSeq, Kind kind);
    bool sendFlowLimits();
    // `skip`: a connection that gets nothing (one cut with its answer).
    void push(const Reply& reply, const std::string& brokerId, const std::string& investorId,
              const Connection* skip = nullptr);
    // Pushes each return of a batch to its investor's sessions.
    void pushAll(const std::vector<Reply>& replies);

    mutable std::mutex m_mutex;
    // Held from making a batch of broker replies to sending its last one, so
    // that returns reach a session in the order the broker made them: a fill
    // made by a status change (control thread) is never overtaken by the
    // answer to an order the client sent on seeing its first return.
    std::mutex m_deliverMutex;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<Received> m_received;
    std::map<std::string, std::vector<std::pair<std::shared_ptr<Action>, int>>> m_actions;
    std::map<std::string, std::pair<int, int>> m_refusals;  // name -> code, times
    SimBroker m_broker;
    std::string m_certAddr;
    int m_queryRate = 0;
    int m_inFlightLimit = 0;
    bool m_silent = false;
    uint32_t m_scriptSeq = 0;
    vxsim::LoopbackFront m_front{m_mutex};
};

}  // namespace simctp
