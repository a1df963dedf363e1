#!/usr/bin/env bash
# Lays out an installation tree of the terminal from a build and starts the
# simulated quote server, CTP market-data front and CTP broker on loopback for
# it. Usage: scripts/demo-tree.sh BUILD_DIR INSTALL_DIR
# The tree: bin/ (the program, the simulated CTP libraries under the names the
# program loads, the fake account-report program in bin/ams-data), Res/ (our images), cfg/ (the demo configuration of cfg/demo
# with the simulators' addresses, the credential files scrambled). The
# simulators' process ids go to INSTALL_DIR/sim.pids, their output to
# INSTALL_DIR/sim-*.log; scripts/demo-stop.sh INSTALL_DIR ends them.
# The quote server, the market-data front and the broker list the instruments
# of one file, tools/sim/market/demo-list.txt (DEMO_LIST=FILE for another; a
# damaged one stops the demo with its line named).
# SIM_INSTRUMENTS=N makes the broker's instrument list N long with generated
# filler products (timings only);
# SIM_ACCOUNTS=FILE gives the broker other funded accounts than the demo's.
# SIM_QUOTE_RATE=N has the quote server push N times a second (default 2).
# The quote server, the market-data front and the broker share one clock and
# one trading day (today's; on a weekend or a holiday of the calendar the
# terminal is handed, cfg/demo/quote/cfg/HolidayX.ini, the next working day, as
# the terminal counts it): by default a trading
# session that starts at 09:00 when the demo starts, whatever the hour, with
# the broker telling every login that the products trade and the market it
# matches against being the one the feeds quote; DEMO_CLOCK=real runs them on
# the wall clock's hours instead (no trading at night between the sessions).
# DEMO_KEEP_DATA=1 keeps the program's data of an earlier run (below).
# The simulated web server serves the demo's pages (cfg/demo/web: the user
# agreement and the help menu's manual); DEMO_AGREEMENT=0 leaves the agreement
# out of the help menu, so that the start-up goes from the login straight to
# the main window (the screen scripts that are not about it).
# DEMO_SETTLEMENT=1 (scripts/run.sh) leaves the demo account's statement
# unconfirmed and gives it a trading notice, so that the confirmation, the
# margin-monitoring centre's page and the notice open after login; otherwise
# the statement is confirmed and there is no notice.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$1
INST=$2
DEMO=cfg/demo
LIST=${DEMO_LIST:-tools/sim/market/demo-list.txt}

# DEMO_KEEP_DATA=1 (scripts/run.sh) keeps what the program wrote into the
# installation's data folders, as a user's installation keeps it between
# starts: saved logins, settings and layouts come back, and the simulated
# broker's day (Accounts.state.json). Tests start afresh.
if [ "${DEMO_KEEP_DATA:-}" = 1 ] && [ -d "$INST" ]; then
  find "$INST" -mindepth 1 -maxdepth 1 ! -name User ! -name Log ! -name Cache ! -name Dump \
    ! -name Accounts.state.json -exec rm -rf {} +
  # The server files the quote server sent name the last run's simulators,
  # whose ports are gone: the login fetches them afresh.
  rm -rf "$INST/Cache/cfg"
else
  rm -rf "$INST"
fi
mkdir -p "$INST/bin" "$INST/Res" "$INST/cfg/TradeCfg" "$INST/cfg/Report" "$INST/cfg/UICfg"
cp "$BUILD/Halvane/Halvane" "$INST/bin/Halvane"
cp "$BUILD/tools/sim/ctp_md/libsimctpmd.so" "$INST/bin/thostmduserapi_se.so"
cp "$BUILD/tools/sim/ctp_trader/libsimctptrader_677.so" "$INST/bin/thosttraderapi_se.so"
# The certificate server's SM library and the simulated "smk" certificate SDK.
cp "$BUILD/tools/sim/ctp_trader/libsimctptrader_677sm.so" "$INST/bin/thosttraderapi_se_sm.so"
cp "$BUILD/tools/sim/sm_cert/sdk/smk_certsdk.so" "$INST/bin/smk_certsdk.so"
# The fake account-report program, where the title-bar link's report window
# starts it: "ams-data/release" beside the program, its requests written there.
mkdir -p "$INST/bin/ams-data"
cp "$BUILD/tools/sim/amsdata/ams-data/release" "$INST/bin/ams-data/release"
cp "$BUILD"/Res/*.png "$INST/Res/"
cp cfg/fonts.conf "$INST/cfg/fonts.conf"

# A simulator's first output line once it is up, diagnostic records ("[time]
# [level] ...", as a damaged kept day writes before the broker's address)
# passed over; one that stopped on an error (a damaged instrument list) stops
# the demo with its words.
first_line() {
  local line
  for _ in $(seq 1 100); do
    if grep -q '^error: ' "$1" 2>/dev/null; then echo "simulator did not start: $(grep -m1 '^error: ' "$1")" >&2; return 1; fi
    line=$(grep -m1 -v '^\[' "$1" 2>/dev/null || true)
    if [ -n "$line" ]; then echo "$line"; return 0; fi
    sleep 0.1
  done
  echo "simulator did not start: $1" >&2
  return 1
}

: > "$INST/sim.pids"
EPOCH=$(date +%s)
# The session's time zone puts the machine's clock at 09:00:00 of today's date
# at the start, so that the terminal's own clock (its trading hours, the
# login's time check, the dates of quotes) reads the simulated exchanges'
# time; the terminal is started under it too (INSTALL_DIR/demo.tz).
if [ "${DEMO_CLOCK:-}" = real ]; then
  SIM_CLOCK=real:$EPOCH
  : > "$INST/demo.tz"
else
  SIM_CLOCK=$EPOCH
  python3 - "$EPOCH" > "$INST/demo.tz" <<'PY'
import sys, time
epoch = int(sys.argv[1])
local = time.localtime(epoch)
offset = local.tm_gmtoff + 9 * 3600 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec)
sign = "-" if offset >= 0 else "+"  # POSIX zones count west of Greenwich
offset = abs(offset)
print(f"DEMO{sign}{offset // 3600}:{offset // 60 % 60:02}:{offset % 60:02}")
PY
  export TZ
  TZ=$(cat "$INST/demo.tz")
fi
# The quote server's files (it adds its reply templates); the server list it
# serves is filled in below, once its ports are known.
mkdir -p "$INST/quote-files"
cp -r "$DEMO/quote/." "$INST/quote-files/"
# The simulators count trading days by the holiday calendar the quote server
# hands the terminal.
HOLIDAYS=$INST/quote-files/cfg/HolidayX.ini
"$BUILD/tools/sim/quote/sim_quote_server" --user demo --password demo --files "$INST/quote-files" \
  ${SIM_QUOTE_RATE:+--rate "$SIM_QUOTE_RATE"} --clock "$SIM_CLOCK" --holidays "$HOLIDAYS" --list "$LIST" \
  > "$INST/sim-quote.log" 2>&1 &
echo $! >> "$INST/sim.pids"
"$BUILD/tools/sim/ctp_md/sim_ctp_md_front" 0 --clock "$SIM_CLOCK" --holidays "$HOLIDAYS" --list "$LIST" > "$INST/sim-md.log" 2>&1 &
echo $! >> "$INST/sim.pids"
# A screen script's own accounts (SIM_ACCOUNTS) pass the same filter: they are
# the demo's with more accounts, notices included.
python3 - "${SIM_ACCOUNTS:-$DEMO/Accounts.json}" "$INST/Accounts.json" "${DEMO_SETTLEMENT:-0}" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
for account in doc.get("accounts", []):
    if sys.argv[3] == "1":
        account.pop("cd", None)
    else:
        account.pop("tnotices", None)
json.dump(doc, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY
# The broker keeps the day's book beside its accounts: the next run of the
# demo sees the orders and fills of this one, as a real broker would.
"$BUILD/tools/sim/ctp_trader/sim_ctp_trade_front" 0 --accounts "$INST/Accounts.json" --control 0 \
  --state "$INST/Accounts.state.json" ${SIM_INSTRUMENTS:+--instruments "$SIM_INSTRUMENTS"} --clock "$SIM_CLOCK" \
  --holidays "$HOLIDAYS" --list "$LIST" > "$INST/sim-trade.log" 2>&1 &
echo $! >> "$INST/sim.pids"
# The certificate server: its first login is refused with 4107 (no
# certificate), which opens the certificate application in the login window.
"$BUILD/tools/sim/ctp_trader/sim_ctp_trade_front" 0 --accounts "$DEMO/Accounts.json" \
  --cert-addr smk://127.0.0.1:8443 --cert-refuse 4107 --clock "$SIM_CLOCK" --holidays "$HOLIDAYS" --list "$LIST" > "$INST/sim-cert.log" 2>&1 &
echo $! >> "$INST/sim.pids"
# The sibling quote program; commands go into INSTALL_DIR/sibling.in
# (for example: echo "cod rb2410" > sibling.in), its output to sim-sibling.log.
rm -f "$INST/sibling.in"
mkfifo "$INST/sibling.in"
"$BUILD/tools/sim/sibling/sim_sibling" 0 <> "$INST/sibling.in" > "$INST/sim-sibling.log" 2>&1 &
echo $! >> "$INST/sim.pids"
# Releases published into INSTALL_DIR/releases/<a.b.c.d>/ are offered to the
# terminal's update check.
mkdir -p "$INST/releases"
"$BUILD/tools/sim/update/sim_update_server" --releases "$INST/releases" > "$INST/sim-update.log" 2>&1 &
echo $! >> "$INST/sim.pids"
# The web pages; each request is a line of sim-web.log ("GET /agreement.html").
cp -r "$DEMO/web" "$INST/web"
"$BUILD/tools/sim/web/sim_web_server" --pages "$INST/web" --centre > "$INST/sim-web.log" 2>&1 &
echo $! >> "$INST/sim.pids"

quote=$(first_line "$INST/sim-quote.log")
QUOTE_PORT=$(echo "$quote" | sed -n 's/.*127\.0\.0\.1:\([0-9]*\),.*/\1/p')
PUSH_PORT=$(echo "$quote" | sed -n 's/.*push port \([0-9]*\).*/\1/p')
MD_FRONT=$(first_line "$INST/sim-md.log")
TRADE_FRONT=$(first_line "$INST/sim-trade.log")
CERT_FRONT=$(first_line "$INST/sim-cert.log")
LINK_PORT=$(first_line "$INST/sim-sibling.log" | sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p')
UPDATE_PORT=$(first_line "$INST/sim-update.log" | sed -n 's/.*127\.0\.0\.1:\([0-9]*\),.*/\1/p')
WEB_PORT=$(first_line "$INST/sim-web.log" | sed -n 's/.*127\.0\.0\.1:\([0-9]*\),.*/\1/p')
for _ in $(seq 1 50); do grep -q '^control ' "$INST/sim-trade.log" && break; sleep 0.1; done
CONTROL_PORT=$(sed -n 's/^control \([0-9]*\)/\1/p' "$INST/sim-trade.log")
echo "$CONTROL_PORT" > "$INST/control.port"

fill() {
  sed -e "s#@MD_FRONT@#$MD_FRONT#g" -e "s#@TRADE_FRONT@#$TRADE_FRONT#g" -e "s#@CERT_FRONT@#$CERT_FRONT#g" \
      -e "s#@LINK_PORT@#$LINK_PORT#g" \
      -e "s#@QUOTE_PORT@#$QUOTE_PORT#g" -e "s#@PUSH_PORT@#$PUSH_PORT#g" -e "s#@UPDATE_PORT@#$UPDATE_PORT#g" -e "s#@WEB_PORT@#$WEB_PORT#g" "$1"
}
fill "$DEMO/License.json" > "$INST/License.json.tmp"
if [ "${DEMO_AGREEMENT:-1}" = 0 ]; then
  python3 - "$INST/License.json.tmp" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
doc["HelpMenus"] = [item for item in doc.get("HelpMenus", []) if item[1:2] != [3]]
json.dump(doc, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
PY
fi
fill "$DEMO/Server.json" > "$INST/Server.json.tmp"
fill "$DEMO/VXTrade.json" > "$INST/VXTrade.json.tmp"
"$BUILD/tools/scramble" enc "$INST/License.json.tmp" "$INST/cfg/License"
"$BUILD/tools/scramble" enc "$INST/Server.json.tmp" "$INST/cfg/Server"
"$BUILD/tools/scramble" enc "$INST/VXTrade.json.tmp" "$INST/cfg/TradeCfg/VXTrade"
rm -f "$INST"/*.json.tmp
fill "$DEMO/PublicZEZAV.xml" > "$INST/cfg/PublicZEZAV.xml"
cp "$INST/cfg/PublicZEZAV.xml" "$INST/quote-files/cfg/PublicZEZAV.xml"
cp "$DEMO/Global.json" "$INST/cfg/Global.json"
fill "$DEMO/Update.json" > "$INST/cfg/Update.json"
cp "$DEMO/Report.json" "$INST/cfg/Report/Report.json"
cp "$DEMO/Layouts.json" "$INST/cfg/UICfg/Layouts.json"
cp "$DEMO"/UICfg/* "$INST/cfg/UICfg/"  # factory copies of the system layouts
cp "$DEMO/Themes.json" "$INST/cfg/UICfg/Themes.json"
# A condition-order file for "批量导入" of the panel "条件单", written as a spreadsheet writes it.
cp "$DEMO/ConditionOrders.csv" "$INST/ConditionOrders.csv"
echo "quote server 127.0.0.1:$QUOTE_PORT (push $PUSH_PORT), market data $MD_FRONT, broker $TRADE_FRONT (control $CONTROL_PORT), certificate broker $CERT_FRONT, sibling 127.0.0.1:$LINK_PORT, updates 127.0.0.1:$UPDATE_PORT, web pages 127.0.0.1:$WEB_PORT"
