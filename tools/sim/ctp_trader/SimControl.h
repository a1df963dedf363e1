#pragma once
// The demo front's control: one command per line, answered "ok" or
// "error <why>", over a loopback TCP port (one client at a time) or directly.
// Commands (`help` lists them, one a line, then "ok"):
//   price <instrument> <last> [<pre-settlement>]
//   book <instrument> <bid> <bid volume> <ask> <ask volume>   one level a side to match against
//   clock <HH:MM:SS|wall>                   the time of reports (night session)
//   day <yyyymmdd>                          ends the day at the set prices
//   status <exchange> <instrument> <status char> [<reason char>]
//   notice <broker> <investor|*> <text…>
//   confirmed <broker> <investor>           "ok <day>" of its settlement confirmation, "ok -" for none
//   deposit <broker> <investor> <amount>
//   bank <broker> <investor>                one line a bank line: bank id, bank account,
//                                           balance; then "ok <deposit> <withdraw> <available>"
//                                           of the account's funds
//   forquoterefuse <text…>                the exchange refuses the next request for
//                                           quote: kept with state 'c' and the text
//   forceclose <broker> <investor> <instrument> <long|short> <volume> <price>
//                                           the risk desk closes a position
//   refuse <request> <code> [<times>]       fail <request> <error id> <text…>
//   answer <request> <callback> <error id> <text…>
//                                           the request's own answer, without a record, carrying the error
//   ignore <request> [<times>]              delay <request> <ms> [<times>]
//   drop <request> [<times>]                (disconnect on that request)
//   dropafter <request> [<times>]           the broker acts on it, then the link
//                                           drops before its answer leaves
//   rate <queries per second>               inflight <requests awaiting answers>
//   silent <0|1>
//   disconnect
//   orders <investor>                       one line an order: instrument, direction,
//                                           offset, volume, price, status; then "ok"
//   trades <investor>                       one line a trade: instrument, direction,
//                                           offset, volume, price; then "ok"
//   received <request…>                     "ok <n>": how many requests of those names came in
//   quiesce                                 answers once every request received
//                                           before it is answered and every frame
//                                           sent before that is in the callbacks

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace simctp {

class SimTradeFront;

class SimControl {
public:
    explicit SimControl(SimTradeFront& front) : m_front(front) {}
    ~SimControl();
    SimControl(const SimControl&) = delete;
    SimControl& operator=(const SimControl&) = delete;

    // Runs one command line; the answer without a line end.
    std::string execute(std::string_view line);

    // Listens on 127.0.0.1:port (0: a free one); false when it cannot.
    bool listen(uint16_t port = 0);
    uint16_t port() const { return m_port; }
    void stop();

    // Longest command line; longer lines are refused and the client dropped.
    static constexpr size_t kMaxLine = 4096;

private:
    void serve();
    std::string run(std::string_view line);

    SimTradeFront& m_front;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<int> m_clientFd{-1};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace simctp
