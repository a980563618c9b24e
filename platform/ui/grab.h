// Saves what a window shows as a PNG image (for screenshots a person looks at).
#pragma once

#include <string>

namespace platform::ui {

class Window;

bool GrabToPng(const Window& window, const std::string& path);

}  // namespace platform::ui
