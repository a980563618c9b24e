// Spanish, language id 10.
#include "base/string_tables.h"

namespace tessaro {

namespace {
const StringEntry kEntries[] = {
    {25001, "Aceptar"},
    {25002, "Cancelar"},
    {25003, "Anular"},
    {25004, "Reintentar"},
    {25005, "Omitir"},
    {25006, "Sí"},
    {25007, "No"},
    {25008, "Cerrar"},
    {25009, "Ayuda"},
    {27086, "Resumen de caudal"},
};
}  // namespace

const StringTable kStringsSpanish{10, kEntries, sizeof kEntries / sizeof kEntries[0]};

}  // namespace tessaro
