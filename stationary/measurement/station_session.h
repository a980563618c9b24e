// The measurement session of one stationary data file or one live stationary
// instrument: the station model (stations, loaded station records, samples, set-up and
// site information), the data file being written, the pending station that the station
// entry dialog fills, the state of station recording and of the live preview, the
// session's listeners and its lock.
//
// The link (SystemConnection) and the command object (StationDataCollector) belong to
// whoever made the connection (the session window); the session borrows them through
// SetLink and uses them only while they are set.
//
// Threads: the user-interface thread. RecordStationSample and ProcessPreviewSample hold
// the session's lock through their whole work (so another thread that reads the
// station list under Lock() sees whole entries); the rest runs without it. Listeners
// (measurement/session_listeners.h) may destroy the session from inside a notification.
// Nothing throws: operations answer 1 / 0 (or true / false).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ctd_cast.h"
#include "base/handlers.h"
#include "measurement/error_list.h"
#include "measurement/session_listeners.h"
#include "platform/kernel/sync.h"
#include "processing/ctd_processing.h"
#include "records/measurement_file.h"
#include "records/zts_record.h"
#include "records/zts_types.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/measurement/station_data_collector.h"
#include "stationary/measurement/station_sample_writer.h"
#include "stationary/processing/station_ctd_correction.h"
#include "zcp/zcp_framing.h"

namespace tessaro {

class Localizer;
class StationParameterCatalog;
class SystemConnection;

// Events the stationary session sends (arguments 0, 0).
enum StationSessionEvent : int32_t {
    kStationEventCursorMoved = 1,
    kStationEventDataChanged = 2,
    kStationEventNewData = 3,
    kStationEventChangedByWindow = 10,
    kStationEventLinkIndicator = 13,
    kStationEventDisplayRangeScaled = 14,
};

// Step commands of ComputeNextStep.
enum StationStepCommand : int32_t { kStationNext = 1, kStationPrevious = 2, kStationEndEdge = 3 };

// The site block: a 16-bit length, one reserved byte, 2048 bytes.
struct StationSiteBlock {
    uint16_t length = 0;
    uint8_t reserved = 0;
    uint8_t bytes[kStationSiteBlockSize] = {};
};

// What LoadFile reads.
struct StationLoadRequest {
    std::string path;
    bool merge = false;  // replay the file's stations into the session's open data file
    IStatusHandler* progress = nullptr;
    bool ctd = false;  // the file is a CTD cast
    CtdProcessFunction ctdProcess = &ProcessCtdData;
};

// The five texts and the record-length value of a site-information template's start
// section (its first identity text, the second three times, the third).
struct StationStartTexts {
    std::string texts[5];
    uint16_t recordLength = 0;
};

// What an export command did: its file (the ".vel" or ".mat" path) and the message the
// window shows ("<path> successfully exported." or "Failed to export file.") under its
// caption, both in the user's language.
struct StationExportResult {
    bool ok = false;
    std::string path;
    std::u16string message;
    std::u16string caption;
};

class StationParameterCatalog;

// The string put after an exported file's path: " successfully exported."
inline constexpr uint32_t kStrExportSucceeded = 27048;

// Error codes kept in the load errors.
inline constexpr uint32_t kStationLoadErrSiteLength = 15100;
inline constexpr char kStationLoadErrSiteLengthText[] =
    "Site information of a wrong length; the block is kept bounded";
// Reported by WriteWspFile.
inline constexpr uint32_t kStationErrSidecarWrite = 15101;
inline constexpr char kStationErrSidecarWriteText[] =
    "The settings sidecar could not be written; the changes are not saved";

// The model an instrument's sample names: "TQ-K4" when its third transducer frequency is
// 1000 kHz, else "TQ-K2".
const char* StationInstrumentModelOf(const StationSampleData& sample);

class StationSession {
public:
    explicit StationSession(Localizer* localizer = nullptr);
    // Stops the command object without sending; with the link open switches cell
    // screening back on and restores the instrument's set-up; closes an open file.
    ~StationSession();
    StationSession(const StationSession&) = delete;
    StationSession& operator=(const StationSession&) = delete;

    // ---- link and listeners ----
    void SetLink(SystemConnection* connection, StationDataCollector* collector);
    StationDataCollector* Collector() const { return collector_; }
    bool AddEventHandler(SessionEventHandler* h) { return listeners_.Add(h); }
    bool RemoveEventHandler(SessionEventHandler* h) { return listeners_.Remove(h); }
    int32_t Notify(int32_t event, int32_t a = 0, int32_t b = 0);
    platform::CriticalSection& Lock() { return lock_; }
    const std::shared_ptr<bool>& Alive() const { return listeners_.Alive(); }

    StationModel& Model() { return model_; }
    const StationModel& Model() const { return model_; }
    StationRecordList& Stations() { return model_.stations; }

    // ---- instrument ----
    // The reads after connecting (user set-up and its record length, the stationary
    // set-up sent, cell screening off, the second set-up above 150, "Info", the system
    // variable, the compass calibration, the raw-record status, the status, the file
    // name). 0 at the first failure that counts.
    int32_t ReadInstrumentState(IStatusHandler* status);
    int32_t SendStationarySetup(IStatusHandler* status);
    int32_t RestoreInstrumentSetup(IStatusHandler* status);
    int32_t DisableCellScreening(IStatusHandler* status);
    // "River_GetSiteInfo" into a cleared block: on success the block becomes the site
    // information (its current copy) and the session's site block. 0 (nothing changed)
    // without a link or when the instrument does not answer.
    int32_t GetSiteInfoFromInstrument(IStatusHandler* status);
    // The site block into the site information's current copy (length 2048).
    int32_t ApplySiteInfoBlock();
    // The site information into the site block (length 2048); nothing is sent: the
    // block goes into the next data file this session creates.
    int32_t StoreSiteInfoBlock();
    // The instrument's records that the compass calibrations read and send.
    ZtsNamedRecord& InfoRecord() { return infoRecord_; }
    ZtsNamedRecord& CompassCalibrationRecord() { return compassCalibration_; }
    // The newer compass module: the compass runtime record of the instrument reports
    // version 3 or later (read after connecting), or the opened file's last sample
    // carries the compass limits and magnetic error.
    bool ReportsNewerCompass() const { return compassModule != 0 || compassExtrasPresent != 0; }
    // Records the radio's transmit power (10, 19 or 22) when it differs from the current
    // one and, with send, sends it through the status channel; the state byte of the
    // reply, 0 when nothing was sent, 0x82 without a link to send it on.
    uint8_t SetRadioTransmitPower(int32_t level, bool send);

    // ---- files ----
    // Creates "<folder>/<name>.sta" (the name reduced to a safe base name) with the
    // stationary definitions and the site block; FileOpen 1 on success.
    int32_t NewInstrumentFile(const std::string& folder, const std::string& name);

    // ---- session files and exports (station_session_files.cpp) ----
    // "<documents>/Bravik Data/<yyyy_mm_dd>/StationaryDataFiles/" of the clock's day, each
    // level made when missing; a level that cannot be made falls back to the one above.
    // Empty when no documents folder is known.
    std::string GetStationDataFolder() const;
    // The data file in the data folder under the session's name; a session without a
    // name takes the 14-digit date-and-time name of the clock ("%4d%02d%02d%02d%02d%02d").
    int32_t NewInstrumentFile();
    // The data-file path with its extension replaced by ".wsp" (appended without one).
    std::string GetWspPath() const;
    // Reads the sidecar into Locked and the model (a missing one applies the defaults).
    // Always 1.
    int32_t ReadWspFile();
    // Writes the sidecar unless locked without toggle, connected, or the data-file path
    // is not absolute (then nothing is written and 1 is answered). The file is written
    // beside the target and renamed over it. 0 when it cannot be written: Modified is
    // kept and the failure goes to the status handler's error handler.
    int32_t WriteWspFile(bool toggle, IStatusHandler* status = nullptr);
    // The site block as "<path without extension>.stasiteinfo" (start section, the
    // "VedurEvudUruv" item, an empty data section).
    int32_t SaveSiteInfoFile(const StationSiteBlock& block, const std::string& path);
    // Reads a template: its start-section texts into out and its site block into the
    // site information (an empty item clears the current texts only; an item of another
    // length is kept bounded and listed in the load errors). Progress 0 to 100.
    int32_t OpenSiteInfoFile(const std::string& path, StationStartTexts& out,
                             IStatusHandler* progress);
    // The ".sum", ".vel" and ".snr" tables of the station list beside the data file, in
    // English (United States) forms; the ".vel" path goes to velocityPath. 0 when a file
    // cannot be created (the files created before it stay, empty) or a write fails.
    int32_t ExportAscii(StationParameterCatalog& catalog, std::string* velocityPath,
                        IStatusHandler* progress);
    // The ".mat" file beside the data file; a file not written whole is removed.
    StationExportResult ExportMatFile(StationParameterCatalog& catalog, IStatusHandler* progress);

    // The clock of the date-and-time name and the data folder (local time, microseconds
    // since 2000-01-01) and the documents folder (empty: the user's); tests set them.
    std::function<int64_t()> clock;
    std::string documentsFolder;
    // Closes the data file; 0 when its last bytes did not reach it (reported as a
    // failed write).
    int32_t CloseFile();
    bool FileOpen() const { return fileOpen_; }
    // A sample or station record that does not reach the data file (a full disk) is
    // counted and reported through errorHandler once per data file (code 33799, the text
    // naming the file); the records stay in the lists all the same. A new data file
    // starts afresh. The session window tells the user; null: only counted.
    IErrorHandler* errorHandler = nullptr;
    uint32_t recordWriteFailures = 0;
    bool recordingIncomplete = false;
    // The last record written to the data file did not reach it: nothing is recorded
    // until a write succeeds again.
    bool recordingStopped = false;
    // The station (by StationId) is in the last whole save of the station list: the
    // file's reader finds it.
    bool StationStored(uint16_t stationId) const;
    // The numbers of the listed stations that the data file holds no whole record of.
    std::vector<uint16_t> StationsNotStored() const;
    // The data file lacks something recorded or accepted: a sample that did not reach
    // it, or a listed station its last whole save does not hold. A failed save of the
    // station list that a later one made good leaves nothing lacking.
    bool FileLacksRecords() const { return samplesNotStored_ > 0 || !StationsNotStored().empty(); }
    // The folder the data file is created in instead of the data folder (empty: the
    // data folder); the user's choice when the data folder cannot take it.
    std::string chosenDataFolder;
    // Where the last data file could not be created and why (the system's reason).
    std::string createFailedFolder;
    std::string createFailedReason;
    // "Samples could not be written to file '<path>'; the recording is incomplete."
    std::string RecordingFailureText() const;
    const std::string& FilePath() const { return filePath_; }
    // A data file (merge mode or not) or a CTD cast. 0 when the file cannot be read
    // (the lists unchanged).
    int32_t LoadFile(const StationLoadRequest& request);
    // Opens a stored measurement into the model (process, live flag as the session
    // window passes them).
    int32_t OpenStationFile(const std::string& path, int32_t process, bool live,
                            IStatusHandler* status);
    const ErrorList& LoadErrors() const { return loadErrors_; }
    // The data file last loaded (not merged) stops before its end: cut short (a copy
    // or download that stopped early, a recording that never closed) or holding bytes
    // that are no section. Decided by the file itself: a whole file ends with the end of
    // its data section, after a last sample that is complete.
    bool FileDamaged() const { return fileDamaged_; }
    // Station records of that file cut off in the middle (the program ended while it
    // wrote them): the stations are those of the last whole record of each.
    uint32_t TornStationRecords() const { return tornStationRecords_; }
    // Samples of that file that belong to none of its stations: a station still being
    // measured when the file ended, or one whose record never reached the file whole.
    uint32_t UnfinishedStationSamples() const { return unfinishedStationSamples_; }
    const std::vector<CtdCast>& CtdCasts() const { return ctdCasts_; }
    std::vector<CtdCast>& CtdCasts() { return ctdCasts_; }

    // ---- steps and stations ----
    ProcessStep ComputeNextStep(int32_t kind) const;
    // The last station, or the one before it while the preview shows its entry.
    const StationRecord* GetLastSample() const;
    // The pending station for an index below 0, else the station at the index, or null.
    StationRecord* StationAt(int index);
    int32_t MoveCursor(int32_t kind);
    // A measurement read from its file (a data file path, not being recorded) shows the
    // velocity and track reference (20006, 20005) r: each station shows the block it
    // keeps for r; a station that keeps none is processed for it (every station then is).
    // The session is marked modified. False, and nothing changed, without such a file.
    bool SetReferences(uint16_t reference);
    // The next reference of a stored measurement: 1, 2, 3, then 1 again (any other
    // value gives 1), through SetReferences. 0 when nothing changed.
    int32_t CycleTrackReference();
    void CopyStationRecord(int target, int source);
    // The display range factor: direction 0 multiplies it by 1.2, 1 divides it by 1.2,
    // any other leaves it; event 14 follows in every case.
    static constexpr double kInitialDisplayRange = 0.00005;
    static constexpr double kDisplayRangeFactor = 1.2;
    void ScaleDisplayRange(int32_t direction);
    double GetDisplayRange() const { return displayRange_; }

    // ---- acceptance (station_acceptance.cpp) ----
    // Finalises the last station after the user accepted its results: marks it a
    // profiled station measurement, stores the mean of the fixes collected for it (in
    // UTM, in the first fix's zone; projected onto the tagline when the section is
    // located by GPS, and then its location follows from the distance to the previous
    // station), recomputes and renumbers the section, notifies event 3 and, while a file
    // is open, writes every station record. 0 (nothing changed) without a station.
    int32_t AcceptLastStation(const StationParameterCatalog& catalog);
    // Removes the stations before the current one (the current index becomes 0),
    // reprocesses every station and notifies event 2. Returns 1.
    int32_t RemoveStationsBeforeCurrent();

    // ---- recording and preview ----
    // The station being averaged (the last one measured): its first recorded sample puts
    // its entry at its place by location, later ones replace that entry. Before any, the
    // list's last entry; -1 or null without one.
    int MeasuredStationIndex() const;
    StationRecord* MeasuredStation();
    // A station measured and not accepted (Repeat): its entry leaves the list, the
    // section is computed without it.
    void DropMeasuredStation();
    int32_t RecordStationSample();
    int32_t ProcessPreviewSample();
    // Takes the queued samples (at most kMaxPassedOver) and keeps none of them: the wait
    // after the end edge, when the instrument profiles on but nothing is shown or
    // recorded until End Transect. Returns the samples taken.
    int32_t PassOverSamples();
    static constexpr int32_t kMaxPassedOver = 256;
    // The point's foot on the projection line; false (the point left as measured) when
    // the line's points are equal or lie in another UTM zone than the point.
    static bool ProjectOntoLine(double aLat, double aLon, double bLat, double bLon, double lat,
                                double lon, double* outLat, double* outLon);
    // With the line of the first station (two stations or more) or the model's line.
    bool ProjectOntoLine(double lat, double lon, double* outLat, double* outLon) const;
    // Every station written into the open file (firmware 'f') as one save; 0 without an
    // open file or when a record was not written (reported as a failed write; the save
    // is taken back out of the file, which then ends with the save before it).
    int32_t WriteStationRecords();
    // The next location at the spacing of the two highest-numbered stations, 0.1 mm.
    static int32_t ProposeNextLocation(const std::vector<StationRecord>& list);

    // ---- state ----
    StationRecord pendingStation;
    int32_t currentStationIndex = 0;
    uint16_t stationSampleCounter = 0;
    int32_t stationArmed = 0;
    int32_t previewEnabled = 0;
    int32_t locked = 0;
    int32_t modified = 0;
    uint8_t compassExtrasPresent = 0;
    uint8_t compassModule = 0;        // the compass runtime record reports version 3 or later
    int32_t radioTransmitPower = 10;  // the radio modem's transmit-power code
    uint16_t stationIdCounter = 0;
    uint8_t useGps = 0;
    uint8_t islandFlag = 0;
    uint8_t informationVersion = 0;  // the instrument's "Info" version is 3 or more
    uint8_t keystep = 0;
    uint8_t pipelineFeature = 0;
    uint16_t setupRecordLength = 0;  // the "RiverUserSetup" record length
    uint32_t rawRecordStatus = 0;
    // The sample the diagnostics follow (0-based, -1: none; Ctrl+Shift+F9 sets it).
    int32_t debugSampleNumber = -1;
    std::string name;  // the session's name (data file base name)
    std::string instrumentFileName;
    std::string instrumentModel;
    // The "usgsScreen" marker beside the program (ReadScreenMarker): found, its offset
    // (m) and its text. A new start edge of a "TQ-K4" screens from offset + transducer
    // depth.
    bool markerFound = false;
    double markerValue = 0;
    std::string markerText;
    // Why the marker's offset is not used (out of range; ScreenMarker::problem): the
    // window tells it once; empty when it is used.
    std::string markerProblem;
    // Reads the marker from the program's folder (none: not found, 0 and empty), through
    // the moving-boat program's ReadScreenMarkerFile.
    void ReadScreenMarker(const std::string& programFolder);
    std::u16string compassCalibrationText;
    // The CTD sound-speed correction the processing toolbox sets.
    StationCtdCorrection ctdCorrection;
    StationSiteBlock siteBlock;
    ZcpSystemInfo systemInfo;
    // The instrument's identity as the System page, the report, the ".dis" and the
    // MATLAB file name it, live and reopened alike. The system type is the model the
    // measurement's samples were profiled with (the file keeps no fourth system text,
    // only the samples): before the first sample, the fourth text the instrument
    // reports. The serial number is the fifth text and the firmware the system
    // information's number (hundredths), both kept in the file's start section; the
    // second text is the system name.
    std::string SystemTypeText() const;
    const std::string& SerialNumberText() const { return systemInfo.texts[4]; }
    uint16_t FirmwareNumber() const { return systemInfo.definitionVersion; }
    ZtsDefinitionList definitions;

private:
    struct LoadPass;
    // The instrument records read after connecting are re-bound by every reconnection
    // of the link (a service dialog's "reconnect" reloads the definitions) until the
    // session leaves the link.
    void ForgetLinkRecords();
    bool LoadDataFile(const StationLoadRequest& request);
    bool LoadCtdCast(const StationLoadRequest& request);
    void FileLoadedSample(LoadPass& pass, StationRecord& record);
    void NoteTornRecord(LoadPass& pass);
    // inRecord: the bytes broke into a record being read (already counted).
    void NoteTornStart(LoadPass& pass, const std::vector<uint8_t>& raw, bool inRecord);
    void KeepStationsOfPreviousPass(LoadPass& pass);
    // The pass read so far is over: one that lost a record keeps the stations of the
    // pass before it that it lacks.
    void EndPass(LoadPass& pass);
    void TakeNamedItem(LoadPass& pass, const std::string& itemName,
                       const std::vector<uint8_t>& data);
    // One record into the open data file; a failure is reported (ReportWriteFailure).
    bool WriteRecord(const StationSampleData& sample);
    // A save (one record, or the whole station list) starts at the end of the last
    // whole one (false: the bytes of a failed one after it cannot be taken back) and
    // ends whole, or is taken back out of the file and reported.
    bool BeginSave();
    void EndSave(bool whole);
    void ReportWriteFailure();
    int32_t SendSetup(uint16_t velocityReference, uint16_t trackReference,
                      uint16_t coordinateSystem, IStatusHandler* status);

    StationModel model_;
    SystemConnection* connection_ = nullptr;
    StationDataCollector* collector_ = nullptr;
    ListenerList<SessionEventHandler> listeners_;
    platform::CriticalSection lock_;
    MeasurementFileWriter file_;
    StationSampleWriter writer_;
    bool fileOpen_ = false;
    uint64_t wholeLength_ = 0;  // the data file's length after its last whole save
    bool tornTail_ = false;     // bytes of a failed save after it are still in the file
    uint32_t samplesNotStored_ = 0;  // single records (samples) the data file did not take
    // The entry of the station being averaged, while one is (MeasuredStationIndex).
    int measuredIndex_ = -1;
    std::string filePath_;
    ErrorList loadErrors_;
    bool fileDamaged_ = false;
    std::vector<uint16_t> storedStations_;  // StationIds written whole to the data file
    uint32_t tornStationRecords_ = 0;
    uint32_t unfinishedStationSamples_ = 0;
    double displayRange_ = kInitialDisplayRange;
    std::vector<CtdCast> ctdCasts_;
    ZtsNamedRecord infoRecord_{"Info"};
    ZtsNamedRecord systemRecord_{"System"};
    ZtsNamedRecord compassCalibration_{"compassCalInfo"};
    ZtsNamedRecord compassRuntime_{"compassRuntimeInfo"};
};

}  // namespace tessaro
