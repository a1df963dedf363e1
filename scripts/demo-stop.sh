#!/usr/bin/env bash
# Ends the simulators that scripts/demo-tree.sh started for INSTALL_DIR.
INST=$1
if [ -f "$INST/sim.pids" ]; then
  while read -r pid; do kill "$pid" 2>/dev/null || true; done < "$INST/sim.pids"
  rm -f "$INST/sim.pids"
fi
