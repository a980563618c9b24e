/*
 * Holds the fixed table of displayable quantities and turns it into the live entries on which the
 * catalogue's lookups, captions and conversions rest. Construction sets the language first and
 * then builds the tables and lists; a later language change repeats part of that sequence on the
 * same object. Each table row is joined with the data of its unit class to give one entry, and an
 * index is built once all are in place. The rest is small: group lookup over two id ranges, and a
 * listener list through which a call such as the map load announces its result synchronously.
 */
#include "catalogue/parameter_catalog.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/localizer.h"

namespace tessaro {

namespace {

using U = UnitClass;

// One constant row per parameter. Names and units appear as ids and classes, never as text, so the
// same table serves every language. The rows below are initialised by position: a new field needs
// a value in the same place of each row, and two swapped integer columns would still compile.
struct EntryRow {
    // Ids rise from row to row but have gaps, so id minus 10000 is not a row number: 10011 has no
    // row, and 10012 therefore sits at position 11. Find an entry by its id, not by arithmetic.
    int32_t id;
    int32_t group;
    // Not a unique key. The rows 10171 to 10174 share one name text, as do 10165 and 10177 to
    // 10180, so a caption cannot be traced back to a single id.
    int32_t nameTextId;
    // Selects the unit texts, English factor and English offset that BuildEntries copies in, which
    // keeps conversion numbers out of the rows.
    UnitClass unit;
    // Multiplier from the stored raw number to metric units. With 0.01, as for 10004, raw 1234
    // becomes 12.34; with 0.001, as for 10060, raw 1500 becomes 1.5. A wrong scale here shifts
    // each value shown for that id.
    double rawScale;
    // Decimals for display, independent of the raw scale: 10004 has scale 0.01 but precision 1, so
    // 12.34 is shown as 12.3.
    int32_t precision;
    int32_t kind;
    int32_t editStyle;
    // How many component values the quantity has: 1 for a plain value, 4 for 10087, and up to 9
    // for 10143.
    int32_t components;
    int32_t exportFlag;
    // Starting state only; the entry holds the live setting. It is false just for the last six
    // rows, 10193 to 10198.
    bool autoScale;
};

// id, group, caption text id, unit class, raw scale, precision, kind, edit style,
// components, export flag, auto-scale.
const EntryRow kEntryRows[] = {
    {10000, 11000, 26403, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10001, 11010, 26404, U::kSpeed, 1, 1, 4, 0, 1, 1, true},
    {10002, 11012, 26407, U::kAngle, 0.01, 1, 1, 0, 1, 1, true},
    {10003, 11012, 26408, U::kAngle, 0.01, 1, 1, 0, 1, 1, true},
    {10004, 11003, 26409, U::kAngle, 0.01, 1, 1, 0, 1, 1, true},
    {10005, 11003, 26410, U::kTemperature, 0.01, 1, 1, 0, 1, 1, true},
    {10006, 11003, 26411, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10007, 11010, 26412, U::kSpeed, 1, 1, 4, 0, 1, 1, true},
    {10008, 11003, 26519, U::kLevel, 1, 1, 3, 0, 1, 1, true},
    {10009, 11001, 26414, U::kPercent, 1, 1, 0, 0, 1, 0, true},
    {10010, 11003, 26415, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10012, 11003, 26417, U::kLevel, 0.1, 1, 4, 0, 1, 1, true},
    {10020, 11001, 26416, U::kCounts, 0.1, 1, 4, 0, 1, 0, true},
    {10024, 11003, 27363, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10035, 11003, 26418, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10036, 11010, 26419, U::kPercent, 1, 1, 4, 0, 1, 1, true},
    {10041, 11010, 26420, U::kSpeed, 1, 2, 0, 0, 1, 0, true},
    {10042, 11010, 26421, U::kAngle, 1, 1, 0, 0, 1, 0, true},
    {10043, 11003, 26422, U::kVoltage, 1, 1, 1, 0, 1, 1, true},
    {10044, 11002, 26424, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10045, 11002, 26425, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10046, 11002, 26426, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10047, 11003, 26427, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10048, 11004, 26428, U::kDischarge, 1, 2, 0, 0, 1, 1, true},
    {10049, 11004, 26429, U::kDischarge, 1, 2, 0, 0, 1, 1, true},
    {10050, 11004, 26430, U::kDischarge, 1, 2, 0, 0, 1, 1, true},
    {10051, 11004, 26431, U::kDischarge, 1, 2, 0, 0, 1, 1, true},
    {10052, 11004, 26432, U::kDischarge, 1, 2, 0, 0, 1, 1, true},
    {10053, 11004, 26433, U::kDischarge, 1, 3, 0, 0, 1, 1, true},
    {10054, 11004, 26434, U::kPercent, 1, 1, 1, 0, 1, 0, true},
    {10055, 11004, 26435, U::kPercent, 1, 1, 1, 0, 1, 0, true},
    {10056, 11004, 26436, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10057, 11004, 26437, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10058, 11004, 26441, U::kSpeed, 1, 3, 0, 0, 1, 0, true},
    {10059, 11004, 26442, U::kLength, 1, 2, 2, 0, 1, 1, true},
    {10060, 11005, 26443, U::kLength, 0.001, 2, 2, 1, 1, 1, true},
    {10061, 11004, 26444, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10063, 11004, 26445, U::kSpeed, 1, 2, 1, 0, 2, 0, true},
    {10064, 11004, 26446, U::kNone, 1, 1, 0, 0, 1, 0, true},
    {10065, 11001, 26423, U::kLength, 1, 1, 0, 0, 1, 0, true},
    {10066, 11003, 26466, U::kLength, 1, 2, 0, 0, 1, 1, true},
    {10067, 11003, 26467, U::kLength, 1, 2, 0, 0, 1, 1, true},
    {10068, 11005, 26451, U::kLength, 1, 1, 0, 0, 1, 0, true},
    {10069, 11005, 26452, U::kLength, 1, 1, 0, 0, 1, 0, true},
    {10070, 11005, 26453, U::kLength, 1, 1, 0, 0, 1, 0, true},
    {10071, 11001, 26454, U::kLength, 1, 1, 0, 0, 1, 0, true},
    {10072, 11001, 26455, U::kLength, 1, 1, 0, 0, 1, 0, true},
    {10073, 11001, 26456, U::kLength, 1, 1, 0, 0, 2, 0, true},
    {10075, 11004, 26457, U::kLength, 1, 1, 0, 0, 2, 1, true},
    {10077, 11009, 26458, U::kAngle, 1, 6, 0, 0, 1, 0, true},
    {10078, 11009, 26459, U::kAngle, 1, 6, 0, 0, 1, 0, true},
    {10079, 11009, 26460, U::kAngle, 1, 8, 0, 0, 1, 1, true},
    {10080, 11009, 26461, U::kAngle, 1, 8, 0, 0, 1, 1, true},
    {10081, 11004, 26463, U::kSpeed, 1, 3, 0, 0, 2, 1, true},
    {10083, 11004, 26464, U::kSpeed, 1, 3, 0, 0, 1, 0, true},
    {10084, 11010, 26405, U::kSpeed, 1, 1, 3, 0, 1, 0, true},
    {10085, 11003, 26476, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10086, 11003, 26477, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10087, 11004, 26465, U::kSpeed, 1, 2, 0, 0, 4, 1, true},
    {10088, 11004, 27192, U::kAngle, 1, 1, 1, 0, 1, 0, true},
    {10089, 11001, 26507, U::kNone, 1, 0, 0, 2, 1, 0, true},
    {10090, 11001, 26468, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10091, 11001, 26469, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10092, 11001, 26470, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10093, 11001, 26471, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10094, 11001, 26472, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10095, 11001, 26473, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10096, 11001, 26474, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10097, 11001, 26475, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10098, 11001, 26478, U::kSpeed, 1, 1, 4, 0, 1, 0, true},
    {10099, 11008, 26479, U::kLength, 1, 2, 2, 0, 1, 1, true},
    {10100, 11008, 26480, U::kLength, 1, 2, 2, 0, 1, 1, true},
    {10101, 11008, 26481, U::kSpeed, 1, 3, 0, 0, 4, 1, true},
    {10103, 11003, 26482, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10104, 11001, 26483, U::kSpeed, 1, 1, 3, 0, 1, 1, true},
    {10105, 11005, 26484, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10106, 11005, 26485, U::kLength, 0.001, 3, 2, 0, 1, 1, true},
    {10107, 11005, 26486, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10108, 11005, 26487, U::kLength, 0.001, 3, 1, 0, 1, 1, true},
    {10109, 11005, 26488, U::kLength, 0.001, 3, 1, 0, 1, 1, true},
    {10110, 11005, 26489, U::kLength, 0.001, 3, 1, 0, 1, 1, true},
    {10111, 11009, 26462, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10112, 11009, 26490, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10113, 11009, 26491, U::kNone, 1, 2, 0, 0, 1, 1, true},
    {10114, 11009, 26492, U::kNone, 1, 2, 0, 0, 1, 1, true},
    {10115, 11009, 26493, U::kLength, 1, 2, 0, 0, 1, 1, true},
    {10116, 11009, 26494, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10117, 11009, 26645, U::kLength, 1, 2, 0, 0, 1, 1, true},
    {10118, 11004, 26544, U::kDischarge, 1, 3, 0, 0, 1, 0, true},
    {10119, 11003, 26730, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10120, 11003, 26731, U::kAngle, 0.01, 1, 1, 0, 1, 1, true},
    {10121, 11006, 26495, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10122, 11006, 26496, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10123, 11006, 26497, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10124, 11006, 26498, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10125, 11006, 26499, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10126, 11006, 26500, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10127, 11006, 26501, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10128, 11001, 26439, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10129, 11004, 26508, U::kPercent, 1, 1, 1, 0, 1, 0, true},
    {10130, 11009, 26447, U::kNone, 1, 1, 0, 0, 1, 1, true},
    {10131, 11009, 26448, U::kNone, 1, 3, 0, 0, 1, 1, true},
    {10132, 11004, 26440, U::kArea, 1, 3, 0, 0, 1, 1, true},
    {10133, 11010, 26406, U::kAngle, 1, 1, 3, 0, 1, 0, true},
    {10134, 11004, 26438, U::kLength, 1, 3, 0, 0, 1, 0, true},
    {10135, 11009, 26449, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10136, 11009, 26450, U::kAngle, 1, 1, 1, 0, 1, 0, true},
    {10137, 11001, 26506, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10138, 11004, 26413, U::kDischarge, 1, 4, 3, 0, 1, 1, true},
    {10139, 11001, 26503, U::kSpeed, 1, 1, 3, 0, 1, 0, true},
    {10140, 11001, 26504, U::kSpeed, 1, 1, 3, 0, 1, 0, true},
    {10141, 11001, 26505, U::kSpeed, 1, 1, 3, 0, 1, 0, true},
    {10142, 11006, 26502, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10143, 11001, 26509, U::kLevel, 1, 0, 0, 0, 9, 0, true},
    {10144, 11009, 26462, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10146, 11010, 26690, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10147, 11008, 26691, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10148, 11008, 26692, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10149, 11003, 26770, U::kAngle, 0.01, 1, 1, 0, 1, 1, true},
    {10150, 11003, 26771, U::kAngle, 0.01, 1, 1, 0, 1, 1, true},
    {10152, 11009, 26510, U::kLength, 1, 2, 0, 0, 2, 0, true},
    {10153, 11008, 26517, U::kLevel, 1, 1, 0, 0, 1, 0, true},
    {10154, 11009, 26511, U::kLength, 1, 2, 0, 0, 2, 1, true},
    {10155, 11008, 26512, U::kLength, 1, 2, 2, 0, 4, 1, true},
    {10156, 11008, 26513, U::kLevel, 1, 1, 0, 0, 4, 0, true},
    {10157, 11004, 26518, U::kLength, 1, 2, 0, 0, 1, 0, true},
    {10160, 11008, 26520, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10161, 11010, 26521, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10162, 11005, 26522, U::kLength, 0.01, 2, 0, 0, 1, 0, true},
    {10163, 11005, 26523, U::kLength, 0.01, 2, 0, 0, 1, 0, true},
    {10164, 11005, 26524, U::kLength, 0.01, 2, 0, 0, 1, 0, true},
    {10165, 11005, 26525, U::kNone, 1, 0, 0, 2, 1, 1, true},
    {10166, 11008, 26514, U::kLevel, 1, 1, 0, 0, 4, 0, true},
    {10167, 11008, 26515, U::kLevel, 1, 1, 0, 0, 1, 0, true},
    {10168, 11008, 26516, U::kLevel, 1, 1, 0, 0, 1, 0, true},
    {10169, 11010, 26526, U::kSpeed, 1, 2, 0, 0, 1, 0, true},
    {10170, 11004, 26527, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10171, 11004, 26528, U::kDischarge, 1, 2, 0, 0, 1, 0, true},
    {10172, 11004, 26528, U::kDischarge, 1, 4, 0, 0, 1, 0, true},
    {10173, 11004, 26528, U::kDischarge, 1, 4, 0, 0, 1, 0, true},
    {10174, 11004, 26528, U::kDischarge, 1, 4, 0, 0, 1, 0, true},
    {10175, 11005, 26672, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10176, 11004, 26746, U::kDischarge, 1, 3, 0, 0, 1, 0, true},
    {10177, 11005, 26525, U::kNone, 1, 0, 0, 1, 1, 1, true},
    {10178, 11005, 26525, U::kNone, 1, 0, 0, 1, 1, 1, true},
    {10179, 11005, 26525, U::kNone, 1, 0, 0, 1, 1, 1, true},
    {10180, 11005, 26525, U::kNone, 1, 0, 0, 1, 1, 1, true},
    {10181, 11010, 26677, U::kSpeed, 0.00001, 4, 0, 0, 1, 1, true},
    {10182, 11004, 26678, U::kSpeed, 1, 3, 0, 0, 3, 0, true},
    {10183, 11004, 26550, U::kNone, 1, 0, 0, 0, 1, 1, true},
    {10184, 11004, 26406, U::kAngle, 1, 1, 1, 0, 1, 0, true},
    {10185, 11011, 26715, U::kNone, 1, 0, 0, 0, 1, 0, true},
    {10186, 11011, 26716, U::kConductivity, 1, 0, 0, 0, 1, 0, true},
    {10187, 11011, 26717, U::kTemperature, 1, 1, 1, 0, 1, 0, true},
    {10188, 11011, 26718, U::kNone, 1, 1, 2, 0, 1, 0, true},
    {10189, 11011, 26719, U::kLength, 1, 2, 2, 0, 1, 0, true},
    {10190, 11011, 26720, U::kSpeed, 1, 2, 0, 0, 1, 0, true},
    {10191, 11011, 26766, U::kSalinity, 1, 0, 0, 0, 1, 0, true},
    {10192, 11012, 27324, U::kPercent, 1, 2, 0, 0, 1, 1, true},
    {10193, 11012, 27325, U::kAngle, 0.1, 1, 0, 0, 1, 1, false},
    {10194, 11012, 27326, U::kAngle, 0.1, 1, 0, 0, 1, 1, false},
    {10195, 11012, 27327, U::kAngle, 0.1, 1, 0, 0, 1, 1, false},
    {10196, 11012, 27328, U::kAngle, 0.1, 1, 0, 0, 1, 1, false},
    {10197, 11004, 27375, U::kLength, 0.001, 0, 0, 0, 1, 1, false},
    {10198, 11004, 27376, U::kLength, 0.001, 0, 0, 0, 1, 1, false},
};
// Adding or removing a row fails to compile until kParameterEntryCount is changed with it. Only
// the number of rows is checked: a duplicate id or one out of order passes, and an id above 10198
// also needs kParameterIdLast and the upper bound in GetGroup raised.
static_assert(std::size(kEntryRows) == size_t(kParameterEntryCount));

}  // namespace

// The order of the calls matters. The language is set before anything that reads texts, and the
// entries exist before the legend items, which are made one per entry. The language is set on the
// borrowed localizer itself, so other users of that object see the change too.
ParameterCatalog::ParameterCatalog(Localizer& localizer, int language) : ParameterTable(localizer) {
    localizer_.SetLanguage(language);
    BuildTransectColumns();
    BuildEntries();
    BuildErrorTable();
    BuildLabelLists();
    BuildLegendItems();
}

// Legend items keep the language they were built in.
void ParameterCatalog::SetLanguage(int language) {
    // Comes first because the label lists below are built in the localizer's current language. The
    // transect columns need no rebuild: a ParameterColumn holds only numbers, no text.
    localizer_.SetLanguage(language);
    // Discards changes made to the entries since the last build. A caller that wants to keep
    // precision, auto-scale or axis ranges must save them before the switch and put them back
    // afterwards.
    BuildEntries();
    BuildErrorTable();
    BuildLabelLists();
}

// Can be called again at any time on the user-interface thread: it starts from an empty table, so
// a second call replaces the entries instead of doubling them.
void ParameterCatalog::BuildEntries() {
    // Destroys the old entries, so a pointer or reference to a ParameterEntry taken earlier must
    // not be used after this call; look it up again by id.
    entries_.clear();
    entries_.reserve(std::size(kEntryRows));
    for (const EntryRow& row : kEntryRows) {
        const UnitClassInfo& unit = GetUnitClassInfo(row.unit);
        // A fresh entry for each row, so fields not assigned below, such as the axis range, start
        // from the defaults of ParameterEntry and carry nothing over from the row before.
        ParameterEntry e;
        e.id = row.id;
        e.group = row.group;
        e.nameTextId = row.nameTextId;
        // Both unit texts are copied, along with the English factor and offset, so one entry
        // serves either unit system and a change of units needs no rebuild.
        e.englishUnitTextId = unit.englishTextId;
        e.metricUnitTextId = unit.metricTextId;
        // Kept apart from the English factor instead of being multiplied in, because metric
        // display uses the raw scale alone.
        e.rawScale = row.rawScale;
        e.englishFactor = unit.englishFactor;
        e.englishOffset = unit.englishOffset;
        e.precision = row.precision;
        e.kind = row.kind;
        e.editStyle = row.editStyle;
        e.components = row.components;
        e.exportFlag = row.exportFlag;
        e.autoScale = row.autoScale ? 1 : 0;
        entries_.push_back(e);
    }
    // Must follow the loop, so that the index covers the finished table; code that adds or
    // reorders entries has to index them again.
    IndexEntries();
}

// Because a second registration is refused, a handler gets each event once and a single
// RemoveListener undoes it. The catalogue does not own handlers: the protected destructor of
// UiEventHandler keeps it from deleting one through this pointer, so a handler must be removed
// before it is destroyed.
bool ParameterCatalog::AddListener(UiEventHandler* handler) { return listeners_.Add(handler); }

bool ParameterCatalog::RemoveListener(UiEventHandler* handler) {
    return listeners_.Remove(handler);
}

size_t ParameterCatalog::ListenerCount() const { return listeners_.Count(); }

int32_t ParameterCatalog::GetGroup(int32_t id) const {
    // The qualified name is needed: a plain GetGroup(id) would call this method again without end.
    // An id in the range but without a row still gives -1, so 10005 answers 11003 and 10011
    // answers -1.
    if (id >= 10000 && id <= 10199) return ParameterTable::GetGroup(id);
    if (id >= 20000 && id <= 20057) {
        // Being in the range does not prove that an entry exists, hence the null test before the
        // group is read.
        const SetupEntry* entry = setupTable_.FindSetupEntry(id);
        return entry ? entry->group : -1;
    }
    return -1;
}

int32_t ParameterCatalog::Notify(int32_t code, int32_t argument) {
    // The lambda may capture the arguments by reference because CallEach runs the handlers before
    // it returns. With two handlers answering 0 and then 1, the result is 1; earlier answers are
    // dropped.
    return listeners_.CallEach(
        [&](UiEventHandler& handler) { return handler.OnUiEvent(code, argument); });
}

int32_t ParameterCatalog::LoadGisMap(const std::string& path) {
    // The same answer as for a file that could not be read, so the return value alone does not
    // tell a caller which of the two happened.
    if (!map_) return 1;
    (void)map_->LoadShapefile(path);
    // Raised after a failed load as well, so listeners must not take the event as proof of
    // success; the map's own error flag tells them. The load's direct result is discarded above
    // for the same flag, which also gives this method's answer.
    Notify(kUiBackgroundMapLoaded, 0);
    return map_->HasError() ? 1 : 0;
}

// Forwards to the member of the same name, so it reads the table that BuildErrorTable last filled
// for this catalogue and gives null for a code without a row.
const ErrorTextEntry* FindErrorEntry(const ParameterCatalog& catalog, int32_t code) {
    return catalog.FindErrorEntry(code);
}

}  // namespace tessaro
