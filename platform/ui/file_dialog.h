// The standard dialog that asks where to save a file.
#pragma once

#include <string>

namespace platform::ui {

class Window;

// Asks for the path of a file to save, starting from suggestedName. filter names the
// offered file types the toolkit's way ("HTML files (*.htm *.html)"). Answers the
// chosen path, or an empty text when the user cancelled.
std::string AskSaveFileName(Window* owner, const std::string& suggestedName, const std::string& filter);

}  // namespace platform::ui
