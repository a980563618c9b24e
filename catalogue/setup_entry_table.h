// The descriptions of the measurement setup values (ids 20000 to 20056) and of the
// system results the instrument reports (ids 21000 to 21015): label, display units in
// both unit systems, the ZTS unit in which the setup model keeps the value, decimals
// and whether the value is a choice. The parameter catalogue owns one table and lends
// it to the setup models; the check that a track reference suits the coordinate
// system (SetupValidator) lives here too.
//
// Not thread-safe: built once by its owner, then only read (the user-interface thread
// and the processing read it while nothing rebuilds it). The table owns its entries;
// nothing here fails short of running out of memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// The two programs' tables: the moving-boat ids 20000 to 20056, and the stationary
// ids 20000 to 20038 whose entries also say whether the stationary setup model keeps
// the value in its copy of the sample's "UserSetup" block, and how a stored value
// becomes a displayed one.
enum class SetupLayout {
    kMovingBoat,
    kStationary,
};

// Id ranges of the setup values and the system results.
inline constexpr int32_t kSetupIdFirst = 20000;
inline constexpr int32_t kSetupIdLast = 20056;
inline constexpr int32_t kStationSetupIdLast = 20038;
inline constexpr int32_t kResultIdFirst = 21000;
inline constexpr int32_t kResultIdLast = 21015;
// The catalogue's "Settings" group, the group of every setup entry.
inline constexpr int32_t kSettingsGroup = 11007;
// The string id used where an entry has no unit (no such string exists).
inline constexpr int32_t kNoUnitStringId = 35001;

struct SetupEntry {
    int32_t id = 0;
    int32_t group = kSettingsGroup;
    std::u16string label;        // English, at most 29 characters
    std::u16string englishUnit;  // at most 5 characters, empty for none
    std::u16string metricUnit;
    int32_t labelStringId = 0;
    int32_t englishUnitStringId = kNoUnitStringId;
    int32_t metricUnitStringId = kNoUnitStringId;
    std::string ztsUnit;  // the unit the setup model keeps the value in; empty for none
    int32_t decimals = 0;
    bool choice = false;  // the value is an index into a list of names
    // Stationary entries: kept in the "UserSetup" copy, and the display conversion
    // (metric = stored x rawScale; English = metric x englishFactor + englishOffset).
    bool userSetupKept = false;
    double rawScale = 1.0;
    double englishFactor = 1.0;
    double englishOffset = 0.0;

    // The ZTS unit as the unit conversions take it (null for none).
    const char* ZtsUnit() const { return ztsUnit.empty() ? nullptr : ztsUnit.c_str(); }
};

class SetupEntryTable {
public:
    // Builds both lists of the layout.
    explicit SetupEntryTable(SetupLayout layout = SetupLayout::kMovingBoat);

    SetupLayout Layout() const { return layout_; }

    // Each first empties its list, then adds the entries in id order.
    void BuildSetupEntries();
    void BuildResultEntries();

    const std::vector<SetupEntry>& SetupEntries() const { return setupEntries_; }
    const std::vector<SetupEntry>& ResultEntries() const { return resultEntries_; }

    // The first entry with the id in the setup list / the result list; null when none.
    const SetupEntry* FindSetupEntry(int32_t id) const;
    const SetupEntry* FindResultEntry(int32_t id) const;
    // Setup ids in the setup list, result ids in the result list.
    const SetupEntry* Find(int32_t id) const;

private:
    SetupLayout layout_ = SetupLayout::kMovingBoat;
    std::vector<SetupEntry> setupEntries_;
    std::vector<SetupEntry> resultEntries_;
};

// One table built on first use and never changed, for setup models made where no
// catalogue is at hand (the transect data of a session). Its entries equal those of
// every catalogue's table: the table holds no language-dependent text.
const SetupEntryTable& SharedSetupEntryTable();
// The same for the stationary layout.
const SetupEntryTable& SharedStationSetupEntryTable();

// String ids of the track-reference check's messages.
inline constexpr uint32_t kStrGpsTrackNeedsEnu = 27066;
inline constexpr uint32_t kStrOptimizedTrackNeedsEnu = 27067;

// What the session and the system connection keep for setup checks: an error code
// (15000 after construction and after Reset) and texts, which the check itself does
// not use.
class SetupValidator {
public:
    static constexpr uint32_t kNoError = 15000;

    void Reset();

    // False with the message (in the current language) when the track reference does
    // not suit the coordinate system: GPS references (2, 3) and the optimized
    // reference (4) need ENU (2); beam (0) and XYZ (1) refuse them. True with an empty
    // message otherwise.
    static bool CheckTrackReference(int32_t trackReference, int32_t coordinateSystem,
                                    std::u16string& message);

    uint32_t errorCode = kNoError;
    std::string text;
    std::u16string wideTexts[4];
};

}  // namespace tessaro
