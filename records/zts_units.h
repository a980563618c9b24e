// ZTS units: the static unit table, linear conversions between units of one quantity,
// the unit definition text, and the time-text reader of the type system. The table is
// read-only; everything here may run on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/streams.h"
#include "records/zts_types.h"

namespace tessaro {

class StringList;

struct ZtsUnit {
    char name[24];
    char base[24];   // empty for a base unit
    int32_t baseIndex;
    double factor;   // value in this unit for 1 in the base unit
    double offset;   // value in unit = value in base x factor + offset
};

constexpr int32_t kZtsUnitCount = 68;
// The static table, sorted by name without regard to ASCII case.
const ZtsUnit* ZtsUnitTable();

// Binary search (case-insensitive): the index of the first entry named name (found
// set), else the insertion point; -1 for an empty table.
int32_t FindZtsUnit(const char* name, const ZtsUnit* table, int32_t count, bool* found);

// A linear map from one unit and scale to another.
struct ZtsUnitConversion {
    uint32_t identity = 1;
    double factor = 1.0;
    double offset = 0.0;
    int32_t integerFactor = 1;   // 0 when the factor has no whole-number form
    int32_t integerDivisor = 0;
    int32_t integerOffset = 0;

    // True and a filled conversion when the units convert; false otherwise.
    static bool Setup(const char* fromUnits, float fromScale, const char* toUnits, float toScale,
                      ZtsUnitConversion& conversion);
    static void Apply(const ZtsValue& value, const ZtsUnitConversion& conversion, ZtsValue& result);
    // The conversion v x factor + offset with its identity flag and whole-number form.
    static ZtsUnitConversion FromLinear(double factor, double offset);
};

// The value converted; NoData when the units do not convert.
ZtsValue ConvertZtsUnits(const ZtsValue& value, const char* fromUnits, float fromScale,
                         const char* toUnits, float toScale);
ZtsValue ConvertZtsUnits(const ZtsValue& value, const char* fromUnits, const char* toUnits);

// Empties list, then adds in table order every unit of the same base as unit.
void ListCompatibleZtsUnits(const char* unit, StringList& list);

// The Time64 of a text in the form "[Y]/[M]/[D] [H]:[m]:[s].[ms]"; 0 when it does not match.
int64_t ParseZtsTime(const char* text);

// Reads text lines from a stream through a caller's buffer (for example 16384 bytes).
// A line ends at LF; a CR just before it is dropped.
class TextLineReader {
public:
    TextLineReader(char* buffer, size_t size, IFileStream* stream);
    // The next line; false when nothing is left (or a stream read fails).
    bool ReadLine(std::string& line);
    // Moves the unread bytes to the start and fills the rest from the stream.
    bool Refill();
    bool AtEnd() const;

private:
    bool StreamAtEnd() const;

    char* start_;
    char* end_;
    char* cursor_;
    IFileStream* stream_;
    size_t valid_ = 0;
    bool loaded_ = false;
    bool streamEnded_ = false;
};

// Unit definition text, one unit a line: name = base (factor, offset); "//" and ';'
// start comment lines. Entries are appended; SortZtsUnitTable then orders them by name
// and links each to its base (itself when the base is empty or unknown).
bool ReadZtsUnitDefinitions(TextLineReader& reader, std::vector<ZtsUnit>& units);
void SortZtsUnitTable(std::vector<ZtsUnit>& units);

}  // namespace tessaro
