#pragma once
// The demo's one instrument list (demo-list.txt beside this file): the
// quote server's name tables and main contracts, the market-data front's
// instruments and the broker's instruments are all made from it, so the
// three agree on codes, ticks, multipliers and decimals.
//
// The file is a table of '|'-separated cells, one record a line, '#' starts
// a comment line:
//   exchange | ID | MARKET | NAME
//   future   | EXCHANGE | PRODUCT | NAME | TICK | MULTIPLE | DECIMALS | MARGIN | PRICE | MONTHS | MAINS | COUNT
//   option   | EXCHANGE | PRODUCT | UNDERLYING | PREFIX | NAME | TICK | MULTIPLE | DECIMALS | MARGIN | STEP | STRIKES | STYLE
//   contract | EXCHANGE | PRODUCT | CODE | NAME | CLASS | TICK | MULTIPLE | DECIMALS | MARGIN | PRICE | FEEDS [| UNDERLYING | STRIKE | TYPE]
// A future lists its next COUNT months of MONTHS ("1-12" or "1,5,9") after
// the trading day's month; its main contract is the first of them in MAINS
// ("all" or a month list). An option lists a full strike ladder (STRIKES
// strikes STEP apart around the price) of calls and puts on the main
// contract of its UNDERLYING product, coded PREFIX + the month + C/P + the
// strike. A contract is one fixed instrument (CLASS F, O or S), the ones the
// demo accounts hold; FEEDS y has the quote feeds quote it too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/SimStatus.h"

namespace vxsim {

struct DemoExchange {
    std::string id;  // "SHFE"
    uint16_t marketId = 0;  // the quote server's market
    std::string name;  // UTF-8
};

struct DemoContract {
    std::string exchange;
    uint16_t marketId = 0;
    std::string product;
    std::string code;       // the trade code (three month digits at CZCE)
    std::string quoteCode;  // the quote server's code (always four)
    std::string name;       // UTF-8
    char kind = 'F';        // 'F' future, 'O' option, 'S' spread
    double tick = 1;
    int multiple = 1;
    int decimals = 0;
    double margin = 0.1;
    double price = 0;  // a whole number of ticks
    int32_t expireDate = 0;  // yyyymmdd
    bool main = false;
    bool quoted = true;  // by the quote server and the market-data front
    std::string underlying;  // an option's
    double strike = 0;
    char optionType = 0;  // 'C' or 'P'
    bool american = false;
};

class DemoList {
public:
    // The list from a file's text; a damaged text gives the line and what is wrong.
    static SimStatus parse(std::string_view text, DemoList& out);
    static SimStatus load(const std::string& path, DemoList& out);
    // A simulator's list: its --list file when one is named (nullptr: none),
    // else the built-in one.
    static SimStatus loadOrBuiltIn(const char* path, DemoList& out);
    // The tree's demo-list.txt as built into the program.
    static const DemoList& builtIn();
    static SimStatus builtInStatus();

    const std::vector<DemoExchange>& exchanges() const { return m_exchanges; }
    // Every instrument on a trading day (yyyymmdd): the fixed contracts
    // first, then each future's months, then the option ladders.
    std::vector<DemoContract> contracts(int32_t tradingDay) const;

private:
    static SimStatus parseInto(std::string_view text, DemoList& out);

    struct Future {
        DemoContract model;
        std::vector<int> months;
        std::vector<int> mains;  // empty: every month
        int count = 4;
    };
    struct Option {
        DemoContract model;
        std::string underlying;  // product
        std::string prefix;
        double step = 0;
        int strikes = 0;
    };

    std::vector<DemoExchange> m_exchanges;
    std::vector<Future> m_futures;
    std::vector<Option> m_options;
    std::vector<DemoContract> m_contracts;
};

}  // namespace vxsim
