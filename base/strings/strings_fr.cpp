// French, language id 12.
#include "base/string_tables.h"

namespace tessaro {

namespace {
const StringEntry kEntries[] = {
    {25001, "OK"},
    {25002, "Annuler"},
    {25003, "Abandonner"},
    {25004, "Réessayer"},
    {25005, "Ignorer"},
    {25006, "Oui"},
    {25007, "Non"},
    {25008, "Fermer"},
    {25009, "Aide"},
};
}  // namespace

const StringTable kStringsFrench{12, kEntries, sizeof kEntries / sizeof kEntries[0]};

}  // namespace tessaro
