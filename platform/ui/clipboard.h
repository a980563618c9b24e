// The system clipboard: Unicode text and pictures.
//
// Setting replaces whatever the clipboard held. User-interface thread only. A
// clipboard that cannot be reached answers false (setting) or nothing (getting).
#pragma once

#include <string>

namespace platform::ui {

class Bitmap;

bool SetClipboardText(const std::string& utf8);
// "" when the clipboard holds no text.
std::string GetClipboardText();
bool SetClipboardImage(const Bitmap& image);
// False (and image untouched) when the clipboard holds no picture.
bool GetClipboardImage(Bitmap* image);

}  // namespace platform::ui
