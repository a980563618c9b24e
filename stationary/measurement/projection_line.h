// Taking the projection line of a stationary section: two points on the bank-to-bank
// line, each the mean of the differential (DGPS or RTK) fixes taken while the boat is held
// at that point. A point's fixes are averaged in UTM (GRS 1980): every fix of quality 2
// or more adds its easting and northing, and the point is the latitude and longitude of
// the mean easting and northing in the zone of the last fix. A plain GPS fix (quality 1)
// or none shows the point as 0 and waits; the fixes taken so far stay, so averaging
// resumes where it stopped once the differential fix returns.
//
// Start connects and starts sampling (output format 1, "River_StartEx" 999999, 1, 1),
// for one point at a time; Tick takes the next whole sample when one is queued; Stop
// stops sampling. Store writes both points (latitude, longitude, quality) into the
// station model's projection line.
//
// Window-free; user-interface thread only. The model, connection, command object, link
// and status handler are borrowed (the instrument objects may be null: Start then fails
// as a failed connection does) and must outlive the object.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

class ICommunicationStream;
class IStatusHandler;
class StationDataCollector;
class StationModel;
class SystemConnection;

// The status texts' string ids: the advice on the two points and the wait for a fix
// ("Waiting for DGPS or RTK Lock...").
inline constexpr uint32_t kStrProjectionAdvice = 27756;
inline constexpr uint32_t kStrProjectionWaiting = 27757;

class ProjectionLineRun {
public:
    enum class StartResult {
        kStarted,
        kConnectFailed,  // 25158 / 25159: nothing was started
        kStartFailed,    // the instrument did not start sampling
    };
    struct Point {
        double latitude = 0, longitude = 0;
        int32_t quality = 0;
        uint32_t counter = 0;
        std::vector<double> eastings, northings;
        // Quality 2 or more: a differential fix, the position is shown.
        bool Differential() const { return quality > 1; }
    };
    // What the last sample of the acquisition said of its fix (shown while quality > 0).
    struct LastFix {
        int32_t quality = 0;
        int32_t satellites = 0;
        double hdop = 0;
    };

    ProjectionLineRun(StationModel& model, SystemConnection* connection,
                      StationDataCollector* collector, ICommunicationStream* link,
                      IStatusHandler* status);

    // Starts acquiring point 0 (start) or 1 (end): its counter and fixes emptied.
    StartResult Start(int point);
    // False when the instrument did not confirm the stop: the acquisition goes on.
    bool Stop();
    // Takes the next whole sample into the point being acquired; false when none was ready
    // (or nothing is acquired).
    bool Tick();
    // Takes one sample's fix as Tick does.
    void AddFix(const SampleGpsBlock& gps);

    // The point being acquired, -1 for none.
    int Acquiring() const { return acquiring_; }
    const Point& PointAt(int i) const { return points_[i]; }
    const LastFix& Fix() const { return fix_; }
    // Since the last fix: no differential fix (the waiting text is shown).
    bool Waiting() const { return waiting_; }
    // Both points have a differential fix (OK asks nothing).
    bool BothDifferential() const { return points_[0].Differential() && points_[1].Differential(); }
    // Both points into the station model's projection line.
    void Store() const;

private:
    StationModel& model_;
    SystemConnection* connection_;
    StationDataCollector* collector_;
    ICommunicationStream* link_;
    IStatusHandler* status_;
    Point points_[2];
    LastFix fix_;
    int acquiring_ = -1;
    bool waiting_ = false;
};

}  // namespace tessaro
