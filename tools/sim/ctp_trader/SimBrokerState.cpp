// The broker's day across its own restarts: session ids that never repeat an
// earlier run's, and the day's book written to a state file and read back.
//
// The state is JSON; the broker's records (orders, trades, combination
// details) go as the hex of their fields' bytes, checked for size and given
// their field terminators back when read, so that a state file written by
// another build, cut short or damaged is refused as a whole instead of half
// taken.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <type_traits>

#include <fmt/format.h>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcWidenedStruct.h"
#include "VXUtility/Json/Json.h"
#include "VXUtility/Json/ReplaceFile.h"
#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimRecords.h"

namespace simctp {

using namespace CTP_677;
using vxsim::SimStatus;

// Named rather than anonymous: unity builds join this file with the broker's others.
namespace state_file {

// Goes out as "v" and loadState takes this exact number alone. Raise it when the keys or a
// record's field list change: a swap of two equally wide fields keeps the record's size, so the
// size check in recordOf would not notice it.
constexpr int kStateVersion = 1;
// A run's session ids start at the wall clock's milliseconds (wrapping every
// 23 days, within an int): a run started later starts above the ids an
// earlier one handed out, unless that one opened more sessions than
// milliseconds passed.
constexpr int64_t kSessionClockWrap = 2'000'000'000;
// The upper bound for volumes read back, both in JSON numbers and in the records. It fits an int,
// and so does the sum of two such volumes (2,000,000,000 against 2,147,483,647).
constexpr double kMaxVolume = 1e9;
// The highest session id any broker of this process handed out: brokers of
// one process (tests) never share one either.
std::atomic<int> g_sessionsIssued{0};

// A record's fields, one after the other without the padding between them
// (whose bytes are whatever the memory held), and back.
struct FieldWriter {
    std::string bytes;
    template <class T>
    void operator()(const T& field) {
        // The bytes go out as they lie in memory, so numbers keep the machine's own byte order and
        // a double comes back bit for bit.
        bytes.append(reinterpret_cast<const char*>(&field), sizeof field);
    }
};
// Takes the fields off the front in the order FieldWriter appended them. The view owns nothing:
// the string behind it must outlive the reader.
struct FieldReader {
    std::string_view bytes;
    bool ok = true;
    template <class T>
    void operator()(T& field) {
        if (bytes.size() < sizeof field) {
            // A field that does not fit is left as it was and ok stays false from then on, even if
            // a narrower field after it still finds enough bytes. The caller must check ok before
            // using the record.
            ok = false;
            return;
        }
        std::memcpy(&field, bytes.data(), sizeof field);
        bytes.remove_prefix(sizeof field);
    }
};

// Both macros expect the names rec and visit in the function that expands them. The reserved form
// visits the member given as its third argument.
#define SIM_STATE_FIELD(type, name) visit(rec.name);
#define SIM_STATE_FIELD_RESERVED(type, name, reserve) visit(rec.reserve);

// Writing and reading both walk this one list, which is what keeps their field order the same. Rec
// is deduced as const when hexOf writes and as non-const when recordOf reads, hence the const is
// stripped before the types are compared.
template <class Rec, class Visit>
void eachField(Rec& rec, Visit&& visit) {
    using Plain = std::remove_const_t<Rec>;
    if constexpr (std::is_same_v<Plain, CThostFtdcOrderField>) {
        CTP_FIELDS_Order(SIM_STATE_FIELD, SIM_STATE_FIELD_RESERVED, SIM_STATE_FIELD)
    } else if constexpr (std::is_same_v<Plain, CThostFtdcTradeField>) {
        CTP_FIELDS_Trade(SIM_STATE_FIELD, SIM_STATE_FIELD_RESERVED, SIM_STATE_FIELD)
    } else {
        // A record type without a field list of its own stops the build here instead of being
        // walked with the wrong list.
        static_assert(std::is_same_v<Plain, CThostFtdcInvestorPositionCombineDetailField>);
        CTP_FIELDS_InvestorPositionCombineDetail(SIM_STATE_FIELD, SIM_STATE_FIELD_RESERVED, SIM_STATE_FIELD)
    }
}

#undef SIM_STATE_FIELD
#undef SIM_STATE_FIELD_RESERVED

template <class Rec>
std::string hexOf(const Rec& rec) {
    FieldWriter fields;
    eachField(rec, fields);
    std::string out;
    out.reserve(2 * fields.bytes.size());
    // The cast keeps each value within 0 to 255, so a byte gives exactly two digits: 0x0a becomes
    // "0a". recordOf depends on that fixed width.
    for (const char c : fields.bytes) fmt::format_to(std::back_inserter(out), "{:02x}", static_cast<unsigned char>(c));
    return out;
}

template <class T>
void terminate(T& field) {
    // Overwrites the last element of an array and leaves scalars alone. An 8-character text in a
    // 9-byte field loses nothing; one that fills all 9 bytes loses its last character.
    if constexpr (std::is_array_v<T>) field[std::extent_v<T> - 1] = 0;
}

#define SIM_STATE_TERMINATE(type, name) terminate(rec.name);
#define SIM_STATE_TERMINATE_RESERVED(type, name, reserve) terminate(rec.reserve);

// Every text field ends within its width again, whatever the file held.
void terminateTexts(CThostFtdcOrderField& rec) {
    CTP_FIELDS_Order(SIM_STATE_TERMINATE, SIM_STATE_TERMINATE_RESERVED, SIM_STATE_TERMINATE)
}
void terminateTexts(CThostFtdcTradeField& rec) {
    CTP_FIELDS_Trade(SIM_STATE_TERMINATE, SIM_STATE_TERMINATE_RESERVED, SIM_STATE_TERMINATE)
}
void terminateTexts(CThostFtdcInvestorPositionCombineDetailField& rec) {
    CTP_FIELDS_InvestorPositionCombineDetail(SIM_STATE_TERMINATE, SIM_STATE_TERMINATE_RESERVED, SIM_STATE_TERMINATE)
}

#undef SIM_STATE_TERMINATE
#undef SIM_STATE_TERMINATE_RESERVED

// The broker writes its ids, codes, dates and flags in printable ASCII (a
// flag may be unset); what the books take from a record must read back.
template <class T>
bool plain(const T& field) {
    // Only the part before the first terminator is judged, as that is all a reader of the text
    // sees. Bytes from 0x80 up fail too: where char is signed they are negative and so below 0x20.
    if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>) {
        for (char c : field) {
            if (c == 0) return true;
            if (c < 0x20 || c > 0x7e) return false;
        }
        return true;
    } else if constexpr (std::is_same_v<T, char>) {
        // Looser than for text: any code from 0 to 0x7e passes, since an unset flag is 0. Numbers,
        // in the branch below, pass unchecked here and have their ranges tested in loadState.
        return field >= 0 && field <= 0x7e;
    } else {
        return true;
    }
}

// Expects ok and rec in the expanding function. Once one field has failed, the rest are no longer
// examined.
#define SIM_STATE_PLAIN(type, name) ok = ok && plain(rec.name);
#define SIM_STATE_PLAIN_RESERVED(type, name, reserve) ok = ok && plain(rec.reserve);

// The status text is the exchange's, in GBK: the only field that need not be plain.
bool plainTexts(const CThostFtdcOrderField& rec) {
    bool ok = true;
    CThostFtdcOrderField copy = rec;
    // An empty text passes plain at its first byte, so blanking the copy exempts this one field
    // while the caller's record keeps its message.
    copy.StatusMsg[0] = 0;
    {
        // The macros spell the record as rec, so the inner name hides the parameter and makes them
        // look at the blanked copy.
        const CThostFtdcOrderField& rec = copy;
        CTP_FIELDS_Order(SIM_STATE_PLAIN, SIM_STATE_PLAIN_RESERVED, SIM_STATE_PLAIN)
    }
    return ok;
}
bool plainTexts(const CThostFtdcTradeField& rec) {
    bool ok = true;
    CTP_FIELDS_Trade(SIM_STATE_PLAIN, SIM_STATE_PLAIN_RESERVED, SIM_STATE_PLAIN)
    return ok;
}

#undef SIM_STATE_PLAIN
#undef SIM_STATE_PLAIN_RESERVED

// A record from the hex of exactly its fields' bytes.
template <class Rec>
bool recordOf(const JValue& v, Rec& rec) {
    if (!v.isStr()) return false;
    const std::string_view hex = v.toUtf8();
    if (hex.size() % 2 != 0) return false;
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        const char* first = hex.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        // Both digits must be used up: for "4g" from_chars reads the 4 without an error but stops
        // one character early, and only the end check refuses it.
        if (error != std::errc() || end != first + 2) return false;
        bytes[i] = static_cast<char>(value);
    }
    // Starting from a zeroed record gives the padding and any member outside the field list a
    // definite value.
    rec = Rec{};
    FieldReader fields{bytes};
    eachField(rec, fields);
    // Too few bytes clear ok and too many leave a remainder, so only the exact total of the field
    // widths passes.
    if (!fields.ok || !fields.bytes.empty()) return false;
    terminateTexts(rec);
    return true;
}

// Takes whole numbers as well as fractions, so 5 and 5.0 both read as an amount. Infinity and NaN
// are refused, as is a missing value, and out is then left untouched.
bool finiteNumber(const JValue& v, double& out) {
    if (!v.isValid()) return false;
    const std::optional<double> d = v.isInt() ? std::optional<double>(v.isSInt() ? static_cast<double>(v.toInt64())
                                                                                   : static_cast<double>(v.toUInt()))
                                              : v.toDouble();
    if (!d || !std::isfinite(*d)) return false;
    out = *d;
    return true;
}

// A whole number in [low, high].
bool wholeNumber(const JValue& v, int64_t low, int64_t high, int64_t& out) {
    if (!v.isInt()) return false;
    if (v.isSInt()) {
        out = v.toInt64();
    } else {
        const uint64_t u = v.toUInt();
        // A larger unsigned value would turn negative in the cast below and could then slip under
        // the upper bound.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(u);
    }
    return out >= low && out <= high;
}

// For the broker's running numbers, which may use the whole non-negative int range; traded amounts
// go through volume and its tighter limit.
bool count(const JValue& v, int& out) {
    int64_t n = 0;
    if (!wholeNumber(v, 0, std::numeric_limits<int>::max(), n)) return false;
    out = static_cast<int>(n);
    return true;
}

bool volume(const JValue& v, int& out) {
    int64_t n = 0;
    if (!wholeNumber(v, 0, static_cast<int64_t>(kMaxVolume), n)) return false;
    out = static_cast<int>(n);
    return true;
}

// A flag of the trading platform: one printable character (0 when unset),
// kept as its code.
bool flag(const JValue& v, char& out) {
    int64_t n = 0;
    if (!wholeNumber(v, 0, 0x7e, n)) return false;
    out = static_cast<char>(n);
    return true;
}

// Ids, codes and dates: printable ASCII, as the trading platform writes them.
bool text(const JValue& v, std::string& out) {
    if (!v.isStr()) return false;
    out = std::string(v.toUtf8());
    return std::all_of(out.begin(), out.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// Eight digits are what lets loadState compare two days as plain strings: "20240131" sorts before
// "20240201". Month and day are not checked against a calendar.
bool isDay(const std::string& day) {
    return day.size() == 8 && std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Such an order has nothing left to trade, so loadState keeps it in the book but does not put it
// among the live ones.
bool finished(const CThostFtdcOrderField& o) {
    return o.OrderStatus == THOST_FTDC_OST_AllTraded || o.OrderStatus == THOST_FTDC_OST_Canceled;
}

// The position lines a live close holds (as the order engine files them).
std::vector<SimLiveOrders::Line> closedLinesOf(const CThostFtdcOrderField& rec) {
    const std::string instrument = textOf(rec.InstrumentID);
    const bool buy = rec.Direction == THOST_FTDC_D_Buy;
    // A buy takes back a short position and a sell a long one, so the line held is on the side
    // opposite to the order.
    const char closedSide = buy ? THOST_FTDC_PD_Short : THOST_FTDC_PD_Long;
    const size_t blank = instrument.find(' '), amp = instrument.find('&');
    // Without a blank followed later by an ampersand the name is a single instrument with a single
    // line. With "SP x1&x2" the blank is at 2 and the ampersand at 5, which gives the legs "x1"
    // and "x2".
    if (blank == std::string::npos || amp == std::string::npos || amp < blank) return {{instrument, closedSide}};
    // The second leg of a combination trades the other way round: a buy closes short on the first
    // leg and long on the second.
    const char secondSide = buy ? THOST_FTDC_PD_Long : THOST_FTDC_PD_Short;
    std::vector<SimLiveOrders::Line> lines{{instrument.substr(blank + 1, amp - blank - 1), closedSide},
                                           {instrument.substr(amp + 1), secondSide}};
    // A swap order closes its first leg and opens the second.
    if (rec.IsSwapOrder) lines.resize(1);
    return lines;
}

// One account as read from the file, kept apart from the broker's own until the whole state has
// passed its checks.
struct AccountState {
    std::string key;
    SimMoney money;
    std::vector<SimPosition> positions;
    std::vector<SimDetail> details;
    std::vector<CThostFtdcInvestorPositionCombineDetailField> combineDetails;
    std::string confirmedDay;
};

// The amounts have no keys, only places: this order must match the one stateText writes. With a
// different count the array is refused, but two amounts swapped on one side only would go
// unnoticed.
bool readMoney(const JValue& v, SimMoney& m) {
    if (!v.isArr()) return false;
    const JArr a = v.toArr();
    double* fields[] = {&m.preBalance,     &m.deposit, &m.withdraw,     &m.closeProfit, &m.positionProfit,
                        &m.commission,     &m.margin,  &m.frozenMargin, &m.frozenCash,  &m.frozenCommission};
    if (a.size() != std::size(fields)) return false;
    for (size_t i = 0; i < std::size(fields); ++i)
        if (!finiteNumber(a.get(i), *fields[i])) return false;
    return true;
}

// Stops at the first bad field and leaves p half filled. That does no harm because loadState reads
// into a local list it drops on failure. The keys are those stateText writes.
bool readPosition(const JValue& v, SimPosition& p) {
    return v.isObj() && text(v["i"], p.instrument) && !p.instrument.empty() && text(v["x"], p.exchange) &&
           flag(v["d"], p.direction) && flag(v["h"], p.hedge) && volume(v["td"], p.today) &&
           volume(v["yd"], p.yesterday) && finiteNumber(v["cost"], p.openCost) && finiteNumber(v["m"], p.margin) &&
           finiteNumber(v["ps"], p.preSettlement);
}

bool readDetail(const JValue& v, SimDetail& d) {
    return v.isObj() && text(v["i"], d.instrument) && !d.instrument.empty() && text(v["x"], d.exchange) &&
           text(v["od"], d.openDate) && text(v["t"], d.tradeId) && flag(v["d"], d.direction) &&
           flag(v["h"], d.hedge) && volume(v["v"], d.volume) && volume(v["cv"], d.closeVolume) &&
           finiteNumber(v["p"], d.openPrice) && finiteNumber(v["ls"], d.lastSettlement) &&
           finiteNumber(v["m"], d.margin) && flag(v["tt"], d.tradeType);
}

// The line break keeps the two parts apart: "A" with "BC" and "AB" with "C" get different keys. It
// cannot occur inside an id read from the state, since text and plainTexts refuse control
// characters.
std::string accountKey(const std::string& brokerId, const std::string& investorId) {
    return brokerId + '\n' + investorId;
}

}  // namespace state_file

int SimBroker::newSessionId() {
    using namespace state_file;
    std::lock_guard lock(m_mutex);
    const int issued = g_sessionsIssued.load();
    // Steps over ids given out by other brokers of the process: with 124 next here and 130 already
    // issued, this broker goes on at 131.
    if (m_nextSession <= issued && issued < std::numeric_limits<int>::max()) m_nextSession = issued + 1;
    // The largest int is never handed out, so the increment below cannot overflow; numbering
    // starts again at 1 instead.
    if (m_nextSession <= 0 || m_nextSession == std::numeric_limits<int>::max()) m_nextSession = 1;
    const int id = m_nextSession++;
    int seen = g_sessionsIssued.load();
    // m_mutex guards this broker only, so the shared mark is raised by compare and exchange. A
    // failed try reloads seen, and the loop ends once the mark is at least id; it never lowers it.
    while (seen < id && !g_sessionsIssued.compare_exchange_weak(seen, id)) {
    }
    return id;
}

int SimBroker::firstSessionOfRun() {
    using namespace state_file;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The result lies between 1 and 2,000,000,000. A clock of 1,700,000,000,123 ms leaves 123
    // after the division and gives 124. Above the highest start some 147 million ids remain before
    // the int runs out.
    return static_cast<int>(now % kSessionClockWrap + 1);
}

// Builds the whole state under one hold of m_mutex, so orders, trades and money belong to the same
// moment. An empty result means the JSON could not be produced; persist treats it as a failure.
std::string SimBroker::stateText() const {
    using namespace state_file;
    JDocMut doc;
    doc.create();
    std::lock_guard lock(m_mutex);
    doc.addInt("v", kStateVersion);
    doc.addStr("day", m_tradingDay);
    doc.addInt("sess", m_nextSession);
    doc.addInt("seq", m_brokerOrderSeq);
    doc.addInt("sys", m_orderSysId);
    doc.addInt("tseq", m_tradeSeq);
    doc.addInt("settle", m_settlementId);
    doc.addInt("serial", m_serial);
    JObjMut tradeIds = doc.addObj("tids");
    for (const auto& [exchange, n] : m_tradeIds) tradeIds.addInt(exchange.c_str(), n);
    JArrMut orders = doc.addArr("orders");
    // Neither the map key nor the account is written: loadState takes them from the record's
    // BrokerOrderSeq, BrokerID and InvestorID.
    for (const auto& [seq, o] : m_orders) {
        JObjMut one = orders.addObj();
        one.addStr("r", hexOf(o.rec));
        one.addDouble("fm", o.frozenMargin);
        one.addDouble("fc", o.frozenCommission);
        one.addInt("fx", o.frozenClose);
        one.addBool("rc", o.refuseCancel);
    }
    JArrMut trades = doc.addArr("trades");
    for (const CThostFtdcTradeField& t : m_trades) trades.addStr(hexOf(t));
    JArrMut accounts = doc.addArr("accounts");
    for (const auto& [k, a] : m_accounts) {
        JObjMut one = accounts.addObj();
        one.addStr("b", a.brokerId);
        one.addStr("u", a.investorId);
        JArrMut money = one.addArr("m");
        // Places, not names, identify these amounts, so any change here needs the same change in
        // readMoney.
        for (double d : {a.money.preBalance, a.money.deposit, a.money.withdraw, a.money.closeProfit,
                         a.money.positionProfit, a.money.commission, a.money.margin, a.money.frozenMargin,
                         a.money.frozenCash, a.money.frozenCommission})
            money.addDouble(d);
        JArrMut positions = one.addArr("pos");
        for (const SimPosition& p : a.positions) {
            JObjMut line = positions.addObj();
            line.addStr("i", p.instrument);
            line.addStr("x", p.exchange);
            // Flags are written as their character codes, which lets an unset flag go out as a
            // plain 0 and come back through flag.
            line.addInt("d", p.direction);
            line.addInt("h", p.hedge);
            line.addInt("td", p.today);
            line.addInt("yd", p.yesterday);
            line.addDouble("cost", p.openCost);
            line.addDouble("m", p.margin);
            line.addDouble("ps", p.preSettlement);
        }
        JArrMut details = one.addArr("det");
        for (const SimDetail& d : a.details) {
            JObjMut detail = details.addObj();
            detail.addStr("i", d.instrument);
            detail.addStr("x", d.exchange);
            detail.addStr("od", d.openDate);
            detail.addStr("t", d.tradeId);
            detail.addInt("d", d.direction);
            detail.addInt("h", d.hedge);
            detail.addInt("v", d.volume);
            detail.addInt("cv", d.closeVolume);
            detail.addDouble("p", d.openPrice);
            detail.addDouble("ls", d.lastSettlement);
            detail.addDouble("m", d.margin);
            detail.addInt("tt", d.tradeType);
        }
        JArrMut combined = one.addArr("cdet");
        for (const auto& c : a.combineDetails) combined.addStr(hexOf(c));
        one.addStr("cd", a.confirmedDay);
    }
    const JsonText out(doc);
    return out.isValid() ? out.text() : std::string();
}

// Everything is read into locals and checked first; the book is replaced only after the last
// check, so a refused state leaves orders, trades and accounts as they were. The session counter
// is the exception and may rise earlier.
SimStatus SimBroker::loadState(std::string_view content) {
    using namespace state_file;
    const JDoc doc(content.data(), content.size());
    if (!doc.isValid() || !doc.root().isObj()) return SimStatus::failed("not a JSON object");
    const JValue root = doc.root();
    int64_t version = 0;
    if (!wholeNumber(root["v"], kStateVersion, kStateVersion, version))
        return SimStatus::failed("not a state of this version");
    std::string day;
    if (!text(root["day"], day) || !isDay(day)) return SimStatus::failed("no trading day");
    int sessions = 0, seq = 0, sysId = 0, tradeSeq = 0, settlementId = 0, serial = 0;
    if (!count(root["sess"], sessions) || !count(root["seq"], seq) || !count(root["sys"], sysId) ||
        !count(root["tseq"], tradeSeq) || !count(root["settle"], settlementId) || !count(root["serial"], serial))
        return SimStatus::failed("a counter missing or out of range");
    std::map<std::string, int> tradeIds;
    const JValue tids = root["tids"];
    if (!tids.isObj()) return SimStatus::failed("no trade id counters");
    for (const auto& [exchange, n] : JObj(tids)) {
        int value = 0;
        const std::string id(exchange);
        // Stricter than text: the exchange id must not be empty and must not contain a blank.
        if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c > 0x20 && c <= 0x7e; }) ||
            !count(n, value))
            return SimStatus::failed("a trade id counter malformed");
        tradeIds[id] = value;
    }

    // Held from here to the end: the day and the accounts are consulted during the checks, and the
    // replacement must appear to other threads as one step.
    std::lock_guard lock(m_mutex);
    // Taken before the day is looked at, because session ids must keep rising even when the book
    // itself is too old to use. With 124 from the clock and 500 in the file, the broker goes on at
    // 500.
    m_nextSession = std::max(m_nextSession, sessions);
    // Yesterday's book is not today's.
    if (day < m_tradingDay) return SimStatus::ok();

    std::map<int, SimOrder> orders;
    const JValue orderList = root["orders"];
    if (!orderList.isArr()) return SimStatus::failed("no order list");
    for (const JValue one : orderList.toArr()) {
        SimOrder o;
        if (!one.isObj() || !recordOf(one["r"], o.rec)) return SimStatus::failed("an order record of another size");
        const CThostFtdcOrderField& r = o.rec;
        if (!plainTexts(r) || textOf(r.InstrumentID).empty()) return SimStatus::failed("an order's fields malformed");
        // The sequence number becomes the map key, so it must be unique, and it may not exceed the
        // saved counter, which is restored along with the orders.
        if (r.BrokerOrderSeq <= 0 || r.BrokerOrderSeq > seq || orders.count(r.BrokerOrderSeq) != 0)
            return SimStatus::failed("an order key out of sequence");
        // The numbers inside a record come from raw bytes and have passed no JSON check, so a NaN
        // price or a negative volume has to be caught here.
        if (!std::isfinite(r.LimitPrice) || r.VolumeTotalOriginal < 0 || r.VolumeTotalOriginal > kMaxVolume ||
            r.VolumeTotal < 0 || r.VolumeTotal > r.VolumeTotalOriginal || r.VolumeTraded < 0 ||
            r.VolumeTraded > r.VolumeTotalOriginal)
            return SimStatus::failed("an order's price or volumes out of range");
        // An order cannot hold back more than it has left to trade: with 10 ordered and 6 left, a
        // frozen close of 7 is refused.
        if (!finiteNumber(one["fm"], o.frozenMargin) || !finiteNumber(one["fc"], o.frozenCommission) ||
            !volume(one["fx"], o.frozenClose) || o.frozenClose > r.VolumeTotal || !one["rc"].isBool())
            return SimStatus::failed("an order's frozen amounts out of range");
        o.refuseCancel = one["rc"].toBool();
        o.account = accountKey(textOf(r.BrokerID), textOf(r.InvestorID));
        orders.emplace(r.BrokerOrderSeq, std::move(o));
    }
    std::vector<CThostFtdcTradeField> trades;
    const JValue tradeList = root["trades"];
    if (!tradeList.isArr()) return SimStatus::failed("no trade list");
    for (const JValue one : tradeList.toArr()) {
        CThostFtdcTradeField t{};
        if (!recordOf(one, t)) return SimStatus::failed("a trade record of another size");
        if (!plainTexts(t) || textOf(t.InstrumentID).empty()) return SimStatus::failed("a trade's fields malformed");
        // A trade of zero is refused, whereas an order's volumes may be zero.
        if (!std::isfinite(t.Price) || t.Volume <= 0 || t.Volume > kMaxVolume)
            return SimStatus::failed("a trade's price or volume out of range");
        trades.push_back(t);
    }
    std::vector<AccountState> accounts;
    const JValue accountList = root["accounts"];
    if (!accountList.isArr()) return SimStatus::failed("no account list");
    for (const JValue one : accountList.toArr()) {
        AccountState a;
        std::string brokerId, investorId;
        if (!one.isObj() || !text(one["b"], brokerId) || !text(one["u"], investorId))
            return SimStatus::failed("an account without broker or investor");
        a.key = accountKey(brokerId, investorId);
        if (!readMoney(one["m"], a.money)) return SimStatus::failed("an account's money malformed");
        const JValue positions = one["pos"], details = one["det"], combined = one["cdet"];
        if (!positions.isArr() || !details.isArr() || !combined.isArr() || !text(one["cd"], a.confirmedDay))
            return SimStatus::failed("an account's books malformed");
        for (const JValue p : positions.toArr())
            if (!readPosition(p, a.positions.emplace_back())) return SimStatus::failed("a position malformed");
        for (const JValue d : details.toArr())
            if (!readDetail(d, a.details.emplace_back())) return SimStatus::failed("a detail malformed");
        for (const JValue c : combined.toArr())
            if (!recordOf(c, a.combineDetails.emplace_back()))
                return SimStatus::failed("a combination detail of another size");
        accounts.push_back(std::move(a));
    }

    // Well formed: the broker goes on from it. Another account's part is passed over.
    std::erase_if(orders, [&](const auto& e) { return m_accounts.count(e.second.account) == 0; });
    std::erase_if(trades, [&](const CThostFtdcTradeField& t) {
        return m_accounts.count(accountKey(textOf(t.BrokerID), textOf(t.InvestorID))) == 0;
    });
    for (AccountState& a : accounts) {
        auto it = m_accounts.find(a.key);
        // Accounts are neither added nor removed here. One the broker has but the file lacks keeps
        // its present money and positions.
        if (it == m_accounts.end()) continue;
        SimAccount& held = it->second;
        held.money = a.money;
        held.positions = std::move(a.positions);
        held.details = std::move(a.details);
        held.combineDetails = std::move(a.combineDetails);
        held.confirmedDay = std::move(a.confirmedDay);
    }
    m_tradingDay = day;
    m_brokerOrderSeq = seq;
    m_orderSysId = sysId;
    m_tradeSeq = tradeSeq;
    m_settlementId = settlementId;
    m_serial = serial;
    m_tradeIds = std::move(tradeIds);
    // These indexes are not in the file. They are emptied because they describe the orders about
    // to be replaced, and m_live and m_refs are then refilled from the restored ones.
    m_live.clear();
    m_refs.clear();
    m_sessionRefs.clear();
    m_orders = std::move(orders);
    // Walks m_orders after the move, so that m_live is given the orders where they now live and
    // not the local map's.
    for (auto& [s, o] : m_orders) {
        // Comes before the check for finished orders, so the reference of a filled or cancelled
        // order counts as used too.
        m_refs.insert(fmt::format("{}/{}/{}", o.rec.FrontID, o.rec.SessionID, textOf(o.rec.OrderRef)));
        if (finished(o.rec)) continue;
        const bool open = o.rec.CombOffsetFlag[0] == THOST_FTDC_OF_Open;
        // An opening order holds no existing position, so it is live with no lines. The first
        // character of the offset flags decides for the whole order.
        m_live.add(o, open ? std::vector<SimLiveOrders::Line>{} : closedLinesOf(o.rec));
    }
    m_trades = std::move(trades);
    return SimStatus::ok();
}

// Takes m_stateMutex first and, through loadState, m_mutex second, the same order as persist.
// Calling either with m_mutex already held would reverse it and risk a deadlock.
SimStatus SimBroker::useStateFile(const std::string& path) {
    std::lock_guard state(m_stateMutex);
    m_statePath = path;
    // Forgets the last text written, so the next persist writes to the new path even if the state
    // has not changed.
    m_stateWritten.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return SimStatus::ok();  // no day kept yet
    std::string content;
    char buffer[65536];
    size_t n = 0;
    // Stops soon after the limit is passed, at most one buffer beyond it, so a huge file is not
    // pulled into memory whole. The size check below then refuses it.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && content.size() <= JDoc::kMaxFileBytes)
        content.append(buffer, n);
    // Must be asked before fclose, after which the stream may no longer be used. fread returns 0
    // both at the end and on an error, and only this tells them apart.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError || content.size() > JDoc::kMaxFileBytes) return SimStatus::failed("cannot read " + path);
    SimStatus loaded = loadState(content);
    if (!loaded.isOk()) return SimStatus::failed(path + ": " + loaded.why());
    return loaded;
}

// True means the file matches the state or no file is in use; false means the state could not be
// built or written. m_stateMutex is held throughout, so two calls cannot write over each other or
// save an older state last.
bool SimBroker::persist() {
    std::lock_guard state(m_stateMutex);
    if (m_statePath.empty()) return true;
    std::string text = stateText();
    if (text.empty()) return false;
    // Saves a write when nothing has changed since the last one.
    if (text == m_stateWritten) return true;
    ReplaceFile file(m_statePath);
    if (!file.open() || !file.write(text.data(), text.size()) || !file.commit()) return false;
    // Set only after the commit, so a write that failed is tried again on the next call even if
    // the state is still the same.
    m_stateWritten = std::move(text);
    return true;
}

}  // namespace simctp
