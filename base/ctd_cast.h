// One CTD cast as the measurement session keeps it: the sound-speed profile computed
// from the cast file, the vertical and slant ray tables built from it, and the cast's
// identity, positions and time.
//
// The cast owns everything it holds (arrays, identity text, file name); moving a cast
// hands them over, CopyFrom copies them. Not thread-safe: the session guards its casts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/dyn_array.h"

namespace tessaro {

// One output point of the CTD processing, numbered from 1.
struct CtdProfilePoint {
    int32_t number = 0;
    double conductivity = 0;
    double temperature = 0;  // degrees Celsius
    double pressure = 0;
    double depth = 0;       // m
    double soundSpeed = 0;  // m/s
    double salinity = 0;    // PSS
};

// One step of a ray table, numbered from 1.
struct RayTableEntry {
    int32_t number = 0;
    double depth = 0;       // m
    double twoWayTime = 0;  // s, along the beam from the surface to the depth
    double rayAngle = 0;    // degrees from vertical
    double soundSpeedRatio = 0;
};

// A GPS fix taken from the cast file.
struct CtdFix {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    float elevation = 0;   // m
    float horizontalError = 0;
    float verticalError = 0;
    int32_t satellites = 0;
};

class CtdCast {
public:
    CtdCast() = default;
    CtdCast(CtdCast&&) noexcept = default;
    CtdCast& operator=(CtdCast&&) noexcept = default;
    CtdCast(const CtdCast&) = delete;
    CtdCast& operator=(const CtdCast&) = delete;

    // Replaces this cast with a copy of other; false when an array cannot be allocated
    // (this cast is then left as it was).
    bool CopyFrom(const CtdCast& other) {
        if (this == &other) return true;
        DynArray<CtdProfilePoint> p;
        DynArray<RayTableEntry> v, s;
        if (p.Assign(other.profile) < 0 || v.Assign(other.verticalRays) < 0 ||
            s.Assign(other.slantRays) < 0)
            return false;
        profile = std::move(p);
        verticalRays = std::move(v);
        slantRays = std::move(s);
        kind = other.kind;
        identity = other.identity;
        start = other.start;
        end = other.end;
        time = other.time;
        meanTemperature = other.meanTemperature;
        meanSalinity = other.meanSalinity;
        meanSoundSpeed = other.meanSoundSpeed;
        fileName = other.fileName;
        return true;
    }

    // Empties the profile and both ray tables; the rest of the cast stays.
    void ClearTables() {
        profile.RemoveAll();
        verticalRays.RemoveAll();
        slantRays.RemoveAll();
    }

    DynArray<CtdProfilePoint> profile;  // growth step 20
    DynArray<RayTableEntry> verticalRays;
    DynArray<RayTableEntry> slantRays;
    int32_t kind = 0;      // the session's own mark for the cast
    std::string identity;  // identity text of the cast file
    CtdFix start;          // first fix of the cast
    CtdFix end;            // last fix of the cast
    int64_t time = 0;      // stamp of the cast file's start section
    // Written by the CTD page, in the units it shows.
    double meanTemperature = 0;
    double meanSalinity = 0;
    double meanSoundSpeed = 0;
    std::u16string fileName;  // file-name part of the cast file's path
};

}  // namespace tessaro
