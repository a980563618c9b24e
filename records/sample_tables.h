// The record layout of the measurement sample stream: main table 130 "DerazUvorad"
// (structure "Samples") and its 19 sub-tables (structure "SubSample", parent 130,
// flags 0, all in the second list). These layouts are the data-file format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/sample_record_info.h"

namespace tessaro {

// One field of a table as laid down for the file format.
struct TableField {
    const char* name;
    uint8_t type;
    uint16_t count;
    const char* units;  // "" = no units
    float scale;
    uint8_t stringLength;  // FixedString length, else 0
    uint16_t offset;       // byte offset in the record, as laid down (checked by the tests)
    uint8_t fill = 0;      // the byte every byte of a missing value holds (0: none)
};

struct TableSpec {
    uint16_t tableId;
    const char* name;
    uint16_t recordSize;  // as laid down (checked by the tests)
    const TableField* fields;
    size_t fieldCount;
};

inline constexpr uint16_t kMainSampleTableId = 130;

// The twenty tables in the order in which they are built and written.
const TableSpec* MeasurementTables(size_t* count);

// The stationary program's 24 tables in the order in which they are built: the
// moving-boat tables with the stationary forms of "System", "UserSetup" (204 bytes),
// "ExtrapolationSetup", "AdpSensors" and "PcmStats" (with fill bytes), and the station
// tables 138 "StationSetup", 142 "StationMeasurement", 160 "AdpRiverCells" and 161
// "MovingResult".
const TableSpec* StationTables(size_t* count);
// One table of a set by id; null when the set has none.
const TableSpec* FindTable(const TableSpec* tables, size_t count, uint16_t tableId);

// Builds one table's description from its layout.
void BuildTableDescription(const TableSpec& spec, uint16_t parentId, SampleRecordInfo& info);

// The whole stream description: table 130 as the main record, the others as
// second-list sub-tables with flags 0, sizes updated.
void BuildMeasurementSampleInfo(SampleInfo& info);
// The same for the stationary tables (table 159 is described but never written).
void BuildStationSampleInfo(SampleInfo& info);

// Gives the fields of a description read from bytes their whole names back when it
// describes one of these tables (same table id and record name): a field whose whole
// name is unknown and whose stored name is the laid-down name of the field at its
// position (cut to 19 characters when longer) takes that name. Every other field and
// description stays as it is. SampleRecordInfo::Parse calls it, so that a file this program wrote
// answers to the full names (see SampleRecordInfo::LookupField).
void RestoreWholeFieldNames(SampleRecordInfo& info);

}  // namespace tessaro
