#!/usr/bin/env bash
# Installs what is missing, builds the Release build, lays out the demo
# installation with the simulated quote server, market-data front, broker and
# web server on loopback, and runs the terminal from it (the user agreement
# shows after the first login, the demo account's statement to confirm, its
# margin-monitoring-centre page and a trading notice after every login); the
# simulators stop with it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

BUILD=build/release
INST=$BUILD/inst
# One demo at a time from this tree: a second start would rebuild under the
# running program, lay its installation out again under the running
# simulators and share their broker's kept day. The lock goes with the
# process (and the simulators it starts, which end with it).
mkdir -p "$BUILD"
exec 9>"$BUILD/demo.lock"
if ! flock -n 9; then
  echo "演示已在运行 (the demo is already running from $ROOT/$INST): quit that terminal first; nothing was started" >&2
  exit 1
fi
bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF
# VX_BUILD_JOBS keeps the build within a shared machine's cores and memory.
cmake --build "$BUILD" -j "${VX_BUILD_JOBS:-$(nproc)}"

# The program runs in the installation folder: the trap names both by full path.
trap 'bash "$ROOT/scripts/demo-stop.sh" "$ROOT/$INST"' EXIT
# The program's data stay from run to run, as in a user's installation.
DEMO_KEEP_DATA=1 DEMO_SETTLEMENT=${DEMO_SETTLEMENT:-1} bash scripts/demo-tree.sh "$BUILD" "$INST"
echo "演示登录: 服务器 模拟期货, 账号 u1, 密码 secret (验证码见登录窗口)"
# The working folder is the installation: marker files and "version" live there.
cd "$INST"
# The demo's session zone (scripts/demo-tree.sh): the terminal's clock reads
# the simulated exchanges' time.
if [ -s demo.tz ]; then export TZ; TZ=$(cat demo.tz); fi
code=0
./bin/Halvane || code=$?
# 10 is the program's own "退出系统" (the menu's exit): a normal end.
case $code in
  0|10) echo "终端已正常退出 (the terminal was closed normally)"; exit 0 ;;
  *) echo "终端异常结束，退出码 $code (the terminal ended abnormally with code $code; see $INST/Log)"; exit "$code" ;;
esac
