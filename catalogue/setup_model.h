// The measurement setup of a transect: the values the user chose (references,
// coordinate system, declination, edges, extrapolation, sound speed, heading source and
// offsets, gauge heights) in the 164-byte "RiverUserSetup" block, and the system
// results the instrument reports (compass calibration, system test, clock setting) in
// the 808-byte "Setup" block. Every value is addressed by its parameter id (setup
// 20001 to 20055, results 21001 to 21015) and converted between the caller's units and
// the unit of its SetupEntry. Two copies of the setup are kept: the field copy (as
// collected, read from the instrument or the data file) and the current copy (what the
// processing uses and the user edits).
//
// Layout versions (the 16-bit version of the instrument's system information): up to
// 102 only ids up to 20031 exist, up to 150 ids up to 20035, above 150 all; the system
// results exist only above 151.
//
// Not thread-safe: the transect data's owner uses it on one thread. The model owns its
// blocks and both named records (their data when copied in, never their definitions);
// the entry table is borrowed and must outlive it. Operations answer false for an id
// without an entry or without a field and then change nothing; nothing throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/collection_data.h"
#include "catalogue/setup_entry_table.h"
#include "processing/sample_record.h"
#include "processing/setup_block.h"
#include "records/sample_data.h"
#include "records/zts_record.h"
#include "records/zts_types.h"

namespace tessaro {

class Localizer;

// Where one value lies in its block: byte offset and ZTS type code.
struct SetupFieldLayout {
    uint16_t offset = 0;
    uint8_t type = kZtsNoData;
};

// The layout of a setup id in the setup block; false for an id without a field. In the
// stationary layout 20032 and 20037 have a layout of type none (no field in the block).
bool GetSetupFieldLayout(int32_t id, SetupFieldLayout& layout,
                         SetupLayout tableLayout = SetupLayout::kMovingBoat);
// The layout of a system-result id in the results block; false otherwise.
bool GetResultFieldLayout(int32_t id, SetupFieldLayout& layout);
// The member path of a setup or system-result id; empty for an id without one.
std::string GetSetupFieldName(int32_t id, SetupLayout layout = SetupLayout::kMovingBoat);
// The first setup id (20000 to 20056) whose member path equals the path (ASCII case
// ignored), or 0.
int32_t FindSetupIdByName(const char* path, SetupLayout layout = SetupLayout::kMovingBoat);
// A setup value read from a setup block (kSetupBlockSize bytes) in the given units
// (null or empty: the entry's own unit), as SetupModel::GetValue reads the current
// copy; false for an id without an entry or a field.
bool ReadSetupBlockValue(const SetupEntryTable& table, const uint8_t* block, int32_t id,
                         ZtsValue& value, const char* units = nullptr);

class SetupModel {
public:
    // Both blocks and the results block zeroed; the records named "RiverUserSetup"
    // and "Setup", not bound.
    SetupModel(const SetupEntryTable& table, Localizer* localizer);
    SetupModel(const SetupModel&) = delete;
    SetupModel& operator=(const SetupModel&) = delete;

    const SetupEntryTable& Table() const { return table_; }
    // The table's layout decides the member paths and field layouts the model uses.
    SetupLayout Layout() const { return table_.Layout(); }
    Localizer* GetLocalizer() const { return localizer_; }

    // Copies of the blocks.
    std::array<uint8_t, kSetupBlockSize> CopyUserSetup() const { return current_; }
    std::array<uint8_t, kSetupBlockSize> CopyFieldSetup() const { return field_; }
    std::array<uint8_t, kSystemResultsBlockSize> CopyResults() const { return results_; }
    const std::array<uint8_t, kSetupBlockSize>& CurrentBlock() const { return current_; }

    // The current value in the given units (null or empty: the entry's own unit). When
    // the units do not convert the value is NoData (and the answer still true).
    bool GetValue(int32_t id, ZtsValue& value, const char* units = nullptr) const;
    // Stores the value, converted from the given units into the entry's unit, into the
    // current copy and, with alsoField, into the field copy. Units that do not convert
    // store what an empty value gives: 0 in integer fields, NaN in float fields.
    bool SetValue(int32_t id, const ZtsValue& value, const char* units = nullptr,
                  bool alsoField = false);
    bool GetResultValue(int32_t id, ZtsValue& value, const char* units = nullptr) const;
    bool SetResultValue(int32_t id, const ZtsValue& value, const char* units = nullptr);

    // Integer fields differ byte for byte; float and double fields when the current
    // value lies outside field +- max(|current|, |field|) x 1e-6 (NaN never differs);
    // time stamps and ids without a field never count as changed.
    bool IsChangedFromField(int32_t id) const;
    // Copies the field value into the current copy; a time stamp field copies nothing
    // (still true). False for an id without a field.
    bool ResetToField(int32_t id);

    // The records, bound by the session when it reads the instrument's variables
    // ("bound": a definition and data).
    ZtsNamedRecord& UserSetupRecord() { return userSetupRecord_; }
    ZtsNamedRecord& ResultsRecord() { return resultsRecord_; }

    // Reads the "RiverUserSetup" record into the field copy (only the ids the version
    // has), then copies the field copy into the current copy. Without a bound record
    // only the copy happens.
    void LoadFieldSetup(uint16_t version);
    // Writes the current copy into a bound "RiverUserSetup" record (ids the version has).
    void StoreSetup(uint16_t version);
    // Read / write the results block from / into a bound "Setup" record; above version
    // 151 only (loading zeroes the block first).
    void LoadResults(uint16_t version);
    void StoreResults(uint16_t version);

    // Setup value 20001 as a 16-bit number; 0 when it cannot be read.
    int16_t GetStartEdge() const;
    // FindSetupIdByName, but -1 when not found.
    int32_t IdFromName(const char* path) const;
    // The value converted from the parameter's ZTS unit into its English display unit;
    // unchanged when the path names no setup parameter or it has no entry.
    ZtsValue ConvertToEnglishUnits(const char* path, const ZtsValue& value) const;

    // Sets the whole setup and the system results from a sample's "UserSetup",
    // "AdpProfile", "ExtrapolationSetup" and "AdpSensors" blocks, then lets bound
    // records replace them (LoadFieldSetup, LoadResults).
    void LoadFromSample(const uint8_t (&userSetup)[228], const SampleAdpProfile& profile,
                        const uint8_t (&extrapolation)[36], const uint8_t (&sensors)[52],
                        uint16_t version);

    // The child node "Setup" of a settings tree: values named by member path (with
    // cleanNames every blank, '.', '[' and ']' becomes '_'); time stamps are not
    // written nor read. Loading changes the current copy only; a value that is no
    // number leaves its setup value as it was.
    void LoadFromSettings(VexLib::CollectionRef& node);
    void SaveToSettings(VexLib::CollectionRef& node, bool cleanNames) const;

private:
    bool ReadBlockValue(const uint8_t* block, int32_t id, bool result, ZtsValue& value) const;
    bool WriteBlockValue(int32_t id, bool result, const ZtsValue& value, const char* units,
                         bool alsoField);
    bool ReadRecordField(const ZtsNamedRecord& record, int32_t id, bool result);

    const SetupEntryTable& table_;
    Localizer* localizer_ = nullptr;  // held for the owner
    ZtsNamedRecord userSetupRecord_{kRiverUserSetupName};
    std::array<uint8_t, kSetupBlockSize> field_{};
    std::array<uint8_t, kSetupBlockSize> current_{};
    ZtsNamedRecord resultsRecord_{kSetupVariableName};
    std::array<uint8_t, kSystemResultsBlockSize> results_{};
};

}  // namespace tessaro
