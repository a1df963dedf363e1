/*
 * Lets a simulated trading front be driven by lines of text: each command line gets an answer that
 * ends in a line starting with "ok" or "error". listen() opens a loopback port and starts a thread
 * in serve(), which cuts the received bytes into lines and hands each to execute(). That calls
 * run() to match the command and act on the front or its broker, then has the broker persist
 * before the answer goes back. Clients are served one at a time. stop() shares the descriptors and
 * the stop flag with the thread, and uses them to wake it and join it.
 */
#include "tools/sim/ctp_trader/SimControl.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "VXUtility/OS/SocketIO.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace simctp {

namespace {

// The words are views into `line`, not copies, so the line's buffer must outlive them. restFrom()
// also relies on this to find a word's offset.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        size_t start = line.find_first_not_of(" \t\r", at);
        // Only blanks are left, as after a trailing space or the \r of a CRLF line, so no empty
        // word is added.
        if (start == std::string_view::npos) break;
        size_t end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(start, end - start));
        at = end;
    }
    return out;
}

// The rest of the line from word `n` on, as typed.
std::string_view restFrom(std::string_view line, const std::vector<std::string_view>& w, size_t n) {
    // `w` must come from words() on this same `line`, since the offset is a pointer difference.
    // Inner spacing survives: for "notice 1 * closed  early" and n = 3 the result is "closed
    // early" with both spaces.
    if (n >= w.size()) return {};
    std::string_view rest = line.substr(static_cast<size_t>(w[n].data() - line.data()));
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
    return rest;
}

std::optional<double> real(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole word must be a number, so "12x" fails on the end check. from_chars also accepts
    // "inf" and "nan", which the isfinite test keeps out of prices and amounts.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Nothing for a partial number or one that does not fit an int. Negative values pass, so callers
// that need a sign or a range test it themselves.
std::optional<int> integer(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Optional count of a script: 1 when absent.
std::optional<int> timesAt(const std::vector<std::string_view>& w, size_t n) {
    // A count that is present but malformed gives no value instead of 1, so the caller answers an
    // error and does not run the script once by mistake.
    return n < w.size() ? integer(w[n]) : std::optional<int>(1);
}

// Two decimals, whatever the size (a file may fund an account with 1e300).
std::string money(double v) { return fmt::format("{:.2f}", v); }

bool isDay(std::string_view s) {
    return s.size() == 8 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// What `help` answers: each command with its arguments, and what it does.
constexpr const char* kHelp[] = {
    "help                                      these lines",
    "status <exchange> <product|instrument> <status> [<reason>]   a trading phase (2 continuous, 6 closed)",
    "price <instrument> <last> [<pre-settlement>]",
    "book <instrument> <bid> <bid volume> <ask> <ask volume>   a book of one level a side, kept from the market",
    "clock <HH:MM:SS|wall>                     the time of reports",
    "day <yyyymmdd>                            ends the day at the set prices",
    "notice <broker> <investor|*> <text>       a trading notice",
    "confirmed <broker> <investor>             the day of its settlement confirmation",
    "deposit <broker> <investor> <amount>",
    "bank <broker> <investor>                  bank lines and funds",
    "funds <broker> <investor>                 balance, margin and available funds",
    "orders <investor>                         the investor's orders",
    "trades <investor>                         the investor's trades",
    "forceclose <broker> <investor> <instrument> <long|short> <volume> <price>",
    "forquoterefuse <text>",
    "refuse <request> <code> [<times>]",
    "fail <request> <error id> <text>",
    "answer <request> <callback> <error id> <text>",
    "ignore|drop|dropafter <request> [<times>]",
    "delay <request> <ms> [<times>]",
    "rate <queries per second>",
    "inflight <requests>",
    "silent <0|1>",
    "disconnect",
    "received <request...>",
    "quiesce",
};

}  // namespace

// The thread in serve() works on this object, and destroying a joinable std::thread ends the
// process, so it has to be joined first.
SimControl::~SimControl() { stop(); }

// Persists after every command, queries and errors included, so run() need not track which
// commands changed something.
std::string SimControl::execute(std::string_view line) {
    std::string answer = run(line);
    // What a command changed in the day's book is kept before it is answered.
    m_front.broker().persist();
    return answer;
}

// Each branch tests the name together with the word count, and parses its arguments before it
// calls the broker or the front, so a malformed command changes nothing.
std::string SimControl::run(std::string_view line) {
    auto w = words(line);
    if (w.empty()) return "error empty command";
    std::string_view cmd = w[0];
    SimBroker& broker = m_front.broker();
    if (cmd == "help" && w.size() == 1) {
        std::string out;
        for (const char* line : kHelp) out += std::string(line) + "\n";
        return out + "ok";
    }
    // Does no bounds check: use it only after the branch has tested w.size().
    auto arg = [&](size_t n) { return std::string(w[n]); };
    if (cmd == "price" && (w.size() == 3 || w.size() == 4)) {
        auto last = real(w[2]);
        // A missing pre-settlement price is passed on as 0, the same as a typed 0.
        auto pre = w.size() == 4 ? real(w[3]) : std::optional<double>(0);
        if (!last || !pre) return "error bad price";
        broker.setPrice(arg(1), *last, *pre);
        return "ok";
    }
    if (cmd == "book" && w.size() == 6) {
        auto bid = real(w[2]), ask = real(w[4]);
        auto bidVolume = integer(w[3]), askVolume = integer(w[5]);
        // `!bid` asks whether the word parsed, not whether the price is zero, so a side of price 0
        // and volume 0 is accepted.
        if (!bid || !ask || !bidVolume || !askVolume || *bidVolume < 0 || *askVolume < 0) return "error bad book";
        broker.setBook(arg(1), {{*bid, *bidVolume}}, {{*ask, *askVolume}});
        return "ok";
    }
    if (cmd == "clock" && w.size() == 2) {
        bool wall = w[1] == "wall";
        // The length is tested first so that positions 2 and 5 exist. "wall" has four letters and
        // is exempted from the test.
        if (!wall && (w[1].size() != 8 || w[1][2] != ':' || w[1][5] != ':')) return "error bad clock";
        broker.setClock(wall ? std::string() : arg(1));
        return "ok";
    }
    if (cmd == "day" && w.size() == 2) {
        if (!isDay(w[1])) return "error bad day";
        broker.advanceTradingDay(arg(1), broker.lastPrices());
        return "ok";
    }
    if (cmd == "status" && (w.size() == 4 || w.size() == 5)) {
        if (w[3].size() != 1 || (w.size() == 5 && w[4].size() != 1)) return "error bad status";
        // Status and reason are single characters; a missing reason becomes '1'.
        m_front.pushInstrumentStatus(arg(1), arg(2), w[3][0], w.size() == 5 ? w[4][0] : '1');
        return "ok";
    }
    if (cmd == "notice" && w.size() >= 4) {
        m_front.pushTradingNotice(arg(1), w[2] == "*" ? std::string() : arg(2), std::string(restFrom(line, w, 3)));
        return "ok";
    }
    if (cmd == "confirmed" && w.size() == 3) {
        const std::optional<SimAccount> a = broker.account(arg(1), arg(2));
        if (!a) return "error unknown account";
        // An empty day is answered as "-", so a reader finds a second word after "ok" either way.
        return "ok " + (a->confirmedDay.empty() ? std::string("-") : a->confirmedDay);
    }
    if (cmd == "bank" && w.size() == 3) {
        // What a transfer moves: each bank line's balance, then the account's
        // deposits, withdrawals and available funds.
        const std::optional<SimAccount> a = broker.account(arg(1), arg(2));
        if (!a) return "error unknown account";
        std::string out;
        for (const SimBank& b : a->banks) out += b.bankId + " " + b.account + " " + money(b.balance) + "\n";
        return out + "ok " + money(a->money.deposit) + " " + money(a->money.withdraw) + " " +
               money(a->money.available());
    }
    if (cmd == "funds" && w.size() == 3) {
        // What the funds query answers of the account, for a screen to be checked against.
        const std::optional<SimAccount> a = broker.account(arg(1), arg(2));
        if (!a) return "error unknown account";
        return "ok " + money(a->money.balance()) + " " + money(a->money.margin) + " " + money(a->money.available());
    }
    if (cmd == "forquoterefuse" && w.size() >= 2) {
        broker.refuseNextForQuote(std::string(restFrom(line, w, 1)));
        return "ok";
    }
    if (cmd == "deposit" && w.size() == 4) {
        auto amount = real(w[3]);
        if (!amount) return "error bad amount";
        // The lookups above read an account held in a local optional, so a change has to go
        // through update(), whose result tells whether the account is known.
        bool known = broker.update(arg(1), arg(2), [&](SimAccount& a) { a.money.deposit += *amount; });
        return known ? "ok" : "error unknown account";
    }
    if (cmd == "forceclose" && w.size() == 7) {
        auto volume = integer(w[5]);
        auto price = real(w[6]);
        // The volume must be positive, while the price need only be a finite number.
        if ((w[4] != "long" && w[4] != "short") || !volume || *volume <= 0 || !price) return "error bad force close";
        char side = w[4] == "long" ? THOST_FTDC_PD_Long : THOST_FTDC_PD_Short;
        return m_front.forceClose(arg(1), arg(2), arg(3), side, *volume, *price) ? "ok" : "error no such position";
    }
    if (cmd == "refuse" && (w.size() == 3 || w.size() == 4)) {
        auto code = integer(w[2]);
        auto times = timesAt(w, 3);
        if (!code || !times) return "error bad number";
        return m_front.refuse(arg(1), *code, *times) ? "ok" : "error not every library took it";
    }
    if (cmd == "fail" && w.size() >= 4) {
        auto id = integer(w[2]);
        if (!id) return "error bad error id";
        m_front.failWith(arg(1), *id, std::string(restFrom(line, w, 3)));
        return "ok";
    }
    if (cmd == "answer" && w.size() >= 5) {
        auto id = integer(w[3]);
        if (!id) return "error bad error id";
        m_front.answer(arg(1), arg(2), {}, *id, std::string(restFrom(line, w, 4)));
        return "ok";
    }
    if ((cmd == "ignore" || cmd == "drop" || cmd == "dropafter") && (w.size() == 2 || w.size() == 3)) {
        auto times = timesAt(w, 2);
        if (!times) return "error bad number";
        // The three commands take the same arguments and differ only in the front's method they
        // reach.
        if (cmd == "ignore") m_front.ignore(arg(1), *times);
        else if (cmd == "drop") m_front.disconnectOn(arg(1), *times);
        else m_front.disconnectAfter(arg(1), *times);
        return "ok";
    }
    if (cmd == "delay" && (w.size() == 3 || w.size() == 4)) {
        auto ms = integer(w[2]);
        auto times = timesAt(w, 3);
        // Delays run from 0 to 600000 ms, which is ten minutes.
        if (!ms || *ms < 0 || *ms > 600000 || !times) return "error bad number";
        m_front.delay(arg(1), *ms, *times);
        return "ok";
    }
    if (cmd == "rate" && w.size() == 2) {
        auto rate = integer(w[1]);
        if (!rate || *rate < 0) return "error bad rate";
        return m_front.setQueryRate(*rate) ? "ok" : "error not every library took it";
    }
    if (cmd == "inflight" && w.size() == 2) {
        auto limit = integer(w[1]);
        if (!limit || *limit < 0) return "error bad limit";
        return m_front.setInFlightLimit(*limit) ? "ok" : "error not every library took it";
    }
    if (cmd == "silent" && w.size() == 2 && (w[1] == "0" || w[1] == "1")) {
        m_front.setSilent(w[1] == "1");
        return "ok";
    }
    if (cmd == "disconnect" && w.size() == 1) {
        m_front.disconnectAll();
        return "ok";
    }
    if (cmd == "orders" && w.size() == 2) {
        // One line an order of the investor, oldest first, then "ok".
        std::string out;
        for (const auto& o : broker.orders()) {
            // The view makes this a comparison of text up to the terminating NUL. An investor
            // without orders gets a plain "ok".
            if (std::string_view(o.InvestorID) != w[1]) continue;
            char line[160];
            // %.10g prints prices without padding: 3500.2 stays "3500.2" and 4000 is "4000". Of
            // the combined offset flags only the first is shown.
            std::snprintf(line, sizeof line, "%s %c %c %d %.10g %c\n", o.InstrumentID, o.Direction,
                          o.CombOffsetFlag[0], o.VolumeTotalOriginal, o.LimitPrice, o.OrderStatus);
            out += line;
        }
        return out + "ok";
    }
    if (cmd == "trades" && w.size() == 2) {
        // One line a trade of the investor (a combination's legs each), oldest first, then "ok".
        std::string out;
        for (const auto& t : broker.trades()) {
            if (std::string_view(t.InvestorID) != w[1]) continue;
            char line[160];
            std::snprintf(line, sizeof line, "%s %c %c %d %.10g\n", t.InstrumentID, t.Direction, t.OffsetFlag,
                          t.Volume, t.Price);
            out += line;
        }
        return out + "ok";
    }
    if (cmd == "received" && w.size() >= 2) {
        // "ok N": how many requests of the named kinds came in so far.
        size_t n = 0;
        // Each request counts once if its name is among the words after the command, even if that
        // word is repeated: with A, B, A received, "received A A" answers "ok 2".
        for (const std::string& name : m_front.requests())
            n += std::find(w.begin() + 1, w.end(), std::string_view(name)) != w.end();
        return "ok " + std::to_string(n);
    }
    if (cmd == "quiesce" && w.size() == 1)
        return m_front.quiesce() ? "ok" : "error not every library answered the probe";
    // Also reached by a known command with the wrong number of words.
    return "error unknown command";
}

bool SimControl::listen(uint16_t port) {
    const std::optional<vxnet::LoopbackListener> listener = vxnet::listenLoopback(port, 4);
    if (!listener) return false;
    m_listenFd = listener->fd;
    m_port = listener->port;
    // Started last, because serve() reads m_listenFd at once.
    m_thread = std::thread([this] { serve(); });
    return true;
}

void SimControl::stop() {
    // The flag is set before the sockets are shut down, so the thread finds it set when it wakes.
    // The exchange lets only one call go on. Call this from a thread other than the one it joins.
    if (m_listenFd < 0 || m_stopping.exchange(true)) return;
    ::shutdown(m_listenFd, SHUT_RDWR);
    int client = m_clientFd.load();
    if (client >= 0) ::shutdown(client, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listenFd);
    // The descriptor is closed only after the join; closed earlier, its number could be reused
    // while serve() still accepts on it.
    m_listenFd = -1;
}

void SimControl::serve() {
    while (!m_stopping) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (m_stopping) return;
            continue;
        }
        m_clientFd = fd;
        // stop() may have read m_clientFd before it was stored above. The flag was then already
        // set, so the socket is shut down here and recv() cannot block the join.
        if (m_stopping) ::shutdown(fd, SHUT_RDWR);
        // Holds the unfinished tail of the input. It is new for each connection, so one client's
        // leftovers never start the next one's command.
        std::string pending;
        char buf[1024];
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            // Zero means the peer closed, a negative value an error. A last line without its
            // newline is discarded, not run.
            if (n <= 0) break;
            pending.append(buf, static_cast<size_t>(n));
            size_t end;
            bool dropped = false;
            // One read may hold several commands or a part of one: "help\nqui" runs "help" and
            // keeps "qui" for the next read.
            while ((end = pending.find('\n')) != std::string::npos) {
                std::string answer = execute(std::string_view(pending).substr(0, end)) + "\n";
                // Erased only after execute() has returned, because the command is a view into
                // `pending`.
                pending.erase(0, end + 1);
                // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE. A
                // failed send does not leave this inner loop, so complete lines already received
                // still run.
                if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) dropped = true;
            }
            // Complete lines are gone by now, so the limit applies to a single unfinished line,
            // not to a batch of commands. Exceeding it closes the connection without an answer.
            if (dropped || pending.size() > kMaxLine) break;
        }
        // Cleared before the close, so that a stop() that comes later does not pick up a number
        // the system may have reused.
        m_clientFd = -1;
        ::close(fd);
    }
}

}  // namespace simctp
