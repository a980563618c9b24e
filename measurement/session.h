// The measurement session of one data file or one live instrument: the link objects to
// the instrument, the measurement file writer, the transect data with its sample lists,
// the settings flags the windows, dialogs and tool pages read and write, and the
// listeners that are told when anything changes.
//
// Threads: every operation runs on the user-interface thread. The only exception is
// the station synchronisation when the command object runs it on a thread of its own:
// then OnStationReceived and OnCollectionEnd, and so event 3, reach the listeners on
// that thread. The lock is taken only by the new-data step.
//
// Listeners: called in registration order. A listener added during a notification is
// not called for it; one removed during a notification is not called afterwards. A
// listener may destroy the session from inside its call: Notify then touches nothing of
// the session any more and returns that listener's result.
//
// Ownership: the session owns everything it holds except its owner window, its
// connection and its command object, which the session window creates and deletes
// (the window takes the connection from the session, deletes the session, then deletes
// the connection). The session owns its serial port driver when one is given to it.
// Nothing here fails: the operations of this class answer results, never throw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ctd_cast.h"
#include "base/error_entry.h"
#include "base/handlers.h"
#include "base/time_base.h"
#include "catalogue/transect_data.h"
#include "link/com_port_driver.h"
#include "measurement/error_list.h"
#include "measurement/repeated_samples.h"
#include "measurement/session_exports.h"
#include "measurement/session_listeners.h"
#include "measurement/setup_variable_list.h"
#include "platform/kernel/sync.h"
#include "processing/ctd_processing.h"
#include "processing/loop_moving_bed.h"
#include "processing/navigation_processor.h"
#include "processing/sample_record.h"
#include "processing/smba_moving_bed.h"
#include "records/measurement_file.h"
#include "records/zts_record.h"
#include "records/zts_types.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zfs_client.h"

namespace tessaro {

class SessionWindow;       // the session window that owns the session
class SystemConnection;    // connection, wake-up, variables, gates of the instrument
class RiverDataCollector;  // the measurement commands ("River_...")
class IStatusHandler;
class File;
class ParameterCatalog;
class TransectList;
class DerazUvoradAssembler;
struct SectionEntry;

// Session events and what their arguments carry.
enum SessionEventCode : int32_t {
    kSessionCursorMoved = 1,         // (0, 0)
    kSessionDataChanged = 2,         // (0 or kSessionSetupValueChanged, 0): re-read everything
    kSessionNewData = 3,             // (0 or kSessionTransectEnded, 0)
    kSessionChangedByWindow = 10,    // (window handle, or 0 from the status timer; 0)
    kSessionProcessingApplied = 11,  // (0, 0)
    kSessionTabSelection = 12,   // (tab index, -1 active window changed, 1000 display toggle; 0)
    kSessionLinkIndicator = 13,  // (window handle; 0 name changed, 9..14 data, 15 no data)
    kSessionDisplayRangeScaled = 14,  // (0, 0)
    kSessionSamplesStopped = 15,      // (milliseconds since the last sample, 0)
    kSessionLinkClosed = 16,          // (0, 0)
    // One sample of a batch was taken and listed (TakeNewSample); event 3 follows once
    // for the batch. For what must see every sample (its checks), not for drawing.
    kSessionSampleTaken = 17,  // (0, 0)
};
inline constexpr int32_t kSessionSetupValueChanged = 100;
inline constexpr int32_t kSessionTransectEnded = 1;

// Step commands of ComputeNextStep.
enum StepCommand : int32_t { kStepStop = 0, kStepNext = 1, kStepPrevious = 2, kStepStart = 3 };

// Cursor commands of MoveCursor; any other value is an absolute index.
enum CursorCommand : int32_t {
    kCursorFirst = 0,
    kCursorLast = 1,
    kCursorNext = 2,
    kCursorPrevious = 3,
    kCursorBack20 = 4,
    kCursorForward20 = 5,
    kCursorBack100 = 6,
    kCursorForward100 = 7,
};

// The first code of the session's own errors ("Unknown error").
inline constexpr uint32_t kSessionErrUnknown = 15000;

// What reports and lists take over of the instrument: its five texts, the version and
// the service-list bytes.
struct SiteInfoSummary {
    std::string texts[5];
    uint16_t version = 0;
    std::vector<uint8_t> serviceList;
};

// The session as reports and transect lists see it.
class IDischargeRecordLink {
public:
    virtual bool GetSiteInfoSummary(SiteInfoSummary& summary) = 0;
    virtual bool GetProcess(int32_t* process) = 0;
    virtual bool GetFilePath(std::u16string& path) = 0;
    virtual bool GetUserSetup(uint8_t (&setup)[kUserSetupBlockSize]) = 0;
    virtual bool GetStartTime(int64_t* time) = 0;
    virtual const SampleRecord* GetLastSample() = 0;

protected:
    ~IDischargeRecordLink() = default;
};

// What the station synchronisation tells the session.
class IDataCollectionThreadReceiver {
public:
    virtual bool OnCollectionStart() = 0;
    virtual bool OnStationReceived() = 0;
    virtual bool OnCollectionEnd() = 0;

protected:
    ~IDataCollectionThreadReceiver() = default;
};

// How the live link fares, as the status strip and the side bar show it. Counted from
// the moment the stream was attached.
struct SessionLinkHealth {
    // Whole samples the new-data step took (listed, or dropped by step or as a repeat).
    uint64_t samplesTaken = 0;
    uint64_t samplesBroken = 0;  // samples the assembler refused as broken or malformed
    uint64_t framesDiscarded = 0;  // frames the reader threw away (bad checksum, cut off, too long)
    uint64_t packetsLost = 0;  // packets the router's queues dropped or refused for want of room
    // Samples that never came: the steps over more than one in the numbers of the samples
    // taken (a lower number starts a new file's count and loses nothing).
    uint64_t samplesLost = 0;
    // Samples the link delivered again (a modem resending a chunk): dropped, neither
    // listed nor recorded a second time.
    uint64_t samplesRepeated = 0;
    double secondsSinceLastSample = -1;  // -1 before the first sample
    bool linkOpen = false;               // a stream is attached and open
};

// The last failure of a session operation as the windows show it.
struct SessionLastError {
    uint32_t code = kSessionErrUnknown;
    std::string text;
    std::u16string wideTexts[4];
};

// The marker file "usgsScreen" of a folder (the program's): whether it is there, and
// with exactly two lines the number of the first (the fixed sensor's offset, metres)
// and the text of the second. Both programs read it through this one function.
//
// An offset that is no number or lies beyond +-kScreenMarkerLimit (what a screening
// distance of the set-up can hold: 65535 tenths of a millimetre) is not used: the
// value is 0 and problem holds the message that says so (string 29992, with the file
// and the line as written), which the windows show; it is logged as well.
inline constexpr double kScreenMarkerLimit = 6.5535;  // metres
struct ScreenMarker {
    bool present = false;
    double value = 0;
    std::string text;
    std::string problem;  // empty when the offset is usable
};
ScreenMarker ReadScreenMarkerFile(const std::string& folder);

class Session final : public IDischargeRecordLink, public IDataCollectionThreadReceiver {
public:
    static constexpr double kInitialDisplayRange = 0.00005;
    static constexpr double kDisplayRangeFactor = 1.2;
    static constexpr uint32_t kReceiveBufferSize = 0x400F;
    static constexpr uint32_t kRouterQueueSize = 0x10000;

    // name: the data-file path, or for a live session the connection title; the title
    // is set with it. A given connection is used, never deleted.
    Session(std::u16string name, std::u16string title, SessionWindow* owner,
            SystemConnection* connection);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- listeners ----
    // False when the handler is already registered (or null); otherwise appends it.
    bool AddEventHandler(SessionEventHandler* handler);
    // Removes the first registration; false when it is not registered.
    bool RemoveEventHandler(SessionEventHandler* handler);
    // Calls every handler registered before the call, in registration order; the last
    // called handler's result, 0 when none was called.
    int32_t Notify(int32_t event, int32_t a, int32_t b);
    size_t HandlerCount() const;

    // ---- process, step, cursor, display range ----
    ProcessStep GetProcessStep() const { return {transect_.process, transect_.step}; }
    // The (process, step) a step command leads to; changes nothing.
    ProcessStep ComputeNextStep(int32_t command, int32_t kind) const;
    // Moves the cursor of the active list; raises event 1 when it moved. Always true.
    bool MoveCursor(int32_t command);
    // 0 multiplies the range by 1.2, 1 divides it by 1.2, others leave it; event 14 follows.
    void ScaleDisplayRange(int32_t direction);
    double GetDisplayRange() const { return displayRange_; }
    // While connected, index -1 gives the live sample; otherwise the record of the
    // active list, or null outside it.
    SampleRecord* GetSampleAt(int index);
    // Makes the results of the configuration on display current, then raises event 2.
    void ReprocessAndNotify();

    // ---- link ----
    // True when the link's stream is open: the connection's own stream (which the
    // session owns) when it runs over it, else the session's serial port driver.
    bool IsConnected() const;
    // Takes over the serial port driver the link runs on (null drops it).
    void SetSerialPort(std::unique_ptr<ComPortDriver> port);
    // Hands the serial port driver over, open, to the next owner (a session that takes
    // the link over); this session's stream is unbound first.
    std::unique_ptr<ComPortDriver> ReleaseSerialPort();
    ComPortDriver* SerialPort() { return serialPort_.get(); }
    // Binds the reader (0x400F-byte receive buffer), the writer and the client to the
    // stream, starts the client's packet router and binds the file-system client. A null stream unbinds them; with
    // closing the link is also told it is closed. False when the router did not start
    // (the client then reads the reader directly).
    bool AttachStream(ICommunicationStream* stream, bool closing);
    ZcpClient& Client() { return client_; }
    ZfsClient& FileSystem() { return fileSystem_; }
    // The link's figures now.
    SessionLinkHealth LinkHealth();
    // Raises kSessionSamplesStopped once when no sample has come for
    // kSilentSampleIntervals of the instrument's sample intervals (as its samples' time
    // stamps give it, else a second), and at least kShortestSilenceMs, after a first
    // one; again only after samples came back; and
    // kSessionLinkClosed once when the attached link is detached or its stream closes.
    // The new-data step runs it whenever it takes nothing; the status timer may call it
    // too. A listener may destroy the session: nothing is touched after the event.
    void CheckLinkHealth();
    static constexpr uint32_t kSilentSampleIntervals = 3;
    static constexpr uint32_t kShortestSilenceMs = 2000;
    // True from kSessionSamplesStopped until the next sample.
    bool SamplesStopped() const { return silenceRaised_; }
    // SessionLinkHealth::samplesLost, since the stream was attached.
    uint64_t SamplesLost() const { return samplesLost_; }
    // SessionLinkHealth::samplesRepeated, since the stream was attached.
    uint64_t SamplesRepeated() const { return repeats_.Count(); }
    ZcpSystemInfo& SystemInfo() { return systemInfo_; }
    const ZcpSystemInfo& SystemInfo() const { return systemInfo_; }

    // The objects that their own builders fill in (not owned).
    SystemConnection* GetConnection() const { return connection_; }
    // The connection is built over the session's client and system information, so the
    // session window hands it over after construction.
    void SetConnection(SystemConnection* connection) { connection_ = connection; }
    RiverDataCollector* GetCommandObject() const { return collector_; }
    void SetCommandObject(RiverDataCollector* collector) { collector_ = collector; }
    SessionWindow* Owner() const { return owner_; }

    // ---- IDischargeRecordLink ----
    bool GetSiteInfoSummary(SiteInfoSummary& summary) override;
    bool GetProcess(int32_t* process) override;
    bool GetFilePath(std::u16string& path) override;
    bool GetUserSetup(uint8_t (&setup)[kUserSetupBlockSize]) override;
    bool GetStartTime(int64_t* time) override;
    const SampleRecord* GetLastSample() override;

    // ---- IDataCollectionThreadReceiver ----
    bool OnCollectionStart() override { return true; }
    bool OnStationReceived() override;
    bool OnCollectionEnd() override;

    // ---- members other parts of the program read and write ----
    TransectData& Transect() { return transect_; }
    const std::u16string& Name() const { return name_; }
    const std::u16string& Title() const { return title_; }
    void SetName(std::u16string name, std::u16string title);
    MeasurementFileWriter& FileWriter() { return fileWriter_; }
    ZtsDefinitionList& Definitions() { return definitions_; }
    ZtsNamedRecord& CompassRuntimeRecord() { return compassRuntime_; }
    ZtsNamedRecord& CompassCalibrationRecord() { return compassCalibration_; }
    ZtsNamedRecord& InfoRecord() { return infoRecord_; }
    SetupVariableList& SetupVariables() { return setupVariables_; }
    RecorderFileList& RecorderFiles() { return recorderFiles_; }
    // The recorder's volume as the last listing reported it, and which listed files the
    // user ticked (one flag per entry of the list).
    struct RecorderVolume {
        uint32_t fileCount = 0;
        uint64_t totalSpace = 0;
        uint64_t freeSpace = 0;
    };
    RecorderVolume recorderVolume;
    std::vector<int32_t> recorderSelected;
    // The imported CTD casts, and the profile of the one the CTD page applied (null when
    // none; it points into a cast of the list).
    std::vector<CtdCast>& CtdCasts() { return ctdCasts_; }
    const DynArray<CtdProfilePoint>* appliedCastProfile = nullptr;
    SessionLastError& LastError() { return lastError_; }
    platform::CriticalSection& Lock() { return lock_; }
    // The site block as exchanged with the instrument: a 16-bit length and 1024 bytes.
    uint16_t siteBlockLength = 0;
    uint8_t siteBlock[1024] = {};
    SampleRecord& ScratchSample() { return scratch_; }

    // Flags (the member table's initial values).
    int32_t rawRecord = 0;
    int32_t rawVelocity = 0;  // every new sample is processed on the PC while set
    int32_t locked = 0;
    int32_t modified = 0;
    int32_t recording = 0;
    int32_t restartProcessing = 1;
    int32_t transectEnded = 0;
    int32_t recordEnabled = 1;
    int32_t pulseFeature = 1;
    int32_t externalHeading = 0;
    int32_t displayFlags[6] = {};
    int32_t loopCorrectionApplied = 0;
    double loopCorrection = 0.0;
    int32_t smbaCorrectionApplied = 0;
    double smbaCorrection = 0.0;
    int32_t castOption = 0;
    int32_t selectedCast = -1;
    int32_t lastRecordedNumber = 0;
    int32_t gapFlag = 0;
    // What the session-window container marks: opened as the loop test, as an SMBA
    // test, the CTD window's session, and loaded from the last file of a CTD selection.
    int32_t isLoopTest = 0;
    int32_t isSmbaTest = 0;
    int32_t isCtdSession = 0;
    int32_t ctdLast = 0;
    // The verdict on a loop test, set where its results are shown: the test is not valid
    // (errors), or it recommends no correction. The processing tools refuse a loop
    // correction from such a test.
    int32_t loopResultsInvalid = 0;
    int32_t noLoopCorrection = 0;
    // The folder the pages take their pictures from.
    std::u16string imagesFolder;
    void SetImagesFolder(std::u16string folder) { imagesFolder = std::move(folder); }
    // The velocity-vector scale the track plots share (0 until one computed it).
    double vectorScale = 0.0;
    // True when the data-file path names a folder (a session backed by a file on disk).
    bool HasDataFilePath() const { return name_.find(u'/') != std::u16string::npos; }
    // Set once the site block was read from the instrument: only then is it sent back.
    bool siteInfoRead = false;
    std::u16string recordedPath;  // without the extension the writer appends
    // Set by NewInstrumentFile: the name asked for when it was taken (recordedPath then
    // holds the free name the recording got instead), else empty.
    std::string recordingNameInUse;
    // Set by NewInstrumentFile when the writer could not create the file: the system's
    // reason (an errno value), 0 otherwise.
    int recordingCreateError = 0;
    // A folder the user chose for the recordings instead of the day folder (empty: the
    // day folder); NewInstrumentFile records into it as it stands.
    std::string recordingFolder;
    // Set by opening a measurement file: its data section has no end mark (the
    // recording was cut off before it was closed).
    bool loadedWithoutEnd = false;
    // Set by opening a moving-boat recording that holds samples but none of the end
    // edge: its transect ended before the end edge (stopped, or the instrument lost).
    bool endEdgeMissing = false;
    int32_t edgeAlarmEnabled = 0;
    int32_t edgeAlarmMode = 1;
    uint8_t edgeAlarmCount = 0;
    int32_t compositeTracks = 1;  // cached setup values 20042, spare, 20047, 20046, 20048
    int32_t cachedSpare = 0;
    int32_t measurementMethod = 1;
    int32_t gpsConnected = 1;
    int32_t colourCode = 1;
    uint8_t siteComplete = 0;
    // Set once the user chose composite tracks in their dialog: the guided summary then
    // leaves them as they are.
    int32_t compositeTracksChosen = 0;
    uint8_t magneticError = 0;
    int32_t radioTransmitPower = 10;
    uint8_t statusChannel = 0;
    uint8_t usesConnectionStream = 0;
    uint8_t ownsStream = 0;
    uint8_t markerPresent = 0;
    double markerValue = 0;
    std::string markerText;
    std::u16string compassCalibrationText;
    // Set when the instrument's compass calibration record is of the newer kind (version
    // 3 or later); the guided summary clears it once the recorded scores say otherwise.
    uint8_t newCompass = 0;
    std::string portName;
    std::string deviceName;

    // ---- moving-bed tests: the calculators of the loop and SMBA test dialogs ----
    LoopCalculator loopCalculator;
    SmbaCalculator smbaCalculator;

    // ---- CTD casts (session_ctd.cpp) ----
    // Imports a CTD cast file: reads and checks it, keeps the plausible samples, removes
    // the pressure drift, runs the processing (ProcessCtdData unless another is given),
    // appends the cast (kind 1) to the cast list and builds its slant and vertical ray
    // tables. False, with nothing added, when the file cannot be read as a cast.
    bool LoadCtdFile(const std::u16string& path, IStatusHandler* status,
                     CtdProcessFunction process = &ProcessCtdData);
    // Rebuild the slant (from 25 degrees) or vertical ray table of the last cast; the
    // number of entries, 0 without a cast.
    int32_t BuildSlantRayTable();
    int32_t BuildVerticalRayTable();
    // The sound speed or the salinity of the first profile point of the cast deeper than
    // the transducer depth (setup value 20009, always read in metres: the profile depths
    // are metres); 0 for index -1, an index outside the list, or no deeper point.
    double GetCastSoundSpeedAtTransducer(int32_t castIndex);
    double GetCastSalinityAtTransducer(int32_t castIndex);
    // The transducer depth of the current setup in metres; 0 when it cannot be read.
    double TransducerDepthMetres() const;

    // ---- exports (session_exports.cpp) ----
    // The writers of the export formats and the status handler of the application they
    // report through; without writers every export fails before it creates a file.
    void SetExportWriters(ISessionExportWriters* writers, IStatusHandler* applicationStatus) {
        exportWriters_ = writers;
        exportStatus_ = applicationStatus;
    }
    // The ".vel", ".snr" and ".sum" files of the active list beside the data file; the
    // ".vel" path goes to velocityPath (when given). 1 on success, 0 when a file cannot
    // be created or the writers failed (the caller reports).
    int32_t ExportAsciiFiles(ParameterCatalog& catalog, std::u16string* velocityPath,
                             IStatusHandler* status);
    // The ".mat" file of the active list beside the data file (option 1); its path goes
    // to path. A file that cannot be created is shown to the owner ("Failed to export
    // file.", "Matlab Export") and answers false.
    bool ExportMatFile(ISessionExportOwner* owner, ParameterCatalog& catalog, std::u16string* path);
    // The automatic ".mat" file after a recording: the recorded path + "r.mat", every
    // received sample, option 0; false without a message.
    bool ExportRecordedMatFile(ParameterCatalog& catalog);
    // Where that automatic ".mat" file goes.
    std::u16string RecordedMatPath() const;

    // ---- opening a measurement and the settings sidecar (session_open.cpp) ----
    // Fills the session from a measurement data file: the process given, the samples,
    // corrections of older record versions on the last sample, the setup from it, the
    // sidecar, the whole-transect processing, the cursor on the last record. 1, or 0
    // when the file cannot be read (the reader's reason goes to the status handler).
    int32_t OpenDataFile(const std::u16string& path, int32_t process, IStatusHandler* status);
    // A measurement data file (ctd clear) or a CTD cast file (ctd set); 1 or 0.
    int32_t LoadFile(const std::u16string& path, IStatusHandler* status, bool ctd);
    // The system-information texts and the site block of another measurement file; 0
    // when it cannot be read or its version lies on the other side of 150 than ours.
    int32_t ReadSiteInfoFromDataFile(const std::u16string& path, SiteInfoSummary& summary,
                                     IStatusHandler* status);
    // The session's name with its extension replaced by ".wsp" (appended without one).
    std::u16string GetWspPath() const;
    // Reads the sidecar (a missing or damaged one leaves the defaults); always 1. A
    // sidecar that is there but cannot be read whole sets wspDamaged, for the window to
    // say so.
    int32_t ReadWspFile();
    bool wspDamaged = false;
    // Writes the sidecar unless the measurement is locked and the lock is not toggled,
    // or the session is connected or its name is no absolute path (then nothing is
    // written and 1 is answered). 0 when the file cannot be written.
    int32_t WriteWspFile(bool toggleLock, int32_t recordEnabledValue);
    void SetDataFilePath(const std::u16string& path);
    // Stores each non-empty name (UTF-8); name and title become "port device".
    void SetConnectionNames(const std::string& port, const std::string& device);
    void GetConnectionNames(std::string& port, std::string& device) const;
    // Reads the marker file "usgsScreen" of the folder (the program's): its presence,
    // and with exactly two lines the number of the first and the text of the second.
    void ReadScreenMarker(const std::string& folder);
    // Why the marker's offset is not used (ScreenMarker::problem); empty when it is.
    std::string markerProblem;
    // Items of a data file skipped because of their length (code 618), in file order.
    ErrorList& LoadErrors() { return loadErrors_; }
    // True when the last load of a measurement file stopped because the status handler
    // asked to abort (the user cancelled): nothing is wrong with the file.
    bool LoadCancelled() const { return loadCancelled_; }
    // While the marker file is there, reading the sidecar changes the screening distance
    // (to the transducer depth plus the marker value), as the system settings dialog
    // does; a caller may turn that off. markerApplied tells the windows to show it. The
    // changed distance is never saved into the sidecar as the user's value: the value
    // before the marker is saved instead.
    bool markerEnabled = true;
    bool markerApplied = false;

    // ---- instrument operations and setup accessors (session_instrument.cpp) ----
    // After a connection: the "Info", compass runtime and compass calibration records,
    // the user setup (and above version 150 the system setup), the raw-record and
    // raw-velocity states, the process and step, the file name, the pulse-feature and
    // external-heading flags. The file-name request's result, 0 on failure (what was
    // read before the failing step is kept).
    int32_t ReadInstrumentState(IStatusHandler* status);
    // Up to 3 attempts of River_GetStatus; the process (0 taken as 1) and the step.
    int32_t ReadStatus(IStatusHandler* status);
    int32_t SetRawRecordEnable(int32_t value, IStatusHandler* status);
    int32_t SetRawOutputVelocityEnable(int32_t value, bool send, IStatusHandler* status);
    // Levels 10 low, 19 medium, others high power. 0 (nothing sent) for the remembered
    // level; with send the state byte of the reply (0x82 on failure), else 0.
    uint8_t SetRadioTransmitPower(int32_t level, bool send);
    int32_t ToggleLocked();
    int32_t GetSiteInfoFromInstrument(IStatusHandler* status);
    // 1 when the instrument took the block (also when it was sent but not confirmed:
    // the last error then says so), 0 otherwise.
    int32_t PutSiteInfoToInstrument(IStatusHandler* status);
    // The length of the comments when all seven site fields are filled (state 2), else
    // 0 (state 0).
    int32_t CheckSiteInfoComplete();
    uint8_t GetHeadingSource();
    int32_t SetHeadingSource(uint8_t value, IStatusHandler* status);
    uint8_t GetUseCompositeTracks();
    uint8_t GetGpsConnectedStatus();
    uint8_t GetMeasurementMethodStatus();
    uint8_t GetColorCodeStatus();
    int32_t SetUseCompositeTracks(uint8_t value, IStatusHandler* status);
    int32_t SetGpsConnectedStatus(uint8_t value, IStatusHandler* status);
    int32_t SetMeasurementMethodStatus(uint8_t value, IStatusHandler* status);
    int32_t SetColorCodeStatus(uint8_t value, IStatusHandler* status);
    // Velocity and track reference become the value, for a session of a data file or
    // when forced; 0 and nothing changed for a live session without force.
    int32_t SetReferences(uint16_t value, bool force);
    int32_t ListRecorderFiles(IStatusHandler* status);
    void SetCompassCalText(const std::u16string& text) { compassCalibrationText = text; }
    // The instrument's file name as ReadInstrumentState read it.
    std::string instrumentFileName;
    // Up to 3 attempts of River_GetSummaries into the list, then the list's reference
    // becomes the track reference (20005) for all entries or (allEntries clear) the
    // last one. The command's result.
    int32_t FetchSummaries(TransectList& list, IStatusHandler* status, bool allEntries);
    // The moving-bed calculations over the active list.
    double ComputeLoopResult();
    void ComputeLoopStatistics();
    // The loop (or SMBA) corrected discharge becomes the correction and is marked applied.
    void ComputeLoopCorrection(double movingBedVelocity);
    double ComputeSmbaResult();
    void ComputeSmbaCorrection(double a, double b);

    int32_t GetRawDataDownload() const { return rawDataDownload_; }
    int32_t SetRawDataDownload(int32_t value) { return rawDataDownload_ = value; }

    // ---- new data and recording (session_new_data.cpp) ----
    // The folder under the documents folder that holds the day folders of recordings.
    static constexpr char kDataFolderName[] = "Bravik Data";
    // Longest base name of a recording taken from outside (the instrument's file name).
    static constexpr size_t kMaxRecordingNameLength = 100;

    // Takes at most one new sample from the command object, under the lock: a sample the
    // link delivered again (RepeatedSampleFilter) is dropped and counted
    // (SamplesRepeated); a sample of another step than the transect's is dropped (unless
    // the process is 1 and the sample's step is 2 or more); while recording a sample of
    // step 2 or more is written (a jump of more than one in the sample number sets the
    // gap flag) and handed to the file at once; the sample is appended to the list of all
    // samples, processed while the raw-velocity flag is set, appended to the active list,
    // and event 3 follows. True when a sample was taken and listed.
    bool ProcessNewData();
    // ProcessNewData's step for a batch: raises kSessionSampleTaken in place of event 3
    // for a sample listed, and the caller raises event 3 once for the batch. kDropped:
    // a sample was taken but not listed (a repeat or another step); more may wait behind
    // it.
    enum class TakenSample { kNone, kDropped, kListed };
    TakenSample TakeNewSample();
    // Creates the recording "<day folder>/<name>" (the writer appends its extension) and
    // starts recording. The name is reduced to a safe base name; an empty or unusable one
    // is replaced by the date-time name, a taken one by the next free name
    // (FreeRecordingName; recordingNameInUse says so); no existing file is replaced. False (recording as it was) when the data folder
    // cannot be had or the writer cannot create the file.
    bool NewInstrumentFile(const std::u16string& name);
    // Empties the beam-profile list of the live processing (a new collection starts).
    void ClearLiveProfiles() { liveNavigation_.ClearProfiles(); }
    // A transect whose link has gone on to the next transect's window keeps its samples
    // as an opened recording does: list C, the copy of every sample as it came (read by
    // the automatic export at the transect's end), goes when list B holds the same
    // samples. False when it was kept.
    bool DropLiveCopies();
    // The day folder of today ("<documents>/Bravik Data/YYYY_MM_DD/"), making missing
    // levels (a level that cannot be made falls back to the one above). False, folder
    // unchanged, when no documents folder is known.
    bool GetDataFolder(std::string& folder);
    // Where the next recording goes: the chosen recordingFolder, else the day folder
    // (GetDataFolder); with a trailing '/'. False when neither is known.
    bool RecordingFolder(std::string& folder);
    // A measurement file at the path with the record definitions, the system
    // information and the site block (a 16-bit length, one spare byte, the bytes), no
    // extension added and no instrument variables; closed at once. The recording state
    // does not change.
    bool CreateEmptyMeasurementFile(const uint8_t* siteBlockBytes, size_t siteBlockSize,
                                    const std::string& path);
    // Closes the recording (a file with failed sample writes gets a note saying how many
    // were lost) and, for a live session without a gap and with the automatic export on,
    // runs the automatic export (automaticExportResult says what became of it). The
    // process and step stay as they were (the export's processing of every sample does
    // not move them).
    void StopRecording();
    // The list the station synchronisation keeps the instrument's stations in. Its
    // thread form reads and changes the list (and calls OnStationReceived) only while it
    // holds Lock(), which it is given with the list; other users take Lock() meanwhile.
    SampleList& StationList() { return transect_.listA; }

    // "%4d%02d%02d%02d%02d%02d" and "%04d_%02d_%02d" of a local time.
    static std::string DateTimeName(const CalendarTime& t);
    static std::string DayFolderName(const CalendarTime& t);
    // The base name of the text (after the last '/' or '\\'), reduced to [A-Za-z0-9._-]
    // and capped; the date-time name of now when that leaves nothing, "." or "..".
    static std::string SafeRecordingName(const std::u16string& name, const CalendarTime& now);
    // wanted, or the first of "<wanted>_2", "<wanted>_3", ... for which the folder holds
    // no recording and none of the files made from one ("r.tsdr", "r.mat", "r.wsp",
    // "r.vel", "r.snr", "r.sum" after the name).
    static std::string FreeRecordingName(const std::string& folder, const std::string& wanted);

    // Set by the session window: the folder that stands for the documents folder (empty:
    // the user's), the local clock names are taken from, where failures are reported.
    std::string documentsFolder;
    int64_t (*localClock)() = &LocalTimeUs;
    IErrorHandler* errorHandler = nullptr;
    // A live instrument session (a stream was attached), not a file opened from disk.
    bool liveSession = false;
    // Samples of the current recording that could not be written; the first failure is
    // reported (errorHandler and last error), and the file gets a note saying how many
    // (written before the next sample once the file takes bytes again, and at the stop).
    // A note that could not be written at all is reported at the stop and sets
    // recordingNoteLost. All three keep their values after the stop, until the next
    // recording starts; a file that cannot be created is reported the same way.
    uint32_t sampleWriteFailures = 0;
    bool recordingIncomplete = false;
    bool recordingNoteLost = false;
    // Samples of the current (or last) recording handed to the file, and of those the
    // ones it took; recordingFailing while the latest of them did not go in. Kept after
    // the stop, until the next recording starts.
    uint32_t samplesToRecord = 0;
    uint32_t samplesRecorded = 0;
    bool recordingFailing = false;
    // The automatic export after a recording: whether the setting "AutomaticMatlabExport"
    // is on, and the export itself (status text, processing every sample, the export;
    // false when it could not be written).
    std::function<bool()> automaticExportEnabled;
    std::function<bool(Session&)> automaticExport;
    // What became of the automatic export at the last stop of a live recording with the
    // setting on: written, left out for a gap in the recorded numbers, or failed.
    enum class AutomaticExport { kNotRun, kWritten, kSkippedForGap, kFailed };
    AutomaticExport automaticExportResult = AutomaticExport::kNotRun;
    // A recording is about to start (the instrument is asked for the start edge and the
    // file is made once it answers): samples of step 2 or more taken meanwhile are held
    // and go into the file first, so that it begins with the transect's first sample.
    // CancelExpectedRecording lets the held ones go when no recording follows.
    void ExpectRecording();
    void CancelExpectedRecording();
    // The per-sample processing of a live sample; empty: the navigation processing of
    // the session's own processor (ProcessLiveSample).
    std::function<void(SampleRecord& record, bool restart)> liveProcessing;

private:
    void RecordSample(const SampleData& sample);
    void ReportRecordingFailure();
    // To errorHandler and as the last error.
    void ReportFailure(uint32_t code, const std::string& text);
    // The note of the failures not yet noted in the file; false when it did not go out.
    bool WriteRecordingNote();
    uint32_t notedWriteFailures_ = 0;
    void ProcessLiveSample(SampleRecord& record, bool restart);
    // The new-data step; batch: kSessionSampleTaken in place of event 3.
    TakenSample TakeSample(bool batch);
    SampleRecord newRecord_;
    NavigationProcessor liveNavigation_;
    // ---- end of new data and recording ----

private:
    ZtsDefinitionList definitions_;
    ZtsNamedRecord compassRuntime_{"compassRuntimeInfo"};
    ZtsNamedRecord compassCalibration_{"compassCalInfo"};
    SessionWindow* owner_ = nullptr;
    SampleRecord scratch_;
    // Shut down by the destructor, so that a notification whose listener destroyed the
    // session stops at once.
    ListenerList<SessionEventHandler> listeners_;
    const std::shared_ptr<bool> alive_ = listeners_.Alive();
    std::u16string name_;
    std::u16string title_;
    ZcpSystemInfo systemInfo_;
    ZcpClient client_;
    ZcpReader reader_;
    ZcpWriter writer_;
    ZfsClient fileSystem_;
    MeasurementFileWriter fileWriter_;
    TransectData transect_;
    platform::CriticalSection lock_;  // recursive: a listener may re-enter
    ZtsNamedRecord infoRecord_{"Info"};
    double displayRange_ = kInitialDisplayRange;
    SystemConnection* connection_ = nullptr;
    SetupVariableList setupVariables_;
    RiverDataCollector* collector_ = nullptr;
    SessionLastError lastError_;
    // The link's figures (session_new_data.cpp).
    uint64_t samplesTaken_ = 0;
    uint64_t samplesLost_ = 0;
    uint32_t lastTakenNumber_ = 0;  // the number of the last sample taken (0: none yet)
    bool recordingExpected_ = false;            // ExpectRecording
    std::vector<SampleData> heldForRecording_;  // taken while a recording was expected
    RepeatedSampleFilter repeats_;  // samples the link delivered a second time
    bool linkAttached_ = false;   // a stream is attached
    bool linkWatched_ = false;    // attached and not yet reported closed
    bool silenceRaised_ = false;  // kSessionSamplesStopped raised since the last sample
    int32_t rawDataDownload_ = 0;
    std::unique_ptr<ComPortDriver> serialPort_;
    SampleRecord liveSample_;
    RecorderFileList recorderFiles_;
    std::vector<CtdCast> ctdCasts_;
    // Opening a file (session_open.cpp).
    ErrorList loadErrors_;
    int32_t loadedProcess_ = 0;
    bool loadCancelled_ = false;
    double markerSavedDistance_ = 0;    // the screening distance before the marker
    double markerAppliedDistance_ = 0;  // what the marker made of it
    bool LoadMeasurementFile(const std::u16string& path, IStatusHandler* status);
    struct LoadPass;
    void TakeLoadedSection(LoadPass& pass, const SectionEntry& entry);
    // The gap flag, the last recorded number and the loaded process after a sample.
    void NoteLoadedSample(const SampleData& data, bool recordedHere);
    bool AppendLoadedSample(const SampleData& data, bool recordedHere);
    void AssembleLoadedRecord(DerazUvoradAssembler& assembler, uint16_t type,
                              const std::vector<uint8_t>& payload, bool recordedHere);
    void TakeNamedItem(const std::string& name, const std::vector<uint8_t>& data,
                       IStatusHandler* status);
    void LoadTransectSettings(VexLib::CollectionRef& tree);
    void ApplyScreenMarker();
    void ReprocessOpenedTransect();
    void RebuildConfigurations();
    // The setup change of the instrument operations: store, reprocess offline or send
    // online, event 2 with a = 100. session_instrument.cpp.
    int32_t ChangeSetupValue(int32_t id, const ZtsValue& value, IStatusHandler* status);
    ISessionExportWriters* exportWriters_ = nullptr;
    IStatusHandler* exportStatus_ = nullptr;

    // Writes the transect's settings into a settings tree: for the sidecar, or (with
    // forExport) for the MATLAB export, with cleaned names. session_open.cpp.
    void SaveTransectSettings(VexLib::CollectionRef& tree, bool forExport);
    // The MATLAB file of a sample list into the created file at path, which it closes;
    // a file the writer did not finish is removed.
    bool WriteMatExport(File& file, const std::u16string& path, const SampleList& samples,
                        ParameterCatalog& catalog, int32_t option);
};

}  // namespace tessaro
