// The measurement setup of a stationary measurement: the setup model in its stationary
// layout (ids 20000 to 20038 of the stationary setup table, the 164-byte
// "RiverUserSetup" block, the 808-byte results block) together with two copies of a
// sample's 204-byte "UserSetup" block (as collected in the field and current), in which
// the thirteen "UserSetup"-kept parameters live. Values are read and written by
// parameter id in display units (metric or English) through the entry's conversion.
//
// The members of a "UserSetup" block are reached by name through a description of the
// block: the stationary table 134 unless the data file or the instrument supplies its
// own (SetRecordDescriptions). One layout serves reading, writing and the data file, so
// the model and the recording always mean the same bytes.
//
// Not thread-safe: the station model that owns it uses it on one thread. The setup
// entry table is borrowed and must outlive the model (it must have the stationary
// layout). Operations answer false for an id without an entry and then change nothing;
// nothing throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/collection_data.h"
#include "catalogue/setup_entry_table.h"
#include "catalogue/setup_model.h"
#include "records/sample_record_info.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

class Localizer;

// The setup record lengths (the instrument's "RiverUserSetup" record length) from
// which the system results come along with a sample's "UserSetup".
inline constexpr uint16_t kStationSetupLengthResults = 231;

class StationSetupModel {
public:
    using UserSetupBlock = std::array<uint8_t, kStationUserSetupSize>;

    // Every copy zero except the current CoordinateSystem (2). owner is kept for the
    // caller.
    StationSetupModel(const SetupEntryTable& table, Localizer* localizer, int32_t owner = 0);
    StationSetupModel(const StationSetupModel&) = delete;
    StationSetupModel& operator=(const StationSetupModel&) = delete;

    // The setup model of the "RiverUserSetup" block and the system results (SetValue,
    // GetValue, ResetToField, LoadFieldSetup, StoreSetup, results, records).
    SetupModel& Model() { return model_; }
    const SetupModel& Model() const { return model_; }
    int32_t Owner() const { return owner_; }

    const UserSetupBlock& UserSetup() const { return current_; }
    const UserSetupBlock& FieldUserSetup() const { return field_; }

    // Takes the descriptions of "UserSetup" (134) and "ExtrapolationSetup" (149) from a
    // stream description (a data file's or the instrument's). A description that is
    // missing or larger than its block leaves the built-in one in place; false then.
    bool SetRecordDescriptions(const SampleInfo& info);

    // The display value of a setup parameter: for a "UserSetup"-kept id the current
    // copy's member, converted; for any other listed id the conversion of 0 (0 metric,
    // the English offset in English units). False (value 0) for an unlisted id.
    bool GetDisplayValue(int32_t id, double& value, bool metric) const;
    bool GetEntryDisplayValue(const SetupEntry* entry, double& value, bool metric) const;
    // The current member without scaling; listed ids not kept give true and 0.
    bool GetRawValue(int32_t id, double& value) const;
    // Writes the current member of a kept id into another "UserSetup" block of the same
    // layout; false (the block unchanged) for an id not kept or a member not readable.
    bool CopyRawValueTo(int32_t id, UserSetupBlock& block) const;
    // Converts back to the raw form and stores it for a kept id into the current copy
    // (and with alsoField into the field copy): integers rounded half away from zero and
    // cut to their width, floats rounded to single precision, the double unchanged.
    // Listed ids not kept are accepted and change nothing.
    bool SetDisplayValue(int32_t id, double value, bool metric, bool alsoField);
    // For a kept id copies the field member over the current one; true for listed ids.
    bool ResetUserSetupValue(int32_t id);
    // Parameter 20001 cut to 16 bits; 0 when it is not listed.
    int16_t GetStartEdge() const;
    // Kept ids: current and field members compared exactly. Others: the setup model's
    // comparison of the two "RiverUserSetup" blocks. False for unlisted ids.
    bool IsChangedFromField(int32_t id) const;
    // The values a recorded sample takes from the "RiverUserSetup" block into its
    // "UserSetup": disableAutoVelocity, UseMeasuredTemperature, UseFixedSoundSpeed,
    // UserTemperature (hundredths of a degree, truncated) and FixedSoundSpeed; with a
    // set-up record of 231 bytes or more also the system results 21001-21015 (compass
    // calibration, system test, clock). A member the block's description lacks is left
    // as it is.
    void StoreRecordingValues(UserSetupBlock& block, uint16_t setupLength) const;
    // Parameters 20033 and 20034 of the "RiverUserSetup" block; 0 when unreadable.
    double GetUserTemperature() const;
    double GetFixedSoundSpeed() const;

    // Filling the model from a sample's records. The blocks are the sample's
    // "UserSetup" (204 bytes) and "ExtrapolationSetup" (36 bytes); setupLength is the
    // data file's setup record length.
    // The "RiverUserSetup" values (both copies) from the sample, then the bound records
    // win (LoadFieldSetup); from 231 on also the system results (then LoadResults).
    void LoadSetupRecords(const UserSetupBlock& userSetup, const uint8_t (&extrapolation)[36],
                          uint16_t setupLength);
    // The kept parameters from the sample's block (alsoField: into the field copy too).
    void LoadUserSetup(const UserSetupBlock& userSetup, bool metric, bool alsoField);
    // The kept parameters that the "RiverUserSetup" block also has, into its current copy.
    void CopyUserSetupToRiverUserSetup(const UserSetupBlock& userSetup);

    // The child node "Setup": ids 20000 to 20038 that have an entry and a value, named
    // by member path (sanitise: blanks, points and square brackets become '_'); kept
    // ids as their metric display value (VT_R8), the others by their field type.
    bool WriteSetupNode(VexLib::CollectionRef& tree, bool sanitise) const;
    // The kept ids of a "Setup" node as WriteSetupNode writes them (their metric display
    // values) back into the current copy, so a set-up the user changed after recording
    // (the discharge method, the references) is what the measurement is computed with
    // when it is opened again. A key that is missing, or no number, leaves its member.
    void ReadKeptValues(VexLib::CollectionRef& tree);

private:
    const SetupEntry* KeptEntry(int32_t id) const;
    bool ReadMember(const UserSetupBlock& block, const char* name, ZtsValue& value) const;
    bool ReadMember(const UserSetupBlock& block, int32_t id, double& raw) const;
    bool WriteMember(UserSetupBlock& block, int32_t id, double raw) const;

    SetupModel model_;
    int32_t owner_ = 0;
    SampleRecordInfo userSetupInfo_;
    SampleRecordInfo extrapolationInfo_;
    UserSetupBlock current_{};
    UserSetupBlock field_{};
};

}  // namespace tessaro
