// The session's CTD casts: importing a cast file, its ray tables and the values at the
// transducer depth.
#include <cmath>
#include <utility>

#include "base/localizer.h"
#include "measurement/ctd_import.h"
#include "measurement/session.h"

namespace tessaro {

namespace {

constexpr int32_t kSetupTransducerDepth = 20009;

}  // namespace

// The new cast is read and processed in a local object and joins the list only when both succeed,
// so a failed import leaves the list and the applied profile as they were. The results of the two
// ray-table builds are not looked at: true means that the cast was stored.
bool Session::LoadCtdFile(const std::u16string& path, IStatusHandler* status,
                          CtdProcessFunction process) {
    CtdCastFile file;
    if (!ReadCtdCastFile(Utf16ToUtf8(path), status, file)) return false;
    CtdCast cast;
    cast.kind = 1;
    // The file-name part of the path.
    const size_t slash = path.find_last_of(u"/\\");
    // "/data/a.ctd" gives "a.ctd"; a path with no separator is kept whole.
    cast.fileName = slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (!ProcessCtdCast(file, process, cast)) return false;
    // The list may move its casts: the applied profile is found again by index.
    const int32_t applied = [&] {
        for (size_t i = 0; i < ctdCasts_.size(); ++i)
            if (appliedCastProfile == &ctdCasts_[i].profile) return int32_t(i);
        // No stored cast is the applied one, so the pointer is left alone below.
        return -1;
    }();
    try {
        ctdCasts_.push_back(std::move(cast));
    } catch (const std::exception&) {
        return false;
    }
    if (applied >= 0) appliedCastProfile = &ctdCasts_[size_t(applied)].profile;
    // Both builders work on the last cast of the list, so they can run only after the push.
    BuildSlantRayTable();
    BuildVerticalRayTable();
    return true;
}

int32_t Session::BuildSlantRayTable() {
    if (ctdCasts_.empty()) return 0;
    CtdCast& cast = ctdCasts_.back();
    return BuildRayTable(cast.profile, kSlantRayStartAngle, cast.slantRays);
}

int32_t Session::BuildVerticalRayTable() {
    if (ctdCasts_.empty()) return 0;
    CtdCast& cast = ctdCasts_.back();
    return BuildRayTable(cast.profile, kVerticalRayStartAngle, cast.verticalRays);
}

double Session::TransducerDepthMetres() const {
    ZtsValue value;
    if (!transect_.setup.GetValue(kSetupTransducerDepth, value, "m")) return 0;
    const double depth = value.ToDouble();
    // A missing depth and NaN both become 0, so the profile lookups get a real number.
    return std::isnan(depth) ? 0 : depth;
}

// Zero stands for no value: an index outside the list, or no point found for the transducer depth.
double Session::GetCastSoundSpeedAtTransducer(int32_t castIndex) {
    if (castIndex < 0 || size_t(castIndex) >= ctdCasts_.size()) return 0;
    const CtdProfilePoint* point =
        FindCtdPointBelow(ctdCasts_[size_t(castIndex)].profile, TransducerDepthMetres());
    return point ? point->soundSpeed : 0;
}

double Session::GetCastSalinityAtTransducer(int32_t castIndex) {
    if (castIndex < 0 || size_t(castIndex) >= ctdCasts_.size()) return 0;
    const CtdProfilePoint* point =
        FindCtdPointBelow(ctdCasts_[size_t(castIndex)].profile, TransducerDepthMetres());
    return point ? point->salinity : 0;
}

}  // namespace tessaro
