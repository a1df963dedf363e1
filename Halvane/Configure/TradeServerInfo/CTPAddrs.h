#pragma once
// A list of CTP front addresses with latency probe passes. A pass starts one
// probe thread per front, times how long each front takes to answer, reports
// every answer to the owner at once and the end of the pass afterwards; the
// pass ends for the owner when every probe has ended or the pass time-out of
// the timing profile has passed, whichever comes first. Users take fronts from
// the end of getSortedAddrs, the fastest last.
//
// The base probe is a TCP connect (through the proxy's handshake when the
// proxy is enabled), bounded by the probe connect time-out.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "Include/Thread/Timer.h"

class JArr;

// One front address as configured ("tcp://host:port"), with the latency in
// milliseconds of its last probe (-1 when not measured or failed).
class CTPAddr {
public:
    static constexpr size_t kMaxText = 259;
    static constexpr size_t kMaxHost = 15;

    // Parses the text; a malformed one ("wrong ctp address {}") keeps an empty
    // host and port 0, and its probes always fail.
    explicit CTPAddr(const char* text);

    const char* text() const { return m_text; }
    const char* host() const { return m_host; }
    int port() const { return m_port; }
    bool isValid() const { return m_host[0] != 0; }

    int latency() const { return m_latency.load(); }
    void setLatency(int ms) { m_latency.store(ms); }

private:
    char m_text[kMaxText + 1] = {};
    char m_host[kMaxHost + 1] = {};
    int m_port = 0;
    std::atomic<int> m_latency{-1};
};

using CTPAddrPtr = std::shared_ptr<CTPAddr>;

class CTPAddrs {
public:
    // One probe of one front.
    class NetPing {
    public:
        virtual ~NetPing() = default;
        // Runs the probe; true when the front answered.
        virtual bool start(const CTPAddr& addr) = 0;
        // Abandons a running start from another thread; called at most once
        // more when the pass is dropped.
        virtual void close() = 0;
    };

    // The TCP connect probe.
    class SocketPing : public NetPing {
    public:
        SocketPing();
        ~SocketPing() override;
        bool start(const CTPAddr& addr) override;
        void close() override;

    private:
        bool connectTo(const CTPAddr& addr);

        std::mutex m_lock;  // guards m_socket against close from another thread
        int m_socket = -1;
        int m_cancel = -1;  // eventfd that close makes readable
        bool m_closed = false;
    };

    class NetPings;
    struct OwnerLink;

    CTPAddrs();
    virtual ~CTPAddrs();
    CTPAddrs(const CTPAddrs&) = delete;
    CTPAddrs& operator=(const CTPAddrs&) = delete;

    // Appends one front per element of a JSON array of texts; a non-string
    // element writes an "assert" record and gives an empty (malformed) entry.
    // Called while no pass runs (configuration load).
    void fromJson(const JArr& addrs);
    void addAddr(const char* text);

    const std::vector<CTPAddrPtr>& getAddrs() const { return m_addrs; }

    // The list mutex: callers of startPings hold it.
    std::recursive_mutex& mutex() { return m_mutex; }

    // Starts a pass unless one runs (then true, nothing else). False for an
    // empty list, or with onlyIfAllFailed when some front has a latency.
    bool startPings(bool onlyIfAllFailed);
    // Ends the running pass, if any, and reports its end once.
    void stopPings();
    bool isPinging() const;

    // The fronts that answered, shuffled, then ordered from the highest to the
    // lowest latency: the fastest is last, equal ones in random order.
    std::vector<CTPAddrPtr> getSortedAddrs() const;

protected:
    // A pass ended (on a pool or timer thread, outside the list mutex).
    virtual void onPingsFinished() {}
    // One front answered (on its probe thread).
    virtual void onPingSuccess(const CTPAddrPtr& addr) { (void)addr; }
    virtual std::unique_ptr<NetPing> newPing();

    // Ends a running pass without reporting it and cuts the passes off from
    // this object, waiting for a report that is running. Derived classes call
    // it first in their destructor, before their overrides go away.
    void detachPings();

private:
    friend class NetPings;

    void onPassTimeout(const std::weak_ptr<NetPings>& pass);
    void endPass(const std::shared_ptr<NetPings>& pass);

    std::vector<CTPAddrPtr> m_addrs;
    mutable std::recursive_mutex m_mutex;  // guards m_pings and the pass timer
    std::shared_ptr<NetPings> m_pings;
    std::shared_ptr<OwnerLink> m_link;
    Timer m_passTimer;  // last: stopped before the rest goes
};
