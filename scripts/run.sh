#!/usr/bin/env bash
# Installs what is needed (scripts/install-deps.sh, needs root on a fresh system),
# builds one of the programs (and the simulated instrument tessaro-sim,
# build/release/sim/tessaro-sim) in Release and starts it. Without a display (no DISPLAY
# or WAYLAND_DISPLAY) it runs on a virtual X display through xvfb-run.
#   bash scripts/run.sh              the moving-boat program Tessaro
#   bash scripts/run.sh VardaUtils   the instrument utilities
#   bash scripts/run.sh TessaroStationary   the stationary (station-by-station) program
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
program=${1:-Tessaro}
case "$program" in
  Tessaro) path=build/release/app/program/Tessaro ;;
  VardaUtils) path=build/release/utilities/program/VardaUtils ;;
  TessaroStationary) path=build/release/stationary/program/TessaroStationary ;;
  *) echo "unknown program $program (Tessaro, VardaUtils or TessaroStationary)" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
# Every option this build relies on is set, so a tree configured before by another
# script builds the same here.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_BUILD_TESTS=OFF \
      -DTESSARO_BUILD_BENCH=OFF -DTESSARO_BUILD_UI=ON -DTESSARO_FUZZ=OFF -DTESSARO_SANITIZE=OFF \
      -DTESSARO_TSAN=OFF >/dev/null
cmake --build build/release --target "$program" tessaro-sim
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$path"
fi
echo "No display: starting $program on a virtual X display (xvfb-run)." >&2
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$path"
