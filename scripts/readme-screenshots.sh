#!/usr/bin/env bash
# Takes the README's pictures (docs/images/) from the three programs, each connected to
# the simulated instrument on a virtual X display (xvfb-run), in per-user folders of
# their own so that no real settings change.
#   bash scripts/readme-screenshots.sh [tree]   (default: build/shots, built if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tree=${1:-build/shots}
out=$root/docs/images
mkdir -p "$out"
if [ -z "${1:-}" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$tree" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug -DTESSARO_BUILD_TESTS=OFF \
        -DTESSARO_BUILD_BENCH=OFF >/dev/null
  cmake --build "$tree" --target Tessaro TessaroStationary VardaUtils tessaro-sim
fi
export QT_QPA_PLATFORM=xcb
home=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
# start_sim <args>: the simulator in the background; its terminal in $pty.
start_sim() {
  "$tree/sim/tessaro-sim" "$@" >"$home/sim.out" &
  sim_pid=$!
  for _ in $(seq 50); do [ -s "$home/sim.out" ] && break; sleep 0.1; done
  pty=$(head -1 "$home/sim.out")
}
stop_sim() {
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}
run() {
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
  xvfb-run -a -s "-screen 0 1024x768x24" "$@" || true
}
mkdir -p "$home/Documents"
# Tessaro on a moving-boat instrument, at the guided summary page of the new session.
start_sim --river --samples 2 --recorder --gate --rate 57600
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_ANSWER_DIALOGS=1 \
TESSARO_RUN_COMMANDS="FileNewManual@500,Shot:$out/tessaro.png@12000" TESSARO_CLOSE_AFTER_MS=14000 \
run "$tree/app/program/Tessaro"
stop_sim
# TessaroStationary on a stationary instrument: F5 starts the section, the start edge's
# and the stations' dialogs are answered with their default buttons.
start_sim --rate 57600 --stationary --line "text 2 Rio-0042" --line "var Time 13 40 AF 15 6D 6E EF 02 00"
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_ANSWER_DIALOGS=1 \
TESSARO_RUN_COMMANDS="FileNewManual@500,F5@7000,Shot:$out/tessaro_stationary.png@16000" \
TESSARO_CLOSE_AFTER_MS=18000 run "$tree/stationary/program/TessaroStationary"
stop_sim
# VardaUtils connected, its main dialog.
start_sim --rate 115200 --line "text 2 TQ" --line "text 3 Rio-0042" --line "text 5 SN4242" --line "version 412"
TESSARO_CONNECT_PORT="$pty@115200" TESSARO_SCREENSHOT="$out/varda_utils.png" TESSARO_CLOSE_AFTER_MS=5000 \
run "$tree/utilities/program/VardaUtils"
stop_sim
ls -l "$out"
