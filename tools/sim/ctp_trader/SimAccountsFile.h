#pragma once
// The funded accounts of the demo front, from a JSON file:
//   {"day": "20240612", "count": 20000, "prices": {"rb2410": 3500},
//    "accounts": [{"b": "9999", "u": "u1", "pw": "secret", "fpw": "", "app": "", "auth": "",
//                  "name": "张三", "bal": 100000,
//                  "banks": [{"id": "1", "br": "0001", "acc": "6222…", "name": "工商银行", "bal": 50000}],
//                  "pos": [{"i": "rb2410", "x": "SHFE", "d": "2", "td": 2, "yd": 3, "cost": 180000,
//                           "m": 18000, "ps": 3500}],
//                  "det": [{"i": "rb2410", "x": "SHFE", "od": "20240611", "t": "1", "d": "0", "v": 3,
//                           "p": 3500, "ls": 3500, "m": 18000}],
//                  "st": "statement text", "notices": ["…"], "tnotices": ["…"],
//                  "cd": "20240612"}]}
// ("cd": the trading day whose settlement the account has confirmed.)
// Every member but "b", "u" and "pw" of an account may be left out.

#include <string>

#include "tools/sim/SimStatus.h"
#include "tools/sim/ctp_trader/SimBroker.h"

namespace simctp {

// Outcome of a load: ok, or what is wrong with the file.
using LoadStatus = vxsim::SimStatus;

// Loads the file into the broker; after a failure the broker holds the accounts
// read before the fault.
LoadStatus loadAccountsFile(const std::string& path, SimBroker& broker);
// The same from a text already in memory.
LoadStatus loadAccountsText(const std::string& text, SimBroker& broker);

}  // namespace simctp
