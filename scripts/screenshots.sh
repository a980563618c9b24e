#!/usr/bin/env bash
# Builds the window demos and saves screenshots of them as PNG files for a person to
# look at. The demos run on a virtual X display (xvfb-run), so no screen is needed.
#   bash scripts/screenshots.sh [output folder]   (default: build/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-build/screenshots}
mkdir -p "$out"
# Compiles go through ccache when it is installed, as in scripts/test.sh.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/shots -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug -DTESSARO_BUILD_TESTS=OFF \
      -DTESSARO_BUILD_BENCH=OFF >/dev/null
cmake --build build/shots --target status_dlg_demo html_panel_demo report_list_demo connect_dlg_demo plot_demo session_pages_demo contour_demo file_manager_demo \
      Tessaro VardaUtils tessaro-sim
cmake --build build/shots --target status_dlg_demo html_panel_demo report_list_demo connect_dlg_demo plot_demo session_pages_demo \
      dialogs_demo Tessaro VardaUtils tessaro-sim
cmake --build build/shots --target dialog_graphs_demo
cmake --build build/shots --target time_series_demo
cmake --build build/shots --target station_template_demo
cmake --build build/shots --target station_entry_demo
cmake --build build/shots --target TessaroStationary
cmake --build build/shots --target moving_bed_demo
cmake --build build/shots --target station_graphs_demo
cmake --build build/shots --target station_instrument_demo
cmake --build build/shots --target station_plots_demo
cmake --build build/shots --target station_pages_demo
cmake --build build/shots --target station_series_demo
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/base/ui/status_dlg_demo --screenshot "$out/status_dlg.png"
# A final message of three lines: the window grows to show all of it above its Close.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/base/ui/status_dlg_demo --final-shot "$out/status_dlg_final.png"
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/reports/ui/html_panel_demo reports/ui/demo/demo_panel.htm "$out/html_panel.png"
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/platform/ui/report_list_demo "$out/report_list.png"
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/zcp/ui/connect_dlg_demo --port-shot "$out/select_port.png" --system-shot "$out/select_system.png"
# The Bluetooth modem's "Select a System" over the simulated modem, at "Search complete".
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/zcp/ui/connect_dlg_demo --bluetooth-shot "$out/select_system_bluetooth.png"
# The file manager the frame's Ctrl+M opens, over day folders of recordings.
fm_folder=$(mktemp -d)
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/app/ui/file_manager_demo "$fm_folder" "$out/file_manager.png"
rm -rf "$fm_folder"
# A plot window with the colour legend, the track legend and the north arrow.
xvfb-run -a -s "-screen 0 1024x768x24" \
    build/shots/plot/ui/plot_demo --screenshot "$out/plot.png"
# The velocity contour of a synthetic transect over the profile at its cursor: velocity
# with its deviation bands, and discharge with the fitted zones.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/plot/ui/contour_demo --screenshot "$out/contour_profile.png"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/plot/ui/contour_demo --profile 10138 --screenshot "$out/contour_discharge.png"
# The graphs the dialogs host: beam check, compass time series (pitch with its limits),
# SMBA moving-bed velocity of three tests, and the discharge series of a day's transects.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/plot/ui/dialog_graphs_demo --screenshot "$out/dialog_graphs.png"
# Three time-series plots: pitch with its limit lines, depth with the roll on the right
# axis, and the track reference code with its code legend beside temperature columns.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/plot/ui/time_series_demo --screenshot "$out/time_series.png"
# The small dialogs: "Set Scale" over a plot and the plot it rescaled, "Set System Time"
# over a simulated instrument's clock, "PitchRoll", "Program Settings", About,
# "Administrator Mode" and the tab-cycling interval.
xvfb-run -a -s "-screen 0 1024x768x24" build/shots/dialogs/ui/dialogs_demo --shots "$out"
# The station template editor on a section of four stations (a middle station, the
# start edge, a refused location) and the "Enter Location" dialog of its Insert.
xvfb-run -a -s "-screen 0 1024x768x24" build/shots/stationary/ui/station_template_demo --shots "$out"
# The station entry dialog (a new station under ice with slush, a refused averaging time,
# a start edge), its profile extrapolation and the four stationary settings dialogs; the
# measurement results, the system settings (and a refused azimuth), the tagline azimuth
# and the depth picture marking the transducer below the ice.
xvfb-run -a -s "-screen 0 1024x768x24" build/shots/stationary/ui/station_entry_demo --shots "$out"
# The station graphs over a synthetic section with an island, ice and slush: the section
# contour, the percent-discharge strip and two profiles of the selected station, and the
# screen with the contour's right-button menu open.
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/ui/station_graphs_demo --shots "$out"
# The stationary transect page (two profiles, the station track with true-velocity
# arrows, the percent strip, the contour) and the time-series page on a synthetic section.
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/ui/station_plots_demo --shots "$out"
# The stationary system page, side bar and station table on a synthetic section, of a
# file under review and connected.
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/ui/station_pages_demo --shots "$out" \
    --views Resources/Views/
# The discharge series and the summary track plot in their stationary forms on a
# synthetic section (no window of the program creates them).
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/ui/station_series_demo --shots "$out"
# The start page with recent files, and the system page of a simulated instrument.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/app/ui/session_pages_demo . "$out/start_page.png" "$out/system_page.png"
# The program itself, in per-user folders of its own so that no real settings change.
home=$(mktemp -d)
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_SCREENSHOT="$out/tessaro.png" TESSARO_CLOSE_AFTER_MS=1500 TESSARO_UI_MODE=PC \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The program settings dialog opened in the program by its named command.
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_RUN_COMMAND=AppSettings TESSARO_DIALOG_SCREENSHOT="$out/tessaro_program_settings.png" \
TESSARO_CLOSE_AFTER_MS=2500 TESSARO_UI_MODE=PC \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The same in tablet mode (larger buttons and tabs, no caption, maximized).
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_SCREENSHOT="$out/tessaro_tablet.png" TESSARO_CLOSE_AFTER_MS=1500 TESSARO_UI_MODE=tablet \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# Three recorded measurements opened from files, with the Processing Toolbox (the
# discharge tool window) and the discharge summary window shown (Ctrl+T, Ctrl+S).
data="$home/data"
mkdir -p "$data"
corpus=tests/fuzz/corpus/fuzz_measurement_open
cp "$corpus/items_of_wrong_length.tsdr" "$data/Bridge_000.tsdr"
cp "$corpus/recording.tsdr" "$data/Bridge_001.tsdr"
cp "$corpus/whole_samples.tsdr" "$data/Bridge_002.tsdr"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_OPEN_FILES="$data/Bridge_000.tsdr|$data/Bridge_001.tsdr|$data/Bridge_002.tsdr" \
TESSARO_RUN_COMMAND="DischargeTools,DischargeSummary" \
TESSARO_SCREENSHOT="$out/tool_windows.png" TESSARO_CLOSE_AFTER_MS=3000 TESSARO_UI_MODE=PC \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The Processing Toolbox pages over recordings of a synthetic river: "System Settings" and
# "Thresholds", then at access level 16 (set in the settings file the runs above left)
# the thresholds' correlation group, "Beam Offsets" and "Averaging".
river="$home/river"
mkdir -p "$river"
build/shots/dialogs/ui/dialogs_demo --recordings "$river"
tool_page_shot() {
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    TESSARO_OPEN_FILES="$river/Bridge_000.tsdr|$river/Bridge_001.tsdr|$river/Bridge_002.tsdr" \
    TESSARO_RUN_COMMAND="DischargeTools,DischargeSummary" TESSARO_TOOL_PAGE="$1" \
    TESSARO_SCREENSHOT="$out/$2" TESSARO_CLOSE_AFTER_MS=3000 TESSARO_UI_MODE=PC \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
}
tool_page_shot 0 tool_page_system_settings.png
tool_page_shot 1 tool_page_edge_estimates.png
tool_page_shot 2 tool_page_profile_extrapolation.png
tool_page_shot 3 tool_page_thresholds.png
tool_page_shot 5 tool_page_heading.png
# The CTD page with a cast in the CTD window (opened first, so a measurement is active;
# a copy, as the program writes its sidecar beside it).
cp "$corpus/cast.ctd" "$river/cast.ctd"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_OPEN_FILES="$river/cast.ctd|$river/Bridge_000.tsdr|$river/Bridge_001.tsdr" \
TESSARO_RUN_COMMAND="DischargeTools,DischargeSummary" TESSARO_TOOL_PAGE=4 \
TESSARO_SCREENSHOT="$out/tool_page_ctd.png" TESSARO_CLOSE_AFTER_MS=3000 TESSARO_UI_MODE=PC \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The CTD page of the CTD window: three casts (copies of one cast file) in the table and
# the temperature, salinity and sound-speed graphs.
for k in 1 2 3; do cp "$corpus/cast.ctd" "$river/cast$k.ctd"; done
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_OPEN_FILES="$river/Bridge_000.tsdr|$river/cast1.ctd|$river/cast2.ctd|$river/cast3.ctd" \
TESSARO_SESSION_PAGE=3584 \
TESSARO_SCREENSHOT="$out/ctd_page.png" TESSARO_CLOSE_AFTER_MS=3000 TESSARO_UI_MODE=PC \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The track plot of a recorded transect with the CTD cast taken on its track: the cast
# opened into the CTD window, the measurement's cast chosen on the Processing Toolbox's
# CTD page, the track in UTM (the plot's right-button "UTM", stored as TrackDisplayMode),
# in per-user folders of their own so that the window's layout is the one the hover
# point was read from. Then the mouse rests on the marker and its tooltip is saved.
ctd_home="$home/ctd"
mkdir -p "$ctd_home"
ctd_run() {
    HOME="$ctd_home" XDG_CONFIG_HOME="$ctd_home/config" XDG_CACHE_HOME="$ctd_home/cache" \
    TESSARO_UI_MODE=PC "$@" xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
}
ctd_run env TESSARO_CLOSE_AFTER_MS=1500
perl -0777 -pi -e 's/TrackDisplayMode\x00\x00\x03\x00\x02\x00\x00\x000\x00/TrackDisplayMode\x00\x00\x03\x00\x02\x00\x00\x001\x00/' \
    "$ctd_home/config/Tessaro Dido/AppSettings.conf"
ctd_run env TESSARO_OPEN_FILES="$river/Cast_on_track.ctd|$river/Bridge_000.tsdr" \
    TESSARO_RUN_COMMAND="DischargeTools" TESSARO_TOOL_PAGE=4 TESSARO_SESSION_PAGE=2304 \
    TESSARO_SCREENSHOT="$out/track_ctd_marker.png" TESSARO_CLOSE_AFTER_MS=4000
ctd_run env TESSARO_OPEN_FILES="$river/Cast_on_track.ctd|$river/Bridge_000.tsdr" \
    TESSARO_RUN_COMMAND="DischargeTools" TESSARO_TOOL_PAGE=4 TESSARO_SESSION_PAGE=2304 \
    TESSARO_RUN_COMMANDS="Hover:558x177@2500,Shot:$out/track_ctd_tooltip.png@4000" \
    TESSARO_CLOSE_AFTER_MS=5000
perl -0777 -pi -e 's/AdminMode\x00\x00\x11\x00\x02\x00\x00\x000\x00/AdminMode\x00\x00\x11\x00\x03\x00\x00\x0016\x00/' \
    "$home/config/Tessaro Dido/AppSettings.conf"
tool_page_shot 3 tool_page_thresholds_level16.png
tool_page_shot 6 tool_page_beam_offsets.png
tool_page_shot 7 tool_page_averaging.png
# The measurement set-up dialogs, each opened by its named command on a recorded
# measurement ("Show XY Orientation" is in the dialogs demo above).
for cmd in SystemSettings EdgeSettings DischargeMeasurement DisplaySettings ChangeHeadingSource \
    ChangeGpsSelect ChangeMeasurementMethod ChangeCompositeTracks SiteInformation \
    ProfileExtrapolationSettings; do
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    TESSARO_OPEN_FILES="$data/Bridge_002.tsdr" TESSARO_RUN_COMMAND="$cmd" \
    TESSARO_DIALOG_SCREENSHOT="$out/setup_$cmd.png" TESSARO_CLOSE_AFTER_MS=3000 TESSARO_UI_MODE=PC \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
done
# The discharge summary report of thirty recorded measurements, reached from the summary
# window's report button: the results dialog that comes first for an old data file, the
# report dialog, and the report printed to PDF through the page's Print link, with its
# pages as PNG (pdftoppm).
report_files=""
for i in $(seq -w 0 29); do
  cp "$corpus/recording.tsdr" "$data/Report_$i.tsdr"
  report_files="$report_files${report_files:+|}$data/Report_$i.tsdr"
done
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_OPEN_FILES="$report_files" TESSARO_RUN_COMMAND="DischargeSummary" \
TESSARO_SUMMARY_COMMAND="27253@4000" TESSARO_SUMMARY_REPORT_PDF="$out/summary_report.pdf" \
TESSARO_SUMMARY_REPORT_SHOT="$out/summary_report.png" TESSARO_RESULTS_SHOT="$out/results_dialog.png" \
TESSARO_CLOSE_AFTER_MS=9000 TESSARO_UI_MODE=PC \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
pdftoppm -r 60 -png "$out/summary_report.pdf" "$out/summary_report_page"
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
# A radio bridge upgrade in progress: the "Bridge" job against a simulated radio loader
# behind a simulated radio modem, saved while the image is written.
radio_out="$home/radio.out"
build/shots/sim/tessaro-sim --rate 460800 --line "radio-link 19" --radio-loader 4096 >"$radio_out" &
radio_pid=$!
for _ in $(seq 50); do [ -s "$radio_out" ] && break; sleep 0.1; done
head -c 300000 /dev/urandom >"$home/bridge.bin"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_CONNECT_PORT="$pty@115200" TESSARO_RADIO_JOB=3 TESSARO_RADIO_DEVICE="$(head -1 "$radio_out")@460800" \
TESSARO_RADIO_IMAGE="$home/bridge.bin" TESSARO_SCREENSHOT="$out/varda_radio_upgrade.png" \
TESSARO_CLOSE_AFTER_MS=8000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/utilities/program/VardaUtils || [ $? -eq 2 ]
kill "$radio_pid"
wait "$radio_pid" 2>/dev/null || true
# The "Navigation" page of a recorded transect with a shapefile background map: the
# track plot above the contour.
cp tests/plot/data/river_banks.shp tests/plot/data/river_banks.shx "$data/"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_OPEN_FILES="$data/Bridge_001.tsdr" TESSARO_SESSION_PAGE=2304 \
TESSARO_GIS_FILE="$data/river_banks.shp" \
TESSARO_SCREENSHOT="$out/navigation_page.png" TESSARO_CLOSE_AFTER_MS=4000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The "Samples" and "Edges" pages of a recorded transect of the synthetic river (the
# fuzzing corpus's recording holds values no instrument gives): every sample listed with
# its discharge columns over the profile and the contour; the bank plots side by side;
# the "Transect" page (depths, track, contour lined up) and the "Time Series" page (five
# plots stacked).
for shot in 256:samples_page 2816:edges_page 512:transect_page 3072:time_series_page; do
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
    TESSARO_OPEN_FILES="$river/Bridge_001.tsdr" TESSARO_SESSION_PAGE="${shot%%:*}" \
    TESSARO_SCREENSHOT="$out/${shot#*:}.png" TESSARO_CLOSE_AFTER_MS=4000 \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
done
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
# A manual connection through the simulated Bluetooth modem in front of the instrument:
# the program's "Select a System" with the modem's search complete.
build/shots/sim/tessaro-sim --rate 57600 --river --samples 2 --bt-modem \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="btmodem:$pty@57600" TESSARO_RUN_COMMAND=FileNewManual \
TESSARO_DIALOG_SCREENSHOT="$out/modem_system_list.png" TESSARO_DIALOG_SCREENSHOT_AFTER=4000 \
TESSARO_CLOSE_AFTER_MS=12000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
# The measurement steps in the running program, as a user goes through a transect:
# "System Settings" (ENU, the GPS fix as track) and "Edge Inputs" (4 m and 5 m to the
# banks) set up first, "Start", F5 to the start edge (its dialog answered), F5 to moving
# (the "Navigation" page shown by PageUp), F5 to the end edge, F5 to the next transect in
# a new window; then the file manager (Ctrl+M) with the recording in its day folder and
# Ctrl+O opening it again in a window of its own. The instrument has a clock, which names the transect's file,
# and the compass records the next transect's window reads.
mkdir -p "$home/Documents"
build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate --samples 2 \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
    --line "var Time 13 40 AF 15 6D 6E EF 02 00" --line "struct compassCalInfo version:float" \
    --line "blob compassCalInfo 4 4" --line "blob compassRuntimeInfo 4 4" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
steps="FileNewManual@300,SystemSettings@4000,EdgeSettings@5500,Start@7000,F5@10000,F5@14000"
steps="$steps,Shot:$out/session_steps.png@20000,PageUp@21000,PageUp@21500"
steps="$steps,Shot:$out/session_live_navigation.png@30000,F5@32000,Shot:$out/session_end_edge.png@36000"
steps="$steps,F5@38000,Ctrl+M@42000,Shot:$out/session_day_folder.png@45000,Ctrl+O@47000"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_ANSWER_DIALOGS=1 TESSARO_RUN_COMMANDS="$steps" \
TESSARO_DIALOG_ENTRIES="Edge Inputs:1185=4;1188=5|System Settings:1064=#2;1028=#2" \
TESSARO_OPEN_DIALOG_FOLDER="$home/Documents" TESSARO_GIS_FILE="$data/river_banks.shp" \
TESSARO_SCREENSHOT="$out/session_reopened.png" TESSARO_CLOSE_AFTER_MS=60000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
# The simulated transect just recorded, opened from its file: its boat track over the
# shapefile map on the "Navigation" page.
recording=$(find "$home/Documents" -name '*.tsdr' | head -1)
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_OPEN_FILES="$recording" TESSARO_SESSION_PAGE=2304 TESSARO_GIS_FILE="$data/river_banks.shp" \
TESSARO_SCREENSHOT="$out/navigation_sim_recording.png" TESSARO_CLOSE_AFTER_MS=4000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
# The same recording on the "Transect" and "Time Series" pages.
for shot in 512:transect_sim_recording 3072:time_series_sim_recording; do
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
    TESSARO_OPEN_FILES="$recording" TESSARO_SESSION_PAGE="${shot%%:*}" \
    TESSARO_SCREENSHOT="$out/${shot#*:}.png" TESSARO_CLOSE_AFTER_MS=4000 \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
done
# The "Navigation" page during a transect over the shapefile map: the instrument streams
# four samples a second, each with its own track results, and the boat's track and the
# contour below it grow as it moves ("System Settings" ENU with the GPS fix as track,
# "Edge Inputs" 4 m and 5 m, "Start", F5 to the start edge, F5 to moving, PageUp twice
# to the page).
build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate --samples 4 \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
    --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_ANSWER_DIALOGS=1 \
TESSARO_RUN_COMMANDS="FileNewManual@300,SystemSettings@4000,EdgeSettings@5500,Start@7000,F5@9000,F5@12000,PageUp@14000,PageUp@14500" \
TESSARO_DIALOG_ENTRIES="Edge Inputs:1185=4;1188=5|System Settings:1064=#2;1028=#2" \
TESSARO_GIS_FILE="$data/river_banks.shp" \
TESSARO_SCREENSHOT="$out/navigation_live.png" TESSARO_CLOSE_AFTER_MS=30000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
# The "Samples" and "Transect" pages during a transect ("Start", F5 to the start edge, F5
# to moving), following the transect while the simulated instrument streams.
for shot in samples_page_live:256@16000 transect_page_live:512@16000; do
    build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate --samples 2 \
        --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
        --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
    sim_pid=$!
    for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
    pty=$(head -1 "$sim_out")
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
    TESSARO_CONNECT_PORT="$pty@57600" TESSARO_ANSWER_DIALOGS=1 \
    TESSARO_RUN_COMMANDS="FileNewManual@300,Start@6000,F5@9000,F5@13000" \
    TESSARO_SESSION_PAGE="${shot#*:}" \
    TESSARO_SCREENSHOT="$out/${shot%%:*}.png" TESSARO_CLOSE_AFTER_MS=22000 \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
done
# The older compass's calibration dialog during a run: "CompassCalibration" of a
# connected session (the expected pitch and roll answered with their defaults), with the
# text compass on the instrument's gate; the dialog presses "Start", is saved 12 s later
# and closed with "Close".
build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate-text-compass --samples 2 \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
    --line "var Time 13 40 AF 15 6D 6E EF 02 00" --line "command Compass_HotCal OK" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_ANSWER_DIALOGS=1 \
TESSARO_RUN_COMMANDS="FileNewManual@300,CompassCalibration@6000" \
TESSARO_COMPASS_SHOT="$out/compass_calibration.png@12000" TESSARO_CLOSE_AFTER_MS=26000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
# The newer compass module's calibration dialog after a run: "CompassCalibration" of a
# connected session whose instrument has the compass module on its gate; the dialog
# presses "Start", "Stop" 8 s later (computed, stored, shown with its plots), is saved and
# closed; then the guided summary page with the compass step's light.
build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate-compass-module --samples 2 \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
    --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_ANSWER_DIALOGS=1 TESSARO_SESSION_PAGE=2560 \
TESSARO_RUN_COMMANDS="FileNewManual@300,CompassCalibration@6000,Shot:$out/sumara_new_compass.png@24000" \
TESSARO_COMPASS_SHOT="$out/new_compass_calibration.png@8000" TESSARO_CLOSE_AFTER_MS=27000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
# The guided summary page ("Sumara", the first tab): of a recorded measurement, and of
# an instrument with a clock while connected (its lights, tables and the clock rows).
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_OPEN_FILES="$river/Bridge_001.tsdr" TESSARO_SESSION_PAGE=2560 \
TESSARO_SCREENSHOT="$out/sumara_file.png" TESSARO_CLOSE_AFTER_MS=4000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate --samples 2 \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
    --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_RUN_COMMANDS="FileNewManual@300" \
TESSARO_SCREENSHOT="$out/sumara_live.png" TESSARO_CLOSE_AFTER_MS=8000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
# The instrument service dialogs of a connected session, each opened by its named
# command: the beam check after its frequency list and a few pings, the system test
# after its Start, the GPS receiver's application through the instrument's gate, and
# the manual configuration.
service_shot() {
    local cmd=$1 png=$2 after=$3
    build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate --samples 2 \
        --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "text 5 SN4242" \
        --line "version 412" --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
    sim_pid=$!
    for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
    pty=$(head -1 "$sim_out")
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
    TESSARO_CONNECT_PORT="$pty@57600" TESSARO_RUN_COMMANDS="FileNewManual@300,$cmd@7000" \
    TESSARO_DIALOG_SCREENSHOT="$out/$png" TESSARO_DIALOG_SCREENSHOT_AFTER="$after" \
    TESSARO_CLOSE_AFTER_MS=16000 \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
}
service_shot BeamCheck beam_check.png 2500
service_shot SystemTest system_test.png 1044@1500
service_shot ChooseGpsApp choose_gps_application.png 200
service_shot ManualConfiguration manual_configuration.png 200
# The moving-bed tests of a connected session: the loop test after Start (moving, its
# graphs following the samples) and the SMBA criteria, each opened by its named command.
service_shot LoopMethod loop_method.png 1145@7000
service_shot SmbaMethod smba_criteria.png 200
# The SMBA test dialog with its countdown ring part way, the loop results of a stored
# loop file, the SMBA analysis of two stored files and the summary report with its
# moving-bed sections (also printed to a PDF).
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/dialogs/ui/moving_bed_demo --shots "$out"
# The recorder download of a connected session ("DownloadAll"): three recorder files,
# one of them with a name that is no plain file name, into the UTC day folder; the
# progress window's final text. Then the recording packed by Ctrl+C into a dated ".TQ"
# beside it (the save dialog answered with the name it offers).
build/shots/sim/tessaro-sim --rate 57600 --river --gate \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
    --recorder-file first.tsdr:3000 --recorder-file "../x:10" --recorder-file second.tsdr:2000 >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
pty=$(head -1 "$sim_out")
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$pty@57600" TESSARO_RUN_COMMANDS="FileNewManual@300,DownloadAll@6000,Shot:$out/session_recorder_download.png@12000" \
TESSARO_ANSWER_DIALOGS=1 TESSARO_CLOSE_AFTER_MS=15000 \
timeout 40 xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro || true  # the final text waits for its Close
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
archive_dir="$home/archive"
mkdir -p "$archive_dir"
cp "$corpus/recording.tsdr" "$archive_dir/Bridge_001.tsdr"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_OPEN_FILES="$archive_dir/Bridge_001.tsdr" TESSARO_SAVE_DIALOG_FOLDER="$archive_dir" \
TESSARO_RUN_COMMANDS="Ctrl+C@2500" TESSARO_SCREENSHOT="$out/archive_packed.png" TESSARO_CLOSE_AFTER_MS=5000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
ls -l "$archive_dir"/*.TQ
rm -rf "$home"
# The utilities program's tools over the link: the recorder, the terminal, the beam check
# and the final message of a custom output upload, each opened by pressing its
# main-dialog button.
tool_shot() {
    local button=$1 png=$2
    shift 2
    local tool_home
    tool_home=$(mktemp -d)
    mkdir -p "$tool_home/Documents"
    # shellcheck disable=SC2086  # TOOL_SIM_ARGS: further simulator options, word-split
    build/shots/sim/tessaro-sim --rate 115200 ${TOOL_SIM_ARGS:-} --line "text 2 TQ" --line "text 3 Rio-0042" \
        --line "text 5 SN4242" --line "version 412" --line "ascii on" \
        --recorder-file DATA0001.zdf:3000 --recorder-file DATA0002.zdf:1048576 \
        --recorder-space 2147483648:536870912 >"$tool_home/sim.out" &
    local tool_sim=$!
    for _ in $(seq 50); do [ -s "$tool_home/sim.out" ] && break; sleep 0.1; done
    HOME="$tool_home" XDG_CONFIG_HOME="$tool_home/config" XDG_CACHE_HOME="$tool_home/cache" \
    TESSARO_CONNECT_PORT="$(head -1 "$tool_home/sim.out")@115200" TESSARO_PRESS_BUTTON="$button" \
    TESSARO_SCREENSHOT="$out/$png" TESSARO_CLOSE_AFTER_MS=6000 "$@" \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/utilities/program/VardaUtils || [ $? -eq 2 ]
    kill "$tool_sim"
    wait "$tool_sim" 2>/dev/null || true
    rm -rf "$tool_home"
}
tool_shot 25215 varda_recorder.png env
tool_shot 25303 varda_terminal.png env
# The beam check after its frequency list and a few live pings.
TOOL_SIM_ARGS=--river tool_shot 25256 varda_beam_check.png env TESSARO_SHOT_AFTER_MS=3500 \
    TESSARO_CLOSE_AFTER_MS=10000  # the link may take a few seconds on a loaded machine
# The compass calibration of the older compass on the gate, saved during its run.
TOOL_SIM_ARGS="--gate --gate-text-compass" \
    tool_shot 25153 varda_compass_run.png env TESSARO_COMPASS_SHOT="$out/varda_compass.png@7000" \
    TESSARO_CLOSE_AFTER_MS=14000
# "Set System Time" over the instrument's clock, and the access-number prompt of the
# first configuration upload.
clock_script=$(mktemp)
echo "var Time 13 00 80 C6 A4 7E 8D 03 00" >"$clock_script"
TOOL_SIM_ARGS="--config $clock_script" tool_shot 25281 varda_set_time.png env
rm -f "$clock_script"
config_file=$(mktemp --suffix=.ini)
printf '[runtimeCfg]\nautoSavecfg = 0\n' >"$config_file"
tool_shot 25088 varda_access_number.png env TESSARO_OPEN_FILE="$config_file"
rm -f "$config_file"
custom_output=$(mktemp)
for i in $(seq 40); do echo "field$i,%d,%s"; done >"$custom_output"
tool_shot 25087 varda_custom_output.png env TESSARO_OPEN_FILE="$custom_output"
rm -f "$custom_output"
# The side bar of a live session window (status strip, tabular data, quality-control
# place, step buttons, profile plot) in desktop and tablet mode: "Start", then F5 to
# the start edge (its dialog answered), samples streaming.
home=$(mktemp -d)
mkdir -p "$home/Documents"
sim_out="$home/sim.out"
for mode in PC tablet; do
    build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate --samples 2 \
        --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
        --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
    sim_pid=$!
    for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
    pty=$(head -1 "$sim_out")
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=$mode \
    TESSARO_CONNECT_PORT="$pty@57600" TESSARO_ANSWER_DIALOGS=1 \
    TESSARO_RUN_COMMANDS="FileNewManual@300,Start@4000,F5@7000,Shot:$out/side_bar_$mode.png@14000" \
    TESSARO_CLOSE_AFTER_MS=16000 \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
done
rm -rf "$home"
# TessaroStationary at its start page, in PC and tablet mode, and its
# station template editor ("Create a station template") and program settings dialog.
home=$(mktemp -d)
for mode in PC tablet; do
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    TESSARO_SCREENSHOT="$out/tessaro_stationary_$mode.png" TESSARO_CLOSE_AFTER_MS=1500 TESSARO_UI_MODE=$mode \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
done
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_RUN_COMMAND=CreateTemplate TESSARO_DIALOG_SCREENSHOT="$out/tessaro_stationary_template.png" \
TESSARO_CLOSE_AFTER_MS=3000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_RUN_COMMAND=AppSettings TESSARO_DIALOG_SCREENSHOT="$out/tessaro_stationary_settings.png" \
TESSARO_CLOSE_AFTER_MS=3000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
# The CTD page of a recorded ".sta" with three casts loaded into it (copies of one cast
# file): the cast table above the temperature, salinity and sound-speed graphs.
station_files=$(mktemp -d)
cp tests/fuzz/corpus/fuzz_station_load/stations_and_samples.sta "$station_files/Section.sta"
for k in 1 2 3; do cp tests/fuzz/corpus/fuzz_station_load/cast.ctd "$station_files/cast$k.ctd"; done
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_OPEN_FILES="$station_files/Section.sta|$station_files/cast1.ctd|$station_files/cast2.ctd|$station_files/cast3.ctd" \
TESSARO_SCREENSHOT="$out/stationary_ctd_page.png" TESSARO_CLOSE_AFTER_MS=4000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
rm -rf "$station_files"
rm -rf "$home"
# TessaroStationary connected to the simulated stationary instrument ("FileNewManual"
# over the named port): F5 starts the section, the start edge's and the first station's
# dialogs are answered with their default buttons, and the station is averaged; the
# station dialog of the start edge is saved on its own in a second run.
home=$(mktemp -d)
mkdir -p "$home/Documents"
sim_out="$home/sim.out"
build/shots/sim/tessaro-sim --rate 57600 --stationary --line "text 2 Rio-0042" \
    --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$(head -1 "$sim_out")@57600" TESSARO_ANSWER_DIALOGS=1 \
TESSARO_RUN_COMMANDS="FileNewManual@300,F5@5000,Shot:$out/stationary_live.png@10000,Tab:0@10500,Shot:$out/stationary_live_system.png@11500,Tab:2@12000,Shot:$out/stationary_live_series.png@13000,Tab:3@13500,Shot:$out/stationary_live_transect.png@14500" \
TESSARO_CLOSE_AFTER_MS=16000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$(head -1 "$sim_out")@57600" TESSARO_ANSWER_DIALOGS=1 \
TESSARO_RUN_COMMANDS="FileNewManual@300,F5@5000" \
TESSARO_DIALOG_SCREENSHOT="$out/stationary_start_edge.png" TESSARO_CLOSE_AFTER_MS=10000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
# The processing toolbox (Ctrl+T) over the section just recorded, opened again from its
# ".sta" file (FileOpen answered with the newest measurement below the documents folder),
# on each of its three pages.
for page in 0 1 2; do
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
  TESSARO_OPEN_DIALOG_FOLDER="$home/Documents" TESSARO_TOOL_PAGE=$page \
  TESSARO_RUN_COMMANDS="FileOpen@500,Ctrl+T@3000,Shot:$out/stationary_toolbox_$page.png@4500" \
  TESSARO_CLOSE_AFTER_MS=6000 \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
done
# The session's settings and service dialogs, each opened by its named command.
for command in CompassCalibration SystemSettings DisplaySettings SystemTest ChooseGpsApp; do
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
  TESSARO_CONNECT_PORT="$(head -1 "$sim_out")@57600" TESSARO_ANSWER_DIALOGS=1 \
  TESSARO_RUN_COMMANDS="FileNewManual@300,$command@5000" \
  TESSARO_DIALOG_SCREENSHOT="$out/stationary_$command.png" TESSARO_CLOSE_AFTER_MS=10000 \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
done
# The discharge summary pane with the section just recorded, opened again from its ".sta"
# file (FileOpen answered with the newest measurement below the documents folder).
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_OPEN_DIALOG_FOLDER="$home/Documents" \
TESSARO_RUN_COMMANDS="FileOpen@500,Shot:$out/stationary_discharge_summary.png@3500" \
TESSARO_CLOSE_AFTER_MS=5000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
rm -rf "$home"
# A section of twelve stations measured by TessaroStationary against the simulated
# stationary instrument (a river 32.5 m wide, stations every 2.5 m as the instrument
# holds them): each station dialog answered with its location and 5 s of averaging, the
# fourteenth dialog's "End Edge" pressed and the end edge at 32.5 m. The screen with the
# station table, the side bar and the summary pane, then the transect and time-series
# pages, before End Transect; then the ".sta" opened again and its table, transect and
# time-series pages.
home=$(mktemp -d)
mkdir -p "$home/Documents"
sim_out="$home/sim.out"
printf 'width 32.5\n' >"$home/river.cfg"
build/shots/sim/tessaro-sim --rate 57600 --stationary --river-config "$home/river.cfg" \
    --line "text 2 Rio-0042" --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
entries="Start Edge:1054=0"
for n in $(seq 2 13); do
    entries="$entries|Station $n:1054=$(( (n - 1) * 25 / 10 )).$(( (n - 1) * 25 % 10 ));1303=5"
done
entries="$entries|Station 14:27172=!|End Edge:1054=32.5"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$(head -1 "$sim_out")@57600" TESSARO_ANSWER_DIALOGS=1 TESSARO_DIALOG_ENTRIES="$entries" \
TESSARO_RUN_COMMANDS="FileNewManual@300,F5@5000,Shot:$out/stationary_section12_table.png@150000,Tab:3@151000,Shot:$out/stationary_section12_transect.png@153000,Tab:2@153500,Shot:$out/stationary_section12_series.png@155000,F5@156000" \
TESSARO_CLOSE_AFTER_MS=161000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_OPEN_DIALOG_FOLDER="$home/Documents" \
TESSARO_RUN_COMMANDS="FileOpen@500,Tab:1@3000,Shot:$out/stationary_section12_reopened_table.png@4500,Tab:3@5000,Shot:$out/stationary_section12_reopened_transect.png@6500,Tab:2@7000,Shot:$out/stationary_section12_reopened_series.png@8500,Tab:0@9000,Shot:$out/stationary_section12_reopened_system.png@10000" \
TESSARO_CLOSE_AFTER_MS=11000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
# Its "Discharge Display Settings", opened on the stored section.
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_OPEN_DIALOG_FOLDER="$home/Documents" \
TESSARO_RUN_COMMANDS="FileOpen@500,DisplaySettings@3000" \
TESSARO_DIALOG_SCREENSHOT="$out/stationary_section12_reopened_display_settings.png" TESSARO_CLOSE_AFTER_MS=6000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
rm -rf "$home"
# TessaroStationary's "CompassCalibration" on a stationary instrument with the newer
# compass module on its gate: the module's dialog presses "Start", "Stop" 8 s later
# (computed, stored, shown with its plots), is saved and closed.
home=$(mktemp -d)
mkdir -p "$home/Documents"
sim_out="$home/sim.out"
build/shots/sim/tessaro-sim --rate 57600 --stationary --gate-compass-module --line "text 2 Rio-0042" \
    --line "version 412" --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" TESSARO_UI_MODE=PC \
TESSARO_CONNECT_PORT="$(head -1 "$sim_out")@57600" TESSARO_ANSWER_DIALOGS=1 \
TESSARO_RUN_COMMANDS="FileNewManual@300,CompassCalibration@5000" \
TESSARO_COMPASS_SHOT="$out/stationary_new_compass.png@8000" TESSARO_CLOSE_AFTER_MS=20000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/stationary/program/TessaroStationary
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
rm -rf "$home"
# The quality-control panel of a live session whose instrument reports a low battery
# (the same start as above), then the pitch and roll report (Ctrl+Shift+C) of the
# recording it made, opened again.
home=$(mktemp -d)
mkdir -p "$home/Documents"
sim_out="$home/sim.out"
build/shots/sim/tessaro-sim --rate 57600 --river --recorder --gate --samples 2 --low-battery \
    --line "text 1 TQ-K4" --line "text 2 Rio-0042" --line "version 412" \
    --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
TESSARO_CONNECT_PORT="$(head -1 "$sim_out")@57600" TESSARO_ANSWER_DIALOGS=1 \
TESSARO_RUN_COMMANDS="FileNewManual@300,Start@6000,F5@9000,Shot:$out/side_bar_low_battery.png@14000" \
TESSARO_CLOSE_AFTER_MS=20000 \
xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
recording=$(find "$home/Documents" -name '*.tsd*' | head -1)
if [ -n "$recording" ]; then
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    TESSARO_OPEN_FILES="$recording" \
    TESSARO_RUN_COMMANDS="Ctrl+Shift+C@4000,Shot:$out/pitch_roll_report.png@6000" \
    TESSARO_CLOSE_AFTER_MS=9000 \
    timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" build/shots/app/program/Tessaro || true
fi
rm -rf "$home"
# The projection line dialog averaging the differential fixes of a simulated stationary
# instrument (reached from the system settings' "Get Projection Line"), and its compass
# calibration during a run against the compass behind its gate.
home=$(mktemp -d)
mkdir -p "$home/Documents"
sim_out="$home/sim.out"
build/shots/sim/tessaro-sim --stationary --line "var Time 13 40 AF 15 6D 6E EF 02 00" >"$sim_out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/shots/stationary/ui/station_instrument_demo "$(head -1 "$sim_out")" --shots "$out"
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
rm -rf "$home"
# Both measurement programs in German, Japanese and Russian (TESSARO_LANGUAGE is the place
# in the language menu): the start page, a recorded measurement's window, "Program Settings"
# and the discharge summary report (Ctrl+R; Tessaro's over three recorded transects of the
# synthetic river, the stationary one over a recorded section).
home=$(mktemp -d)
river="$home/river"
mkdir -p "$river"
build/shots/dialogs/ui/dialogs_demo --recordings "$river" >/dev/null
cp tests/fuzz/corpus/fuzz_station_load/stations_and_samples.sta "$home/Section.sta"
language_shots() {  # program, language, name, the recorded measurement
    local run=(env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
               TESSARO_LANGUAGE="$2" TESSARO_UI_MODE=PC)
    "${run[@]}" TESSARO_SCREENSHOT="$out/$3_start.png" TESSARO_CLOSE_AFTER_MS=1500 \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$1"
    "${run[@]}" TESSARO_OPEN_FILES="$4" TESSARO_SCREENSHOT="$out/$3_session.png" TESSARO_CLOSE_AFTER_MS=4000 \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$1"
    "${run[@]}" TESSARO_RUN_COMMAND=AppSettings TESSARO_DIALOG_SCREENSHOT="$out/$3_settings.png" \
        TESSARO_CLOSE_AFTER_MS=3000 xvfb-run -a -s "-screen 0 1280x1024x24" "$1"
    if [ "$1" = build/shots/app/program/Tessaro ]; then
        # From the summary window's report button, past the results dialog of an old file.
        "${run[@]}" TESSARO_OPEN_FILES="$4" TESSARO_RUN_COMMAND=DischargeSummary \
            TESSARO_SUMMARY_COMMAND="27253@4000" TESSARO_SUMMARY_REPORT_SHOT="$out/$3_report.png" \
            TESSARO_CLOSE_AFTER_MS=9000 xvfb-run -a -s "-screen 0 1280x1024x24" "$1"
    else
        "${run[@]}" TESSARO_OPEN_FILES="$4" TESSARO_RUN_COMMANDS="Ctrl+R@3000" \
            TESSARO_DIALOG_SCREENSHOT="$out/$3_report.png" TESSARO_CLOSE_AFTER_MS=8000 \
            xvfb-run -a -s "-screen 0 1280x1024x24" "$1"
    fi
}
for lang in 6:de 9:ja 16:ru; do
    language_shots build/shots/app/program/Tessaro "${lang%%:*}" "tessaro_${lang##*:}" \
        "$river/Bridge_000.tsdr|$river/Bridge_001.tsdr|$river/Bridge_002.tsdr"
done
for lang in 6:de 9:ja 15:ru; do
    language_shots build/shots/stationary/program/TessaroStationary "${lang%%:*}" "stationary_${lang##*:}" \
        "$home/Section.sta"
done
rm -rf "$home"
echo "screenshots in $out"
