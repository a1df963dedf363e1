/*
 * Serves trading clients over loopback connections and lets a test script how requests fare. serve
 * shakes hands and then feeds each request to handle, which logs it, applies a scripted action if
 * one is waiting, and otherwise lets m_broker answer, saves the broker and sends the replies.
 * m_deliverMutex keeps broker changes and the frames they cause in one order; m_mutex guards
 * connections, sessions, scripts and the request log. Where both are needed, m_deliverMutex is
 * taken first. Refusals and flow limits are broadcast to the clients, and the caller waits for
 * their acknowledgements.
 */
#include "tools/sim/ctp_trader/SimTradeFront.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "Include/VXFunctions.h"
#include "Include/VXTiming.h"
#include "tools/sim/ctp_trader/SimReplies.h"

namespace simctp {

// Shared by its serve loop, m_connections and the target lists taken for sending, so the object
// outlives its removal from the list.
struct SimTradeFront::Connection {
    int fd = -1;
    bool oldLayout = false;
    // Stays false for a client of a silent front: it is listed, but pushes and broadcasts pass it
    // over.
    bool welcomed = false;
    SimSession session;  // under the front's mutex
    uint32_t ackedSeq = 0;
    bool closed = false;
    // Answers, pushes and scripts may be sent from different threads; the lock keeps the bytes of
    // two frames from mixing.
    std::mutex sendMutex;

    bool send(const std::string& body) {
        std::lock_guard lock(sendMutex);
        return sendFrame(fd, body);
    }
};

// One scripted reaction to a request. errorId and text serve Error and Answer, callback and
// records serve Answer alone, and delayMs serves Delay.
struct SimTradeFront::Action {
    enum Kind { Error, Silence, Disconnect, DisconnectAfter, Answer, Delay } kind = Silence;
    int errorId = 0;
    int delayMs = 0;
    std::string text;  // GBK
    std::string callback;
    std::vector<std::string> records;
};

namespace {

std::condition_variable g_ackCv;  // script acknowledgements of every front

// A null record is written as flag 0 with no bytes, so it stays distinct from an empty record.
// withInfo likewise separates an answer without error information from one that carries error 0.
std::string callbackBody(const std::string& name, int requestId, bool last, const std::string* record,
                         int errorId, const std::string& gbkText, bool withInfo) {
    Writer out(Kind::Callback);
    out.str(name).i32(requestId).u8(last ? 1 : 0).u8(record ? 1 : 0);
    out.bytes(record ? record->data() : nullptr, record ? record->size() : 0);
    out.u8(withInfo ? 1 : 0).i32(errorId).str(gbkText);
    return out.body();
}

// The layout is chosen per receiver, so one reply can go to clients of both layouts.
std::string replyBody(const Reply& r, bool oldLayout) {
    std::string bytes = r.hasRecord ? r.bytes(oldLayout) : std::string();
    return callbackBody(r.callback, r.requestId, r.last, r.hasRecord ? &bytes : nullptr, r.errorId, r.text, r.hasInfo);
}

}  // namespace

SimTradeFront::SimTradeFront() = default;

SimTradeFront::~SimTradeFront() { stop(); }

bool SimTradeFront::start(uint16_t port) {
    return m_front.start(port, [this](int fd) -> vxsim::LoopbackFront::Serve {
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        return [this, c] { serve(c); };
    });
}

void SimTradeFront::stop() {
    m_front.stop([this] {
        // Shutting the socket down wakes a serve loop blocked in readFrame; that loop then closes
        // the descriptor itself.
        for (auto& c : m_connections) ::shutdown(c->fd, SHUT_RDWR);
    });
}

std::string SimTradeFront::address() const { return m_front.address(); }

void SimTradeFront::setTradingDay(const std::string& yyyymmdd) { m_broker.setTradingDay(yyyymmdd); }

void SimTradeFront::setMaxOrderRef(const std::string& ref) { m_broker.setMaxOrderRef(ref); }

void SimTradeFront::setCertAddr(const std::string& address) {
    std::lock_guard lock(m_mutex);
    m_certAddr = address;
}

void SimTradeFront::addUser(const std::string& brokerId, const std::string& userId, const std::string& password) {
    // An account already there changes its password only; its other data stays.
    if (m_broker.update(brokerId, userId, [&](SimAccount& a) { a.password = password; })) return;
    SimAccount a;
    a.brokerId = brokerId;
    a.investorId = userId;
    a.password = password;
    m_broker.addAccount(std::move(a));
}

void SimTradeFront::setSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

// Sends a numbered frame to the welcomed clients and waits until each has acknowledged that number
// or closed. False means the timeout passed first. With no client connected it is true at once.
bool SimTradeFront::broadcastScript(const std::string& bodyAfterSeq, Kind kind) {
    std::unique_lock lock(m_mutex);
    uint32_t seq = ++m_scriptSeq;
    std::vector<std::shared_ptr<Connection>> targets;
    for (auto& c : m_connections)
        if (c->welcomed) targets.push_back(c);
    // The serve loops need m_mutex to record acknowledgements, and a slow client must not block
    // the whole front, so the frames are sent without it.
    lock.unlock();
    Writer out(kind);
    out.u32(seq);
    std::string body = out.body() + bodyAfterSeq;
    for (auto& c : targets) c->send(body);
    lock.lock();
    return g_ackCv.wait_for(lock, TimingProfile::getInstance().simCtpScriptAckTimeout, [&] {
        return std::all_of(targets.begin(), targets.end(),
                           [&](const auto& c) { return c->closed || c->ackedSeq >= seq; });
    });
}

bool SimTradeFront::refuse(const std::string& request, int code, int times) {
    {
        // Stored before the broadcast: a client that connects from now on finds the rule in its
        // welcome, and one already connected gets it as a script. A client arriving in between may
        // get the same rule both ways.
        std::lock_guard lock(m_mutex);
        m_refusals[request] = {code, times};
    }
    Writer rest(Kind::Script);
    rest.str(request).i32(code).i32(times);
    // The first byte is the kind, which broadcastScript writes itself ahead of the sequence
    // number.
    return broadcastScript(rest.body().substr(1), Kind::Script);
}

bool SimTradeFront::quiesce() {
    // A script that changes nothing: no request is named.
    Writer probe(Kind::Script);
    probe.str("").i32(0).i32(0);
    // A serve loop reads the first acknowledgement only after it has handled the requests that
    // came before it on that link. Handling them may have pushed returns to a client that had
    // already acknowledged, so a second probe is sent behind those frames.
    for (int round = 0; round < 2; ++round)
        if (!broadcastScript(probe.body().substr(1), Kind::Script)) return false;
    return true;
}

bool SimTradeFront::sendFlowLimits() {
    Writer rest(Kind::FlowLimits);
    {
        std::lock_guard lock(m_mutex);
        // Both limits travel in one frame, so changing one sends the other again with its current
        // value.
        rest.i32(m_queryRate).i32(m_inFlightLimit);
    }
    return broadcastScript(rest.body().substr(1), Kind::FlowLimits);
}

// The inner block releases m_mutex before sendFlowLimits locks it again; holding it across the
// call would deadlock. A negative rate is stored as 0.
bool SimTradeFront::setQueryRate(int perSecond) {
    {
        std::lock_guard lock(m_mutex);
        m_queryRate = std::max(0, perSecond);
    }
    return sendFlowLimits();
}

bool SimTradeFront::setInFlightLimit(int requests) {
    {
        std::lock_guard lock(m_mutex);
        m_inFlightLimit = std::max(0, requests);
    }
    return sendFlowLimits();
}

void SimTradeFront::addAction(const std::string& name, Action action, int times) {
    std::lock_guard lock(m_mutex);
    // Actions for one request name queue up: the first is used for its number of times before the
    // next gets its turn.
    m_actions[name].emplace_back(std::make_shared<Action>(std::move(action)), times);
}

void SimTradeFront::failWith(const std::string& request, int errorId, const std::string& text, int times) {
    Action a;
    a.kind = Action::Error;
    a.errorId = errorId;
    a.text = gbk(text);
    addAction(request, std::move(a), times);
}

void SimTradeFront::ignore(const std::string& request, int times) {
    Action a;
    a.kind = Action::Silence;
    addAction(request, std::move(a), times);
}

void SimTradeFront::delay(const std::string& request, int ms, int times) {
    Action a;
    a.kind = Action::Delay;
    a.delayMs = std::max(0, ms);
    addAction(request, std::move(a), times);
}

void SimTradeFront::disconnectOn(const std::string& request, int times) {
    Action a;
    a.kind = Action::Disconnect;
    addAction(request, std::move(a), times);
}

// Removes the queued actions only; a rule set through refuse stays in m_refusals.
void SimTradeFront::dropScripts(const std::string& request) {
    std::lock_guard lock(m_mutex);
    m_actions.erase(request);
}

void SimTradeFront::disconnectAfter(const std::string& request, int times) {
    Action a;
    a.kind = Action::DisconnectAfter;
    addAction(request, std::move(a), times);
}

void SimTradeFront::answer(const std::string& request, const std::string& callback, std::vector<std::string> records,
                           int errorId, const std::string& text, int times) {
    Action a;
    a.kind = Action::Answer;
    a.callback = callback;
    a.records = std::move(records);
    a.errorId = errorId;
    a.text = gbk(text);
    addAction(request, std::move(a), times);
}

bool SimTradeFront::takeAction(const std::string& name, Action& action) {
    std::lock_guard lock(m_mutex);
    auto it = m_actions.find(name);
    if (it == m_actions.end() || it->second.empty()) return false;
    auto& [scripted, times] = it->second.front();
    // Copied out before the erase below, which may destroy the queued entry.
    action = *scripted;
    // With times 2 the action serves two requests and is then removed. With 0 or less it is never
    // used up and hides whatever is queued behind it until dropScripts.
    if (times > 0 && --times == 0) it->second.erase(it->second.begin());
    return true;
}

void SimTradeFront::disconnectAll() {
    std::lock_guard lock(m_mutex);
    for (auto& c : m_connections) ::shutdown(c->fd, SHUT_RDWR);
}

size_t SimTradeFront::connectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

std::vector<std::string> SimTradeFront::requests() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    names.reserve(m_received.size());
    for (const auto& r : m_received) names.push_back(r.name);
    return names;
}

std::vector<SimTradeFront::Received> SimTradeFront::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

size_t SimTradeFront::receivedCount() const {
    std::lock_guard lock(m_mutex);
    return m_received.size();
}

// An index past the end gives an empty record instead of failing.
SimTradeFront::Received SimTradeFront::receivedAt(size_t index) const {
    std::lock_guard lock(m_mutex);
    return index < m_received.size() ? m_received[index] : Received{};
}

// An empty investorId reaches every welcomed connection and brokerId is then ignored; otherwise
// only logged-in sessions of that broker and investor get the reply. Callers hold m_deliverMutex,
// so the frames of two broker changes are not interleaved.
void SimTradeFront::push(const Reply& reply, const std::string& brokerId, const std::string& investorId,
                         const Connection* skip) {
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (auto& c : m_connections) {
            if (!c->welcomed || c.get() == skip) continue;
            if (!investorId.empty() &&
                (!c->session.loggedIn || c->session.brokerId != brokerId || c->session.userId != investorId))
                continue;
            targets.push_back(c);
        }
    }
    for (auto& c : targets) c->send(replyBody(reply, c->oldLayout));
}

void SimTradeFront::pushInstrumentStatus(const std::string& exchange, const std::string& instrument, char status,
                                         char reason) {
    std::lock_guard deliver(m_deliverMutex);
    push(m_broker.instrumentStatus(exchange, instrument, status, reason), {}, {});
    // Trades of orders that waited for continuous trading follow the status.
    pushAll(m_broker.setPhase(instrument, status));
    m_broker.persist();
}

void SimTradeFront::pushAll(const std::vector<Reply>& replies) {
    for (const Reply& r : replies) push(r, r.brokerId, r.investorId);
}

bool SimTradeFront::forceClose(const std::string& brokerId, const std::string& investorId, const std::string& instrument,
                               char posDirection, int volume, double price) {
    std::lock_guard deliver(m_deliverMutex);
    auto replies = m_broker.forceClose(brokerId, investorId, instrument, posDirection, volume, price);
    pushAll(replies);
    m_broker.persist();
    // False when the broker produced no replies for the close.
    return !replies.empty();
}

void SimTradeFront::pushTradingNotice(const std::string& brokerId, const std::string& investorId,
                                      const std::string& text) {
    std::lock_guard deliver(m_deliverMutex);
    push(m_broker.tradingNotice(brokerId, investorId, text), brokerId, investorId);
}

void SimTradeFront::insertForeignOrder(const std::string& brokerId, const std::string& investorId, int sessionId,
                                       const CTP_677::CThostFtdcInputOrderField& order) {
    std::lock_guard deliver(m_deliverMutex);
    pushAll(m_broker.insertForeign(brokerId, investorId, sessionId, order));
    m_broker.persist();
}

void SimTradeFront::beat(std::chrono::system_clock::time_point now) {
    std::lock_guard deliver(m_deliverMutex);
    const std::vector<Reply> replies = m_broker.beat(now);
    pushAll(replies);
    // A beat that produced no replies skips the save.
    if (!replies.empty()) m_broker.persist();
}

void SimTradeFront::finishExercises(char execResult) {
    std::lock_guard deliver(m_deliverMutex);
    pushAll(m_broker.finishExercises(execResult));
    m_broker.persist();
}

void SimTradeFront::serve(const std::shared_ptr<Connection>& c) {
    std::string body;
    if (readFrame(c->fd, body)) {
        Reader hello(body);
        // The first frame must be a complete Hello; anything else falls through to the close at
        // the end.
        bool ok = hello.u8() == static_cast<uint8_t>(Kind::Hello);
        std::string layout = hello.str();
        ok = ok && hello.good();
        if (ok) {
            // Only this exact text selects the old layout; any other is served v6.7.7.
            c->oldLayout = layout == "v6.3.15";
            // Welcome and registration under one lock: a refusal is either in the
            // welcome or sent to this connection.
            std::lock_guard lock(m_mutex);
            c->session.sessionId = m_broker.newSessionId();
            // Checked under the lock that guards the list: a connection added after stop had shut
            // down the listed ones would be left waiting in readFrame.
            if (m_front.stoppingUnsafe()) {
                ok = false;
            } else if (m_silent) {
                // Registered, so that a stop or disconnect still ends it.
                m_connections.push_back(c);
            } else {
                Writer out(Kind::Welcome);
                out.str(m_certAddr).u32(static_cast<uint32_t>(m_refusals.size()));
                // Sequence 0, because no broadcast waits for these rules to be acknowledged.
                for (const auto& [name, rule] : m_refusals) out.u32(0).str(name).i32(rule.first).i32(rule.second);
                out.i32(m_queryRate).i32(m_inFlightLimit);
                // The connection joins the list only after this frame has gone out, so no push or
                // script can overtake the welcome.
                c->welcomed = c->send(out.body());
                if (c->welcomed) m_connections.push_back(c);
                else ok = false;
            }
        }
        while (ok && readFrame(c->fd, body)) {
            Reader in(body);
            auto kind = static_cast<Kind>(in.u8());
            if (kind == Kind::ScriptAck) {
                uint32_t seq = in.u32();
                std::lock_guard lock(m_mutex);
                c->ackedSeq = std::max(c->ackedSeq, seq);
                g_ackCv.notify_all();
            } else if (kind == Kind::Request) {
                std::string name = in.str();
                int requestId = in.i32();
                bool hasRecord = in.u8() != 0;
                std::string record = in.bytes();
                const std::chrono::steady_clock::time_point entered{std::chrono::nanoseconds(in.i64())};
                // A request frame that is cut short or malformed ends the connection.
                if (!in.good()) break;
                // Runs on the connection's own loop, so its requests are handled one at a time in
                // the order they arrive.
                handle(*c, name, requestId, hasRecord, record, entered);
            }
        }
    }
    // Closing and unlisting happen under one lock, so disconnectAll cannot shut down a descriptor
    // number that was closed and has since been reused. Marking the connection closed and
    // notifying frees a broadcast still waiting for its acknowledgement.
    std::lock_guard lock(m_mutex);
    ::close(c->fd);
    c->closed = true;
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), c), m_connections.end());
    g_ackCv.notify_all();
}

void SimTradeFront::handle(Connection& c, const std::string& name, int requestId, bool hasRecord,
                           const std::string& record, std::chrono::steady_clock::time_point entered) {
    SimSession session;
    {
        std::lock_guard lock(m_mutex);
        // Logged before any scripted action, so ignored, refused and dropped requests are counted
        // too.
        m_received.push_back({name, requestId, c.session.sessionId, hasRecord, record, c.oldLayout, entered});
        // The broker works on a copy, because push reads the sessions of all connections under
        // m_mutex while this request is being answered.
        session = c.session;
    }
    Action action;
    bool cutAfter = false;
    if (takeAction(name, action)) {
        switch (action.kind) {
        case Action::Silence:
            return;
        case Action::Disconnect:
            ::shutdown(c.fd, SHUT_RDWR);
            return;
        case Action::DisconnectAfter:
            cutAfter = true;
            break;
        case Action::Error:
            // The broker never sees the request, and the error arrives through OnRspError instead
            // of the request's own callback.
            c.send(callbackBody("OnRspError", requestId, true, nullptr, action.errorId, action.text, true));
            return;
        case Action::Answer:
            // Without records a single answer still goes out, carrying the error and flagged last.
            // With records there is one callback each, and only the final one is flagged.
            if (action.records.empty()) {
                c.send(callbackBody(action.callback, requestId, true, nullptr, action.errorId, action.text, true));
            }
            for (size_t i = 0; i < action.records.size(); ++i) {
                if (!c.send(callbackBody(action.callback, requestId, i + 1 == action.records.size(),
                                         &action.records[i], action.errorId, action.text, true)))
                    return;
            }
            return;
        case Action::Delay:
            // Sleeps before m_deliverMutex is taken: later requests on this link wait, while other
            // connections go on.
            std::this_thread::sleep_for(std::chrono::milliseconds(action.delayMs));
            break;
        }
    }
    // Held from the broker's answer to the last send, so clients see returns in the order the
    // broker made the changes.
    std::lock_guard deliver(m_deliverMutex);
    auto replies = m_broker.answer(session, name, requestId, record, c.oldLayout);
    // Kept before it is answered: a broker started again knows what it answered.
    m_broker.persist();
    {
        std::lock_guard lock(m_mutex);
        // Written back before anything is sent, so push matches this connection by the login state
        // the request left behind.
        c.session = session;
    }
    if (cutAfter) {
        ::shutdown(c.fd, SHUT_RDWR);
        // Only this link's answers and returns go with it: the returns the
        // request made for other sessions (the other side of a fill) still
        // reach them.
        if (replies)
            for (const Reply& r : *replies)
                if (r.toInvestor) push(r, r.brokerId, r.investorId, &c);
        return;
    }
    // No value means the broker does not answer this request by name. An empty list is a different
    // case: it passes this check and sends nothing.
    if (!replies) {
        // Any other request: an empty last answer of its own callback. The
        // system-information registrations have no answer at all.
        if (name.rfind("Req", 0) == 0)
            c.send(callbackBody("OnRsp" + name.substr(3), requestId, true, nullptr, 0, {}, false));
        return;
    }
    for (const Reply& r : *replies) {
        // Returns go to every session of their investor, this one included, in
        // the order the broker made them.
        if (r.toInvestor) push(r, r.brokerId, r.investorId);
        // A library that went away mid-answer gets nothing more.
        else if (!c.send(replyBody(r, c.oldLayout))) return;
    }
}

}  // namespace simctp
