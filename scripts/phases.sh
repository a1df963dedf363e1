# Sourced by the test scripts: the seconds each phase of a run took, for
# scripts/test-times.sh. `phase NAME` ends the running phase and starts NAME;
# `phase end` ends the last. Lines "<name> <seconds>" go to PHASE_FILE (none
# when it is unset).
PHASE_NAME=""
PHASE_START=0
phase() {
  local now
  now=$(date +%s.%N)
  if [ -n "$PHASE_NAME" ] && [ -n "${PHASE_FILE:-}" ]; then
    printf '%s %.1f\n' "$PHASE_NAME" "$(echo "$now - $PHASE_START" | bc)" >> "$PHASE_FILE"
  fi
  PHASE_NAME=$1
  PHASE_START=$now
  [ "$1" = end ] && PHASE_NAME=""
  return 0
}
