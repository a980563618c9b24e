// French, language id 12.
#include "base/string_tables.h"

namespace tessaro {

namespace {
// The entries ascend by id and use the same ids as the German and Spanish tables. Ids found only
// in the English table, such as 27374 and 27377, have no French text. Accented letters stand
// directly in the literals, so the source must stay UTF-8.
const StringEntry kFrenchEntries[] = {
    {25001, "OK"},
    {25002, "Annuler"},
    {25003, "Abandonner"},
    {25004, "Réessayer"},
    {25005, "Ignorer"},
    {25006, "Oui"},
    {25007, "Non"},
    {25008, "Fermer"},
    {25009, "Aide"},
    {26753, "Ouvrir un fichier (Ctrl+O)"},
    {26756, "Afficher/masquer les outils de traitement (Ctrl+T)"},
    {26757, "Afficher/masquer la synthèse du débit (Ctrl+S)"},
    {26762, "Modifier les paramètres du programme"},
    {27086, "Synthèse du débit"},
    {27145, "Voir la documentation"},
    {27146, "Voir le guide de démarrage"},
    {27147, "À propos de Tessaro Dido"},
    {27191, "Charger un fichier de méthode de fond mobile"},
    {27250, "Connecter (Ctrl+N)"},
    {27251, "Charger un fichier GIS Shape"},
    {27252, "Fermer cette fenêtre"},
    {27258, "Charger un fichier de méthode Loop"},
    {27259, "Charger un fichier CTD Kestrin"},
    {27260, "Charger un fichier de méthode SMBA"},
    {27371, "Afficher le gestionnaire de fichiers Bravik (Ctrl+M)"},
};
}  // namespace

// Id 12 is 0 * 1024 + 12, French without a sub-language.
const StringTable kStringsFrench{12, kFrenchEntries,
                                 sizeof kFrenchEntries / sizeof kFrenchEntries[0]};

}  // namespace tessaro
