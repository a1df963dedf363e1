# Sourced by the test scripts: a pool of X displays for the screen tests, each
# an Xvfb of 1600x1000 with openbox owning it, and the ctest resource file that
# hands one display to each test (ctest --resource-spec-file; the tests take
# their number from CTEST_RESOURCE_GROUP_0_DISPLAYS, see tests/support).
#   pool_start COUNT SPECFILE   starts COUNT displays or fails with a message
#   pool_stop                   ends them (the caller's exit trap calls it)
# Xvfb picks free display numbers itself (-displayfd): a number already taken
# by another server is passed over, and a stale lock file whose server is gone
# is taken over by Xvfb, so several runs can share one machine.
POOL_PIDS=()
POOL_DISPLAYS=()

pool_stop() {
  local p
  for p in "${POOL_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${POOL_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  POOL_PIDS=()
  POOL_DISPLAYS=()
}

# One display: its number in POOL_N; Xvfb's and openbox's pids in POOL_PIDS.
pool_one() {
  local fifo n xpid wpid
  POOL_N=""
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 9 -screen 0 1600x1000x24 -nolisten tcp 9>"$fifo" >/dev/null 2>&1 &
  xpid=$!
  POOL_PIDS+=("$xpid")
  # The number arrives once the server listens; a server that dies closes the pipe.
  n=$(timeout 30 head -n 1 "$fifo" || true)
  rm -f "$fifo"
  if [ -z "$n" ] || ! kill -0 "$xpid" 2>/dev/null; then
    echo "display pool: Xvfb did not start (no display number within 30 s)" >&2
    kill "$xpid" 2>/dev/null || true
    return 1
  fi
  DISPLAY=":$n" openbox >/dev/null 2>&1 &
  wpid=$!
  POOL_PIDS+=("$wpid")
  # A window mapped before the manager owns the screen is reparented and moved
  # under a running test: the display joins the pool once openbox has announced itself.
  local i
  for i in $(seq 1 300); do
    if DISPLAY=":$n" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      POOL_N=$n
      return 0
    fi
    if ! kill -0 "$wpid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "display pool: openbox did not take display :$n" >&2
  # This display is given up: its server and manager go, the caller may try another.
  kill "$wpid" "$xpid" 2>/dev/null || true
  wait "$wpid" "$xpid" 2>/dev/null || true
  return 1
}

pool_start() {
  local count=$1 spec=$2 tool n i
  for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null; then
      echo "display pool: $tool is not installed (scripts/install-deps.sh)" >&2
      return 1
    fi
  done
  # Now and then, with other X servers on the machine, openbox never announces
  # itself on a fresh display: that display is dropped and another started,
  # three tries a display.
  local tries
  for i in $(seq 1 "$count"); do
    tries=1
    until pool_one; do
      if [ "$tries" -ge 3 ]; then pool_stop; return 1; fi
      tries=$((tries + 1))
      echo "display pool: starting another display instead" >&2
    done
    POOL_DISPLAYS+=("$POOL_N")
  done
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": ['
    local sep=""
    for n in "${POOL_DISPLAYS[@]}"; do printf '%s{"id": "%s", "slots": 1}' "$sep" "$n"; sep=", "; done
    printf ']}]}\n'
  } > "$spec"
  echo "display pool: ${POOL_DISPLAYS[*]/#/:}"
}
