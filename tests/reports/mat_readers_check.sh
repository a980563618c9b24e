#!/usr/bin/env bash
# The independent readers of the MATLAB export: the export test keeps the file of a
# transect recorded from the simulated instrument, then scipy (whosmat, loadmat), Octave
# (load) and matdump read it. A reader that is not installed is skipped; none at all
# skips the test (exit 77). Usage: mat_readers_check.sh <test_reports> <work folder>
set -euo pipefail
tests="$1"
work="$2"
mkdir -p "$work"
mat="$work/transect.mat"
rm -f "$mat"
TESSARO_KEEP_MAT="$mat" timeout 60 "$tests" --gtest_filter='SessionExportsSimTest.ARecordedTransectExportsItselfAndReadsBack' >/dev/null
[ -s "$mat" ] || { echo "no export was kept" >&2; exit 1; }
samples=4
ran=0
here="$(dirname "$0")"
if /usr/bin/python3 -c 'import scipy' 2>/dev/null; then
  timeout 60 /usr/bin/python3 "$here/mat_readers_check.py" "$mat" "$samples"
  ran=1
fi
if command -v octave-cli >/dev/null; then
  timeout 120 octave-cli --no-gui --eval "s = load('-mat', '$mat');
    assert(isa(s.Setup.startEdge, 'uint16'));
    assert(isequal(size(s.Transformation_Matrices.Matrix), [4 4 3]));
    assert(isequal(fieldnames(s)', {'Setup','SiteInfo','Processing','SystemHW','Transformation_Matrices','System','Summary','BottomTrack','GPS','WaterTrack','Compass','RawGPSData'}));
    assert(isequal(size(s.RawGPSData.GgaLatitude), [$samples 50]));
    assert(isa(s.System.SerialNumber, 'uint32'));
    disp('octave: ok')"
  ran=1
fi
if command -v matdump >/dev/null; then
  out="$(timeout 60 matdump "$mat")"
  for name in Setup SiteInfo Processing SystemHW Transformation_Matrices System Summary BottomTrack GPS WaterTrack Compass RawGPSData; do
    grep -q "Name: $name\$" <<<"$out" || { echo "matdump misses $name" >&2; exit 1; }
  done
  echo "matdump: ok"
  ran=1
fi
[ "$ran" = 1 ] || exit 77
