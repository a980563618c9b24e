// German, language id 7.
#include "base/string_tables.h"

namespace tessaro {

namespace {
// The entries ascend by id and cover part of the English ids: 128 and 29901, for instance, have no
// German text. Ids 25002 and 25003 share one word here but stay separate strings. The umlauts
// stand directly in the literals, so the source must stay UTF-8.
const StringEntry kGermanEntries[] = {
    {25001, "OK"},
    {25002, "Abbrechen"},
    {25003, "Abbrechen"},
    {25004, "Wiederholen"},
    {25005, "Ignorieren"},
    {25006, "Ja"},
    {25007, "Nein"},
    {25008, "Schließen"},
    {25009, "Hilfe"},
    {26753, "Datei öffnen (Strg+O)"},
    {26756, "Verarbeitungswerkzeuge ein/aus (Strg+T)"},
    {26757, "Abflussübersicht ein/aus (Strg+S)"},
    {26762, "Programmeinstellungen ändern"},
    {27086, "Abflussübersicht"},
    {27145, "Dokumentation anzeigen"},
    {27146, "Kurzanleitung anzeigen"},
    {27147, "Über Tessaro Dido"},
    {27191, "Methodendatei für bewegte Sohle laden"},
    {27250, "Verbinden (Strg+N)"},
    {27251, "GIS-Shape-Datei laden"},
    {27252, "Dieses Fenster schließen"},
    {27258, "Loop-Methodendatei laden"},
    {27259, "Kestrin-CTD-Datei laden"},
    {27260, "SMBA-Methodendatei laden"},
    {27371, "Bravik-Dateimanager anzeigen (Strg+M)"},
};
}  // namespace

// Id 7 is 0 * 1024 + 7, a primary language without a sub-language.
const StringTable kStringsGerman{7, kGermanEntries,
                                 sizeof kGermanEntries / sizeof kGermanEntries[0]};

}  // namespace tessaro
