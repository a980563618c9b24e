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
cmake --build build/shots --target status_dlg_demo html_panel_demo report_list_demo connect_dlg_demo plot_demo session_pages_demo \
      Tessaro VardaUtils tessaro-sim
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/base/ui/status_dlg_demo --screenshot "$out/status_dlg.png"
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/reports/ui/html_panel_demo reports/ui/demo/demo_panel.htm "$out/html_panel.png"
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/platform/ui/report_list_demo "$out/report_list.png"
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/zcp/ui/connect_dlg_demo --port-shot "$out/select_port.png" --system-shot "$out/select_system.png"
# A plot window with the colour legend, the track legend and the north arrow.
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/plot/ui/plot_demo --screenshot "$out/plot.png"
# The start page with recent files, and the system page of a simulated instrument.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/app/ui/session_pages_demo . "$out/start_page.png" "$out/system_page.png"
# The program itself, in per-user folders of its own so that no real settings change.
home=$(mktemp -d)
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_SCREENSHOT="$out/tessaro.png" TESSARO_CLOSE_AFTER_MS=1500 TESSARO_UI_MODE=PC \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The same in tablet mode (larger buttons and tabs, no caption, maximized).
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_SCREENSHOT="$out/tessaro_tablet.png" TESSARO_CLOSE_AFTER_MS=1500 TESSARO_UI_MODE=tablet \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The utilities program connected to the simulated instrument over a pseudo-terminal.
sim_out="$home/sim.out"
build/shots/sim/tessaro-sim --rate 115200 --line "text 2 TQ" --line "text 3 Rio-0042" \
    --line "text 5 SN4242" --line "version 412" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_CONNECT_PORT="$pty@115200" TESSARO_SCREENSHOT="$out/varda_utils.png" TESSARO_CLOSE_AFTER_MS=4000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/utilities/program/VardaUtils || [ $? -eq 2 ]
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
# Tessaro connected to a simulated instrument that streams samples: the session window
# with its page strip, reached through the named command "FileNewManual".
build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate --samples 2 \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_RUN_COMMANDS="FileNewManual@300" \
TESSARO_SCREENSHOT="$out/session_window.png" TESSARO_CLOSE_AFTER_MS=8000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
rm -rf "$home"
echo "screenshots in $out"
