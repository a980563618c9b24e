#!/usr/bin/env bash
# Builds the demo windows and saves a screenshot of each under a virtual X server.
# Output: build/screenshots/*.png (or the folder given as the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-build/screenshots}
mkdir -p "$out"
cmake -S . -B build/shots -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARO_BUILD_BENCH=OFF >/dev/null
cmake --build build/shots -j 4 --target html_panel_demo
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/reports/ui/html_panel_demo reports/ui/demo/demo_panel.htm "$out/html_panel.png"
