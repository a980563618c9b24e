#!/usr/bin/env bash
# The independent readers of the stationary MATLAB export: the export test keeps the file
# of a section recorded from the simulated stationary instrument, then scipy (loadmat),
# Octave (load) and matdump read it. A reader that is not installed is skipped; none at
# all skips the test (exit 77). Usage: station_mat_readers_check.sh <test_stationary_reports_threads> <work folder>
set -euo pipefail
tests="$1"
work="$2"
mkdir -p "$work"
mat="$work/section.mat"
rm -f "$mat"
TESSARO_KEEP_STATION_MAT="$mat" timeout 60 "$tests" \
  --gtest_filter='StationExportsSimTest.ARecordedSectionExportsItsMatFileAndReadsBack' >/dev/null
[ -s "$mat" ] || { echo "no export was kept" >&2; exit 1; }
names="Setup SiteInfo Processing MidSection SystemHW Transformation_Matrices StationSystem StationSummary StationStation StationBottomTrack StationGPS StationWaterTrack StationCompass RawSystem RawSummary RawStation RawBottomTrack RawGPS RawWaterTrack RawCompass"
ran=0
if /usr/bin/python3 -c 'import scipy' 2>/dev/null; then
  timeout 60 /usr/bin/python3 - "$mat" "$names" <<'PY'
import math, sys
import numpy as np
import scipy.io
path, names = sys.argv[1], sys.argv[2].split()
assert [n for n, _, _ in scipy.io.whosmat(path)] == names
m = scipy.io.loadmat(path, struct_as_record=False, squeeze_me=False)
item0 = m["MidSection"][0, 0].Stations[0, 0].item_0[0, 0]
assert item0.GaugeHeightObservationTime[0, 0] == 2.5
assert "Gauge_Height" in m["SiteInfo"][0, 0]._fieldnames
assert abs(m["Setup"][0, 0].sensorDepth[0, 0] - 0.1234) < 1e-6
assert str(m["SystemHW"][0, 0].SerialNumber[0]) == "B-77"
factor = m["StationStation"][0, 0].Velocity_Correction_Factor
assert factor[0, 0] == 0 and abs(factor[1, 0] - 0.95) < 1e-6
velocity = m["StationWaterTrack"][0, 0].Velocity
assert velocity.ndim == 3 and velocity.shape[2] == 3 and math.isnan(velocity[0, 0, 1])
assert "SerialNumber" not in m["StationSystem"][0, 0]._fieldnames
print("scipy: ok")
PY
  ran=1
fi
if command -v octave-cli >/dev/null; then
  timeout 120 octave-cli --no-gui --eval "s = load('-mat', '$mat');
    assert(s.MidSection.Stations.item_0.GaugeHeightObservationTime == 2.5);
    assert(isfield(s.SiteInfo, 'Gauge_Height'));
    assert(abs(s.Setup.sensorDepth - 0.1234) < 1e-6);
    assert(strcmp(s.SystemHW.SerialNumber, 'B-77'));
    assert(s.StationStation.Velocity_Correction_Factor(1) == 0);
    assert(isnan(s.StationWaterTrack.Velocity(1, 1, 2)));
    assert(isequal(fieldnames(s)', strsplit('$names', ' ')));
    disp('octave: ok')"
  ran=1
fi
if command -v matdump >/dev/null; then
  out="$(timeout 60 matdump "$mat")"
  for name in $names; do
    grep -q "Name: $name\$" <<<"$out" || { echo "matdump misses $name" >&2; exit 1; }
  done
  echo "matdump: ok"
  ran=1
fi
[ "$ran" = 1 ] || exit 77
