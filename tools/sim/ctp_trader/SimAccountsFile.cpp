/*
 * Turns a JSON document into broker state: the trading day, the instrument count, prices and
 * accounts, each handed to the SimBroker by its own setter. Both entry points parse into a JDoc
 * and share loadDoc, which applies the top-level members and then calls loadAccount for each array
 * element. The small readers give a default for a missing or wrongly typed member, so a load fails
 * on the document's structure or on missing identifiers, not on a bad number. Nothing is rolled
 * back: what was applied before a fault stays in the broker.
 */
#include "tools/sim/ctp_trader/SimAccountsFile.h"

#include <cmath>

#include "VXUtility/Json/Json.h"

namespace simctp {

namespace {

// A member's text, "" when absent (absent members write no record).
std::string text(const JValue& object, std::string_view key) {
    // A member of another type reads like an absent one: "u": 123 gives "", and loadAccount then
    // refuses the account.
    JValue v = object[key];
    return v.isValid() && v.isStr() ? std::string(v.toUtf8()) : std::string();
}

// A member's number, integer or real; `def` when absent or not a finite number.
double number(const JValue& object, std::string_view key, double def = 0) {
    JValue v = object[key];
    if (!v.isValid()) return def;
    // The signed and the unsigned reading are kept apart, so that a negative integer is not taken
    // through the unsigned one.
    double d = v.isInt() ? static_cast<double>(v.isSInt() ? static_cast<int64_t>(v.toInt()) : v.toUInt())
               : v.isReal() ? v.toDouble(def)
                            : def;
    return std::isfinite(d) ? d : def;
}

// Volumes are counts of lots: whole, not negative, within an int.
int volume(const JValue& object, std::string_view key) {
    double d = number(object, key);
    // The cast drops a fraction, so 2.7 loads as 2, while -1 and 2e9 load as 0. The range is
    // tested on the double, because converting one that does not fit an int is undefined.
    return d >= 0 && d <= 1e9 ? static_cast<int>(d) : 0;
}

std::vector<std::string> texts(const JValue& object, std::string_view key) {
    std::vector<std::string> out;
    JValue v = object[key];
    if (!v.isValid() || !v.isArr()) return out;
    for (JValue item : v.toArr())
        if (item.isStr()) out.emplace_back(item.toUtf8());
    return out;
}

// Builds the account in a local and hands it over only at the end, so an account refused halfway
// leaves nothing in the broker. A later account with the same "b" and "u" replaces the earlier
// one.
LoadStatus loadAccount(const JValue& a, SimBroker& broker) {
    SimAccount account;
    account.brokerId = text(a, "b");
    account.investorId = text(a, "u");
    account.password = text(a, "pw");
    if (account.brokerId.empty() || account.investorId.empty()) return LoadStatus::failed("an account without \"b\" or \"u\"");
    account.fundPassword = text(a, "fpw");
    account.appId = text(a, "app");
    account.authCode = text(a, "auth");
    account.name = text(a, "name");
    account.money.preBalance = number(a, "bal");
    if (JValue banks = a["banks"]; banks.isValid() && banks.isArr()) {
        for (JValue b : banks.toArr())
            account.banks.push_back({text(b, "id"), text(b, "br"), text(b, "acc"), text(b, "name"), number(b, "bal")});
    }
    if (JValue positions = a["pos"]; positions.isValid() && positions.isArr()) {
        for (JValue p : positions.toArr()) {
            SimPosition line;
            line.instrument = text(p, "i");
            line.exchange = text(p, "x");
            std::string d = text(p, "d");
            // Only "3" makes a short position; an absent or different "d" makes a long one.
            line.direction = d == "3" ? THOST_FTDC_PD_Short : THOST_FTDC_PD_Long;
            line.today = volume(p, "td");
            line.yesterday = volume(p, "yd");
            line.openCost = number(p, "cost");
            line.margin = number(p, "m");
            line.preSettlement = number(p, "ps");
            if (line.instrument.empty()) return LoadStatus::failed("a position without \"i\"");
            // The money's margin is what the positions hold, as after a settlement.
            account.money.margin += line.margin;
            account.positions.push_back(line);
        }
    }
    // The lots behind the positions, by open date: what the terminal builds
    // its own positions from.
    if (JValue details = a["det"]; details.isValid() && details.isArr()) {
        for (JValue p : details.toArr()) {
            SimDetail detail;
            detail.instrument = text(p, "i");
            detail.exchange = text(p, "x");
            detail.openDate = text(p, "od");
            detail.tradeId = text(p, "t");
            // Here "d" is a trade direction, not the position direction of "pos": "1" is a sell,
            // anything else a buy.
            detail.direction = text(p, "d") == "1" ? THOST_FTDC_D_Sell : THOST_FTDC_D_Buy;
            detail.volume = volume(p, "v");
            detail.openPrice = number(p, "p");
            detail.lastSettlement = number(p, "ls");
            detail.margin = number(p, "m");
            if (detail.instrument.empty() || detail.openDate.empty())
                return LoadStatus::failed("a detail without \"i\" or \"od\"");
            account.details.push_back(detail);
        }
    }
    account.settlement = text(a, "st");
    account.notices = texts(a, "notices");
    account.tradingNotices = texts(a, "tnotices");
    account.confirmedDay = text(a, "cd");
    broker.addAccount(std::move(account));
    return LoadStatus::ok();
}

LoadStatus loadDoc(const JDoc& doc, SimBroker& broker) {
    if (!doc.isValid() || !doc.root().isObj()) return LoadStatus::failed("not a JSON object");
    JValue root = doc.root();
    // The day goes in before the count, because setInstrumentCount makes the listing for the day
    // the broker holds at that moment.
    if (std::string day = text(root, "day"); !day.empty()) broker.setTradingDay(day);
    double count = number(root, "count");
    // A count of 0, a negative one or one above a million is ignored, and the broker keeps the
    // listing it has.
    if (count > 0 && count <= 1e6) broker.setInstrumentCount(static_cast<size_t>(count));
    if (JValue prices = root["prices"]; prices.isValid() && prices.isObj()) {
        for (const auto& [name, value] : JObj(prices)) {
            if (value.isInt() || value.isReal()) broker.setPrice(std::string(name), number(prices, name));
        }
    }
    JValue accounts = root["accounts"];
    // The array must be there but may be empty; a broker left without accounts accepts any login
    // (SimBroker::onLogin).
    if (!accounts.isValid() || !accounts.isArr()) return LoadStatus::failed("no \"accounts\" array");
    for (JValue a : accounts.toArr()) {
        if (!a.isObj()) return LoadStatus::failed("an account that is not an object");
        if (LoadStatus s = loadAccount(a, broker); !s.isOk()) return s;
    }
    return LoadStatus::ok();
}

}  // namespace

LoadStatus loadAccountsText(const std::string& content, SimBroker& broker) {
    return loadDoc(JDoc(content.data(), content.size()), broker);
}

LoadStatus loadAccountsFile(const std::string& path, SimBroker& broker) {
    JDoc doc;
    if (!doc.load(path.c_str())) return LoadStatus::failed("cannot read or parse " + path);
    return loadDoc(doc, broker);
}

}  // namespace simctp
