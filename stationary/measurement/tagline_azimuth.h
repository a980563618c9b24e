// Measuring the tagline azimuth with the instrument's own compass: the boat is held
// with the sensor's connector facing downstream, perpendicular to the tagline, the
// instrument samples for 10 to 20 seconds, and the azimuth is the mean instrument
// heading plus 90 degrees.
//
// The mean is taken on the circle (the mean of 359.9 and 0.1 degrees is 0, not 180),
// kept in hundredths of a degree like the headings themselves. Start connects and
// starts sampling (output format 1, "River_StartEx" 999999, 1, 1); Tick takes the next
// whole sample, when one is queued; Stop stops sampling and keeps the mean and the
// azimuth. A new Start begins a new mean with its first heading.
//
// Window-free; user-interface thread only. The connection, command object, link and
// status handler are borrowed (any of them may be null: Start then fails as a failed
// connection does) and must outlive the object.
#pragma once

#include <cstdint>
#include <string>

#include "stationary/catalogue/station_strings.h"

namespace tessaro {

class ICommunicationStream;
class IStatusHandler;
class StationDataCollector;
class SystemConnection;

inline constexpr uint32_t kStrTaglineStart = 26292;  // "Start"
inline constexpr uint32_t kStrTaglineStop = 26293;   // "Stop"
inline constexpr uint32_t kStrConnectionRetry = 25158;
inline constexpr uint32_t kStrConnectionError = 25159;

class TaglineAzimuthRun {
public:
    enum class StartResult {
        kStarted,
        kConnectFailed,  // 25158 / 25159: nothing was started
        kStartFailed,    // the instrument did not start sampling (reported by the command object)
    };

    TaglineAzimuthRun(SystemConnection* connection, StationDataCollector* collector,
                      ICommunicationStream* link, IStatusHandler* status);

    StartResult Start();
    // False when the instrument did not confirm the stop: the acquisition goes on.
    bool Stop();
    // Takes the next whole sample into the mean; false when none was ready.
    bool Tick();

    bool Acquiring() const { return acquiring_; }
    // Hundredths of a degree: the last heading taken and the running mean.
    uint16_t LastHeading() const { return lastHeading_; }
    uint16_t MeanHeading() const { return meanHeading_; }
    // The samples averaged before the last one (the counter shown).
    uint32_t Counter() const { return shownCounter_; }
    // Degrees, 0 until a sample was taken; the mean plus 90, less 360 above 360.
    double Azimuth() const { return azimuth_; }
    // The string id of the Start/Stop button's text.
    uint32_t ButtonTextId() const { return acquiring_ ? kStrTaglineStop : kStrTaglineStart; }
    // The four result lines ("Instrument Heading = 123.45" ... "Counter = 7"); empty
    // before the first sample.
    std::string ResultText() const;

    // Takes one heading (hundredths of a degree) as Tick does with a sample's.
    void AddHeading(uint16_t heading);

    // The tagline azimuth of a mean heading in hundredths of a degree.
    static double AzimuthOf(uint16_t meanHeading);

private:
    SystemConnection* connection_;
    StationDataCollector* collector_;
    ICommunicationStream* link_;
    IStatusHandler* status_;
    bool acquiring_ = false;
    bool shown_ = false;
    uint16_t lastHeading_ = 0;
    uint16_t meanHeading_ = 0;
    uint32_t counter_ = 0;
    uint32_t shownCounter_ = 0;
    double sumSin_ = 0, sumCos_ = 0;
    double azimuth_ = 0;
};

}  // namespace tessaro
