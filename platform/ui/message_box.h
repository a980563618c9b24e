// Standard message boxes with button texts that the caller may translate.
#pragma once

#include <functional>
#include <string>

namespace platform::ui {

class Window;

// Button sets (low 4 bits), icons and default button of a message box type.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbDefButton2 = 0x100;
inline constexpr unsigned kMbDefButton3 = 0x200;

// Gives the shown text of the button with a standard id (kIdOk .. kIdHelp); an empty
// answer keeps the built-in English text.
using ButtonTextSource = std::function<std::string(int id)>;

// The built-in English text of a standard button id ("" for an unknown id).
std::string StandardButtonText(int id);

// Shows a modal message box and answers the id of the pressed button (Escape gives
// Cancel when the box has one, else the only button's id).
int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type,
               const ButtonTextSource& buttonTexts = {});

}  // namespace platform::ui
