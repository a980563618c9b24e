// German, language id 7.
#include "base/string_tables.h"

namespace tessaro {

namespace {
const StringEntry kEntries[] = {
    {25001, "OK"},
    {25002, "Abbrechen"},
    {25003, "Abbrechen"},
    {25004, "Wiederholen"},
    {25005, "Ignorieren"},
    {25006, "Ja"},
    {25007, "Nein"},
    {25008, "Schließen"},
    {25009, "Hilfe"},
};
}  // namespace

const StringTable kStringsGerman{7, kEntries, sizeof kEntries / sizeof kEntries[0]};

}  // namespace tessaro
