#!/usr/bin/env bash
# Builds the window demos and saves screenshots of them as PNG files for a person to
# look at. The demos run on a virtual X display (xvfb-run), so no screen is needed.
#   bash scripts/screenshots.sh [output folder]   (default: build/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-build/screenshots}
mkdir -p "$out"
cmake -S . -B build/shots -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSARO_BUILD_TESTS=OFF \
      -DTESSARO_BUILD_BENCH=OFF >/dev/null
cmake --build build/shots --target status_dlg_demo html_panel_demo report_list_demo
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/base/ui/status_dlg_demo --screenshot "$out/status_dlg.png"
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/reports/ui/html_panel_demo reports/ui/demo/demo_panel.htm "$out/html_panel.png"
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/platform/ui/report_list_demo "$out/report_list.png"
echo "screenshots in $out"
