/*
 * Keeps the program's settings as named values under four nodes of one tree, root_, and lists the
 * languages on offer. The setters change the tree in memory only; nothing reaches the disk until
 * Save writes it whole. Load starts from an emptied tree, so getters called afterwards fall back
 * to their defaults for whatever the file did not supply.
 */
#include "utilities/utilities_settings.h"

#include "base/file_system.h"

namespace tessaro {

using VexLib::CollectionRef;
using VexLib::Variant;

// The settings keep a position in this list, not the language number: position 1 is number 2 (1002
// - 1000). Inserting or moving a row would change what a stored choice selects.
const std::vector<LanguageChoice>& UtilitiesLanguages() {
    static const std::vector<LanguageChoice> kList = {
        {"English", 1000},         {"Español", 1002},        {"Català", 1003},   {"中文", 1004},
        {"Français", 1005},        {"Deutsch", 1006},        {"Italiano", 1007}, {"한국어", 1008},
        {"日本語", 1009},          {"Português (Br)", 1010}, {"Türkçe", 1011},   {"Magyar", 1012},
        {"Español(Mexico)", 1014}, {"Русский", 1016},
    };
    return kList;
}

std::string UtilitiesSettings::Path() { return VexLib::GetAppDataPath(kFolder, kFileName); }

void UtilitiesSettings::Load(const std::string& path) {
    root_.RemoveAll();
    problem_.clear();
    damagedCopy_.clear();
    std::string error;
    // Three cases end here: no path, a file read in full, or no file at all. Only a file that
    // exists but failed to load goes on to be set aside.
    if (path.empty() || root_.LoadFromFile(path, &error) || !FileExists(path.c_str())) return;
    // The next save writes the tree in its place: the unreadable file is kept beside it.
    problem_ = error.empty() ? "unreadable" : error;
    damagedCopy_ = KeepDamagedFile(path);
}

bool UtilitiesSettings::Save(const std::string& path) const {
    return !path.empty() && root_.SaveToFile(path);
}

int UtilitiesSettings::SelectedLanguage() {
    return int(root_.GetNode("Language").GetValue("SelectedLanguage", Variant::Int(0)).ToInt64());
}

void UtilitiesSettings::SetSelectedLanguage(int index) {
    root_.GetNode("Language").SetValue("SelectedLanguage", Variant::Int(index));
}

int32_t UtilitiesSettings::SelectedPort() {
    return int32_t(
        root_.GetNode("Connection").GetValue("SelectedPort", Variant::Int(-1)).ToInt64());
}

void UtilitiesSettings::StoreConnection(int32_t port, bool bluetoothModem, uint32_t baud) {
    CollectionRef node = root_.GetNode("Connection");
    node.SetValue("SelectedPort", Variant::I4(port));
    node.SetValue("UseBlueTooth", Variant::Bool(bluetoothModem));
    node.SetValue("BaudRate", Variant::I4(int32_t(baud)));
}

void UtilitiesSettings::StoreBaudRateReset() {
    root_.GetNode("Connection").SetValue("BaudRate", Variant::Int(0));
}

std::string UtilitiesSettings::AccessNumber() const {
    // This getter is const, so it looks the value up with FindNode and PeekValue where the others
    // use GetNode and GetValue.
    const CollectionRef node = root_.FindNode("Configuration");
    const Variant value = node.PeekValue("AccessNumber", Variant::Text(""));
    return value.IsNullText() ? std::string() : value.ToText();
}

void UtilitiesSettings::SetAccessNumber(const std::string& number) {
    root_.GetNode("Configuration").SetValue("AccessNumber", Variant::Text(number));
}

void UtilitiesSettings::StoreWindowPlacement(int x, int y, int w, int h) {
    CollectionRef node = root_.GetNode("WP");
    node.SetValue("x", Variant::I4(x));
    node.SetValue("y", Variant::I4(y));
    node.SetValue("w", Variant::I4(w));
    node.SetValue("h", Variant::I4(h));
}

}  // namespace tessaro
