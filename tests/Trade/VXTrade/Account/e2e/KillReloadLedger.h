#pragma once
// The kill-and-reload schedule, the parent's side: what the killed child
// reported (KillReloadSchedule.h), what the restarted child loaded and
// reconciled, and the simulated broker's book, checked against what must hold:
//   1. every item the trader was shown is back with the state last shown
//      (the step the kill interrupted may have left its "maybe" instead),
//      and nothing comes back that was never shown;
//   2. no condition order fired twice (the broker's orders at its price);
//   3. no order at the broker without a root;
//   4. no root waits for an order the broker never had.
// Known today: a root is shown the moment its order goes out and its row is
// written just after (saveOrderSoon); a kill between the two leaves the
// broker's order without a root (3) and the root the trader saw missing (1).
// Such a failure says so (by its order's price: the send or the firing the
// kill interrupted, or a root shown whose row was not seen on disk yet); it
// stays a failure.

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace vxtest {
namespace killreload {

// A rule's order is priced at kRulePrice + its id and nothing else is: the
// broker's orders at that price are the rule's firings.
constexpr double kRulePrice = 3300;
// Plain orders are priced at kOrderPrice + their step, resting below the ask.
constexpr double kOrderPrice = 3400;

// One broker order of the investor, as the check needs it.
struct BrokerOrder {
    std::string sysId;
    double price = 0;
    bool inBook = false;
};

class KillReloadLedger {
public:
    explicit KillReloadLedger(uint32_t seed) : m_seed(seed) {}

    // A line of the killed child.
    void take(const std::string& line) {
        const auto [head, rest] = split(line);
        if (head == "begin") {
            m_maybe.clear();
            m_inFlightStep = std::stoi(split(rest).first);
            m_inFlight = split(rest).second;  // the step's words without its number
            m_log.push_back(rest);
        } else if (head == "done") {
            m_maybe.clear();
            m_inFlight.clear();
        } else if (head == "maybe") {
            const auto [key, value] = item(rest);
            m_maybe[key] = value;
        } else if (head == "stored") {
            m_unstoredRoots.erase("root " + rest);
        } else if (head == "broken") {
            m_broken.push_back(line);
        } else if (isItem(head)) {
            const auto [key, value] = item(line);
            m_shown[key] = value;
            if (head == "root") m_unstoredRoots.insert(key);
        }
    }
    // A line of the restarted child: "final <root> <ended> <request> <exchange ids,|->",
    // or an item it loaded.
    void takeReloaded(const std::string& line) {
        const auto [head, rest] = split(line);
        if (head == "final") {
            m_finals.push_back(rest);
        } else if (isItem(head)) {
            const auto [key, value] = item(line);
            m_loaded[key] = value;
        }
    }
    bool killedInStep() const { return !m_inFlight.empty(); }

    // Every broken promise, one a line; empty when all held.
    std::string check(const std::vector<BrokerOrder>& broker) const {
        std::vector<std::string> broken = m_broken;
        // Orders that may have gone out before their tree reached the disk,
        // by price: the send or the firings the kill interrupted, and the
        // roots shown whose row was not seen on disk.
        std::set<double> unstored;
        if (m_inFlight.starts_with("send")) unstored.insert(kOrderPrice + m_inFlightStep);
        for (const auto& [key, value] : m_maybe)
            if (key.starts_with("rule ") && value.starts_with("fired"))
                unstored.insert(kRulePrice + std::stoi(split(key).second));
        for (const std::string& root : m_unstoredRoots) unstored.insert(std::stod(m_shown.at(root)));
        const char* known = " (known: its order went out before its tree was on disk)";
        // 1.
        for (const auto& [key, value] : m_shown) {
            const std::string back = loaded(key);
            if (back == value || maybeIs(key, back)) continue;
            broken.push_back(fmt::format("1. {} was shown {}, came back {}{}", key, value, back,
                                         m_unstoredRoots.count(key) ? known : ""));
        }
        for (const auto& [key, value] : m_loaded) {
            if (m_shown.count(key) || maybeIs(key, value) || value == loaded(key, false)) continue;
            // A send or a firing killed before it showed its root.
            if (key.starts_with("root ") && unstored.count(std::stod(value))) continue;
            broken.push_back(fmt::format("1. {} came back {}, never shown", key, value));
        }
        // 2.
        std::map<int, int> firings;
        for (const BrokerOrder& o : broker)
            if (o.price > kRulePrice && o.price < kOrderPrice) ++firings[static_cast<int>(o.price - kRulePrice)];
        for (const auto& [rule, count] : firings)
            if (count > 1) broken.push_back(fmt::format("2. rule {} sent {} orders", rule, count));
        // 3. and 4.
        std::set<std::string> rooted;
        std::set<std::string> atBroker;
        for (const BrokerOrder& o : broker) atBroker.insert(o.sysId);
        for (const std::string& f : m_finals) {
            std::istringstream in(f);
            std::string root, ended, request, ids;
            in >> root >> ended >> request >> ids;
            std::vector<std::string> own;
            if (ids != "-")
                for (std::istringstream list(ids); std::getline(list, ids, ',');) own.push_back(ids);
            rooted.insert(own.begin(), own.end());
            if (ended == "1") continue;
            if (own.empty() && request != "0")
                broken.push_back(fmt::format("4. root {} waits for request {} the broker never had", root, request));
            for (const std::string& id : own)
                if (!atBroker.count(id))
                    broken.push_back(fmt::format("4. root {} waits for order {} the broker never had", root, id));
        }
        for (const BrokerOrder& o : broker)
            if (!rooted.count(o.sysId))
                broken.push_back(fmt::format("3. broker order {} at {} has no root{}", o.sysId, o.price,
                                             unstored.count(o.price) ? known : ""));
        if (broken.empty()) return {};
        std::ostringstream out;
        out << "seed " << m_seed << ", killed " << (killedInStep() ? "in " + m_inFlight : "between steps") << ":";
        for (const std::string& b : broken) out << "\n  " << b;
        out << "\nsteps:";
        for (const std::string& s : m_log) out << "\n  " << s;
        return out.str();
    }

private:
    static bool isItem(const std::string& head) {
        return head == "rule" || head == "template" || head == "setting" || head == "root";
    }
    static std::pair<std::string, std::string> split(const std::string& line) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) return {line, ""};
        return {line.substr(0, space), line.substr(space + 1)};
    }
    // "rule 3 running 2" -> ("rule 3", "running 2").
    static std::pair<std::string, std::string> item(const std::string& line) {
        const size_t first = line.find(' ');
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) return {line, ""};
        return {line.substr(0, second), line.substr(second + 1)};
    }
    // What an item is after the restart; an absent one reads as its default.
    std::string loaded(const std::string& key, bool reloaded = true) const {
        if (const auto it = m_loaded.find(key); reloaded && it != m_loaded.end()) return it->second;
        if (key.starts_with("template ")) return "0";
        if (key.starts_with("setting ")) return "0";
        if (key.starts_with("rule ")) {
            // A deleted rule is gone whatever its volume was.
            const auto shown = m_shown.find(key);
            const std::string volume = shown == m_shown.end() ? "" : split(shown->second).second;
            return "deleted " + volume;
        }
        return "missing";
    }
    bool maybeIs(const std::string& key, const std::string& value) const {
        const auto it = m_maybe.find(key);
        if (it == m_maybe.end()) return false;
        if (it->second == value) return true;
        // A deletion leaves nothing: any volume it would have shown.
        return key.starts_with("rule ") && value.starts_with("deleted") && it->second.starts_with("deleted");
    }

    uint32_t m_seed;
    std::map<std::string, std::string> m_shown;   // item -> state last shown
    std::map<std::string, std::string> m_maybe;   // of the step in flight
    std::set<std::string> m_unstoredRoots;        // roots shown, their row not yet seen
    std::vector<std::string> m_broken;            // what the child saw broken itself
    std::string m_inFlight;                       // the step the kill interrupted
    int m_inFlightStep = -1;
    std::vector<std::string> m_log;               // the steps begun
    std::map<std::string, std::string> m_loaded;  // item -> state after the restart
    std::vector<std::string> m_finals;
};

}  // namespace killreload
}  // namespace vxtest
