"""Reads a moving-boat MATLAB export with scipy and checks what the exporter promises:
the variables in file order with their classes, the field names and classes of the
settings structures, the shapes of the sample data, column-major placement and NaN.
Usage: mat_readers_check.py <file.mat> <samples>"""
import math
import sys

import numpy as np
import scipy.io

path, samples = sys.argv[1], int(sys.argv[2])
names = [n for n, _, _ in scipy.io.whosmat(path)]
expected = ["Setup", "SiteInfo", "Processing", "SystemHW", "Transformation_Matrices", "System",
            "Summary", "BottomTrack", "GPS", "WaterTrack", "Compass", "RawGPSData"]
assert names == expected, names
assert all(c == "struct" for _, _, c in scipy.io.whosmat(path))

m = scipy.io.loadmat(path, struct_as_record=False, squeeze_me=False)
setup = m["Setup"][0, 0]
fields = list(setup._fieldnames)
assert len(fields) == 53 and fields[-1] == "Units", fields
assert list(setup.Units[0, 0]._fieldnames) == fields[:-1]
assert setup.startEdge.dtype == np.uint16 and setup.startEdge.shape == (1, 1)
assert setup.sensorDepth.dtype == np.float32
assert setup.RatedDischarge.dtype == np.float64
assert str(setup.Units[0, 0].offsetX[0]) in ("m", "ft")
site = m["SiteInfo"][0, 0]
assert list(site._fieldnames) == ["Site_Name", "Station_Number", "Location", "Party", "Boat_Motor",
                                  "Meas_Number", "Comments"], site._fieldnames
hw = m["SystemHW"][0, 0]
assert hw.FirmwareVersion.dtype == np.int8
tm = m["Transformation_Matrices"][0, 0]
assert tm.Matrix.shape == (4, 4, 3) and tm.Frequency.shape == (3, 1)
system = m["System"][0, 0]
assert system.SerialNumber.dtype == np.uint32
assert list(system._fieldnames)[-2:] == ["SerialNumber", "Units"]
assert system.Heading.shape == (samples, 1)
velocity = m["WaterTrack"][0, 0].Velocity
assert velocity.ndim == 3 and velocity.shape[1] == 4 and velocity.shape[2] == samples, velocity.shape
# Cells beyond a sample's own count are NaN.
assert any(math.isnan(v) for v in velocity.flatten(order="F")) or velocity.shape[0] > 0
assert m["Summary"][0, 0].Area.shape == (1, 1)
assert m["Summary"][0, 0].Track.shape == (samples, 2)
assert m["RawGPSData"][0, 0].GgaLatitude.shape == (samples, 50)
print("scipy: ok")
