// The standard dialogs that ask for files to open, a file to save and a folder.
//
// Filters come in two forms: the toolkit's ("HTML files (*.htm *.html)", several
// joined by ";;") and the bar-separated one the program's texts use
// ("Data files|*.tsd;*.tsdr|All files|*.*|"), which ConvertFilter turns into the
// first. Every dialog answers through the file-dialog test hook when one is set.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

namespace platform::ui {

class Window;

// "desc|pattern;pattern|desc|pattern|" -> "desc (pattern pattern);;desc (pattern)".
// A trailing description without a pattern is dropped; "*.*" becomes "*".
std::string ConvertFilter(const std::string& barSeparated);

struct OpenFileOptions {
    std::string title;
    std::string filter;         // bar-separated
    std::string initialFolder;  // empty: the home folder
    bool multiple = false;      // several files may be chosen
};

struct SaveFileOptions {
    std::string title;
    std::string filter;  // bar-separated
    std::string suggestedName;
    std::string initialFolder;
    std::string defaultExtension;  // without the dot; added to a name typed without one
};

// The chosen existing files as full paths (one unless multiple); empty when cancelled.
std::vector<std::string> AskOpenFileNames(Window* owner, const OpenFileOptions& options);
// The chosen path (an existing file is replaced only after the user agreed); "" when
// cancelled.
std::string AskSaveFile(Window* owner, const SaveFileOptions& options);
// The chosen existing folder; "" when cancelled.
std::string AskFolder(Window* owner, const std::string& title, const std::string& initialFolder);

// Asks for the path of a file to save, starting from suggestedName; filter in the
// toolkit's form. Answers the chosen path, or "" when the user cancelled.
std::string AskSaveFileName(Window* owner, const std::string& suggestedName, const std::string& filter);

}  // namespace platform::ui
