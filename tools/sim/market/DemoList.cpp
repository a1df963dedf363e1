/*
 * Reads a text of '|'-separated records into exchanges, future families, option families and fixed
 * contracts, and expands them into the instruments of a given trading day. Parsing checks every
 * cell and stops at the first bad line, with its number in the status. A record may only refer to
 * what stands above it: the exchange first, then a future before the options on it. The families
 * keep a model contract, which contracts() copies for each month or strike, so one parsed list
 * serves different trading days. The text comes from a file or from the one built into the
 * program, which is parsed once and shared.
 */
#include "tools/sim/market/DemoList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <fmt/format.h>

namespace vxsim {

const char* demoListText();  // DemoListText.cpp, made from demo-list.txt by the build

namespace {

// Bounds that keep a hand-edited file from making a list no client can take.
constexpr size_t kMaxBytes = 1 << 20;
constexpr size_t kMaxCodeBytes = 30;
constexpr size_t kMaxNameBytes = 60;
constexpr int kMaxStrikes = 41;
constexpr size_t kMaxInstruments = 5000;

// A carriage return is dropped at the end only, so files with Windows line ends read the same.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Empty cells are kept, so "a||b" gives three cells and a trailing bar adds an empty one. The
// record checks rely on these exact counts. The views point into the caller's text.
std::vector<std::string_view> cells(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const size_t bar = line.find('|');
        out.push_back(trim(line.substr(0, bar)));
        if (bar == std::string_view::npos) return out;
        line.remove_prefix(bar + 1);
    }
}

// The whole cell must be one finite number within low and high, both included. The copy into a
// string gives strtod the terminating zero that a view lacks.
std::optional<double> number(std::string_view cell, double low, double high) {
    if (cell.empty() || cell.size() > 32) return std::nullopt;
    const std::string text(cell);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < low || v > high) return std::nullopt;
    return v;
}

// Goes through number(), so "12.0" passes as 12 while "12.5" is refused. The bounds are tested
// before the cast, so it always fits an int.
std::optional<int> whole(std::string_view cell, int low, int high) {
    const std::optional<double> v = number(cell, low, high);
    if (!v || *v != std::floor(*v)) return std::nullopt;
    return static_cast<int>(*v);
}

// A code or product: letters, digits and the few marks CTP codes use.
bool isCode(std::string_view s, bool spaces = false) {
    if (s.empty() || s.size() > kMaxCodeBytes) return false;
    return std::all_of(s.begin(), s.end(), [spaces](char c) {
        // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '&' || (spaces && c == ' ');
    });
}

// The limit counts bytes, not characters. Bytes of 0x80 and above pass, so UTF-8 names are
// accepted, while control characters are refused.
bool isName(std::string_view s) {
    return !s.empty() && s.size() <= kMaxNameBytes &&
           std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// "1-12", "1,5,9" or (allowAll) "all" (an empty list).
std::optional<std::vector<int>> months(std::string_view cell, bool allowAll) {
    if (allowAll && cell == "all") return std::vector<int>{};
    std::vector<int> out;
    if (const size_t dash = cell.find('-'); dash != std::string_view::npos) {
        // A range can't wrap over the year's end: "11-2" is refused and must be written
        // "11,12,1,2". A mix such as "1-3,5" fails too, since "3,5" is no number.
        const auto from = whole(cell.substr(0, dash), 1, 12), to = whole(cell.substr(dash + 1), 1, 12);
        if (!from || !to || *from > *to) return std::nullopt;
        for (int m = *from; m <= *to; ++m) out.push_back(m);
        return out;
    }
    for (std::string_view rest = cell;;) {
        const size_t comma = rest.find(',');
        const auto m = whole(trim(rest.substr(0, comma)), 1, 12);
        // An empty cell or a doubled comma ends up here as a missing number, and a repeated month
        // is refused.
        if (!m || std::find(out.begin(), out.end(), *m) != out.end()) return std::nullopt;
        out.push_back(*m);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    std::sort(out.begin(), out.end());
    return out;
}

double toTicks(double price, double tick) { return std::max(1.0, std::round(price / tick)) * tick; }

// Shared columns of every record after the kind: tick, multiple, decimals, margin.
bool shape(const std::vector<std::string_view>& c, size_t at, DemoContract& d, std::string& why) {
    // Reads four cells from position at on; the caller has already checked the cell count. All
    // four are parsed before d is touched, so a failure leaves d as it was and puts the first
    // reason in why.
    const auto tick = number(c[at], 1e-6, 1e6);
    const auto multiple = whole(c[at + 1], 1, 1000000);
    const auto decimals = whole(c[at + 2], 0, 6);
    const auto margin = number(c[at + 3], 0.001, 1);
    if (!tick) why = "a bad tick";
    else if (!multiple) why = "a bad multiple";
    else if (!decimals) why = "a bad number of decimals";
    else if (!margin) why = "a bad margin rate";
    else {
        d.tick = *tick;
        d.multiple = *multiple;
        d.decimals = *decimals;
        d.margin = *margin;
        return true;
    }
    return false;
}

// Zhengzhou's trade codes carry one digit of the year.
std::string tradeCode(const std::string& exchange, const std::string& product, int year, int month) {
    // September 2025 gives "SR509" on CZCE and "rb2509" elsewhere. contracts() finds fixed
    // contracts by this code, so both spellings must match exactly.
    return exchange == "CZCE" ? fmt::format("{}{}{:02d}", product, year % 10, month)
                              : fmt::format("{}{:02d}{:02d}", product, year % 100, month);
}

// Black-76-like value without the normal distribution's tables: the
// intrinsic value and a time value that falls off away from the money.
double optionValue(double underlying, double strike, char type) {
    // At the money with an underlying of 3500, spread is 350 and the value 0.4 * 350 = 140. A call
    // struck at 3600 has no intrinsic value and keeps about 134 of time value.
    const double intrinsic = std::max(0.0, type == 'C' ? underlying - strike : strike - underlying);
    const double spread = underlying * 0.2 * 0.5;  // 20 % a year, a quarter to run
    const double away = (strike - underlying) / spread;
    return intrinsic + 0.4 * spread * std::exp(-away * away / 2);
}

}  // namespace

SimStatus DemoList::parse(std::string_view text, DemoList& result) {
    // Read into a list of its own: a damaged text leaves `result` empty, not half read.
    result = DemoList();
    DemoList out;
    const SimStatus read = parseInto(text, out);
    if (read.isOk()) result = std::move(out);
    return read;
}

SimStatus DemoList::parseInto(std::string_view text, DemoList& out) {
    // parse() can be called directly with a text, so the size is tested here as well as in load().
    if (text.size() > kMaxBytes) return SimStatus::failed(fmt::format("the list is over {} bytes", kMaxBytes));
    std::set<std::string> codes, products;
    size_t lineNo = 0;
    // Holds lineNo by reference, so a message names the line being read at the time of the
    // failure.
    auto bad = [&lineNo](const std::string& why) { return SimStatus::failed(fmt::format("line {}: {}", lineNo, why)); };
    // The pointer goes into a vector that later exchange lines may grow, so it is used at once and
    // not kept.
    auto exchange = [&out](std::string_view id) -> const DemoExchange* {
        for (const DemoExchange& e : out.m_exchanges)
            if (e.id == id) return &e;
        return nullptr;
    };
    // Counts what the records can expand to, not the records: a future adds its month count, an
    // option family a call and a put for each strike.
    size_t instruments = 0;
    while (!text.empty()) {
        // Counted before blank and '#' lines are skipped, so the numbers match what an editor
        // shows.
        ++lineNo;
        const size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string_view> c = cells(line);
        const std::string_view kind = c[0];
        std::string why;
        if (kind == "exchange") {
            if (c.size() != 4) return bad("an exchange has 4 cells");
            const auto market = whole(c[2], 1, 65535);
            if (!isCode(c[1]) || exchange(c[1])) return bad("a bad or repeated exchange");
            if (!market || !isName(c[3])) return bad("a bad market or name");
            out.m_exchanges.push_back({std::string(c[1]), static_cast<uint16_t>(*market), std::string(c[3])});
            continue;
        }
        // The cell count is tested first because c[1] is read for every kind of record, even an
        // unknown one.
        if (c.size() < 2 || !exchange(c[1])) return bad("no exchange line names this record's exchange");
        DemoContract d;
        d.exchange = std::string(c[1]);
        d.marketId = exchange(c[1])->marketId;
        if (kind == "future") {
            if (c.size() != 12) return bad("a future has 12 cells");
            Future f;
            d.product = std::string(c[2]);
            d.name = std::string(c[3]);
            // The exchange is part of the key, so two exchanges may each have a product of the
            // same name. Futures and options share the set, so an option family can't reuse the
            // product of a future on its exchange.
            if (!isCode(d.product) || !products.insert(d.exchange + '.' + d.product).second)
                return bad("a bad or repeated product");
            if (!isName(d.name)) return bad("a bad name");
            if (!shape(c, 4, d, why)) return bad(why);
            const auto price = number(c[8], 1e-6, 1e9);
            const auto listed = months(c[9], false);
            // "all" is accepted for the main months only, where the empty list it gives means any
            // listed month can be the main one.
            const auto mains = months(c[10], true);
            const auto count = whole(c[11], 1, 12);
            if (!price || !listed || !mains || !count) return bad("a bad price, month list or count");
            d.price = toTicks(*price, d.tick);
            f.model = d;
            f.months = *listed;
            f.mains = *mains;
            f.count = *count;
            instruments += f.count;
            out.m_futures.push_back(std::move(f));
        } else if (kind == "option") {
            if (c.size() != 13) return bad("an option has 13 cells");
            Option o;
            d.product = std::string(c[2]);
            o.underlying = std::string(c[3]);
            o.prefix = std::string(c[4]);
            d.name = std::string(c[5]);
            if (!isCode(d.product) || !products.insert(d.exchange + '.' + d.product).second)
                return bad("a bad or repeated product");
            // The set also holds option products, so finding the name there isn't enough: the
            // second test asks for a future.
            if (!products.count(d.exchange + '.' + o.underlying) ||
                std::none_of(out.m_futures.begin(), out.m_futures.end(),
                             [&](const Future& f) { return f.model.product == o.underlying; }))
                return bad("the underlying is no future listed above");
            if (!isCode(o.prefix) || !isName(d.name)) return bad("a bad prefix or name");
            if (!shape(c, 6, d, why)) return bad(why);
            const auto step = number(c[10], 1e-6, 1e9);
            const auto strikes = whole(c[11], 1, kMaxStrikes);
            // The strike step must be a whole number of ticks, at least one. With a tick of 1, a
            // step of 50 passes and 2.5 fails. The 1e-6 allows for division errors, as in 0.3 /
            // 0.1. The 0.5 is only a filler for an unreadable step, which the next test refuses by
            // itself.
            const double stepTicks = step ? *step / d.tick : 0.5;
            if (!step || !strikes || std::fabs(stepTicks - std::round(stepTicks)) > 1e-6 * stepTicks || stepTicks < 1)
                return bad("a bad strike step or count");
            if (c[12] != "A" && c[12] != "E") return bad("the style is A or E");
            d.kind = 'O';
            d.american = c[12] == "A";
            o.step = *step;
            o.strikes = *strikes;
            o.model = d;
            instruments += 2 * o.strikes;
            out.m_options.push_back(std::move(o));
        } else if (kind == "contract") {
            if (c.size() != 12 && c.size() != 15) return bad("a contract has 12 or 15 cells");
            d.product = std::string(c[2]);
            // A fixed contract has one spelling for trading and for quotes; only the months made
            // in contracts() can differ. This code may hold spaces, unlike a product.
            d.code = d.quoteCode = std::string(c[3]);
            d.name = std::string(c[4]);
            if (!isCode(d.product) || !isCode(d.code, true) || !isName(d.name)) return bad("a bad product, code or name");
            if (!codes.insert(d.code).second) return bad("a repeated code");
            if (c[5] != "F" && c[5] != "O" && c[5] != "S") return bad("the class is F, O or S");
            d.kind = c[5][0];
            if (!shape(c, 6, d, why)) return bad(why);
            const auto price = number(c[10], 1e-6, 1e9);
            if (!price || (c[11] != "y" && c[11] != "n")) return bad("a bad price or feeds cell");
            d.price = toTicks(*price, d.tick);
            d.quoted = c[11] == "y";
            // Both sides must agree: an option needs the three extra cells, and a future or spread
            // must not have them. Cells 12 to 14 exist only once this has passed.
            if ((d.kind == 'O') != (c.size() == 15)) return bad("an option contract, and only one, names its underlying");
            if (d.kind == 'O') {
                const auto strike = number(c[13], 1e-6, 1e9);
                if (!isCode(c[12]) || !strike || (c[14] != "C" && c[14] != "P")) return bad("a bad underlying, strike or type");
                d.underlying = std::string(c[12]);
                d.strike = *strike;
                d.optionType = c[14][0];
            }
            ++instruments;
            out.m_contracts.push_back(std::move(d));
        } else {
            return bad("unknown record \"" + std::string(kind.substr(0, 20)) + "\"");
        }
        // Tested after each record, so the message names the line that went over the limit.
        if (instruments > kMaxInstruments) return bad(fmt::format("more than {} instruments", kMaxInstruments));
    }
    if (out.m_exchanges.empty() || (out.m_futures.empty() && out.m_contracts.empty()))
        return SimStatus::failed("the list names no exchange or no instrument");
    return SimStatus::ok();
}

SimStatus DemoList::load(const std::string& path, DemoList& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return SimStatus::failed("cannot read " + path);
    std::string text;
    char buffer[4096];
    // The last read usually fills only part of the buffer and reports failure, so gcount decides
    // whether bytes are left to append. The size is tested within the loop, so a huge file is
    // given up early instead of being read whole.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxBytes) return SimStatus::failed(fmt::format("{}: over {} bytes", path, kMaxBytes));
    }
    // From here on a failure leaves out empty; the earlier returns leave it as the caller passed
    // it.
    const SimStatus parsed = parse(text, out);
    return parsed.isOk() ? parsed : SimStatus::failed(path + ": " + parsed.why());
}

// A given path is never replaced by the built-in list: if that file fails, the caller gets the
// error. Without a path, out receives its own copy.
SimStatus DemoList::loadOrBuiltIn(const char* path, DemoList& out) {
    if (path) return load(path, out);
    out = builtIn();
    return SimStatus::ok();
}

namespace {
struct BuiltIn {
    DemoList list;
    SimStatus status;
};
const BuiltIn& builtInList() {
    // A damaged tree file leaves the list empty (the demo_list test says why).
    static const BuiltIn b = [] {
        BuiltIn r;
        r.status = DemoList::parse(demoListText(), r.list);
        return r;
    }();
    return b;
}
}  // namespace

const DemoList& DemoList::builtIn() { return builtInList().list; }

SimStatus DemoList::builtInStatus() { return builtInList().status; }

// Builds the day's instruments in three passes: the fixed contracts, then the months of each
// future family with one main contract chosen, then the options on those mains. tradingDay is
// written as yyyymmdd, so 20240910 gives year 2024 and month 9. The list itself isn't changed, and
// the same day gives the same result.
std::vector<DemoContract> DemoList::contracts(int32_t tradingDay) const {
    std::vector<DemoContract> out = m_contracts;
    // Positions rather than pointers, because out moves its elements as it grows.
    std::map<std::string, size_t> index;  // code -> position in out
    for (size_t i = 0; i < out.size(); ++i) index.emplace(out[i].code, i);
    const int year = tradingDay / 10000, month = tradingDay / 100 % 100;
    // The fixed futures the demo accounts hold come first in their variety:
    // its other months start after the last of them (yymm by product), so a
    // panel's next month of a held contract is the next fixed one.
    std::map<std::string, int> lastFixed;
    for (const DemoContract& c : m_contracts) {
        // Only futures whose quote code is the product and four digits count, such as "rb2410",
        // which gives 2410. Spreads and other spellings don't shift where the generated months
        // start.
        if (c.kind != 'F' || c.quoteCode.size() != c.product.size() + 4) continue;
        const std::string digits = c.quoteCode.substr(c.product.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        int& last = lastFixed[c.exchange + ' ' + c.product];
        last = std::max(last, std::atoi(digits.c_str()));
    }
    std::vector<DemoContract> mains;
    for (const Future& f : m_futures) {
        const auto fixed = lastFixed.find(f.model.exchange + ' ' + f.model.product);
        std::vector<size_t> listed;
        // A month's contract is delivered in that month: the list starts after it.
        for (int ahead = 1; ahead <= 36 && static_cast<int>(listed.size()) < f.count; ++ahead) {
            // The month is counted from zero for the division: from September 2024, ahead = 4
            // gives (8 + 4) / 12 = 1 year on and month 0 + 1, so January 2025. The limit of 36
            // months ends the search when few months qualify, and the family then has fewer than
            // count entries.
            const int y = year + (month - 1 + ahead) / 12, m = (month - 1 + ahead) % 12 + 1;
            if (std::find(f.months.begin(), f.months.end(), m) == f.months.end()) continue;
            DemoContract d = f.model;
            d.code = tradeCode(d.exchange, d.product, y, m);
            // A fixed contract of the same code stands for the month.
            if (const auto it = index.find(d.code); it != index.end()) {
                // The fixed contract takes one of the family's count places and can become the
                // main one, but isn't added to out again.
                listed.push_back(it->second);
                continue;
            }
            // Compared as yymm: with a fixed rb2410, October 2024 and earlier are left out and the
            // first generated month is a later one.
            if (fixed != lastFixed.end() && (y % 100) * 100 + m <= fixed->second) continue;
            d.quoteCode = fmt::format("{}{:02d}{:02d}", d.product, y % 100, m);
            d.name = f.model.name + d.quoteCode.substr(d.product.size());
            // Trades to the middle of its delivery month: every month listed
            // after the trading day's is live (expiring in the month before,
            // the first one ended on the 15th while the list still held it).
            d.expireDate = y * 10000 + m * 100 + 15;
            // Entered before the push, while out.size() is still the position the contract will
            // get.
            index.emplace(d.code, out.size());
            listed.push_back(out.size());
            out.push_back(std::move(d));
        }
        if (listed.empty()) continue;
        auto isMain = [&f, &out](size_t i) {
            const std::string& code = out[i].quoteCode;
            // The month is the last two digits of the quote code. A code too short gives 0, which
            // matches no listed month.
            const int m = code.size() < 2 ? 0 : std::atoi(code.c_str() + code.size() - 2);
            return f.mains.empty() || std::find(f.mains.begin(), f.mains.end(), m) != f.mains.end();
        };
        const auto main = std::find_if(listed.begin(), listed.end(), isMain);
        // The first listed month among the family's main months wins, or the nearest listed one if
        // none matches.
        DemoContract& chosen = out[main == listed.end() ? listed.front() : *main];
        chosen.main = true;
        // A copy, taken after the flag is set. The option pass appends to out, which could leave a
        // reference into it dangling.
        mains.push_back(chosen);
    }
    for (const Option& o : m_options) {
        const auto u = std::find_if(mains.begin(), mains.end(), [&](const DemoContract& m) {
            return m.exchange == o.model.exchange && m.product == o.underlying;
        });
        // A family whose future got no month today has no main contract, so its options are left
        // out as well.
        if (u == mains.end()) continue;
        // Taken from the trade code, so the option carries the same digits as its underlying:
        // "2509" from rb2509, "509" from SR509.
        const std::string month = u->code.substr(u->product.size());
        const bool dashed = o.model.exchange == "DCE" || o.model.exchange == "CFFEX" || o.model.exchange == "GFEX";
        // The strike nearest the underlying's price. At 3520 with a step of 50 this is 3500, and
        // five strikes run from 3400 to 3600. An even count has one more below the centre than
        // above: four run from 3400 to 3550.
        const double centre = std::round(u->price / o.step) * o.step;
        for (const char type : {'C', 'P'}) {
            for (int k = 0; k < o.strikes; ++k) {
                const double strike = centre + (k - o.strikes / 2) * o.step;
                // A wide step on a low price can reach zero or below; those strikes are dropped,
                // so the family may come out shorter than its count.
                if (strike <= 0) continue;
                DemoContract d = o.model;
                const std::string strikeText = fmt::format("{}", strike);
                d.code = dashed ? fmt::format("{}{}-{}-{}", o.prefix, month, type, strikeText)
                                : fmt::format("{}{}{}{}", o.prefix, month, type, strikeText);
                // A code already present stays as it is, so a fixed option contract wins over the
                // generated one.
                if (!index.emplace(d.code, out.size()).second) continue;
                d.quoteCode = d.code;
                d.name = fmt::format("{}{}{}{}", o.model.name, month, type == 'C' ? "购" : "沽", strikeText);
                d.underlying = u->code;
                d.strike = strike;
                d.optionType = type;
                // Before the underlying, in a month the list still holds.
                d.expireDate = u->expireDate / 100 * 100 + 7;
                // Far from the money the value falls towards zero, and toTicks keeps it at one
                // tick or more.
                d.price = toTicks(optionValue(u->price, strike, type), d.tick);
                out.push_back(std::move(d));
            }
        }
    }
    return out;
}

}  // namespace vxsim
