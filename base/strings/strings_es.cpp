// Spanish, language id 10.
#include "base/string_tables.h"

namespace tessaro {

namespace {
// The entries ascend by id and use the same ids as the German and French tables. Ids found only in
// the English table, such as 25155 and 27275, have no Spanish text. Accented letters stand
// directly in the literals, so the source must stay UTF-8.
const StringEntry kSpanishEntries[] = {
    {25001, "Aceptar"},
    {25002, "Cancelar"},
    {25003, "Anular"},
    {25004, "Reintentar"},
    {25005, "Omitir"},
    {25006, "Sí"},
    {25007, "No"},
    {25008, "Cerrar"},
    {25009, "Ayuda"},
    {26753, "Abrir archivo (Ctrl+O)"},
    {26756, "Mostrar/ocultar herramientas de proceso (Ctrl+T)"},
    {26757, "Mostrar/ocultar resumen de caudal (Ctrl+S)"},
    {26762, "Cambiar la configuración del programa"},
    {27086, "Resumen de caudal"},
    {27145, "Ver documentación"},
    {27146, "Ver guía rápida"},
    {27147, "Acerca de Tessaro Dido"},
    {27191, "Cargar archivo de método de fondo móvil"},
    {27250, "Conectar (Ctrl+N)"},
    {27251, "Cargar archivo GIS Shape"},
    {27252, "Cerrar esta ventana"},
    {27258, "Cargar archivo de método Loop"},
    {27259, "Cargar archivo CTD Kestrin"},
    {27260, "Cargar archivo de método SMBA"},
    {27371, "Mostrar el gestor de archivos Bravik (Ctrl+M)"},
};
}  // namespace

// Id 10 is 0 * 1024 + 10, Spanish without a sub-language.
const StringTable kStringsSpanish{10, kSpanishEntries,
                                  sizeof kSpanishEntries / sizeof kSpanishEntries[0]};

}  // namespace tessaro
