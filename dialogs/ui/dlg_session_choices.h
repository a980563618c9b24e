// The small choice dialogs of a session window's commands: "Discharge Display
// Settings", "Heading Source", "GPS Connected", "Measurement Method", "Composite
// Tracks", "Measurement Settings", and the developers' "Enter sample number". What each
// changes is in dialogs/session_choices.h. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/ui/window.h"

namespace tessaro {

class IStatusHandler;
class ParameterCatalog;
class Session;

// One drop-down list with a label, OK and Cancel: the base of the one-list dialogs.
class DlgSessionChoice : public platform::ui::Dialog {
public:
    static constexpr int kOk = 25001, kCancel = 25002;
    ~DlgSessionChoice() override;
    int Run(platform::ui::Window* owner);

protected:
    DlgSessionChoice(ParameterCatalog& catalog, Session& session, IStatusHandler* status,
                     uint32_t caption, int labelId, int comboId);
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    // The texts of the list and the item first selected (-1 none).
    virtual void Fill() = 0;
    virtual int InitialSelection() = 0;
    // OK with the selection; false keeps the dialog open.
    virtual bool Apply(int selection) = 0;

    ParameterCatalog& catalog_;
    Session& session_;
    IStatusHandler* status_;
    uint32_t caption_;
    int label_;
    int combo_;
};

class DlgHeadingSource final : public DlgSessionChoice {
public:
    static constexpr uint32_t kCaption = 26730;
    static constexpr int kLabel = 1214, kCombo = 1215;
    DlgHeadingSource(ParameterCatalog& catalog, Session& session, IStatusHandler* status)
        : DlgSessionChoice(catalog, session, status, kCaption, kLabel, kCombo) {}

protected:
    void Fill() override;
    int InitialSelection() override;
    bool Apply(int selection) override;
};

class DlgGpsSelect final : public DlgSessionChoice {
public:
    static constexpr uint32_t kCaption = 26748;
    static constexpr int kLabel = 1221, kCombo = 1222;
    DlgGpsSelect(ParameterCatalog& catalog, Session& session, IStatusHandler* status)
        : DlgSessionChoice(catalog, session, status, kCaption, kLabel, kCombo) {}

protected:
    void Fill() override;
    int InitialSelection() override;
    bool Apply(int selection) override;
};

class DlgMeasurementMethod final : public DlgSessionChoice {
public:
    static constexpr uint32_t kCaption = 26749;
    static constexpr int kLabel = 1219, kCombo = 1220;
    DlgMeasurementMethod(ParameterCatalog& catalog, Session& session, IStatusHandler* status)
        : DlgSessionChoice(catalog, session, status, kCaption, kLabel, kCombo) {}

protected:
    void Fill() override;
    int InitialSelection() override;
    bool Apply(int selection) override;
};

class DlgCompositeTracks final : public DlgSessionChoice {
public:
    static constexpr uint32_t kCaption = 26385;
    static constexpr int kLabel = 1223, kCombo = 1224;
    static constexpr uint32_t kStringCorrectionApplied = 27383;
    static constexpr uint32_t kStringWarning = 27068;
    DlgCompositeTracks(ParameterCatalog& catalog, Session& session, IStatusHandler* status)
        : DlgSessionChoice(catalog, session, status, kCaption, kLabel, kCombo) {}

protected:
    void Fill() override;
    int InitialSelection() override;
    bool Apply(int selection) override;
};

// Coordinate system, track and depth reference (OK is control 1 here).
class DlgDisplaySettings final : public platform::ui::Dialog {
public:
    static constexpr int kCoordLabel = 1065, kCoord = 1064;
    static constexpr int kTrackLabel = 1066, kTrack = 1028;
    static constexpr int kDepthLabel = 1067, kDepth = 1029;
    DlgDisplaySettings(ParameterCatalog& catalog, Session& session)
        : catalog_(catalog), session_(session) {}
    ~DlgDisplaySettings() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    ParameterCatalog& catalog_;
    Session& session_;
};

// Start edge, rated discharge and measurement quality.
class DlgMeasurementSettings final : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 26188;
    static constexpr int kStartEdgeLabel = 26190, kStartEdge = 1007;
    static constexpr int kRatedLabel = 1079, kRated = 1080;
    static constexpr int kQualityLabel = 26189, kQuality = 1081;
    static constexpr int kOk = 25001, kCancel = 25002;
    DlgMeasurementSettings(ParameterCatalog& catalog, Session& session)
        : catalog_(catalog), session_(session) {}
    ~DlgMeasurementSettings() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    ParameterCatalog& catalog_;
    Session& session_;
};

// The developers' sample number (shown 1-based).
class DlgDebugSample final : public platform::ui::Dialog {
public:
    static constexpr int kNumber = 1106;
    explicit DlgDebugSample(int32_t shown) : number_(shown) {}
    ~DlgDebugSample() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner);
    int32_t Number() const { return number_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    int32_t number_;
};

}  // namespace tessaro
