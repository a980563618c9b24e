// The utilities program's settings: a settings tree of its own, stored as
// "AppSettings.conf" in the folder "Utilities" of the per-user configuration folder (the
// documents folder when that cannot be had), so that it never shares settings with the
// measurement programs. Loaded once when the main dialog is built and written once when
// it goes; the file is written to a temporary name and renamed. A missing file leaves
// the defaults in force; an unreadable or damaged one too, and the main dialog says so
// and where the file was kept.
//
// Also the list of languages the main dialog offers. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/collection_data.h"

namespace tessaro {

struct LanguageChoice {
    std::string name;     // as the drop-down list shows it
    uint32_t number = 0;  // the language number + 1000
};

// The offered languages, in drop-down order: 0 to 16 except 1, 13 and 15.
const std::vector<LanguageChoice>& UtilitiesLanguages();

class UtilitiesSettings {
public:
    static constexpr const char* kFolder = "Utilities";
    static constexpr const char* kFileName = "AppSettings.conf";

    VexLib::CollectionRef& Root() { return root_; }

    // The file's path (empty when no folder can be made).
    static std::string Path();
    // Empties the tree and reads the file when it exists (what was read before a
    // failure stays). path empty: the default path. A file that exists but cannot be
    // read is moved aside (KeepDamagedFile): Problem() says why, DamagedCopy() where it
    // went (empty when it could not be moved).
    void Load(const std::string& path = Path());
    const std::string& Problem() const { return problem_; }
    const std::string& DamagedCopy() const { return damagedCopy_; }
    // Writes the whole tree; false when nothing was written.
    bool Save(const std::string& path = Path()) const;

    // "Language"/"SelectedLanguage": an index into UtilitiesLanguages(), default 0.
    int SelectedLanguage();
    void SetSelectedLanguage(int index);
    // "Connection"/"SelectedPort" (default -1, added when absent).
    int32_t SelectedPort();
    // After a successful connection: the port, whether the link runs through a
    // Bluetooth serial modem, and the device's baud rate.
    void StoreConnection(int32_t port, bool bluetoothModem, uint32_t baud);
    // After a baud-rate or system reset: "BaudRate" = 0 as VT_INT.
    void StoreBaudRateReset();
    // "Configuration"/"AccessNumber": the access number of the instrument's command
    // interface that a configuration upload sends (a text of digits; empty when not set).
    // The program never shows or logs it.
    std::string AccessNumber() const;
    void SetAccessNumber(const std::string& number);
    // "WP": the main dialog's left, top, width and height when the program closes.
    void StoreWindowPlacement(int x, int y, int w, int h);

private:
    VexLib::CollectionRef root_;
    std::string problem_, damagedCopy_;
};

}  // namespace tessaro
