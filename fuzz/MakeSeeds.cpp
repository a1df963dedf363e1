// Writes the seed corpora of the fuzz targets with the program's own writers,
// so that every seed is an input the program really meets:
//   vx_fuzz_seeds <fuzz folder>
// Seeds are small on purpose: the fuzzer grows its own corpus from them.

#include <clocale>
#include <cstdio>
#include <cstring>
#include <limits>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <zlib.h>

#include "VXQuotation/ArbFormula.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/CodeKey.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiEx.h"
#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "VXQuotation/Vexo/Buffer.h"
#include "fuzz/trade_codes/TradeCodesFrames.h"
#include "VXQuotation/Vexo/FrameBuffer.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"
#include "VXUtility/Json/JDoc.h"
#include "VXUtility/Json/Json.h"
#include "tests/VXQuotation/Vexo/Parser/ParserTestSupport.h"
#include "tools/sim/quote/SimEncoder.h"
#include "tools/sim/quote/SimQuoteFiles.h"
#include "VXQuotation/CTP/MdRecorder.h"
#include "VXQuotation/CTP/ThostFtdcMdApi.h"
#include "tools/sim/ctp_md/SimMdFront.h"
#include "tools/sim/update/SimUpdateServer.h"
#include "tools/sim/ctp_trader/SimBroker.h"
#include "VXUpdate/UpdateFrames.h"
#include "fuzz/support/FuzzSupport.h"
#include "Halvane/LocalData/WriteAheadJournal.h"

namespace {

// Builds small input files in memory and writes them under the fuzz folder, one seeds folder for
// each fuzz target. main stores its argument in g_root and then calls the seed functions one after
// another. A seed function makes its bytes with the program's own writers, with the simulated
// servers or by hand, and passes them to put, while a few documents save themselves by a path
// built from g_root. So g_root has to be set before the first seed function runs. Many seeds start
// with a byte or two that are no part of the data but choose how the target feeds it.
std::string g_root;

// The text is a string_view and the file is opened in binary mode, so zero bytes and line ends
// reach the disk as they stand. A seed of the same name is overwritten, but a file left by a seed
// since renamed or removed stays in the folder. The result is false when the file can't be opened,
// written in full or closed.
bool put(const std::string& target, const std::string& name, std::string_view bytes) {
    const std::string folder = g_root + "/" + target + "/seeds";
    std::filesystem::create_directories(folder);
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition, so the file is closed even after a short write. Its
    // result counts too, because buffered bytes may reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

// Returns a complete zlib stream, header and checksum included, with no length in front; callers
// add their own framing.
std::string zlibOf(std::string_view plain) {
    // compressBound gives the largest size the output can have, so the buffer can't be too small.
    // compress2 takes len as the room available and leaves the real size in it, which the resize
    // below then cuts to.
    uLongf len = compressBound(plain.size());
    std::string out(len, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(plain.data()),
              plain.size(), Z_BEST_COMPRESSION);
    out.resize(len);
    return out;
}

// A settings-like document with every kind of value, saved as the program does.
void settingsDocument(JDocMut& doc) {
    // The caller hands over an empty document, and the root has to exist before members can be
    // added to it.
    doc.create();
    // Text outside ASCII, quotes, a backslash and a tab in one value: the last three have to be
    // escaped by a JSON writer.
    doc.addStr("n", "\xe4\xba\xa4\xe6\x98\x93 \"quoted\" \\ tab\t");
    // The largest unsigned 64-bit number, 2^64 - 1. Read as a signed 64-bit value it would turn
    // into -1.
    doc.addUInt("u", 18446744073709551615ull);
    // The lowest 32-bit int. It is written as a subtraction because 2147483648 alone doesn't fit
    // an int, so the minus sign would be applied to a wider type.
    doc.addInt("i", -2147483647 - 1);
    doc.addBool("b", true);
    doc.addDouble("d", 0.1);
    JArrMut a = doc.addArr("a");
    // The smallest positive double and, on the next line, the largest finite one: the two ends a
    // number writer has to print with enough digits to read back the same value.
    a.addDouble(4.9406564584124654e-324);
    a.addDouble(1.7976931348623157e308);
    // Negative zero compares equal to zero, so only its sign shows whether it survived the round
    // trip.
    a.addDouble(-0.0);
    // This is -(2^53 + 1), the first whole number of that size a double can't hold. If it passed
    // through a double on the way it would come back as -9007199254740992.
    a.addInt64(-9007199254740993);
    a.addUInt(4294967295u);
    a.addStrUnicode(L"\U0001F600");
    JObjMut o = doc.addObj("o");
    o.addStr("k", "");
    // The returned object is left unused on purpose, so that the member "empty" stays an object
    // without members.
    o.addObj("empty");
}

void jsonSeeds() {
    JDocMut doc;
    settingsDocument(doc);
    const std::string path = g_root + "/json/seeds/settings.json";
    // save writes to the path itself and not through put, so the folder has to be made here first.
    std::filesystem::create_directories(g_root + "/json/seeds");
    doc.save(path.c_str());
    // Number forms the writer above wouldn't produce by itself: a negative zero with and without a
    // fraction, 1e-400, which is below the range of a double, the smallest normal double, 2^53 +
    // 1, an exponent with a capital E and a plus sign, and a whole number of 30 digits that no
    // 64-bit type holds.
    put("json", "numbers.json", "[0,-0,0.0,-0.0,1e-400,2.2250738585072014e-308,9007199254740993,1.5E+10,123456789012345678901234567890]");

    const std::string folder = g_root + "/secret_json/seeds";
    std::filesystem::create_directories(folder);
    JDocMut accounts;
    accounts.create();
    JArrMut list = accounts.addArr("a");
    JObjMut one = list.addObj();
    one.addStr("u", "10086");
    one.addStr("p", "secret");
    // Unlike save, saveSecret below is given the folder and not a file path, so the file's name
    // isn't chosen here.
    accounts.saveSecret(folder.c_str());
}

// The account layer's stored forms, as its writers lay them out.
void storedAccountSeeds() {
    put("stored_account", "account.json",
        R"({"r":5,"b":"8001","acc2":[5,true,2,1],"acc4":"\u7532","pwd":"pw","tb0":"S"})");
    put("stored_account", "keys.json", R"({"agk0":2,"agk2":7,"r":-3})");
    put("stored_account", "spread_detail.json",
        R"({"a":"!A00000001","ad0":[1718000000,77,1,48,3500.5,1,20240612],)"
        R"("ab1":[{"a":"rb2410","adl0":[2,48,49,1]},{"a":"rb2501","adl0":[3,49,49,1]}]})");
}

// Spread detail rows as ArbDPosInfo::save writes them: an opening in step,
// one missing a leg with closes booked, and a ratio-2 leg.
void arbDetailSeeds() {
    // Here the legs agree: the first numbers in adl1 add up to 1 + 1 = 2 on one leg and to 2 on
    // the other, and both match the third number in ad0. Change them together if this seed is to
    // stay the regular case.
    put("arb_dpos", "normal.json",
        R"({"a":"!A00000001","ad0":[1718150000,5,2,48,10.0,5,20240612],"ab2":"A-B","ab1":[)"
        R"({"a":"m2409","adl0":[2,48,49,1],"adl3":["      11"],"adl4":[],"adl1":[[1,100.0],[1,101.0]]},)"
        R"({"a":"m2501","adl0":[3,49,49,1],"adl3":["      12"],"adl4":[],"adl1":[[2,90.0]]}]})");
    // ad0 says 3, but adl1 holds 2 for the first leg and 1 for the second, so neither leg is
    // complete. The first leg also has an entry in adl4, which is empty in the other rows here.
    put("arb_dpos", "missing_leg.json",
        R"({"a":"!A00000002","ad0":[1718150000,6,3,49,-2.5,3,20240611],"ab2":"A/B","ab1":[)"
        R"({"a":"m2409","adl0":[2,49,49,1],"adl3":["1","2"],"adl4":["3"],"adl1":[[2,100.0]]},)"
        R"({"a":"m2501","adl0":[3,48,51,1],"adl3":["4"],"adl4":[],"adl1":[[1,90.0]]}]})");
    // The formula 2*A-B-C gives the first leg a ratio of 2, the last number of its adl0. The adl1
    // amounts are 3, 1 and none at all, so the three legs are out of step with each other as well
    // as with the ratio.
    put("arb_dpos", "ratio2.json",
        R"({"a":"!A00000003","ad0":[1718150000,7,1,48,1.5,1,20240612],"ab2":"2*A-B-C","ab1":[)"
        R"({"a":"m2409","adl0":[2,48,49,2],"adl3":[],"adl4":[],"adl1":[[3,100.0]]},)"
        R"({"a":"m2501","adl0":[3,49,49,1],"adl3":[],"adl4":[],"adl1":[[1,90.0]]},)"
        R"({"a":"rb2410","adl0":[2,49,49,1],"adl3":[],"adl4":[],"adl1":[]}]})");
}

// Saved account roots as the smart orders write them: a partly filled order
// with its final order, an armed month roll, a final order re-sent twice.
// The registry's load: the counter's line, then rows newest first; a
// duplicate id, an id above the counter, a row that is not an object.
void arbRegistrySeeds() {
    // The second number in ad0 tells the two rows apart, 5 here and 9 in the next one; their "a"
    // is the same. That number is what the counter on a file's first line is to be compared with.
    const std::string normal =
        R"({"a":"!A00000001","ad0":[1718150000,5,2,48,10.0,5,20240612],"ab2":"A-B","ab1":[)"
        R"({"a":"m2409","adl0":[2,48,49,1],"adl3":["      11"],"adl4":[],"adl1":[[1,100.0],[1,101.0]]},)"
        R"({"a":"m2501","adl0":[3,49,49,1],"adl3":["      12"],"adl4":[],"adl1":[[2,90.0]]}]})";
    const std::string missing =
        R"({"a":"!A00000001","ad0":[1718150000,9,3,48,-2.5,3,20240611],"ab2":"A-B","ab1":[)"
        R"({"a":"m2409","adl0":[2,48,49,1],"adl3":["1","2"],"adl4":["3"],"adl1":[[2,100.0]]},)"
        R"({"a":"m2501","adl0":[3,49,49,1],"adl3":["4"],"adl4":[],"adl1":[[1,90.0]]}]})";
    // The counter 9 equals the highest number among the rows, and 9 comes before 5, which makes
    // this the regular file.
    put("arb_registry", "two_rows.txt", "9\n" + missing + "\n" + normal + "\n");
    // The counter is 3 while the rows carry 5, 5 and 9, so each of them lies above it and the 5
    // appears twice. The array comes before the last row, so a reader has to get past it to reach
    // the row behind.
    put("arb_registry", "bad_rows.txt", "3\n" + normal + "\n" + normal + "\n[1,2,3]\n" + missing + "\n");
}

// Orders as nested JSON. The outer object is the root, pso0 holds the order below it, and obs0,
// where there is one, lists several orders side by side. The o1 numbers differ at each level of a
// tree, and the literals are written by hand, so a change to the stored form has to be carried
// over here.
void savedOrderSeeds() {
    // The root repeats what the order below it went through: the entry "       1", 12, 1 in tiv0
    // shows up as the text in d, the 12 in n and the 1 in aor0. The padding blanks are part of the
    // text and have to be the same in both places.
    put("saved_orders", "partly_filled.json",
        R"({"e":[48,48,3500.0,0,3,3,51,49,49,1,"",false],"o1":9,"o2":1718150400,"o0":1,"o5":[22],"pso0":{"o1":10,"o2":1718150400,"o0":16,"o5":[22],"fo1":[31,12,1,1,100],"fo2":[],"tiv0":[["       1",12,1]],"tiv1":[1]},"r":2,"d":["       1"],"aor0":1,"n":[12],"a":"rb2410","rob0":[0,3306,1]})");
    // There is no pso0, so nothing has been placed under this root yet. In place of a price it has
    // the largest finite double, and the number after it is 2^32 - 2, which doesn't fit a signed
    // 32-bit integer.
    put("saved_orders", "month_roll.json",
        R"({"e":[49,49,1.7976931348623157e308,4294967294,2,3,51,49,49,1,"",false],"o1":20,"o2":1718150400,"o0":86,"o5":[64],"r":2,"d":[],"aor0":0,"n":[],"a":"SP rb2410&rb2501","rob0":[0,3358,1]})");
    // Another root with nothing below it, this time with an ao0 block, which no other seed of this
    // function carries.
    put("saved_orders", "stop_params.json",
        R"({"e":[48,48,3500.0,0,2,3,51,49,49,1,"",false],"o1":40,"o2":1718150400,"o0":1,"o5":[0],"r":2,"d":[],"aor0":0,"n":[],"a":"rb2410","rob0":[0,3306,2],"ao0":{"osi0":[true,5.0,3.0,2,2,5]}})");
    // fo2 lists 41 and 49, and the root's n has the same two numbers in the opposite order. fo1
    // has three entries here, against five in the seeds of a sent order, so its length can't be
    // taken for granted.
    put("saved_orders", "resent.json",
        R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":30,"o2":1718150400,"o0":1,"o5":[0],"pso0":{"o1":31,"o2":1718150400,"o0":16,"o5":[0],"fo1":[44,0,1],"fo2":[41,49],"tiv0":[],"tiv1":[0]},"r":2,"d":[],"aor0":0,"n":[49,41],"a":"rb2410","rob0":[0,3306,2]})");
    // A split order between its parts: part 1 placed, part 2 current and unsent.
    put("saved_orders", "split_tree.json",
        R"({"e":[48,48,3500.0,0,3,3,51,49,49,1,"",false],"o1":50,"o2":1718150400,"o0":1,"o5":[6],"pso0":{"o1":51,"o2":1718150400,"o0":20,"o5":[2],"obs0":[)"
        R"({"e":[48,48,3500.0,0,2,3,51,49,49,1,"",false],"o1":52,"o2":1718150400,"o0":19,"o5":[6],"pso0":{"o1":53,"o2":1718150400,"o0":16,"o5":[6],"fo1":[61,70,0,1,100],"fo2":[],"tiv0":[],"tiv1":[0]}},)"
        R"({"e":[48,48,3500.0,0,1,3,51,49,49,1,"",false],"o1":54,"o2":1718150400,"o0":19,"o5":[0],"pso0":{"o1":55,"o2":1718150400,"o0":16,"o5":[0],"fo1":[0,0,0,0,0],"fo2":[],"tiv0":[],"tiv1":[0]}}],"qso0":1},)"
        R"("r":2,"d":[],"aor0":0,"n":[70],"a":"rb2410","rp0":[{"or0":"定量","or1":0,"j":1,"rs0":[1,2,0,500,false]}],"rp2":[0,true],"rob0":[0,3306,1]})");
}

// Spread orders of the spread registry (rows of account 0), waiting, sent and
// half-filled with a priority leg, and a leg repair order.
void spreadOrderSeeds() {
    // Nothing has been sent: there is no pso0, aso1 is empty, and aso5 is 0 for both legs.
    put("spread_orders", "waiting.json",
        R"({"e":[48,48,50.0,0,2,3,51,49,49,1,"",false],"o1":70,"o2":1718150400,"o0":336,"o5":[64],"a":"!A00000001","rob0":[0,3307,1],"aso1":[],"aso4":[{"r":2,"loi":[49,0],"aso5":0},{"r":3,"loi":[49,1],"aso5":0}]})");
    // Now pso0 holds one order for each leg in obs0. The first leg has traded 2 and the second
    // nothing, as aor0 says, and the two aso5 values of the root, 2 and 0, repeat that.
    put("spread_orders", "sent_legs.json",
        R"({"e":[48,48,50.0,0,2,3,51,49,49,1,"",false],"o1":80,"o2":1718150400,"o0":336,"o5":[16],"pso0":{"o1":81,"o2":1718150400,"o0":342,"o5":[16],"obs0":[{"e":[48,48,3001.0,0,2,3,51,49,49,1,"",false],"o1":82,"o2":1718150400,"o0":338,"o5":[16],"pso0":{"o1":83,"o2":1718150400,"o0":16,"o5":[16],"fo1":[31,12,1,1,100],"fo2":[],"tiv0":[["       1",12,2]],"tiv1":[2]},"r":2,"d":["       1"],"aor0":2,"n":[12],"alo0":[0,1],"a":"m2409"},{"e":[49,48,2951.0,0,2,3,51,49,49,1,"",false],"o1":84,"o2":1718150400,"o0":338,"o5":[4],"pso0":{"o1":85,"o2":1718150400,"o0":16,"o5":[4],"fo1":[32,13,1,1,100],"fo2":[],"tiv0":[],"tiv1":[0]},"r":3,"d":[],"aor0":0,"n":[13],"alo0":[1,1],"a":"m2501"}]},"a":"!A00000001","rob0":[0,3307,1],"aso1":[5],"aso4":[{"r":2,"loi":[49,0],"aso5":2},{"r":3,"loi":[49,0],"aso5":0}]})");
    // The second leg's volume is 10 against the spread's 5, in line with the 2 at the end of its
    // alo0, and the order below it is only for 6 of them. The last aso5 is the text "x" where the
    // other rows have a number, so a reader also meets a value of the wrong type.
    put("spread_orders", "priority_half.json",
        R"({"31":0,"e":[48,48,50.0,0,5,3,51,49,49,1,"",false],"o1":90,"o2":1718150400,"o0":337,"o5":[16],"pso0":{"o1":91,"o2":1718150400,"o0":343,"o5":[16],"obs0":[{"e":[48,48,3001.0,0,5,3,51,49,49,1,"",false],"o1":92,"o2":1718150400,"o0":339,"o5":[16],"pso0":{"o1":93,"o2":1718150400,"o0":16,"o5":[16],"fo1":[31,12,1,1,100],"fo2":[],"tiv0":[["       1",12,3]],"tiv1":[3]},"r":2,"d":["       1"],"aor0":3,"n":[12],"alo0":[0,1],"a":"m2409"},{"e":[49,48,2951.0,0,10,3,51,49,49,1,"",false],"o1":94,"o2":1718150400,"o0":339,"o5":[4],"pso0":{"o1":95,"o2":1718150400,"o0":340,"o5":[4],"obs0":[{"e":[49,48,2951.0,0,6,3,51,49,49,1,"",false],"o1":96,"o2":1718150400,"o0":19,"o5":[4],"pso0":{"o1":97,"o2":1718150400,"o0":16,"o5":[4],"fo1":[33,14,1,1,100],"fo2":[],"tiv0":[],"tiv1":[0]}}]},"r":3,"d":[],"aor0":0,"n":[14],"alo0":[1,2],"a":"m2501"}]},"a":"!A00000001","rob0":[0,3307,2],"aso3":{"or0":"定量","or1":0,"j":1,"rs0":[1,2,0,500,false]},"aso1":[5],"aso4":[{"r":2,"loi":[49,0],"aso5":3},{"r":3,"loi":[51,2],"aso5":"x"}]})");
    // This goes to the saved_orders target, since its row is an order on the single instrument
    // m2501. Its apk block names the spread it belongs to.
    put("saved_orders", "leg_repair.json",
        R"({"e":[48,48,2951.0,0,2,3,51,49,49,1,"",false],"o1":60,"o2":1718150400,"o0":344,"o5":[0],"r":3,"d":[],"aor0":0,"n":[],"a":"m2501","rob0":[0,3340,1],"apk":["!A00000001",48,[2,3],[49,49]]})");
}

// Rule template rows of RULES and the rule package of a saved order.
void storedRuleSeeds() {
    // The value of j goes with the key that holds the rule's parameters: 1 with rs0, 2 with ru0
    // and 3 with rpp0. The three template rows and the package below keep to this pairing, and a
    // new row has to as well.
    put("stored_rules", "pursue_row.json",
        R"({"or0":"追单","or1":41,"j":2,"ru0":[2,3,1500,5,9]})");
    put("stored_rules", "pingpong_row.json",
        R"({"or0":"乒乓","or1":42,"j":3,"rpp0":[false,1,4,5,6]})");
    put("stored_rules", "split_row.json",
        R"({"or0":"拆单","or1":43,"j":1,"rs0":[2,8,3,1500,true]})");
    // Inside a package the rules have 0 in or1, where the template rows above have numbers of
    // their own, 41 to 43.
    put("stored_rules", "package.json",
        R"({"rp0":[{"or0":"pp","or1":0,"j":3,"rpp0":[true,0,1,2,3]}],"rp1":{"or0":"ru","or1":0,"j":2,"ru0":[1,2,500,2,0]},"rp2":[1,true]})");
    // A condition order as the rule writes it, and one of an older, shorter "cr0".
    put("stored_conditions", "price_rule.json",
        R"({"crk0":[7,1728871200],"cr0":[3500.0,2,48,48,49,1,5,1,3510.0,2,93000,5,2,6,2,1,0,2,0,0,0,""],)"
        R"("ck":[2,"rb2410"],"agk0":1,"agk2":2,"rp0":[],"rp2":[0,false]})");
    // cr0 has three entries here against 22 in the row above, and ck, rp0 and rp2 are absent. A
    // reader has to check the length before it takes an entry by its place.
    put("stored_conditions", "short_cr0.json", R"({"crk0":[8,1728871300],"cr0":[1,4,49],"agk0":2,"agk2":5})");
    // A watcher of a long position with a trailing entry and one without a
    // stop-profit, and a short one of an older form without settings.
    put("stored_spl", "long.json",
        R"({"r":2,"a":"rb2410","pok":[48,49],"spl0":[{"pli0":2,"pli1":1718150000,"pli4":1,)"
        R"("pli2":{"spi0":3620.0,"spi1":2},"pli3":{"spi0":3585.0,"spi1":2,"sli0":5}},)"
        R"({"pli0":3,"pli1":1718150100,"pli4":0,"pli2":{"spi0":1.7976931348623157e308,"spi1":3},)"
        R"("pli3":{"spi0":3550.0,"spi1":5,"sli0":0}}],"spl1":[2,5,1,2,0,1],"rp0":[]})");
    // For the short side the two prices swap places: 3580 in pli2 lies below 3620 in pli3, while
    // in the long seed pli2 is the higher one. pli1, pli4, spi1, sli0, spl1 and rp0 are all
    // absent, so each of them needs a default.
    put("stored_spl", "short_old.json",
        R"({"r":2,"a":"rb2410","pok":[49,49],"spl0":[{"pli0":1,"pli2":{"spi0":3580.0},"pli3":{"spi0":3620.0}}]})");
}

void iniSeeds() {
    // The first three bytes are a UTF-8 byte order mark directly before the first section. Line
    // ends are mixed, and one entry has blanks around its equals sign and after its value, so a
    // reader that doesn't trim would get " 1001 ".
    put("ini", "block.ini",
        "\xEF\xBB\xBF[Exchanges]\r\nSHFE=Shanghai\r\n; a comment\r\n[Sectors]\nmetal = 1001 \nENERGY=1002\n");
    // The section name is in lower case here and in upper case in the forex seed of blockSeeds, so
    // the two together cover both spellings.
    put("ini", "forex.ini", "[forex]\nriskfree=1.5\n");
}

void inflateSeeds() {
    // The 200 equal characters at the end compress to very little, so a small input inflates to a
    // much longer output.
    const std::string plain = "tag=value|code=rb2510|name=\xe8\x9e\xba\xe7\xba\xb9|" + std::string(200, 'x');
    // One byte goes in front of the zlib stream and doesn't belong to it. The two seeds differ in
    // this byte alone, 3 here and 0xff in the next.
    put("inflate", "small_pieces", std::string(1, '\x03') + zlibOf(plain));
    put("inflate", "whole", std::string(1, '\xff') + zlibOf(plain));
}

// Frames as the request writer lays them out, then a compressed reply and an
// error reply framed with the same header writer.
void quoteFrameSeeds() {
    // A local ring buffer stands in for a connection's send buffer, so that the frames come from
    // the writer real requests use.
    Buffer<4096> ring;
    FrameBuffer::addKeepAliveUnsafe(ring);
    FrameBuffer::addFrameUnsafe(ring, QFT_Login, 1, "user=", "10086", "|ver=", uint32_t(6315));
    FrameBuffer::addFrameUnsafe(ring, QFT_File, 2, "file=", "vxtransclnt.xml", "|crc=", int32_t(-1));
    std::string stream;
    // The bytes are taken one by one through at(), counted from the start position, because the
    // content of a ring buffer needn't begin at index 0 or lie in one piece.
    for (uint32_t i = 0; i < ring.getLength(); ++i) stream.push_back(static_cast<char>(ring.at(ring.getStart() + i)));

    // Lays a header in front of a payload as the server would. The length field has 16 bits, so a
    // payload has to stay below 65536 bytes, and the request number is the same 7 in all these
    // frames.
    auto frame = [](uint8_t type, uint8_t flags, uint16_t total, uint16_t index, std::string_view payload) {
        QuoteFrameHeader h;
        h.type = type;
        h.flags = flags;
        h.total = total;
        h.index = index;
        h.length = static_cast<uint16_t>(payload.size());
        h.requestNo = 7;
        uint8_t raw[QuoteFrame::kHeaderSize];
        h.encode(raw);
        return std::string(reinterpret_cast<const char*>(raw), sizeof raw) + std::string(payload);
    };
    const std::string packed = zlibOf(std::string(3000, 'q') + "end");
    // Two frames of one reply: total is 2 in both and index counts from zero. The first payload is
    // compressed and the second is not, so the flags have to be read frame by frame.
    stream += frame(QFT_TemplateData, QFF_Zlib, 2, 0, packed);
    stream += frame(QFT_TemplateData, QFF_PlainAlt, 2, 1, "tail of the package");
    // The reply has a set size, and the zero fill also ends the text written into it below.
    std::string error(QuoteErrorReply::kSize, '\0');
    error[0] = static_cast<char>(QFT_Login);
    error[2] = 3;
    const char16_t text[] = u"login refused";
    // Writes UTF-16 with the low byte first: the characters go to offsets 4, 6, 8 and so on, and
    // the high bytes keep their zeros. This is right only while the text is plain ASCII.
    for (size_t i = 0; text[i]; ++i) error[4 + 2 * i] = static_cast<char>(text[i]);
    stream += frame(QFT_Error, QFF_Plain, 1, 0, error);

    // The same stream twice. Only the byte in front differs, 0xff for one piece and 0 for small
    // ones.
    put("quote_frames", "one_piece", std::string(1, '\xff') + stream);
    put("quote_frames", "small_pieces", std::string(1, '\x00') + stream);
}

// Blocks along the test templates. The first byte picks the template by its
// place in the table, which is ordered by package number: -3, 1, 2, 3, 4, 5, 6, 7.
void templateSeeds() {
    using vxtest::Bytes;
    // Since -3 takes place 0 in the table, packages 1 to 5 have the same number as their place. So
    // the place byte and the 16-bit number that opens each block below are equal, though they mean
    // different things.
    auto seed = [](const char* name, uint8_t place, const Bytes& block) {
        put("template_blocks", name, std::string(1, static_cast<char>(place)) + block.b);
    };
    // 0xA0 is 1010 0000 in binary: two bits are set, and two value bytes follow, 11 and 33.
    seed("masked_scalars", 1, Bytes().u16(1).u8(1).u8(0xA0).u8(11).u8(33));
    // The values need the width they are written in: -70000 doesn't fit 16 bits and 2^40 doesn't
    // fit 32. The negative ones show whether the sign is kept. Both fractions are exact in binary,
    // so no rounding comes into play.
    seed("numbers", 2, Bytes().u16(2).i16(-2).i32(-70000).i64(1ll << 40).f32(1.5f).f64(-2.25));
    seed("texts", 3, Bytes().u16(3).str("abcde").ustr(u"\u4ef7\u683cabc").u8(9));
    seed("array", 4, Bytes().u16(4).u8(1).u16(2).u8(1).u8(0x40).u16(2).i16(300).u16(2).i16(-1).u8(2));
    seed("big_array", 5, Bytes().u16(5).u32(1).u16(7).i32(5).str("ok"));
}

void blockSeeds() {
    // The list numbers its entries from 1 up to size, with an id and a name for each. The id 1000
    // has a section of its own that lists the codes, while SHFE-INE has none, so a lookup also
    // meets an id without a section.
    put("block_ini", "block.ini",
        "[\xe4\xb8\xbb\xe5\x8a\x9b]\nsize=2\nblockid1=1000\nblock1=main\nblockid2=SHFE-INE\nblock2=shfe\n"
        "[1000]\n1=2000,rb2510\n2=2000,cu2511\n");
    // A small menu tree with the cases side by side: a branch with children, a leaf with an alias
    // and a wildcard rule, a splitter without content, and a leaf on the top level whose block has
    // no rules.
    put("user_market", "UserMarket.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root><Nodes>\n"
        "  <Node Category=\"Branch\"><MenuName>SHFE</MenuName><Nodes>\n"
        "    <Node Category=\"Leaf\"><MenuName>cu</MenuName>"
        "<Block Identity=\"SHFE_CU\" Title=\"cu\"><Name>cu</Name><Alias><Name>a1</Name></Alias></Block>"
        "<Rules><Rule MarketID=\"2000\" GroupCode=\"a*\"><Code Category=\"Wildcards\">cu*</Code></Rule></Rules></Node>\n"
        "    <Node Category=\"Splitter\"/>\n"
        "  </Nodes></Node>\n"
        "  <Node Category=\"Leaf\"><MenuName>main</MenuName><Block Identity=\"1000\" Title=\"main\"/></Node>\n"
        "</Nodes></Root>\n");
    // The lookup takes two steps: SHFE leads to CN, and CN with the year leads to the section
    // [CN-2025], where a line gives a month and its days. One month is written "01", another line
    // has a blank after the comma, and CFFEX is listed for 2025 only.
    put("holiday", "HolidayX.ini",
        "[holiday-2025]\nSHFE=CN\nCFFEX=FIN\n[holiday-2024]\nSHFE=CN\n[CN-2025]\n01=1\n10=1,2,3,6\n2=3, 4\n"
        "[CN-2024]\n12=31\n[FIN-2025]\n5=1,2\n");
    put("forex", "forex.ini", "[FOREX]\nriskfree=1.5\n");
}

// Replies as the simulated quote server sends them: the login reply, template
// data of three instruments (in one frame, in three, compressed per frame), an
// error reply and a notice; on the push connection the same as pushes.
void quoteReplySeeds() {
    // The encoder takes the same template text the simulated server sends, so the blocks fit what
    // a client would read by those templates.
    const auto encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
    vxsim::SimMarket market(1);
    market.addInstrument(1, "rb2505", 3500, 1);
    market.addInstrument(1, "hc2505", 3600, 1);
    market.addInstrument(1, "i2505", 800, 0.5);
    market.step();
    vxsim::Bytes data;
    // The blocks go one behind another into a single payload. The result of encodeQuote is used
    // without a check, which holds only as long as the templates describe the quote package.
    for (const vxsim::MarketQuote& q : market.all())
        vxsim::BlockEncoder::appendBlock(data, *encoder.encodeQuote(q, 100, false));
    vxsim::Bytes login;
    // The login reply is 1 + 4 + 456 = 461 bytes long, all zero after the first five.
    login.u8(0).u32(0x5EED0001).raw(std::string(456, '\0'));
    vxsim::Bytes error;
    error.u8(183).u8(0).u16(17);
    for (char16_t c : std::u16string(u"\u65e0\u6743\u9650")) error.u16(c);
    // Pads the record to 124 bytes. Four bytes of head and three characters of two bytes make 10,
    // so 114 zeros follow. The subtraction is unsigned, so the text must not go beyond 60
    // characters.
    error.raw(std::string(124 - error.size(), '\0'));
    vxsim::Bytes notice;
    notice.raw(std::string(36, '\0')).ustr(u"\u7ef4\u62a4");

    // quote_package: the first byte picks the read size (0: one byte a read).
    put("quote_package", "one_read", std::string(1, '\xff') + vxsim::encodePackage(183, 7, data.b));
    put("quote_package", "three_frames_byte_reads", std::string(1, '\x00') + vxsim::encodePackage(183, 7, data.b, {3}));
    put("quote_package", "compressed_frames", std::string(1, '\x02') + vxsim::encodePackage(183, 8, data.b, {2, true}));
    // Two whole packages in one stream: the end of the first has to be found by its own lengths
    // before the second can start.
    put("quote_package", "login_then_data",
        std::string(1, '\xff') + vxsim::encodePackage(180, 1, login.b) + vxsim::encodePackage(183, 2, data.b));

    // quote_reply: byte 0 the package type (1 login, 2 template data, 3 notice,
    // 4 error), byte 1 bit 0 a waiting request; then the payload.
    put("quote_reply", "login", std::string("\x01\x01", 2) + login.b);
    put("quote_reply", "template_data", std::string("\x02\x01", 2) + data.b);
    // The explicit length 2 is needed because the second byte is zero; without it the string would
    // end after the first byte.
    put("quote_reply", "pushed_data", std::string("\x02\x00", 2) + data.b);
    put("quote_reply", "error", std::string("\x04\x01", 2) + error.b);
    put("quote_reply", "notice", std::string("\x03\x00", 2) + notice.b);

    // quote_push: byte 0 the package type (1 login, 2 pushed data, 3 notice,
    // 4 error), byte 1 bit 0 the waiting push login, bit 1 logged in.
    put("quote_push", "login", std::string("\x01\x01\x00", 3));
    // Differs from the seed before only in the payload byte, 1 in place of 0.
    put("quote_push", "login_refused", std::string("\x01\x01\x01", 3));
    // This seed and the next two send the same data in three states: 2 is logged in, 0 is neither
    // logged in nor waiting, and 1 is still waiting for the answer to the login.
    put("quote_push", "pushed_data", std::string("\x02\x02", 2) + data.b);
    put("quote_push", "push_before_login", std::string("\x02\x00", 2) + data.b);
    put("quote_push", "push_for_the_login", std::string("\x02\x01", 2) + data.b);
    put("quote_push", "error", std::string("\x04\x01", 2) + error.b);
    put("quote_push", "notice", std::string("\x03\x01", 2) + notice.b);
}

// Every form the spread dialogs accept, as the check leaves the text.
// file_reply: byte 0 bit 0 a wildcard download, bit 1 a plain one already
// holding a first chunk; then the chunk reply as the simulated server sends it.
// Blocks of the series packages as the simulated server encodes them, on the
// trading day the target's clock stands at. Byte 0: 0 trend, 1 bars, 2 option
// information (5), 3 the same as package 205.
void seriesPackageSeeds() {
    const auto encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
    vxsim::SimMarket market(3, 20250102);
    market.addInstrument(1, "rb2505", 3500, 1);
    // Steps the market 360 times, so that the minute bars read below cover a stretch of trading
    // and not a single point.
    for (int i = 0; i < 3 * 120; ++i) market.step();
    const vxsim::MarketQuote quote = *market.quote(1, "rb2505");
    const std::vector<vxsim::MinuteBar> bars = market.minuteBars(1, "rb2505");
    // Puts the target's choice byte in front of one encoded block. The encoder's result is used
    // without a check, so the package number has to be one the templates contain.
    const auto seed = [&](const std::string& name, char pick, int package, const vxsim::BlockContent& content) {
        put("series_packages", name, std::string(1, pick) + encoder.encodeBlock(package, content)->b);
    };
    seed("trend_day", 0, 11, vxsim::BlockEncoder::trendContent(quote, bars, 0, 100));
    // The same quote and bars as the day's trend; only the third argument changes, from 0 to 2.
    seed("trend_refresh", 0, 11, vxsim::BlockEncoder::trendContent(quote, bars, 2, 100));
    // The bars package is filled from the same content as the trend and differs in the package
    // number and the choice byte.
    seed("bars", 1, 13, vxsim::BlockEncoder::trendContent(quote, bars, 0, 100));
    vxsim::SimOption option;
    option.marketId = 1;
    option.code = "rb2505C3600";
    option.underlying = "rb2505.SHFE";
    option.volatility = 0.25;
    option.style = 1;
    option.expireDate = 20250425;
    seed("options", 2, 5, vxsim::BlockEncoder::optionContent(option));
    // The option from above is used again with only the code and the underlying replaced. The
    // underlying now comes without the ".SHFE" ending, so both ways of writing it are covered.
    option.code = "rb2505P3600";
    option.underlying = "hc2505";
    seed("options_ex", 3, 205, vxsim::BlockEncoder::optionContent(option));
}

void fileReplySeeds() {
    // A scratch folder stands in for the server's files. The requests below start with "../",
    // which is why block lies next to cfg under the root.
    const std::string root = std::filesystem::temp_directory_path() / "vx_fuzz_seed_files";
    std::filesystem::create_directories(root + "/cfg");
    std::filesystem::create_directories(root + "/block");
    {
        std::FILE* f = std::fopen((root + "/block/f.ini").c_str(), "wb");
        std::fputs("[codes]\nc1=2000,rb2505\n", f);
        std::fclose(f);
    }
    // Without a set time the file would carry the moment of the run, and the seeds could change
    // from run to run. The same date and time appear as fields 3 and 4 of the "current" request.
    vxsim::SimFileStore::setFileTime(root + "/block/f.ini", 20250102, 93015);
    const vxsim::SimFileStore store(root);
    using Fault = vxsim::SimFileStore::Fault;
    // Gives one of the replies to a request by its place. If the server has no answer or fewer
    // replies, the result is empty and the seed is just its leading byte.
    const auto reply = [&](const char* request, Fault fault, size_t index) {
        const auto replies = store.reply(request, fault);
        return replies && index < replies->size() ? (*replies)[index] : std::string();
    };
    put("file_reply", "whole", std::string(1, '\0') + reply("1=../block/f.ini|5=0|6=32768", Fault::None, 0));
    put("file_reply", "current",
        std::string(1, '\0') + reply("1=../block/f.ini|2=24|3=20250102|4=93015|5=0|6=32768", Fault::None, 0));
    // Field 6 is 10 here, less than the 23 bytes of the file, so one reply can't hold all of it.
    put("file_reply", "first_of_two", std::string(1, '\0') + reply("1=../block/f.ini|5=0|6=10", Fault::None, 0));
    // The leading 2 sets bit 1, a download that already holds its first chunk, and field 5 is 4
    // where the other requests start at 0.
    put("file_reply", "rest", std::string(1, '\2') + reply("1=../block/f.ini|5=4|6=60", Fault::None, 0));
    put("file_reply", "overrun", std::string(1, '\0') + reply("1=../block/f.ini|5=0|6=32768", Fault::Overrun, 0));
    put("file_reply", "wildcard_file", std::string(1, '\1') + reply("1=../block/*.ini", Fault::None, 0));
    // The same wildcard request as before; place 1 picks the reply that comes after the one for
    // the file.
    put("file_reply", "wildcard_end", std::string(1, '\1') + reply("1=../block/*.ini", Fault::None, 1));
    put("file_reply", "wildcard_bad_name", std::string(1, '\1') + reply("1=../block/*.ini", Fault::BadNames, 0));
    // The folder may go only now, since the file has to be there while the requests above are
    // answered.
    std::filesystem::remove_all(root);
}

// markets_reply: the payload, whole and cut inside its last record.
void marketsReplySeeds() {
    vxsim::SimCatalogue catalogue;
    vxsim::SimGroup night;
    night.code = "rb";
    night.type = 100;
    // Hours run past 24: 4500 to 4700 less 2400 is 21:00 to 23:00, and 5700 to 5815 less 4800 is
    // 9:00 to 10:15, the first session of the day group below.
    night.sessions = {{4500, 4700}, {5700, 5815}};
    // A copy, so code and type stay the same and only the sessions are replaced. The first market
    // then lists two groups with the same code.
    vxsim::SimGroup day = night;
    day.sessions = {{900, 1015}, {1030, 1130}, {1330, 1500}};
    catalogue.addMarket({2000, u"\u4e0a\u671f\u6240", "SHFE", {night, day}}, {});
    catalogue.addMarket({2100, u"\u5927\u5546\u6240", "DCE", {day}}, {});
    put("markets_reply", "two_markets", catalogue.marketsPayload());
    put("markets_reply", "cut", catalogue.marketsPayload(true));
    put("markets_reply", "empty", vxsim::SimCatalogue().marketsPayload());
}

void formulaSeeds() {
    // The forms go from a plain difference to powers with a fraction or a negative number, a
    // constant without any leg, divisors that can become zero for some prices, and 9^64, which is
    // far beyond a 64-bit integer.
    const wchar_t* const formulas[] = {
        L"a-b", L"2*A-B-C", L"A/B", L"A+B-C-D", L"(A+B)/2-C", L"A*0.5-B", L"A^2-B", L"A^(1/2)-B",
        L"A^-2+B", L"-(B-A)", L"5", L"(A-B)/(A-B+1)", L"1/(A-1)+1/(A-2)-B", L"A*B", L"9^64-A",
    };
    int n = 0;
    for (const wchar_t* text : formulas) {
        // The counter and the check are made anew for each formula, so nothing carries over from
        // the one before. The formula has to be set before its leg symbols are counted, the count
        // goes into validate, and the text is read only after that.
        ArbFormula counter;
        counter.setFormula(text);
        ArbFormulaCheck check;
        std::wstring error, warnings;
        check.validate(text, counter.countLegSymbols(), error, warnings);
        // File names follow the place in the list, formula_01 to formula_15. An entry added in the
        // middle moves the later ones to other names, so new formulas are better put at the end.
        put("arb_formula", fmt::format("formula_{:02d}", ++n), check.getNarrowText());
    }
}

// The JSON form of every kind of key, as orders, positions and watch lists store it.
void codeKeySeeds() {
    CodeInfos& infos = CodeInfos::getInstance();
    // One leg gets its entry in the catalogue before the keys below are built. The combination and
    // the month roll both name a2405 as their first leg, while a2409 stays without an entry.
    const CodeKey leg0 = infos.getTradeCodeKey("a2405");
    auto legInfo = std::make_shared<CodeInfo>(CIS_TRADE);
    legInfo->tradeCodeKey = leg0;
    {
        // The link changes the shared catalogue, so it is made under the exclusive key lock. The
        // block ends the lock before the key lookups below.
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(leg0, legInfo);
    }
    const std::pair<const char*, CodeKey> keys[] = {
        {"quote_key", infos.getVXCodeKey(3, "IF2406")},
        {"trade_key", infos.getTradeCodeKey("rb2410")},
        {"combination_key", infos.getTradeCodeKey("SPD a2405&a2409")},
        {"spread_key", infos.getTradeCodeKey("!A00000042")},
        {"month_roll_key", infos.getTradeCodeKey("!B a2405&a2409")},
        {"long_trade_key", infos.getTradeCodeKey(std::string(80, 't'))},
    };
    for (const auto& [name, key] : keys) {
        JDocMut doc;
        doc.create();
        JArrMut arr = doc.addArr("k");
        key.save(arr);
        const std::string text(JsonText(doc).text());
        // Cuts the array out of its wrapper: five characters in front and one brace at the end.
        // {"k":[2,"rb2410"]} has 18 characters, so 12 are kept from place 5, which is
        // [2,"rb2410"]. This relies on the writer putting no blanks or line breaks into the text.
        put("code_keys", name, text.substr(5, text.size() - 6));  // the array of {"k":[...]}
    }
}

// The whole field is cleared first because the records go into the seeds byte by byte, and
// anything left behind the text would show there. At most N - 1 bytes are copied, so a terminating
// zero always remains. The cut counts bytes and may split a two-byte GBK character.
template <size_t N>
void setText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A front's answers in the order of a download: exchanges, products, then
// futures, an option on one of them, a Dalian spread and an EFP contract.
void tradeCodeSeeds() {
    using namespace trade_codes_frames;
    std::string out;
    for (auto [id, name] : {std::pair{"SHFE", L"上海期货交易所"}, std::pair{"DCE", L"大连商品交易所"}}) {
        CTP_677::CThostFtdcExchangeField e{};
        setText(e.ExchangeID, id);
        // CTP text fields carry GBK, so the wide names are converted before they are stored.
        setText(e.ExchangeName, to_gbk(name));
        append(out, kExchange, e);
    }
    struct P {
        const char* id;
        const wchar_t* name;
        const char* exchange;
        char cls;
    };
    // A product class of '1' is a future and '2' an option; m_o is the option product that the
    // option contract below refers to.
    for (const P& p : {P{"rb", L"螺纹钢", "SHFE", '1'}, P{"m", L"豆粕", "DCE", '1'}, P{"m_o", L"豆粕期权", "DCE", '2'}}) {
        CTP_677::CThostFtdcProductField r{};
        setText(r.ProductID, p.id);
        setText(r.ProductName, to_gbk(p.name));
        setText(r.ExchangeID, p.exchange);
        r.ProductClass = p.cls;
        append(out, kProduct, r);
    }
    struct I {
        const char* id;
        const char* exchange;
        const wchar_t* name;
        const char* product;
        char cls;
        const char* underlying;
    };
    // The contracts an entry refers to come before it: m2501 before the option on it, and both
    // legs before the spread. The classes go on with '3' for the combination and '5' for the EFP
    // contract.
    for (const I& i : {I{"rb2501", "SHFE", L"螺纹钢2501", "rb", '1', ""}, I{"m2501", "DCE", L"豆粕2501", "m", '1', ""},
                       I{"m2505", "DCE", L"豆粕2505", "m", '1', ""},
                       I{"m2501-C-3000", "DCE", L"豆粕购3000", "m_o", '2', "m2501"},
                       I{"SP m2501&m2505", "DCE", L"豆粕跨期", "SPD2501F&2505", '3', ""},
                       I{"efp2501", "DCE", L"期转现", "efp", '5', ""}}) {
        CTP_677::CThostFtdcInstrumentField r{};
        setText(r.InstrumentID, i.id);
        setText(r.ExchangeID, i.exchange);
        setText(r.InstrumentName, to_gbk(i.name));
        setText(r.ProductID, i.product);
        setText(r.UnderlyingInstrID, i.underlying);
        setText(r.ExpireDate, "20250115");
        r.ProductClass = i.cls;
        r.VolumeMultiple = 10;
        r.PriceTick = 1;
        // '1' means that the exchange keeps today's and earlier positions apart and '2' that it
        // doesn't. Of the two exchanges used here, this is so for SHFE.
        r.PositionDateType = std::string_view(i.exchange) == "SHFE" ? '1' : '2';
        // Strike and option type make sense only for an option; for the rest they stay zero. '1'
        // is a call, in line with the C in the code.
        if (i.cls == '2') {
            r.StrikePrice = 3000;
            r.OptionsType = '1';
        }
        append(out, kInstrument, r);
    }
    put("trade_codes", "download.bin", out);
}

// Takes the memory of a record as it is, so the seed depends on the layout of the struct and suits
// a target that copies it back into the same type. The type has to be plain data without pointers.
// Fields nobody set are zero, since the records are created with {}.
template <class Rec>
std::string bytesOf(const Rec& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

// Depth records as the simulated market-data front sends them.
void ctpDepthSeeds() {
    vxsim::SimMarket market(7, 20250102);
    market.addInstrument(0, "rb2505", 3500, 1);
    market.step();
    const CTP_677::CThostFtdcDepthMarketDataField first = simmd::depthRecord(*market.quote(0, "rb2505"), 20250102);
    market.step();
    // The first record was taken before this second step, so the two show the same instrument at
    // successive moments.
    const CTP_677::CThostFtdcDepthMarketDataField second = simmd::depthRecord(*market.quote(0, "rb2505"), 20250102);
    put("ctp_depth", "one_record", bytesOf(first));
    put("ctp_depth", "two_records", bytesOf(first) + bytesOf(second));
    CTP_677::CThostFtdcDepthMarketDataField open = first;
    // Fills three text fields to their last byte, leaving no room for a terminating zero. A reader
    // has to stop at the size of the field and not look for the end of a string.
    std::memset(open.InstrumentID, 'r', sizeof open.InstrumentID);
    std::memset(open.UpdateTime, '9', sizeof open.UpdateTime);
    std::memset(open.TradingDay, '2', sizeof open.TradingDay);
    put("ctp_depth", "no_terminators", bytesOf(open));
}

// An account's login answer, settlement confirmation, error and status records.
void accountAnswerSeeds() {
    CTP_677::CThostFtdcRspUserLoginField login{};
    setText(login.TradingDay, "20240612");
    setText(login.UserID, "u1");
    CTP_677::CThostFtdcSettlementInfoConfirmField confirm{};
    // The confirmation is dated one day before the trading day of the login, so it doesn't count
    // for the current day.
    setText(confirm.ConfirmDate, "20240611");
    CTP_Shared::CThostFtdcRspInfoField info{};
    info.ErrorID = 3;
    setText(info.ErrorMsg, to_gbk(L"CTP:不合法的登录"));
    CTP_677::CThostFtdcInstrumentStatusField status{};
    setText(status.ExchangeID, "SHFE");
    setText(status.InstrumentID, "rb");
    setText(status.ExchangeInstID, "rb");
    setText(status.SettlementGroupID, "SG01");
    setText(status.EnterTime, "09:00:00");
    status.InstrumentStatus = '2';
    status.EnterReason = '1';
    // The four records follow each other without marks between them, so their order and sizes are
    // the format. The malformed seed below has to keep the same order.
    put("account_answers", "login", bytesOf(login) + bytesOf(confirm) + bytesOf(info) + bytesOf(status));
    // Too short for a date and with a letter in it. This and the changes below are made to the
    // records already written once, so all other fields stay as in the regular seed.
    setText(login.TradingDay, "2024x");
    std::memset(info.ErrorMsg, 0xb4, sizeof info.ErrorMsg);  // GBK lead bytes to the end, no terminator
    status.InstrumentStatus = 'x';
    status.EnterReason = '3';
    put("account_answers", "malformed", bytesOf(login) + bytesOf(confirm) + bytesOf(info) + bytesOf(status));
}

// An account's day of records: an order, its fill and a cancel, an exercise
// request, a self-close request and a split position; then the same with
// broken fields.
void tradeRecordSeeds() {
    CTP_677::CThostFtdcOrderField order{};
    setText(order.InstrumentID, "rb2410");
    setText(order.ExchangeID, "SHFE");
    setText(order.InsertDate, "20240612");
    setText(order.InsertTime, "21:05:00");
    setText(order.OrderSysID, "        12");
    // The fill further down carries the same number, which ties it to this order.
    order.BrokerOrderSeq = 1;
    order.Direction = '0';
    order.CombOffsetFlag[0] = '0';
    order.CombHedgeFlag[0] = '1';
    order.OrderPriceType = '2';
    order.LimitPrice = 3500;
    order.VolumeTotalOriginal = 5;
    order.VolumeTotal = 5;
    order.OrderSubmitStatus = '3';
    order.OrderStatus = '3';
    // Each later state is a copy of the one before, changed only where the broker would change it:
    // first 2 traded and 3 left of 5 with status '1', then status '5' for the cancel, with the
    // amounts kept.
    CTP_677::CThostFtdcOrderField filled = order;
    filled.VolumeTraded = 2;
    filled.VolumeTotal = 3;
    filled.OrderStatus = '1';
    CTP_677::CThostFtdcOrderField cancelled = filled;
    cancelled.OrderStatus = '5';
    CTP_677::CThostFtdcTradeField trade{};
    setText(trade.TradeID, "       1");
    setText(trade.InstrumentID, "rb2410");
    setText(trade.ExchangeID, "SHFE");
    setText(trade.TradeDate, "20240612");
    setText(trade.TradingDay, "20240612");
    setText(trade.TradeTime, "21:05:00");
    trade.Direction = '0';
    trade.OffsetFlag = '0';
    trade.HedgeFlag = '1';
    trade.Volume = 2;
    trade.Price = 3500;
    trade.BrokerOrderSeq = 1;
    trade.TradeType = '0';
    CTP_677::CThostFtdcExecOrderField exec{};
    setText(exec.InstrumentID, "m2409-C-3000");
    setText(exec.ExchangeID, "DCE");
    setText(exec.ExecOrderRef, "1");
    setText(exec.ExecOrderLocalID, "1");
    exec.Volume = 3;
    exec.PosiDirection = '2';
    exec.ExecResult = 'n';
    CTP_677::CThostFtdcOptionSelfCloseField selfClose{};
    setText(selfClose.InstrumentID, "m2409-C-3000");
    setText(selfClose.ExchangeID, "DCE");
    setText(selfClose.OptionSelfCloseRef, "2");
    setText(selfClose.OptionSelfCloseLocalID, "2");
    selfClose.ExecResult = '0';
    CTP_677::CThostFtdcInvestorPositionField today{};
    setText(today.InstrumentID, "rb2410");
    setText(today.ExchangeID, "SHFE");
    today.PosiDirection = '2';
    today.HedgeFlag = '1';
    today.PositionDate = '1';
    today.Position = 3;
    today.TodayPosition = 3;
    today.ShortFrozen = 1;
    // Today's part and the earlier part of one position come as two records that differ in
    // PositionDate, '1' and '2'. Together they make 3 + 5 = 8.
    CTP_677::CThostFtdcInvestorPositionField history = today;
    history.PositionDate = '2';
    history.Position = 5;
    history.TodayPosition = 0;
    history.ShortFrozen = 2;
    // The records are captured by reference, so a second call gives the same sequence with
    // whatever was changed in between. A kind byte precedes each record: 0 order, 1 fill, 2
    // exercise, 3 self-close, 4 position. The fill comes before the order's report of it.
    auto day = [&] {
        return std::string(1, '\0') + bytesOf(order) + std::string(1, '\1') + bytesOf(trade) + std::string(1, '\0') +
               bytesOf(filled) + std::string(1, '\0') + bytesOf(cancelled) + std::string(1, '\2') + bytesOf(exec) +
               std::string(1, '\3') + bytesOf(selfClose) + std::string(1, '\4') + bytesOf(today) +
               std::string(1, '\4') + bytesOf(history);
    };
    put("trade_records", "day", day());
    // Only the first report gets the impossible time and the blank exchange: filled and cancelled
    // were copied from order earlier and keep their good values.
    setText(order.InsertTime, "25:61:00");
    std::memset(order.ExchangeID, ' ', sizeof order.ExchangeID);  // no terminator
    // The largest int: adding any positive volume to it overflows. The fill below gets the same
    // value.
    filled.VolumeTraded = 0x7fffffff;
    cancelled.VolumeTraded = 1;  // lower than before
    setText(trade.TradeID, "  12a");
    trade.Volume = 0x7fffffff;
    exec.ExecResult = 'a';
    // A negative amount in a field that normally counts lots held.
    history.Position = -5;
    put("trade_records", "malformed", day());
}

// A connection's capture as the client writes it.
void mdCaptureSeeds() {
    // The recorder writes to a file, so the capture goes through a scratch file and is read back
    // below.
    const std::string path = vxfuzz::tempFolder() + "/capture";
    {
        MdRecorder recorder;
        recorder.openFile(path);
        // Only a number to tell connections apart in the capture. It is a constant because the
        // address of a real object would change from run to run; nothing here reads through it.
        const void* instance = reinterpret_cast<const void*>(0x7f0012345678ull);
        char address[MdRecorder::kAddressBuffer] = "socks5://10.0.0.1:41213/user:pass@127.0.0.1:1080";
        // The masking works on the buffer itself and has to come before writeBlock, or the user
        // and password in the proxy address would end up in the capture. The whole buffer is
        // written, not just the text.
        MdRecorder::maskProxyCredentials(address);
        recorder.writeBlock(instance, MdRecorder::kConnect, address, sizeof address);
        recorder.writeEvent(instance, MdRecorder::kFrontConnected);
        // The list is passed as pointers to writable characters, as the CTP subscribe call takes
        // it, hence arrays and not string literals.
        char a[] = "rb2505", b[] = "m2505", c[] = "IF2503";
        char* ids[] = {a, b, c};
        recorder.writeList(instance, MdRecorder::kSubscribe, ids, 3);
        CThostFtdcSpecificInstrumentField answer{};
        // Copies six characters without a terminator; the zeros from {} behind them end the
        // string.
        std::memcpy(answer.InstrumentID, "rb2505", 6);
        recorder.writeBlock(instance, MdRecorder::kRspSub, &answer, sizeof answer);
        vxsim::SimMarket market(7, 20250102);
        market.addInstrument(0, "rb2505", 3500, 1);
        market.step();
        const auto depth = simmd::depthRecord(*market.quote(0, "rb2505"), 20250102);
        recorder.writeBlock(instance, MdRecorder::kDepth, &depth, sizeof depth);
        // The count 1 takes only the first entry of the list, so rb2505 is dropped and the other
        // two stay subscribed.
        recorder.writeList(instance, MdRecorder::kUnsubscribe, ids, 1);
        recorder.writeEvent(instance, MdRecorder::kFrontDisconnected);
        recorder.writeEvent(instance, MdRecorder::kRelease);
    }
    // The recorder went out of scope with the block above, so its file is finished before it is
    // opened for reading.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::string bytes;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    put("md_capture", "session", bytes);
    put("md_capture", "cut_in_a_record", bytes.substr(0, bytes.size() / 2));
}

// A whole update check as the simulated server answers it: login, two version
// pages, a file page (compressed), file information and chunks, a server
// message and the end marker; whole and in small pieces.
void updateReplySeeds() {
    std::vector<uint8_t> all;
    const auto add = [&](const std::vector<uint8_t>& frame) { all.insert(all.end(), frame.begin(), frame.end()); };
    // The frames are added in the order of a real check, so a reader that keeps state between them
    // finds each one when it expects it.
    add(vxsim::updateReplyFrame(2, std::vector<uint8_t>(4, 0)));
    vxsim::SimRelease r1, r2;
    r1.text = "1.1.0.0";
    r1.date = 20260101;
    r2.text = "1.2.0.0";
    r2.date = 20260102;
    add(vxsim::updateReplyFrame(64, vxsim::versionPagePayload(2, 0, {r1})));
    add(vxsim::updateReplyFrame(64, vxsim::versionPagePayload(2, 1, {r2})));
    updwire::FileEntry a, b;
    a.path = "bin/app";
    // 5000 bytes need two chunks of at most 4096, which the loop below supplies. The second entry
    // has no size set and stands for an empty file.
    a.size = 5000;
    b.path = "cfg/empty";
    add(vxsim::updateReplyFrame(65, vxsim::filePagePayload("1.2.0.0/", 2, 0, {a, b}), true));
    // An empty payload: this frame is the marker that ends the listing.
    add(vxsim::updateReplyFrame(66, {}));
    std::vector<uint8_t> info(294, 0);
    info[1] = 7;
    // The size goes in low byte first: 5000 is 0x1388, so 0x88 and then 0x13. The bytes after them
    // stay zero.
    info[286] = uint8_t(5000 & 0xFF);
    info[287] = uint8_t(5000 >> 8);
    add(vxsim::updateReplyFrame(3, info));
    for (uint32_t offset : {0u, 4096u}) {
        // Eleven bytes of head and room for 4096 of data make 4107. The offset lies at bytes 5 to
        // 8 and the length at 9 and 10.
        std::vector<uint8_t> chunk(4107, 0x5A);
        chunk[0] = 1;
        // The second chunk has 5000 - 4096 = 904 bytes to give, but its frame keeps the full size.
        // So the length field, and not the size of the frame, says how much belongs to the file.
        const uint16_t len = offset == 0 ? 4096 : 904;
        std::memcpy(&chunk[5], &offset, 4);
        chunk[9] = uint8_t(len);
        chunk[10] = uint8_t(len >> 8);
        add(vxsim::updateReplyFrame(3, chunk));
    }
    std::vector<uint8_t> message(513, 0);
    // Seven characters from byte 1 on; the zeros behind them end the text.
    std::memcpy(&message[1], "no more", 7);
    add(vxsim::updateReplyFrame(1, message));
    const std::string bytes(all.begin(), all.end());
    put("update_reply", "whole", std::string(1, '\xFF') + bytes);
    put("update_reply", "small_pieces", std::string(1, '\0') + bytes);
}

// Detail positions of yesterday, a combination over two of them, and the
// day's fills: an open, a close, a close-today and a forced close.
void detailRecordSeeds() {
    CTP_677::CThostFtdcInvestorPositionDetailField detail{};
    setText(detail.InstrumentID, "m2409");
    setText(detail.OpenDate, "20240611");
    setText(detail.TradingDay, "20240612");
    setText(detail.TradeID, "      10");
    detail.HedgeFlag = '1';
    detail.Direction = '0';
    detail.Volume = 3;
    detail.OpenPrice = 3000;
    detail.LastSettlementPrice = 3010;
    detail.TradeType = '0';
    CTP_677::CThostFtdcInvestorPositionDetailField other = detail;
    setText(other.InstrumentID, "m2501");
    setText(other.TradeID, "      11");
    other.Direction = '1';
    CTP_677::CThostFtdcInvestorPositionCombineDetailField comb{};
    setText(comb.InstrumentID, "m2409");
    // The combination points to the two details by their trade ids, 10 and 11, and both of its
    // rows share the ComTradeID 77. It takes 2 of the 3 lots on each leg, so one lot of each stays
    // outside it.
    setText(comb.CombInstrumentID, "SP m2409&m2501");
    setText(comb.OpenDate, "20240611");
    setText(comb.TradeID, "      10");
    setText(comb.ComTradeID, "      77");
    comb.HedgeFlag = '1';
    comb.Direction = '0';
    comb.TotalAmt = 2;
    comb.LegMultiple = 1;
    CTP_677::CThostFtdcInvestorPositionCombineDetailField comb1 = comb;
    setText(comb1.InstrumentID, "m2501");
    setText(comb1.TradeID, "      11");
    comb1.Direction = '1';
    // The first row keeps the leg number 0 it got from {}, and this one is 1, with the opposite
    // direction.
    comb1.LegID = 1;
    CTP_677::CThostFtdcTradeField open{};
    setText(open.TradeID, "      20");
    setText(open.InstrumentID, "m2409");
    setText(open.ExchangeID, "DCE");
    setText(open.TradeDate, "20240612");
    setText(open.TradingDay, "20240612");
    setText(open.TradeTime, "09:05:00");
    open.Direction = '0';
    open.OffsetFlag = '0';
    open.HedgeFlag = '1';
    open.Volume = 2;
    open.Price = 3020;
    open.BrokerOrderSeq = 1;
    open.TradeType = '0';
    // The closing fills are copies of the open with the direction turned round. Offset '1' is a
    // plain close, '3' a close of today's position and '6' a forced one. The plain close of 4 is
    // more than yesterday's 3 lots alone, so it reaches into the 2 opened today.
    CTP_677::CThostFtdcTradeField close = open;
    setText(close.TradeID, "      21");
    close.Direction = '1';
    close.OffsetFlag = '1';
    close.Volume = 4;
    CTP_677::CThostFtdcTradeField today = close;
    setText(today.TradeID, "      22");
    today.OffsetFlag = '3';
    today.Volume = 3;
    CTP_677::CThostFtdcTradeField forced = close;
    setText(forced.TradeID, "      23");
    forced.OffsetFlag = '6';
    forced.Volume = 1;
    // Called twice, the second time after the fields below were changed. Kind bytes here are 0 for
    // a detail, 1 for a combination row and 2 for a fill, a numbering of its own that differs from
    // the one in tradeRecordSeeds.
    auto day = [&] {
        return std::string(1, '\0') + bytesOf(detail) + std::string(1, '\0') + bytesOf(other) + std::string(1, '\1') +
               bytesOf(comb) + std::string(1, '\1') + bytesOf(comb1) + std::string(1, '\2') + bytesOf(open) +
               std::string(1, '\2') + bytesOf(close) + std::string(1, '\2') + bytesOf(today) + std::string(1, '\2') +
               bytesOf(forced);
    };
    put("detail_records", "day", day());
    // The suit's own run: the answers, their end, then the day's reports.
    CTP_677::CThostFtdcOrderField order{};
    setText(order.InstrumentID, "m2409");
    setText(order.ExchangeID, "DCE");
    setText(order.InsertDate, "20240612");
    setText(order.InsertTime, "09:05:00");
    order.BrokerOrderSeq = 1;
    order.Direction = '1';
    order.CombOffsetFlag[0] = '1';
    order.CombHedgeFlag[0] = '1';
    // The order is for 5 lots, and the two closing fills used with it below, 4 and the forced 1,
    // add up to that.
    order.VolumeTotalOriginal = 5;
    order.VolumeTotal = 5;
    order.OrderSubmitStatus = '3';
    order.OrderStatus = '3';
    CTP_677::CThostFtdcInvestorPositionField position{};
    setText(position.InstrumentID, "m2409");
    position.PosiDirection = '2';
    position.HedgeFlag = '1';
    position.PositionDate = '1';
    // The same 3 lots as the detail record of this instrument, so the two answers agree.
    position.Position = 3;
    position.YdPosition = 3;
    TradeAsset::CThostFtdcInsertorField insertor{};
    setText(insertor.InsertorID, "i1");
    setText(insertor.InsertorName, "\xd5\xc5\xc8\xfd");
    // Kinds for this target: 0 detail, 1 combination, 2 order, 3 fill, 5 position and 6 insertor,
    // each with its record. 7 stands alone, without a record, and marks the end of the answers.
    // The order and the opening fill come before that mark and the closing fills after it, so
    // reports arrive on both sides of it.
    put("position_suit", "day",
        std::string(1, '\0') + bytesOf(detail) + std::string(1, '\0') + bytesOf(other) + std::string(1, '\1') +
            bytesOf(comb) + std::string(1, '\1') + bytesOf(comb1) + std::string(1, '\2') + bytesOf(order) +
            std::string(1, '\3') + bytesOf(open) + std::string(1, '\7') + std::string(1, '\3') + bytesOf(close) +
            std::string(1, '\3') + bytesOf(forced) + std::string(1, '\5') + bytesOf(position) +
            std::string(1, '\6') + bytesOf(insertor));
    // Still eight characters long, so a check of the length alone lets it through.
    setText(detail.OpenDate, "2024013x");
    // NaN is unequal to everything, itself included, and turns any sum it enters into NaN.
    detail.LastSettlementPrice = std::numeric_limits<double>::quiet_NaN();
    detail.TradeType = '7';
    // A leg number other than the 0 and 1 of a pair. The next line takes the shared ComTradeID
    // from the other row, so the two can't be matched by it.
    comb.LegID = 5;
    setText(comb1.ComTradeID, "");
    // The forced fill was copied from close earlier and keeps its volume of 1; only the plain
    // close gets the largest int.
    close.Volume = 0x7fffffff;
    today.Volume = -3;
    put("detail_records", "malformed", day());
}

}  // namespace

// Statements as the broker sends them: GBK, a date after the label or none.
void settlementSeeds() {
    put("settlement_text", "statement.txt", to_gbk(L"交易结算单\n日期 Date：20240105\n期初结存 Balance b/f：1000000.00\n"));
    // Twelve digits follow the label where a date has eight, so a reader has to decide where the
    // date ends.
    put("settlement_text", "long-number.txt", to_gbk(L"日期 Date：202401051234"));
    put("settlement_text", "no-date.txt", to_gbk(L"未查询到结算信息"));
}

// reply_templates: the simulated quote server's templates as it sends them,
// then the blocks it encodes along them (a quote on either connection, a name
// table, a market status, the global parameter, a trend, option information);
// the same blocks under templates with an item retyped; the test templates
// (every item type, masks, nested arrays) for the file's reader alone.
void replyTemplateSeeds() {
    const auto encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
    vxsim::SimMarket market(3, 20250102);
    market.addInstrument(1, "rb2505", 3500, 1);
    for (int i = 0; i < 3; ++i) market.step();
    const vxsim::MarketQuote quote = *market.quote(1, "rb2505");
    vxsim::SimCatalogue catalogue;
    vxsim::SimGroup day;
    day.code = "rb";
    day.sessions = {{900, 1015}, {1030, 1130}, {1330, 1500}};
    vxsim::SimInstrument rb;
    rb.code = "rb2505";
    rb.name = u"\u87ba\u7eb9\u94a22505";
    catalogue.addMarket({1, u"\u4e0a\u671f\u6240", "SHFE", {day}}, {rb});
    vxsim::SimOption option;
    option.marketId = 1;
    option.code = "rb2505C3600";
    option.underlying = "rb2505";
    option.expireDate = 20250425;

    // One record for the target: the flags, the length as two bytes with the low one first, then
    // the block. A block of 300 bytes gets 2C 01. The length has to fit 16 bits. If the encoder
    // returned nothing, no record is written, not even an empty one.
    const auto block = [](uint8_t flags, const std::optional<vxsim::Bytes>& b) {
        std::string out;
        if (!b) return out;
        out += static_cast<char>(flags);
        out += static_cast<char>(b->size() & 0xff);
        out += static_cast<char>(b->size() >> 8);
        return out + b->b;
    };
    std::string blocks;
    // The same quote three times: once with flags 0, then twice with flags 1, where the last
    // argument of the encoder changes from false to true.
    blocks += block(0, encoder.encodeQuote(quote, 100, false));
    blocks += block(1, encoder.encodeQuote(quote, 100, false));
    blocks += block(1, encoder.encodeQuote(quote, 100, true));
    blocks += block(0, encoder.encodeBlock(15, *catalogue.nameTable(1, 0)));
    blocks += block(0, encoder.encodeBlock(17, *catalogue.statusBlock(1)));
    blocks += block(0, encoder.encodeBlock(999, catalogue.globalParam()));
    blocks += block(0, encoder.encodeBlock(11, vxsim::BlockEncoder::trendContent(quote, market.minuteBars(1, "rb2505"), 0, 100)));
    blocks += block(0, encoder.encodeBlock(5, vxsim::BlockEncoder::optionContent(option)));
    const std::string templates = vxsim::kQuoteTemplates;
    // A zero byte parts the templates from the blocks. XML text can't contain one, so the first
    // zero is the border.
    put("reply_templates", "server_templates", templates + '\0' + blocks);
    put("reply_templates", "templates_only", templates);
    // A server that changed an item's type: the blocks still say the old one.
    std::string retyped = templates;
    // Replaces the first place where each item is found, and leaves the text alone if there is
    // none. The patterns have to match the template text to the letter, blanks and quotes
    // included.
    for (auto [from, to] : {std::pair{R"(<int32 id="20"/>)", R"(<double id="20"/>)"},
                            std::pair{R"(<string id="10"/>)", R"(<int8 id="10"/>)"}}) {
        const size_t at = retyped.find(from);
        if (at != std::string::npos) retyped.replace(at, std::strlen(from), to);
    }
    put("reply_templates", "retyped_items", retyped + '\0' + blocks);
    put("reply_templates", "test_templates", std::string(vxtest::kTestTemplates));
}

// quote_servers: the list as the simulated quote server serves it in the demo
// installation (its ports filled in), and one with every part the reader walks.
void quoteServerSeeds() {
    std::string demo;
    // The file is looked up next to the fuzz folder, in the cfg folder beside it. If it isn't
    // there, demo stays empty and the demo seed below is left out.
    if (std::FILE* f = std::fopen((g_root + "/../cfg/demo/PublicZEZAV.xml").c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) demo.append(buf, n);
        std::fclose(f);
    }
    // Repeats until the mark is gone, since it may occur more than once. The loop ends because the
    // port put in its place doesn't contain the mark.
    for (auto [mark, port] : {std::pair{"@QUOTE_PORT@", "17709"}, std::pair{"@PUSH_PORT@", "17710"}})
        for (size_t at; (at = demo.find(mark)) != std::string::npos;) demo.replace(at, std::strlen(mark), port);
    if (!demo.empty()) put("quote_servers", "demo.xml", demo);
    // Covers what may be left out as well: a server without a port, servers without a push port,
    // and a service whose custom servers are empty.
    put("quote_servers", "every_part.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Root><Service type="RTData">
<CloudService category="Public"><ClusterGroup><Cluster><Name>A</Name><Servers>
<Server><Name>a1</Name><Address port="7709">10.0.0.1</Address><PushPort port="7710"/></Server>
<Server><Name>a2</Name><Address>10.0.0.2</Address></Server></Servers></Cluster></ClusterGroup></CloudService>
<CloudService category="Private"><ClusterGroup><Cluster><Name>P</Name><Servers>
<Server><Name>p1</Name><Address port="8000">10.0.1.1</Address></Server></Servers></Cluster></ClusterGroup></CloudService>
<CustomServers><ServerGroup><Servers><Server><Name>c1</Name><Address port="9000">custom.host</Address></Server>
</Servers></ServerGroup></CustomServers></Service>
<Service type="History"><CustomServers/></Service></Root>)");
}

// proxy_replies: what HTTP, SOCKS4 and SOCKS5 proxies answer (the replies of
// the proxies the end-to-end tests run), each followed by tunnelled bytes.
// Byte 0: bits 0-1 the handshake, bit 2 a user, bit 3 a password, bit 4 a
// numeric SOCKS4 destination.
void proxyReplySeeds() {
    const std::string tunnel = "TUNNEL";
    // The leading byte is added with a count because a literal starting with a zero byte would
    // count as empty. 0 means the HTTP handshake without user or password.
    put("proxy_replies", "http_ok", std::string(1, '\x00') + "HTTP/1.1 200 Connection established\r\n\r\n" + tunnel);
    // 0x0c sets bits 2 and 3, so user and password are both given, and the handshake stays 0.
    put("proxy_replies", "http_with_headers",
        std::string(1, '\x0c') + "HTTP/1.0 200 OK\r\nProxy-agent: tinyproxy/1.11.1\r\n\r\n" + tunnel);
    // A refusal, so no tunnelled bytes follow.
    put("proxy_replies", "http_refused", std::string(1, '\x0c') + "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
    // In a SOCKS4 reply 0x5a after the zero means granted. The remaining six bytes are the port
    // and address, with 1f 90 for port 8080.
    put("proxy_replies", "socks4_granted", std::string(1, '\x01') + std::string("\x00\x5a\x1f\x90\x00\x00\x00\x00", 8) + tunnel);
    // 0x15 is 1 for SOCKS4, 4 for a user and 16 for a numeric destination.
    put("proxy_replies", "socks4_numeric", std::string(1, '\x15') + std::string("\x00\x5a\x00\x00\x00\x00\x00\x00", 8) + tunnel);
    put("proxy_replies", "socks5_open",
        std::string(1, '\x02') + std::string("\x05\x00\x05\x00\x00\x01\x7f\x00\x00\x01\x9c\x40", 12) + tunnel);
    // 05 02 asks for user and password, 01 00 accepts them, and the connect reply then names a
    // host of 0x0a = 10 characters. The host is a literal of its own because the f of "front"
    // would otherwise be read as another digit of \x0a.
    put("proxy_replies", "socks5_password",
        std::string(1, '\x0e') + std::string("\x05\x02\x01\x00\x05\x00\x00\x03\x0a", 9) + "front.test" +
            std::string("\x1f\x90", 2) + tunnel);
    // Address type 4 is IPv6, so 16 address bytes come before the port. A reader that assumes four
    // would take the rest for tunnelled data.
    put("proxy_replies", "socks5_ipv6",
        std::string(1, '\x02') + std::string("\x05\x00\x05\x00\x00\x04", 6) + std::string(16, '\x01') +
            std::string("\x1f\x90", 2) + tunnel);
    put("proxy_replies", "socks5_refused", std::string(1, '\x02') + std::string("\x05\x00\x05\x05\x00\x01", 6));
}

// instance_pipe: the program's own messages on the pipe: a slave's check,
// install and version requests, then the master's downloaded, installed and
// version messages.
void instancePipeSeeds() {
    const auto version = updwire::versionBytes(Version(1, 2, 0, 0).value);
    const std::string v(version.begin(), version.end());
    // Three messages of two bytes each, a type and then a zero, since these requests carry nothing
    // further.
    put("instance_pipe", "slave_requests", std::string("\x02\x00\x06\x00\x03\x00", 6));
    // The second byte is the length of what follows: 8 for the version alone, and 0x0c = 12 for
    // the version and the four bytes after it.
    put("instance_pipe", "master_messages",
        std::string("\x04\x08", 2) + v + std::string("\x05\x08", 2) + v + std::string("\x06\x0c", 2) + v +
            std::string("\x40\x42\x35\x01", 4));
}

// query_answers: the simulated broker's answers to an account's money, rate,
// max-volume and notice queries (kind byte, then the record; bit 7 of the
// kind: an error record follows).
void queryAnswerSeeds() {
    simctp::SimBroker broker;
    simctp::SimAccount account;
    account.brokerId = "9999";
    account.investorId = "u1";
    account.password = "secret";
    account.money.preBalance = 1000000;
    account.money.margin = 35000;
    account.money.commission = 12.5;
    account.notices = {"\xe7\xb3\xbb\xe7\xbb\x9f\xe7\xbb\xb4\xe6\x8a\xa4\xe9\x80\x9a\xe7\x9f\xa5"};
    account.tradingNotices = {"\xe8\xbf\xbd\xe5\x8a\xa0\xe4\xbf\x9d\xe8\xaf\x81\xe9\x87\x91"};
    broker.addAccount(account);
    broker.setTradingDay("20240612");
    broker.setPrice("rb2410", 3500, 3480);
    broker.setPrice("m2409", 3000, 2990);
    broker.setPrice("m2409-C-3000", 55, 50);
    broker.setCommissionRate("m", simctp::SimCommissionRate{0, 1.5, 0, 1.5, 0, 0.5});
    // The session is marked as logged in by hand, with the ids of the account above, so the
    // queries can be put to the broker without playing through a login.
    simctp::SimSession session;
    session.loggedIn = true;
    session.brokerId = "9999";
    session.userId = "u1";

    std::string out;
    // Sends a request record to the broker and appends each reply that has a record: the kind, the
    // record and, on an error, the error record. The top bit of the kind announces the latter, so
    // a failed answer of kind 5 starts with 0x85. A request without any reply adds nothing.
    const auto ask = [&](char kind, const char* name, const auto& request) {
        const std::string bytes(reinterpret_cast<const char*>(&request), sizeof request);
        const auto replies = broker.answer(session, name, 1, bytes, false);
        if (!replies) return;
        for (const simctp::Reply& reply : *replies) {
            if (!reply.hasRecord) continue;
            const bool error = reply.hasInfo && reply.errorId != 0;
            out += static_cast<char>(kind | (error ? 0x80 : 0));
            out += reply.record;
            if (error) {
                CTP_Shared::CThostFtdcRspInfoField info{};
                info.ErrorID = reply.errorId;
                setText(info.ErrorMsg, reply.text);
                out += bytesOf(info);
            }
        }
    };
    CTP_677::CThostFtdcQryTradingAccountField money{};
    ask(0, "ReqQryTradingAccount", money);
    // A commission rate was set for product m only, so the two instruments ask for one product
    // with its own rate and one without.
    for (const char* id : {"rb2410", "m2409"}) {
        CTP_677::CThostFtdcQryInstrumentMarginRateField q{};
        setText(q.InstrumentID, id);
        q.HedgeFlag = '1';
        ask(1, "ReqQryInstrumentMarginRate", q);
        CTP_677::CThostFtdcQryInstrumentCommissionRateField c{};
        setText(c.InstrumentID, id);
        ask(2, "ReqQryInstrumentCommissionRate", c);
    }
    CTP_677::CThostFtdcQryOptionInstrTradeCostField cost{};
    setText(cost.InstrumentID, "m2409-C-3000");
    cost.HedgeFlag = '1';
    ask(3, "ReqQryOptionInstrTradeCost", cost);
    CTP_677::CThostFtdcQryOptionInstrCommRateField optionRate{};
    setText(optionRate.InstrumentID, "m2409-C-3000");
    ask(4, "ReqQryOptionInstrCommRate", optionRate);
    // The second code was never given a price, so the broker is also asked about an instrument it
    // doesn't know.
    for (const char* id : {"rb2410", "zz9999"}) {
        CTP_677::CThostFtdcQryMaxOrderVolumeField max{};
        setText(max.InstrumentID, id);
        max.Direction = '0';
        max.OffsetFlag = '0';
        max.HedgeFlag = '1';
        ask(5, "ReqQryMaxOrderVolume", max);
    }
    CTP_677::CThostFtdcQryNoticeField notice{};
    ask(7, "ReqQryNotice", notice);
    CTP_677::CThostFtdcQryTradingNoticeField tradingNotice{};
    ask(8, "ReqQryTradingNotice", tradingNotice);
    // Not the answer to a query but a notice the broker sends unasked, which is why it doesn't go
    // through ask and has a kind of its own, 6.
    const simctp::Reply pushed = broker.tradingNotice("9999", "u1", "\xe5\xbc\xba\xe5\xb9\xb3\xe9\x80\x9a\xe7\x9f\xa5");
    if (pushed.hasRecord) out += static_cast<char>(6) + pushed.record;
    put("query_answers", "day", out);
}

// md_answers: the front's answers as the simulated front sends them: the
// three subscriptions confirmed, one dropped, an id never asked and an error.
void mdAnswerSeeds() {
    const auto answer = [](char kind, const char* id) {
        CThostFtdcSpecificInstrumentField rec{};
        setText(rec.InstrumentID, id);
        return std::string(1, kind) + bytesOf(rec);
    };
    CTP_Shared::CThostFtdcRspInfoField error{};
    error.ErrorID = 90;
    setText(error.ErrorMsg, to_gbk(L"CTP:内部错误"));
    // Kind 0 confirms a subscription and 1 confirms that one was dropped. rb2510 comes up in both,
    // and zz9999 is the id nobody asked for.
    put("md_answers", "confirmed",
        answer(0, "rb2505") + answer(0, "rb2510") + answer(0, "m2505") + answer(1, "rb2510") + answer(0, "zz9999"));
    // Kind 2 with an empty id goes before an error record, and the top bit on kind 0 marks a
    // subscription answer that has an error record behind it.
    put("md_answers", "error", answer(2, "") + bytesOf(error) + answer(static_cast<char>(0x80), "m2505") + bytesOf(error));
}

// sim_state: the simulated broker's day as it writes it: a day without
// orders, and one with an order resting, one filled and a close resting.
void simStateSeeds() {
    simctp::SimBroker broker;
    broker.setTradingDay("20240612");
    for (const char* investor : {"u1", "u2"}) {
        simctp::SimAccount a;
        a.brokerId = "9999";
        a.investorId = investor;
        a.password = "secret";
        a.money.preBalance = 1000000;
        broker.addAccount(a);
    }
    // The best bid is 3480 and the best ask 3500. The prices of the orders below are chosen
    // against these two.
    broker.setBook("rb2410", {{3480, 5}}, {{3500, 2}}, 3800, 3200);
    broker.setClock("09:30:00");
    // The next session id starts from the clock: fixed here, so that the
    // seeds come out the same at every run.
    auto state = [&] {
        std::string text = broker.stateText();
        const size_t at = text.find("\"sess\":");
        // Replaces everything from the key up to the next comma, so the session number has to be
        // followed by another member in the text.
        if (at != std::string::npos) text.replace(at, text.find(',', at) - at, "\"sess\":1000");
        return text;
    };
    put("sim_state", "empty_day", state());
    simctp::SimSession s;
    s.loggedIn = true;
    s.brokerId = "9999";
    s.userId = "u1";
    s.sessionId = 7;
    // Sends a one-lot limit order through the broker's request handling. The reply isn't needed,
    // because what matters is the change in the broker's state that state() writes out later.
    auto insert = [&](char direction, char offset, double price) {
        CTP_677::CThostFtdcInputOrderField in{};
        setText(in.BrokerID, "9999");
        setText(in.InstrumentID, "rb2410");
        in.Direction = direction;
        in.CombOffsetFlag[0] = offset;
        in.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
        in.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
        in.LimitPrice = price;
        in.VolumeTotalOriginal = 1;
        in.TimeCondition = THOST_FTDC_TC_GFD;
        in.VolumeCondition = THOST_FTDC_VC_AV;
        in.MinVolume = 1;
        broker.answer(s, "ReqOrderInsert", 1, bytesOf(in), false);
    };
    // The order of the three matters. A buy at 3490 lies below the ask of 3500 and rests. The buy
    // at 3500 meets the ask and trades, which gives the account a lot opened today. Only then is
    // there something for the close at 3600 to close, and above the market it rests too.
    insert(THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 3490);
    insert(THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 3500);
    insert(THOST_FTDC_D_Sell, THOST_FTDC_OF_CloseToday, 3600);
    put("sim_state", "orders_and_a_fill", state());
}

// The store's journal as a send, a fill and a condition order's early write
// write it: a root alone, then a root with its watcher, then a condition
// order with a template; one file cut inside its second record, and one used
// again under a later generation, its earlier records after its own.
void writeAheadJournalSeeds() {
    WriteAheadJournal::Record sent;
    // A reference into the vector, valid only until the next row is added to it, so the root is
    // filled in completely first.
    WriteAheadJournal::RootRow& root = sent.roots.emplace_back();
    root.id = 1001;
    root.accGroupId = 2;
    root.tradingDay = 20240612;
    root.orderLid = 1003;
    root.requestId = -17;
    root.json = R"({"o1":[1001,1,1718150000],"a":"rb2410","rob0":[0,3306,1],"obs0":[{"o1":[1002,2],"fo1":[5,0,1,1,7,1718150000123]}]})";
    // Copied after the root is complete, so this record repeats the root and adds the watcher row
    // to it.
    WriteAheadJournal::Record filled = sent;
    WriteAheadJournal::SplRow& spl = filled.spls.emplace_back();
    spl.accId = 2;
    spl.tradeCode = "rb2410";
    spl.posDirection = '2';
    spl.hedgeType = '1';
    spl.json = R"({"r":2,"a":"rb2410","spl0":[1,3400.0,3600.0]})";
    WriteAheadJournal::Record early;
    WriteAheadJournal::ConditionRow& condition = early.conditions.emplace_back();
    condition.id = 12;
    condition.tradingDay = 20240612;
    condition.counter = 12;
    condition.json = R"({"id":12,"c":"rb2410","tp":3500.0,"s":1})";
    WriteAheadJournal::RuleRow& rule = early.rules.emplace_back();
    rule.id = 3;
    rule.counter = 3;
    rule.json = R"({"id":3,"j":"split"})";
    std::string one = WriteAheadJournal::header(7);
    // encode appends to the text it is given. The generation, 7, is the same as in the header,
    // which marks the record as belonging to this file's current use.
    WriteAheadJournal::encode(sent, one, 7);
    put("write_ahead_journal", "sent", one);
    // Starts from the file with one record, so the second record begins exactly at one.size(). The
    // cut below counts on that: it ends 30 bytes into the second record.
    std::string two = one;
    WriteAheadJournal::encode(filled, two, 7);
    WriteAheadJournal::encode(early, two, 7);
    put("write_ahead_journal", "sent_filled_and_early", two);
    put("write_ahead_journal", "cut_in_second", std::string_view(two).substr(0, one.size() + 30));
    std::string again = WriteAheadJournal::header(9);
    WriteAheadJournal::encode(early, again, 9);
    // Keeps what the shorter new content wouldn't have overwritten: the bytes of the older file
    // from the same offset on. They were written under generation 7 while the header now says 9,
    // and they may begin in the middle of a record.
    again += std::string_view(two).substr(again.size());
    put("write_ahead_journal", "used_again", again);
}

int main(int argc, char** argv) {
    // The C library converts between wide and multibyte text by the current locale, and a program
    // starts in the plain "C" one. This has to come before any seed is built from wide text.
    std::setlocale(LC_ALL, "C.UTF-8");
    // Exactly one argument is accepted; any other number ends the run with status 2 before a file
    // is touched.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vx_fuzz_seeds <fuzz folder>\n");
        return 2;
    }
    g_root = argv[1];
    jsonSeeds();
    storedAccountSeeds();
    arbDetailSeeds();
    arbRegistrySeeds();
    savedOrderSeeds();
    spreadOrderSeeds();
    storedRuleSeeds();
    iniSeeds();
    inflateSeeds();
    quoteFrameSeeds();
    templateSeeds();
    blockSeeds();
    quoteReplySeeds();
    fileReplySeeds();
    seriesPackageSeeds();
    marketsReplySeeds();
    formulaSeeds();
    codeKeySeeds();
    tradeCodeSeeds();
    ctpDepthSeeds();
    accountAnswerSeeds();
    tradeRecordSeeds();
    detailRecordSeeds();
    mdCaptureSeeds();
    updateReplySeeds();
    settlementSeeds();
    replyTemplateSeeds();
    quoteServerSeeds();
    proxyReplySeeds();
    instancePipeSeeds();
    queryAnswerSeeds();
    mdAnswerSeeds();
    simStateSeeds();
    writeAheadJournalSeeds();
    return 0;
}
